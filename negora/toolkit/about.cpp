// The about picture. The credits are rendered once, supersampled, into a strip that is reduced with
// high quality; each frame then only copies the background, multiplies the strip into the band below
// the picture at the frame's scroll position, adds the moving squares and the shades, and copies the
// frame to the dialog.
#include "negora/toolkit/about.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "negora/engine/blit.h"
#include "negora/engine/surface.h"
#include "negora/toolkit/fonts.h"
#include "negora/toolkit/paint.h"
#include "negora/toolkit/ui.h"

constexpr int kAboutBitmapId = 110;
constexpr int kTextLimit = 304;
constexpr int kCanvasHeight96 = 400;
constexpr int kBandTop96 = 96;
constexpr int kBandInset96 = 4;
constexpr uint32_t kCanvasColour = 0x00F3F3F7;
constexpr COLORREF kTextColour = RGB(102, 119, 136);

static wchar_t g_text[kTextLimit + 1] =
    L"Tessaro Negora\nVersion 4.49.01 (Nov  1 2017)\n\nThank you for using Tessaro!";

static Surface g_background;  // picture on its canvas
static Surface g_frame;       // the copy each frame is painted on
static Surface g_strip;       // the reduced text strip
static int64_t g_start_ms;

void about_SetText(const wchar_t* text) {
  if (text) lstrcpynW(g_text, text, kTextLimit + 1);
}

const wchar_t* about_Text() { return g_text; }

// Tabs become four blanks, CR is dropped and an empty line keeps one blank so that it has a height.
static int normalise(const wchar_t* src, wchar_t* dst) {
  int n = 0;
  wchar_t previous = L'\n';
  for (const wchar_t* p = src; *p && n < kAboutTextChars - 5; ++p) {
    if (*p == L'\r') continue;
    if (*p == L'\t') {
      for (int i = 0; i < 4; ++i) dst[n++] = L' ';
      previous = L' ';
      continue;
    }
    if (*p == L'\n' && previous == L'\n') dst[n++] = L' ';
    dst[n++] = *p;
    previous = *p;
  }
  dst[n] = 0;
  return n;
}

// The overhang of the line's first and last character (negative A and C widths), as pixels to add.
static void overhangs(HDC dc, const wchar_t* line, int length, int* first, int* last) {
  *first = *last = 0;
  if (length <= 0) return;
  ABC abc;
  if (GetCharABCWidthsW(dc, line[0], line[0], &abc) && abc.abcA < 0) *first = -abc.abcA;
  if (GetCharABCWidthsW(dc, line[length - 1], line[length - 1], &abc) && abc.abcC < 0) *last = -abc.abcC;
}

int about_RenderText(HDC dc, int x, int y, int draw, SIZE* size, int spacing) {
  static wchar_t text[kAboutTextChars];
  const int length = normalise(g_text, text);
  if (!dc) return length;
  // First pass: line height and widest line.
  int height = 0, widest = 0, lines = 0;
  for (const wchar_t* line = text; line;) {
    const wchar_t* end = wcschr(line, L'\n');
    const int n = end ? int(end - line) : lstrlenW(line);
    SIZE extent = {};
    GetTextExtentPoint32W(dc, n ? line : L" ", n ? n : 1, &extent);
    int first, last;
    overhangs(dc, line, n, &first, &last);
    if (n) widest = std::max<int>(widest, extent.cx + first + last);
    height = std::max<int>(height, extent.cy);
    ++lines;
    line = end ? end + 1 : nullptr;
  }
  const int gap = (spacing * height + 50) / 100;
  if (size) {
    size->cx = widest;
    size->cy = lines * (height + gap);
  }
  if (draw) {
    int top = y;
    const int mode = SetBkMode(dc, TRANSPARENT);
    for (const wchar_t* line = text; line;) {
      const wchar_t* end = wcschr(line, L'\n');
      const int n = end ? int(end - line) : lstrlenW(line);
      SIZE extent = {};
      GetTextExtentPoint32W(dc, line, n, &extent);
      int first, last;
      overhangs(dc, line, n, &first, &last);
      const int width = extent.cx + first + last;
      TextOutW(dc, x + first + (widest - width) / 2, top, line, n);
      top += height + gap;
      line = end ? end + 1 : nullptr;
    }
    SetBkMode(dc, mode);
  }
  return length;
}

int about_Supersampling(int dpi) {
  if (dpi <= 0) return 1;
  const int r = int(std::lround(576.0 / dpi));
  return r < 1 ? 1 : r > 5 ? 5 : r;
}

static int fill(Surface* s, uint32_t colour) {
  uint32_t* px = surface_lock(s);
  if (!px) return 0;
  for (int y = 0; y < s->height; ++y) mem_fill32(px + size_t(y) * s->pitch, colour, 0, s->width - 1);
  surface_unlock(s);
  return 1;
}

// The background: bitmap 110 scaled to the resolution on top of a canvas of kCanvasHeight96.
static int build_background() {
  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kAboutBitmapId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (!bitmap) return 0;
  Surface picture = {};
  int ok = surface_from_bitmap(&picture, bitmap);
  DeleteObject(bitmap);
  if (!ok) return 0;
  if (ui_Scale(picture.width) != picture.width) {
    surface_resize(&picture, ui_Scale(picture.width), ui_Scale(picture.height), 2);
  }
  ok = surface_create(&g_background, picture.width, ui_Scale(kCanvasHeight96), kCreateExact) &&
       fill(&g_background, kCanvasColour) &&
       blit_copy(&g_background, 0, 0, picture.width - 1, picture.height - 1, &picture, 0, 0, picture.width - 1,
                 picture.height - 1, 0) &&
       surface_create(&g_frame, g_background.width, g_background.height, kCreateExact) &&
       surface_copy(&g_frame, &g_background);
  surface_destroy(&picture);
  return ok;
}

// The credits, rendered r times larger on white and reduced to the canvas width less 8 pixels.
static int build_strip() {
  const int r = about_Supersampling(ui_Dpi());
  HFONT font = font_FirstInstalled(L"Khmer UI;Segoe UI;Arial", ui_Scale(16) * r, nullptr);
  HDC measure = CreateCompatibleDC(nullptr);
  if (!font || !measure) {
    if (font) DeleteObject(font);
    if (measure) DeleteDC(measure);
    return 0;
  }
  HGDIOBJ old = SelectObject(measure, font);
  SIZE text = {};
  about_RenderText(measure, 0, 0, 0, &text, 6 * r);
  SelectObject(measure, old);
  DeleteDC(measure);

  int ok = surface_create(&g_strip, 64 * r + text.cx, text.cy + 8 * r, kCreateExact) && fill(&g_strip, 0x00FFFFFF);
  HDC dc = nullptr;
  if (ok) surface_get_dc(&g_strip, &dc);
  if (dc) {
    old = SelectObject(dc, font);
    SetTextColor(dc, kTextColour);
    about_RenderText(dc, 32 * r, 4 * r, 1, nullptr, 6 * r);
    SelectObject(dc, old);
    GdiFlush();
    surface_release_dc(&g_strip, &dc);
    // GDI text leaves the transparency bytes of its pixels undefined: make the whole strip opaque.
    uint32_t* px = surface_lock(&g_strip);
    if (px) {
      for (int y = 0; y < g_strip.height; ++y) {
        for (int x = 0; x < g_strip.width; ++x) px[size_t(y) * g_strip.pitch + x] &= 0x00FFFFFF;
      }
      surface_unlock(&g_strip);
    }
    const int width = g_background.width - ui_Scale(8);
    const int height = int(int64_t(g_strip.height) * width / g_strip.width);
    ok = width > 0 && height > 0 && surface_resize(&g_strip, width, height, 2);
  } else {
    ok = 0;
  }
  DeleteObject(font);
  return ok;
}

int about_Prepare(SIZE* size) {
  about_Free();
  g_start_ms = int64_t(GetTickCount64());
  if (!build_background() || !build_strip()) {
    about_Free();
    return 0;
  }
  if (size) {
    size->cx = g_background.width;
    size->cy = g_background.height;
  }
  return 1;
}

static void squares(int x0, int band_top, int band_bottom, int offset) {
  const int side = ui_Scale(12), pitch = ui_Scale(20);
  const int phase = offset % pitch;
  for (int y = band_top - phase; y <= band_bottom; y += pitch) {
    paint_RoundBox(&g_frame, x0, y, x0 + side - 1, y + side - 1, ui_Scale(3), 0x00E0E7EF, 0x00E0E7EF);
  }
}

void about_Paint(HDC dc, const RECT* rect) {
  if (!g_frame.kind || !g_strip.kind || !dc) return;
  const int64_t elapsed = int64_t(GetTickCount64()) - g_start_ms;
  const double ms_per_pixel = 30.0 * 96.0 / ui_Dpi();
  const int inset = ui_Scale(kBandInset96);
  const int band_top = ui_Scale(kBandTop96), band_bottom = g_frame.height - 1;
  const int travel = (band_bottom - band_top + 1) + g_strip.height;
  const int offset = int(int64_t(elapsed / ms_per_pixel) % travel);
  const int strip_y = band_bottom + 1 - offset;

  surface_copy(&g_frame, &g_background);
  engine_set_clip(inset, band_top, g_frame.width - 1 - inset, band_bottom);
  blit_rop(&g_frame, inset, strip_y, inset + g_strip.width - 1, strip_y + g_strip.height - 1, &g_strip, 0, 0,
           g_strip.width - 1, g_strip.height - 1, 8, 0x100);
  engine_set_clip(0, 0, g_frame.width - 1, g_frame.height - 1);
  squares(inset, band_top, band_bottom, offset);
  squares(g_frame.width - inset - ui_Scale(12), band_top, band_bottom, offset);
  const int w = g_frame.width - 1;
  paint_MultiplyRamp(&g_frame, 0, band_top, w, band_top + ui_Scale(30) - 1, 0xD0D0E0, 0xFFFFFF);
  paint_MultiplyRamp(&g_frame, 0, band_top, w, band_top + ui_Scale(15) - 1, 0xD0D0E0, 0xFFFFFF);
  paint_MultiplyRamp(&g_frame, 0, band_bottom - ui_Scale(20) + 1, w, band_bottom, 0xFFFFFF, 0xE7E7F0);
  paint_MultiplyRamp(&g_frame, 0, band_bottom - ui_Scale(10) + 1, w, band_bottom, 0xFFFFFF, 0xE7E7F0);

  RECT r = rect ? *rect : RECT{0, 0, g_frame.width, g_frame.height};
  if (r.right > g_frame.width) r.right = g_frame.width;
  if (r.bottom > g_frame.height) r.bottom = g_frame.height;
  if (r.right > r.left && r.bottom > r.top) {
    blit_to_dc(dc, r.left, r.top, r.right - 1, r.bottom - 1, &g_frame, r.left, r.top, r.right - 1, r.bottom - 1);
  }
}

void about_Free() {
  if (g_background.kind) surface_destroy(&g_background);
  if (g_frame.kind) surface_destroy(&g_frame);
  if (g_strip.kind) surface_destroy(&g_strip);
  g_background = g_frame = g_strip = Surface{};
}
