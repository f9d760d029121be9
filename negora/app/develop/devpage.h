// The five pages of the camera setup window as conversions between the develop settings and control
// states and texts. "Load" fills a PageControls record from the settings (what the page shows after
// UM_LOADCONTROLS); "store" reads one back into the settings (UM_STORECONTROLS). The window itself
// only moves checks, texts, list selections and enabled states between the record and its controls.
// Pure code except devpage_HighlightEntry, which translates (Windows builds).
#pragma once

#include <cstdint>

#include "negora/app/develop/devset.h"
#include "negora/res/resource.h"

// Dialog ids of the pages.
enum : int32_t {
  kPageWhiteBalance = IDD_PAGE_WHITE_BALANCE,
  kPageInterpolation = IDD_PAGE_INTERPOLATION,
  kPageGamma = IDD_PAGE_GAMMA,
  kPageProcessing = IDD_PAGE_PROCESSING,
  kPageDeadPixels = IDD_PAGE_DEAD_PIXELS,
};

enum : int32_t {
  kCtlRadio = 1,
  kCtlCheck = 2,
  kCtlEdit = 3,
  kCtlList = 4,  // drop-down list: list_index on load, the selected entry's text on store
};

constexpr int kPageTextChars = 260;
constexpr int kPageMaxControls = 16;
constexpr int kHighlightEntries = 10;

struct PageControl {
  int32_t id;
  int32_t kind;
  int32_t checked;     // radio buttons and check boxes
  int32_t enabled;     // 1 enabled, 0 greyed, -1 the page leaves it as it is
  int32_t list_index;  // drop-down list: the entry to select
  wchar_t text[kPageTextChars];
};

struct PageControls {
  int32_t dialog_id;
  int32_t count;
  PageControl controls[kPageMaxControls];
};

// Fills `page` for the dialog from the settings. 0 for an unknown dialog id (page left empty).
int devpage_Load(int32_t dialog_id, const DevelopSettings* settings, PageControls* page);
// Stores the page's controls into the settings. 0 for an unknown dialog id (settings untouched).
int devpage_Store(const PageControls* page, DevelopSettings* settings);
// The control with the id, or null.
PageControl* devpage_Find(PageControls* page, int32_t id);
const PageControl* devpage_FindConst(const PageControls* page, int32_t id);

// Number conversions of dialog items.
// Unsigned: the digits after leading blanks up to the first other character; no digit, a leading
// minus or a value past 32 bits gives 0.
uint32_t devpage_ReadUnsigned(const wchar_t* text);
// Signed: as unsigned, with an optional leading minus; values outside 32 bits give 0.
int32_t devpage_ReadSigned(const wchar_t* text);
// A leading decimal number (current locale), 0.0 when there is none.
double devpage_ReadDouble(const wchar_t* text);
// "%.5g" into dst of `capacity` characters.
void devpage_FormatDouble(wchar_t* dst, int capacity, double value);
void devpage_FormatInt(wchar_t* dst, int capacity, int64_t value);

// The chromatic-aberration factor as shown in units of 0.01 % (clamped to -9999..9999), and back.
int32_t devpage_AberrationShown(double factor);
double devpage_AberrationFactor(const wchar_t* text);

// Highlight-list entry `index` (0..9): "N -" kept, the rest translated; dst holds `capacity`
// characters. 0 for an index outside 0..9.
int devpage_HighlightEntry(int index, wchar_t* dst, int capacity);
// The untranslated entry texts ("0 - Clip" ...).
const wchar_t* devpage_HighlightSource(int index);
