// The workspace's text overlays: the "No Image To Display" box of an empty workspace and the
// information strip at the lower right (image size, aspect, pixel count, camera and ISO speed).
// Text goes through GDI on the back buffer's device context, clipped to the update area.
#include <windows.h>

#include <cwchar>

#include "negora/app/develop/session.h"
#include "negora/app/view/view.h"
#include "negora/app/view/view_internal.h"
#include "negora/engine/draw.h"
#include "negora/engine/pixel.h"
#include "negora/toolkit/fonts.h"
#include "shared/lang.h"

constexpr uint32_t kBoxTop = 0x33B0C7E0, kBoxBottom = 0x33607090;
constexpr uint32_t kGlossTop = 0x40FFFFFF, kGlossBottom = 0xFFFFFFFF;
constexpr uint32_t kStripColour = 0xA0203040;
constexpr int kStripEdge = 3;
constexpr int kInfoChars = 512;
constexpr int kCameraChars = 160;

// Text in the font, white, into the box of the back buffer, clipped to the update area.
static void draw_text(Surface* back, const RECT& update, int font, const wchar_t* text, RECT box, UINT format) {
  HDC dc = nullptr;
  if (!surface_get_dc(back, &dc) || !dc) return;
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, update.left, update.top, update.right, update.bottom);
  if (HFONT f = font_Get(font)) SelectObject(dc, f);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  DrawTextW(dc, text, -1, &box, format);
  RestoreDC(dc, saved);
  surface_release_dc(back, &dc);
}

static SIZE measure(Surface* back, int font, const wchar_t* text) {
  SIZE size = {};
  HDC dc = nullptr;
  if (!surface_get_dc(back, &dc) || !dc) return size;
  const int saved = SaveDC(dc);
  if (HFONT f = font_Get(font)) SelectObject(dc, f);
  // Measured as DrawText lays the line out, so that the box holds exactly what is drawn.
  RECT r = {0, 0, 0, 0};
  DrawTextW(dc, text, -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  size = SIZE{r.right - r.left, r.bottom - r.top};
  RestoreDC(dc, saved);
  surface_release_dc(back, &dc);
  return size;
}

void view_DrawEmpty(Surface* back, const RECT& client, const RECT& update) {
  static wchar_t text[kLangDestChars];
  lang_Translate(text, L"No Image To Display");
  const SIZE size = measure(back, kFontBoldHeading, text);
  const int cx = (client.left + client.right) / 2, cy = (client.top + client.bottom) / 2;
  const int hx = size.cx / 2 + 16, hy = size.cy / 2 + 10;
  // The rounded fills know no clip rectangle: draw them on a view of the update area.
  Surface view;
  if (view_ClipView(back, update, &view)) {
    const int x0 = cx - hx - update.left, y0 = cy - hy - update.top;
    const int x1 = cx + hx - 1 - update.left, y1 = cy + hy - 1 - update.top;
    fill_roundrect_gradient_alpha(&view, x0, y0, x1, y1, 8, 8, kBoxTop, kBoxTop, kBoxBottom, kBoxBottom);
    fill_roundrect_gradient_alpha(&view, x0 + 2, y0 + 2, x1 - 2, y1 - 2, 6, 6, kGlossTop, kGlossTop, kGlossBottom,
                                  kGlossBottom);
    surface_destroy(&view);
  }
  draw_text(back, update, kFontBoldHeading, text, RECT{cx - 100, cy - 20, cx + 100, cy + 20},
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// One camera name from the photo's ANSI text, trimmed of blanks at both ends.
static void append_name(wchar_t* dst, int capacity, const char* name) {
  wchar_t wide[64] = L"";
  if (!name || !MultiByteToWideChar(CP_ACP, 0, name, -1, wide, 64)) return;
  wide[63] = 0;
  const wchar_t* s = wide;
  while (*s == L' ' || *s == L'\t') ++s;
  size_t n = wcslen(s);
  while (n && (s[n - 1] == L' ' || s[n - 1] == L'\t')) --n;
  if (!n) return;
  size_t len = wcslen(dst);
  if (len && len + 1 < size_t(capacity)) dst[len++] = L' ';
  for (size_t i = 0; i < n && len + 1 < size_t(capacity); ++i) dst[len++] = s[i];
  dst[len] = 0;
}

// The strip's text for the shown image (translated " --- no image loaded --- " without one): its
// size and camera, or while the photo develops its size and the translated "Camera preview".
static void info_text(wchar_t* dst, int capacity) {
  ViewShown shown;
  if (view_Shown(&shown) && shown.preview) {
    static wchar_t preview[kLangDestChars];
    lang_Translate(preview, L"Camera preview");
    view_InfoText(dst, capacity, shown.width, shown.height, nullptr, 0);
    const int used = lstrlenW(dst);
    if (used + 3 < capacity) {
      lstrcpynW(dst + used, L" | ", capacity - used);
      lstrcpynW(dst + used + 3, preview, capacity - used - 3);
    }
    return;
  }
  const Surface* image = view_Image();
  if (!image) {
    wchar_t plain[64];
    view_InfoText(plain, 64, 0, 0, nullptr, 0);
    static wchar_t translated[kLangDestChars];
    lang_Translate(translated, plain);
    lstrcpynW(dst, translated, capacity);
    return;
  }
  // The camera as development copied it for the mark-up text.
  const MarkupFields& facts = app_Session()->markup;
  wchar_t camera[kCameraChars] = L"";
  if (facts.make) {
    append_name(camera, kCameraChars, facts.make);
    append_name(camera, kCameraChars, facts.model);
  }
  view_InfoText(dst, capacity, image->width, image->height, facts.make ? camera : nullptr, int(facts.iso_speed));
}

void view_DrawInfoStrip(Surface* back, const RECT& client, const RECT& update) {
  wchar_t text[kInfoChars];
  info_text(text, kInfoChars);
  const SIZE size = measure(back, kFontSmallText, text);
  const int r = client.right - 1, b = client.bottom - 1;
  // The two edge bars, then the box exactly around the text 3 pixels inside the corner, and the
  // triangle that slants the box's left side at 45 degrees.
  fill_rect_alpha(back, r - kStripEdge + 1, client.top, r, b, kStripColour, kFlagClip);
  fill_rect_alpha(back, client.left, b - kStripEdge + 1, r - kStripEdge, b, kStripColour, kFlagClip);
  const int bx1 = r - kStripEdge, by1 = b - kStripEdge;
  const int bx0 = bx1 - size.cx + 1, by0 = by1 - size.cy + 1;
  fill_rect_alpha(back, bx0, by0, bx1, by1, kStripColour, kFlagClip);
  fill_triangle_alpha(back, bx0 - 1, by0, bx0 - 1, by1, bx0 - 1 - (by1 - by0), by1, kStripColour);
  // Not clipped to the box: where the system draws a glyph a little wider than it measured it (a
  // character taken from another face), the text spills by a pixel or two rather than losing it.
  draw_text(back, update, kFontSmallText, text, RECT{bx0, by0, bx1 + 1, by1 + 1},
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
}
