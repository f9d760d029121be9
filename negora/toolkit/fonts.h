// The user-interface font set of Negora's own drawing: one normal text font and six others, chosen
// by which faces the system has, with heights given at 96 dots per inch and scaled to the screen.
#pragma once

#include <windows.h>

enum : int {
  kFontNormal = 0,
  kFontBoldHeading,
  kFontLargeText,
  kFontLargeHeading,
  kFontSmallBold,
  kFontMediumBold,
  kFontSmallText,
  kFontCount
};

// What one font of the set is made of: face, height at 96 dpi, weight.
struct FontChoice {
  const wchar_t* face;
  int height96;
  int bold;
};

// The choice for a font of the set, given whether "Segoe UI" and "Calibri" are installed.
FontChoice font_Choose(int font, bool segoeInstalled, bool calibriInstalled);

// A face counts as installed when the face the system picks for a 16-pixel font of that name
// contains the name, ignoring case.
bool font_IsInstalled(const wchar_t* face);

// Creates the whole set (again, freeing an older one). 1 when every font was made.
int font_LoadAll();
// Deletes the set.
void font_FreeAll();
// A font of the set; null before font_LoadAll or for an unknown id.
HFONT font_Get(int font);

// The first installed face of a ";"-separated list at the given pixel height (ClearType quality); when
// none is installed, a font made with the whole list as its face name. The caller deletes the font.
// faceOut (may be null, 32 characters) receives the face asked for.
HFONT font_FirstInstalled(const wchar_t* list, int height, wchar_t* faceOut);
