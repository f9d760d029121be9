// Rendering of the workspace message panel into its Surface: the text split into title and body, the
// two measured with the toolkit's bold heading and normal text fonts, an anti-aliased rounded shape
// coloured by a vertical gradient, the close box, the text, a little overall see-through and a glossy
// band along the top. Colours are engine pixels (0xTTRRGGBB, T = transparency) except the text's.
#include "negora/app/view/panel_internal.h"

#include <algorithm>

#include "negora/engine/draw.h"
#include "negora/engine/pixel.h"
#include "negora/toolkit/fonts.h"
#include "negora/toolkit/ui.h"
#include "shared/lang.h"
#include "shared/str.h"

constexpr int kWrapAt96 = 320;  // wider than this wraps
constexpr int kMargin96 = 24;   // room beside the text (and the close box)
constexpr int kMinHeight96 = 20;
constexpr int kMaxHeight96 = 320;
constexpr int kCloseSize96 = 16;
constexpr int kCloseFromRight96 = 24;
constexpr int kCloseTop96 = 4;
constexpr int kPartChars = 2048;

struct Style {
  uint32_t top, bottom;  // gradient added onto the black shape
  uint32_t close_fill, close_cross;
  COLORREF title, body;
};

constexpr Style kAlert = {0xFFDD33, 0xFF6633, 0xFFFFCC, 0xCC3300, RGB(0x40, 0x00, 0x00), RGB(0x80, 0x40, 0x40)};
// News; the title is a little darker when it stands alone.
constexpr Style kNews = {0xCCDDEE, 0x668899, 0xCCDDEE, 0x996633, RGB(0x00, 0x11, 0x22), RGB(0x22, 0x44, 0x66)};
constexpr COLORREF kNewsTitleAlone = RGB(0x00, 0x33, 0x44);

int panel_IsAlert(const wchar_t* text) {
  if (!text) return 0;
  static const wchar_t* const kWords[] = {L"error", L"warning", L"failed", L"out of memory"};
  static wchar_t translated[kLangDestChars];
  // Announcements arrive in the program's own words and are translated only when drawn; a caller's
  // text that is translated already is recognised by the words' translations.
  for (const wchar_t* word : kWords) {
    if (str_FindNoCase(text, word)) return 1;
    lang_Translate(translated, word);
    if (translated[0] && str_FindNoCase(text, translated)) return 1;
  }
  return 0;
}

// Copies at most kPartChars - 1 characters of src up to stop (or its end) into dst.
static const wchar_t* copy_part(wchar_t* dst, const wchar_t* src, wchar_t stop) {
  int n = 0;
  while (src[n] && src[n] != stop && n < kPartChars - 1) {
    dst[n] = src[n];
    ++n;
  }
  dst[n] = 0;
  return src + n;
}

struct Measure {
  int width, height;
  bool wrapped;
};

// Width and height of text in font: one pass unwrapped; when wider than the wrap width, a second with
// word wrapping in wrap-width - margin. width then carries the margin.
static Measure measure(HDC dc, HFONT font, const wchar_t* text, int marginUnwrapped) {
  const int wrap = ui_Scale(kWrapAt96), margin = ui_Scale(kMargin96);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  RECT r = {0, 0, 0, 0};
  lang_DrawText(dc, text, &r, DT_CALCRECT | DT_NOPREFIX);
  Measure m = {std::abs(int(r.right - r.left)) + marginUnwrapped, std::abs(int(r.bottom - r.top)), false};
  if (m.width > wrap) {
    RECT w = {0, 0, wrap - margin, 0};
    lang_DrawText(dc, text, &w, DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK);
    m = {std::abs(int(w.right - w.left)) + margin, std::abs(int(w.bottom - w.top)), true};
  }
  if (old) SelectObject(dc, old);
  return m;
}

static void draw_text(Surface* surface, const wchar_t* title, const wchar_t* body, const Style& style, bool alert,
                      int c, int th, int h, bool titleWrapped) {
  HDC dc = nullptr;
  if (!surface_get_dc(surface, &dc)) return;
  SetBkMode(dc, TRANSPARENT);
  const bool hasBody = body[0] != 0;
  static wchar_t shown[kPartChars];
  lstrcpynW(shown, title, kPartChars);
  if (wchar_t* tab = wcsrchr(shown, L'\t')) *tab = L' ';
  HGDIOBJ old = SelectObject(dc, font_Get(kFontBoldHeading));
  SetTextColor(dc, !alert && !hasBody ? kNewsTitleAlone : style.title);
  const int right = c + ui_Scale(12) - ui_Scale(2);
  RECT tr = {ui_Scale(5), 0, right, th + ui_Scale(6) - ui_Scale(2)};
  if (titleWrapped) {
    // A title that needed wrapping is drawn on its several lines, centred in its band.
    tr.top = (tr.bottom - th) / 2;
    lang_DrawText(dc, shown, &tr, DT_WORDBREAK | DT_NOPREFIX);
  } else {
    lang_DrawText(dc, shown, &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  if (hasBody) {
    SelectObject(dc, font_Get(kFontNormal));
    SetTextColor(dc, style.body);
    RECT br = {ui_Scale(5), th + ui_Scale(4), right, h};
    lang_DrawText(dc, body, &br, DT_WORDBREAK | DT_VCENTER | DT_NOPREFIX);
  }
  SelectObject(dc, old);
  surface_release_dc(surface, &dc);
}

int panel_Render(Surface* surface, const wchar_t* text) {
  if (!surface || !text) return 0;
  static wchar_t title[kPartChars], body[kPartChars];
  const wchar_t* rest = copy_part(title, text, L'\n');
  body[0] = 0;
  if (*rest == L'\n') copy_part(body, rest + 1, 0);
  const bool alert = panel_IsAlert(text) != 0;
  const Style& style = alert ? kAlert : kNews;

  HDC screen = GetDC(nullptr);
  if (!screen) return 0;
  const Measure t = measure(screen, font_Get(kFontBoldHeading), title, ui_Scale(kMargin96));
  int tw = t.width;
  if (wcschr(title, L'\t')) tw += ui_Scale(4);
  const int th = t.height;
  int c = tw, h = th;
  if (body[0]) {
    const Measure b = measure(screen, font_Get(kFontNormal), body, 0);
    c = std::max(tw, b.width);
    h = std::clamp(th + b.height + ui_Scale(4), ui_Scale(kMinHeight96), ui_Scale(kMaxHeight96));
  }
  ReleaseDC(nullptr, screen);

  const int width = c + ui_Scale(12), height = h + ui_Scale(6);
  if (surface->kind) surface_destroy(surface);
  *surface = Surface{};
  if (!surface_create(surface, width, height, kCreateExact)) {
    *surface = Surface{};
    return 0;
  }
  if (!surface_lock(surface)) {
    surface_destroy(surface);
    *surface = Surface{};
    return 0;
  }
  const int x1 = width - 1, y1 = height - 1;
  fill_rect(surface, 0, 0, x1, y1, 0xFF000000u, 0);
  fill_roundrect_smooth(surface, 0, 0, x1, y1, ui_Scale(4), ui_Scale(4), 0x00000000u, kRopCopy, 0);
  fill_rect_gradient_rop(surface, 0, 0, x1, y1, style.top, style.top, style.bottom, style.bottom, kRopAdd, 0);
  const int a = width - ui_Scale(kCloseFromRight96), b = ui_Scale(kCloseTop96);
  const int box = ui_Scale(kCloseSize96), arm0 = ui_Scale(4), arm1 = ui_Scale(12) - 1;
  fill_roundrect_smooth(surface, a, b, a + box - 1, b + box - 1, ui_Scale(2), ui_Scale(2), style.close_fill, kRopCopy,
                        0);
  draw_line_smooth(surface, a + arm0, b + arm0, a + arm1, b + arm1, ui_Scale(3), style.close_cross);
  draw_line_smooth(surface, a + arm0, b + arm1, a + arm1, b + arm0, ui_Scale(3), style.close_cross);
  surface_unlock(surface);

  draw_text(surface, title, body, style, alert, c, th, h, t.wrapped);

  if (!surface_lock(surface)) return 1;  // drawn, only without the finish
  fill_rect_rop(surface, 0, 0, x1, y1, 0x40000000u, kRopAdd, 0);
  fill_roundrect_gradient_alpha(surface, ui_Scale(2), ui_Scale(2), width - ui_Scale(3), ui_Scale(16) - 1, ui_Scale(3),
                                ui_Scale(3), 0x33FFFFFFu, 0x33FFFFFFu, 0xCCFFFFFFu, 0xCCFFFFFFu);
  surface_unlock(surface);
  return 1;
}
