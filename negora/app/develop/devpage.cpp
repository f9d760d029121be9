// Page mapping of the camera setup window: develop settings <-> control states and texts.
#include "negora/app/develop/devpage.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>

static const wchar_t* const kHighlightSources[kHighlightEntries] = {
    L"0 - Clip",         L"1 - Unclip",       L"2 - Blend",        L"3 - Rebuild, H/3", L"4 - Rebuild, H/4",
    L"5 - Rebuild, H/5", L"6 - Rebuild, H/6", L"7 - Rebuild, H/7", L"8 - Rebuild, H/8", L"9 - Rebuild, H/9",
};

static void copy_text(wchar_t* dst, int capacity, const wchar_t* src) {
  int i = 0;
  for (; src && src[i] && i < capacity - 1; ++i) dst[i] = src[i];
  dst[i] = 0;
}

static PageControl* add(PageControls* page, int32_t id, int32_t kind) {
  PageControl* c = &page->controls[page->count++];
  std::memset(c, 0, sizeof *c);
  c->id = id;
  c->kind = kind;
  c->enabled = -1;
  c->list_index = -1;
  return c;
}

static void add_check(PageControls* page, int32_t id, int32_t kind, int value) {
  add(page, id, kind)->checked = value ? 1 : 0;
}

static PageControl* add_edit_int(PageControls* page, int32_t id, int64_t value) {
  PageControl* c = add(page, id, kCtlEdit);
  devpage_FormatInt(c->text, kPageTextChars, value);
  return c;
}

static PageControl* add_edit_double(PageControls* page, int32_t id, double value) {
  PageControl* c = add(page, id, kCtlEdit);
  devpage_FormatDouble(c->text, kPageTextChars, value);
  return c;
}

static int checked(const PageControls* page, int32_t id) {
  const PageControl* c = devpage_FindConst(page, id);
  return c && c->checked ? 1 : 0;
}

static const wchar_t* text_of(const PageControls* page, int32_t id) {
  const PageControl* c = devpage_FindConst(page, id);
  return c ? c->text : L"";
}

// Radio group starting at first_id: checks the button of value (values outside 1..last give the
// first button) and unchecks the others.
static void add_radios(PageControls* page, int32_t first_id, int buttons, int32_t value) {
  const int chosen = (value >= 1 && value < buttons) ? value : 0;
  for (int i = 0; i < buttons; ++i) add_check(page, first_id + i, kCtlRadio, i == chosen);
}

// The highest checked button of the group gives its offset; none gives 0.
static int32_t read_radios(const PageControls* page, int32_t first_id, int buttons) {
  for (int i = buttons - 1; i >= 1; --i)
    if (checked(page, first_id + i)) return i;
  return 0;
}

static void load_white_balance(const DevelopSettings* s, PageControls* page) {
  add_radios(page, 1021, 5, s->white_balance);
  for (int i = 0; i < 4; ++i) add_edit_int(page, 1041 + i, uint32_t(s->grey_box[i]));
  for (int i = 0; i < 4; ++i) add_edit_double(page, 1045 + i, s->custom_multipliers[i]);
}

static void store_white_balance(const PageControls* page, DevelopSettings* s) {
  s->white_balance = read_radios(page, 1021, 5);
  for (int i = 0; i < 4; ++i) s->grey_box[i] = int32_t(devpage_ReadUnsigned(text_of(page, 1041 + i)));
  for (int i = 0; i < 4; ++i) s->custom_multipliers[i] = float(devpage_ReadDouble(text_of(page, 1045 + i)));
}

static void load_interpolation(const DevelopSettings* s, PageControls* page) {
  add_radios(page, 1021, 4, s->quality);
  PageControl* list = add(page, 1050, kCtlList);
  list->list_index = s->highlight_mode;
  if (s->highlight_mode >= 0 && s->highlight_mode < kHighlightEntries)
    copy_text(list->text, kPageTextChars, kHighlightSources[s->highlight_mode]);
}

static void store_interpolation(const PageControls* page, DevelopSettings* s) {
  s->quality = read_radios(page, 1021, 4);
  s->highlight_mode = int32_t(devpage_ReadUnsigned(text_of(page, 1050)));
}

static void load_gamma(const DevelopSettings* s, PageControls* page) {
  add_check(page, 1011, kCtlCheck, s->srgb_gamma);
  add_edit_double(page, 1041, s->gamma_power)->enabled = s->srgb_gamma ? 0 : 1;
  add_edit_double(page, 1042, s->gamma_toe)->enabled = s->srgb_gamma ? 0 : 1;
  add_check(page, 1012, kCtlCheck, s->auto_thresholds);
  add_edit_int(page, 1043, s->saturation)->enabled = s->auto_thresholds ? 0 : 1;
  add_edit_int(page, 1044, s->denoise)->enabled = s->auto_thresholds ? 0 : 1;
}

static void store_gamma(const PageControls* page, DevelopSettings* s) {
  s->srgb_gamma = uint8_t(checked(page, 1011));
  s->gamma_power = devpage_ReadDouble(text_of(page, 1041));
  s->gamma_toe = devpage_ReadDouble(text_of(page, 1042));
  s->auto_thresholds = checked(page, 1012);
  s->saturation = int32_t(devpage_ReadUnsigned(text_of(page, 1043)));
  s->denoise = int32_t(devpage_ReadUnsigned(text_of(page, 1044)));
}

static void load_processing(const DevelopSettings* s, PageControls* page) {
  add_check(page, 1011, kCtlCheck, s->no_auto_bright);
  add_check(page, 1012, kCtlCheck, s->use_embedded_matrix);
  add_check(page, 1013, kCtlCheck, s->no_stretch_rotate);
  add_check(page, 1014, kCtlCheck, s->four_color_rgb);
  add_check(page, 1015, kCtlCheck, s->median_filter);
  add_edit_int(page, 1043, s->median_passes)->enabled = s->median_filter ? 1 : 0;
  add_check(page, 1016, kCtlCheck, s->correct_aberration);
  add_edit_int(page, 1041, devpage_AberrationShown(s->aberration_red))->enabled = s->correct_aberration ? 1 : 0;
  add_edit_int(page, 1042, devpage_AberrationShown(s->aberration_blue))->enabled = s->correct_aberration ? 1 : 0;
}

static void store_processing(const PageControls* page, DevelopSettings* s) {
  s->no_auto_bright = checked(page, 1011);
  s->use_embedded_matrix = checked(page, 1012);
  s->no_stretch_rotate = checked(page, 1013);
  s->four_color_rgb = checked(page, 1014);
  s->median_filter = uint8_t(checked(page, 1015));
  s->median_passes = devpage_ReadSigned(text_of(page, 1043));
  s->correct_aberration = uint8_t(checked(page, 1016));
  s->aberration_red = devpage_AberrationFactor(text_of(page, 1041));
  s->aberration_blue = devpage_AberrationFactor(text_of(page, 1042));
}

static void load_dead_pixels(const DevelopSettings* s, PageControls* page) {
  copy_text(add(page, 1041, kCtlEdit)->text, kPageTextChars, s->dead_pixel_file);
  copy_text(add(page, 1042, kCtlEdit)->text, kPageTextChars, s->dark_frame_file);
}

static void store_dead_pixels(const PageControls* page, DevelopSettings* s) {
  copy_text(s->dead_pixel_file, kDevsetPathChars, text_of(page, 1041));
  copy_text(s->dark_frame_file, kDevsetPathChars, text_of(page, 1042));
}

int devpage_Load(int32_t dialog_id, const DevelopSettings* settings, PageControls* page) {
  if (!settings || !page) return 0;
  std::memset(page, 0, sizeof *page);
  switch (dialog_id) {
    case kPageWhiteBalance:
      load_white_balance(settings, page);
      break;
    case kPageInterpolation:
      load_interpolation(settings, page);
      break;
    case kPageGamma:
      load_gamma(settings, page);
      break;
    case kPageProcessing:
      load_processing(settings, page);
      break;
    case kPageDeadPixels:
      load_dead_pixels(settings, page);
      break;
    default:
      return 0;
  }
  page->dialog_id = dialog_id;
  return 1;
}

int devpage_Store(const PageControls* page, DevelopSettings* settings) {
  if (!settings || !page) return 0;
  switch (page->dialog_id) {
    case kPageWhiteBalance:
      store_white_balance(page, settings);
      return 1;
    case kPageInterpolation:
      store_interpolation(page, settings);
      return 1;
    case kPageGamma:
      store_gamma(page, settings);
      return 1;
    case kPageProcessing:
      store_processing(page, settings);
      return 1;
    case kPageDeadPixels:
      store_dead_pixels(page, settings);
      return 1;
    default:
      return 0;
  }
}

const PageControl* devpage_FindConst(const PageControls* page, int32_t id) {
  if (!page) return nullptr;
  for (int i = 0; i < page->count && i < kPageMaxControls; ++i)
    if (page->controls[i].id == id) return &page->controls[i];
  return nullptr;
}

PageControl* devpage_Find(PageControls* page, int32_t id) {
  return const_cast<PageControl*>(devpage_FindConst(page, id));
}

// Digits after leading blanks; *ok is cleared when there is no digit or the value passes 32 bits.
static uint64_t read_digits(const wchar_t* p, int* ok) {
  uint64_t value = 0;
  int digits = 0;
  for (; *p >= L'0' && *p <= L'9'; ++p, ++digits) {
    value = value * 10 + uint64_t(*p - L'0');
    if (value > 0xFFFFFFFFull) {
      *ok = 0;
      return 0;
    }
  }
  *ok = digits > 0;
  return *ok ? value : 0;
}

static const wchar_t* skip_blanks(const wchar_t* p) {
  while (*p == L' ') ++p;
  return p;
}

uint32_t devpage_ReadUnsigned(const wchar_t* text) {
  if (!text) return 0;
  int ok = 0;
  const uint64_t v = read_digits(skip_blanks(text), &ok);
  return ok ? uint32_t(v) : 0;
}

int32_t devpage_ReadSigned(const wchar_t* text) {
  if (!text) return 0;
  const wchar_t* p = skip_blanks(text);
  const bool negative = *p == L'-';
  if (negative) ++p;
  int ok = 0;
  const uint64_t v = read_digits(p, &ok);
  if (!ok) return 0;
  if (negative) return v <= 0x80000000ull ? int32_t(-int64_t(v)) : 0;
  return v <= 0x7FFFFFFFull ? int32_t(v) : 0;
}

double devpage_ReadDouble(const wchar_t* text) {
  if (!text) return 0.0;
  wchar_t* end = nullptr;
  const double v = std::wcstod(text, &end);
  return end == text ? 0.0 : v;
}

void devpage_FormatDouble(wchar_t* dst, int capacity, double value) {
  if (!dst || capacity < 1) return;
  if (std::swprintf(dst, size_t(capacity), L"%.5g", value) < 0) dst[0] = 0;
}

void devpage_FormatInt(wchar_t* dst, int capacity, int64_t value) {
  if (!dst || capacity < 1) return;
  if (std::swprintf(dst, size_t(capacity), L"%lld", static_cast<long long>(value)) < 0) dst[0] = 0;
}

// n = round-half-away of (trunc(factor x 100000) - 100000) / 10, computed in double so that absurd
// factors cannot overflow an integer before the clamp.
int32_t devpage_AberrationShown(double factor) {
  if (!(factor == factor)) return 0;
  const double t = std::trunc(factor * 100000.0) - 100000.0;
  double n = t > 0 ? std::trunc((t + 5) / 10) : std::trunc((t - 5) / 10);
  if (n > 9999) n = 9999;
  if (n < -9999) n = -9999;
  return int32_t(n);
}

double devpage_AberrationFactor(const wchar_t* text) { return devpage_ReadDouble(text) * 0.0001 + 1; }

const wchar_t* devpage_HighlightSource(int index) {
  return index >= 0 && index < kHighlightEntries ? kHighlightSources[index] : nullptr;
}
