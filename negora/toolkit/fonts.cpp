// The user-interface font set. The faces are looked up once when the set is made; the set lives
// from start-up to shutdown.
#include "negora/toolkit/fonts.h"

#include <cwchar>

#include "negora/toolkit/ui.h"

constexpr int kFaceChars = LF_FACESIZE;

static HFONT g_fonts[kFontCount];

FontChoice font_Choose(int font, bool segoe, bool calibri) {
  if (font == kFontNormal) {
    if (segoe) return {L"Segoe UI", 13, 0};
    if (calibri) return {L"Calibri", 14, 0};
    return {L"Arial", 12, 0};
  }
  struct Pair {
    FontChoice calibri, other;
  };
  static const Pair kTable[kFontCount] = {
      {},
      {{L"Calibri", 16, 1}, {L"Arial", 14, 1}},
      {{L"Calibri", 19, 0}, {L"Comic Sans MS", 16, 0}},
      {{L"Calibri", 21, 1}, {L"Arial", 18, 1}},
      {{L"Calibri", 11, 1}, {L"Arial", 10, 1}},
      {{L"Calibri", 12, 1}, {L"Arial", 11, 1}},
      {{L"Calibri", 11, 0}, {L"Arial", 10, 0}},
  };
  if (font < 0 || font >= kFontCount) return {L"Arial", 12, 0};
  return calibri ? kTable[font].calibri : kTable[font].other;
}

static HFONT make_font(const wchar_t* face, int height, int bold, BYTE quality) {
  LOGFONTW lf = {};
  lf.lfHeight = height;
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = quality;
  lstrcpynW(lf.lfFaceName, face, kFaceChars);
  return CreateFontIndirectW(&lf);
}

bool font_IsInstalled(const wchar_t* face) {
  if (!face || !face[0]) return false;
  HFONT font = make_font(face, 16, 0, DEFAULT_QUALITY);
  if (!font) return false;
  bool installed = false;
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc) {
    HGDIOBJ old = SelectObject(dc, font);
    wchar_t picked[kFaceChars] = {};
    if (GetTextFaceW(dc, kFaceChars, picked) > 0) {
      // Does the picked face contain the asked one, ignoring case?
      const size_t n = wcslen(face);
      for (const wchar_t* p = picked; *p && !installed; ++p) {
        installed = _wcsnicmp(p, face, n) == 0;
      }
    }
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  DeleteObject(font);
  return installed;
}

int font_LoadAll() {
  font_FreeAll();
  const bool segoe = font_IsInstalled(L"Segoe UI");
  const bool calibri = font_IsInstalled(L"Calibri");
  int made = 0;
  for (int i = 0; i < kFontCount; ++i) {
    const FontChoice c = font_Choose(i, segoe, calibri);
    g_fonts[i] = make_font(c.face, ui_Scale(c.height96), c.bold, CLEARTYPE_QUALITY);
    if (g_fonts[i]) ++made;
  }
  return made == kFontCount;
}

void font_FreeAll() {
  for (HFONT& f : g_fonts) {
    if (f) DeleteObject(f);
    f = nullptr;
  }
}

HFONT font_Get(int font) { return font >= 0 && font < kFontCount ? g_fonts[font] : nullptr; }

HFONT font_FirstInstalled(const wchar_t* list, int height, wchar_t* faceOut) {
  if (!list) return nullptr;
  const wchar_t* start = list;
  while (*start) {
    const wchar_t* end = wcschr(start, L';');
    const size_t n = end ? size_t(end - start) : wcslen(start);
    wchar_t face[kFaceChars] = {};
    if (n > 0 && n < kFaceChars) {
      wmemcpy(face, start, n);
      if (font_IsInstalled(face)) {
        if (faceOut) lstrcpynW(faceOut, face, kFaceChars);
        return make_font(face, height, 0, CLEARTYPE_QUALITY);
      }
    }
    if (!end) break;
    start = end + 1;
  }
  if (faceOut) lstrcpynW(faceOut, list, kFaceChars);
  return make_font(list, height, 0, CLEARTYPE_QUALITY);
}
