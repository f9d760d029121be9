// The status bar window. Everything is painted into a back Surface: the background from bitmap 111,
// the progress bar, then the texts on a white layer that is multiplied onto the picture (so the
// texts take on the background's shading), the zoom indicator and the size grip; the paint
// rectangle is then copied to the window.
#include "negora/app/statusbar.h"

#include <shobjidl.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <iterator>

#include "negora/app/shell.h"
#include "negora/app/view/view.h"
#include "negora/engine/blit.h"
#include "negora/engine/pixel.h"
#include "negora/res/resource.h"
#include "negora/toolkit/bubble.h"
#include "negora/toolkit/fonts.h"
#include "negora/toolkit/paint.h"
#include "negora/toolkit/ui.h"
#include "shared/dpi.h"
#include "shared/lang.h"
#include "shared/str.h"

constexpr UINT_PTR kTimerId = 1;
constexpr UINT kTimerMs = 1000;
constexpr DWORD kProgressKeepMs = 2000;
constexpr int kProgressNoneValue = 10001;
constexpr int kProgressFull = 10000;
constexpr int kImageWidth96 = 200;
constexpr int kZoomBoxLeft96 = 141;  // from the right edge
constexpr int kZoomBoxWidth96 = 60;
constexpr int kZoomBoxHeight96 = 24;
constexpr int kZoomButtons96 = 12;
constexpr int kTextRight96 = 172;
constexpr COLORREF kTitleColour = 0x907050, kTitleWarning = 0x5050D0;
constexpr COLORREF kRestColour = 0x90A070, kRestWarning = 0x5090D0;
constexpr COLORREF kZoomColour = 0xCC9999;

struct StatusBar {
  bool warning;
  int progress;  // 0 none; 1..10000 drawn; 10001 none
  DWORD progress_tick;
  bool hover, pressed, tracking;
  Surface back;
  Surface text;
  ITaskbarList3* taskbar;
  bool taskbar_tried;
  int taskbar_shown;  // per mille shown on the taskbar button, -1 none
  int drawn_length;   // pixels of the progress bar last painted, -1 no bar
  int drawn_width;    // client width of that paint
};

static StatusBar g_bar = [] {
  StatusBar b = {};
  b.taskbar_shown = b.drawn_length = -1;
  return b;
}();

// The bar's length in pixels for a progress value in a client width; -1 when no bar is drawn.
static int bar_length(int value, int width) {
  if (value < 1 || value > 10000) return -1;
  const int span = width - ui_Scale(208);
  return span <= 0 ? 0 : int(std::lround(double(span) * value / 10000));
}

bool statusbar_IsWarning(const wchar_t* text) {
  if (!text) return false;
  for (const wchar_t* word : {L"error", L"warning", L"fail", L"::App!"}) {
    if (str_FindNoCase(text, word)) return true;
  }
  return false;
}

void statusbar_SplitText(const wchar_t* text, wchar_t* title, wchar_t* rest) {
  title[0] = rest[0] = 0;
  if (!text) return;
  wchar_t buffer[kStatusTextChars * 3];
  int n = 0;
  for (int i = 0; text[i] && i < kStatusTextChars - 1 && n < int(std::size(buffer)) - 4; ++i) {
    if (text[i] == L'\r' && text[i + 1] == L'\n') continue;
    if (text[i] == L'\t') {
      buffer[n++] = L' ';
      buffer[n++] = L'|';
      buffer[n++] = L' ';
      continue;
    }
    buffer[n++] = text[i];
  }
  buffer[n] = 0;
  wchar_t* lf = wcschr(buffer, L'\n');
  if (lf) *lf = 0;
  lstrcpynW(title, buffer, kStatusTextChars);
  if (lf) {
    int m = 0;
    for (const wchar_t* p = lf + 1; *p && m < kStatusTextChars - 5; ++p) {
      if (*p == L'\n') {
        for (const wchar_t* d = L"... "; *d; ++d) rest[m++] = *d;
      } else {
        rest[m++] = *p;
      }
    }
    rest[m] = 0;
  }
  str_Trim(title, L" \t\r\n");
  str_Trim(rest, L" \t\r\n");
}

int statusbar_ZoomHit(int x, int y, int width, int height) {
  const int left = width - ui_Scale(kZoomBoxLeft96), top = ui_Scale(2);
  const int right = left + ui_Scale(kZoomBoxWidth96), bottom = top + ui_Scale(kZoomBoxHeight96);
  if (x < left || x >= right || y < top || y >= bottom || y >= height) return 0;
  if (x < right - ui_Scale(kZoomButtons96)) return 1;
  return y < top + (bottom - top) / 2 ? 2 : 3;
}

StatusTextLayout statusbar_TextLayout(int width, int title_cx, int rest_cx, int dpi) {
  // Every gap scales with the text it parts: unscaled, the square ran into a title drawn larger.
  const auto scale = [dpi](int length96) { return dpi_Scale(length96, dpi); };
  const int total = rest_cx > 0 ? title_cx + scale(4) + rest_cx : title_cx;
  StatusTextLayout at;
  at.right = width - scale(kTextRight96);
  at.left = std::max(0, (width - total - scale(12) - scale(kTextRight96)) / 2) + scale(6);
  at.rest_x = at.left + title_cx + scale(16);
  at.square_side = scale(5);
  at.square_x = at.rest_x - scale(11);
  return at;
}

bool statusbar_Warning() { return g_bar.warning; }

int statusbar_Progress() { return g_bar.progress; }

int statusbar_SetText(const wchar_t* text) {
  HWND bar = app_State()->status_bar;
  if (!bar) return 0;
  g_bar.warning = statusbar_IsWarning(text);
  SetWindowTextW(bar, text ? text : L"");
  InvalidateRect(bar, nullptr, FALSE);
  UpdateWindow(bar);
  return 1;
}

int statusbar_SetProgress(int value) {
  HWND bar = app_State()->status_bar;
  if (!bar) return 0;
  SendMessageW(bar, UM_STORECONTROLS, 0, value);
  // The raw decoder reports progress thousands of times per photo: repaint only when the bar's
  // picture changes, which keeps the development from waiting on the status bar.
  RECT client;
  GetClientRect(bar, &client);
  if (value < 10000 && client.right == g_bar.drawn_width && bar_length(value, client.right) == g_bar.drawn_length) {
    return 1;
  }
  InvalidateRect(bar, nullptr, TRUE);
  UpdateWindow(bar);
  return 1;
}

// --- taskbar progress -------------------------------------------------------------------------------

static void taskbar_progress(int value) {
  if (!g_bar.taskbar_tried) {
    g_bar.taskbar_tried = true;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                reinterpret_cast<void**>(&g_bar.taskbar)))) {
      g_bar.taskbar = nullptr;
    }
  }
  HWND main = app_State()->main;
  if (!g_bar.taskbar || !main) return;
  const int shown = value > 0 && value < kProgressFull ? value / 10 : -1;
  if (shown == g_bar.taskbar_shown) return;
  g_bar.taskbar_shown = shown;
  if (value > 0 && value < kProgressFull) {
    g_bar.taskbar->SetProgressState(main, TBPF_NORMAL);
    g_bar.taskbar->SetProgressValue(main, ULONGLONG(value), ULONGLONG(kProgressFull));
  } else {
    g_bar.taskbar->SetProgressState(main, TBPF_NOPROGRESS);
  }
}

// --- painting ---------------------------------------------------------------------------------------

static bool ensure(Surface* s, int w, int h) {
  if (s->kind && s->width == w && s->height == h) return true;
  if (s->kind) surface_destroy(s);
  *s = Surface{};
  return surface_create(s, w, h, kCreateExact) != 0;
}

static void paint_background(int w, int h) {
  Surface* image = &app_State()->status_image;
  const int right = ui_Scale(kImageWidth96);
  if (!surface_check(image)) {
    paint_RoundBox(&g_bar.back, 0, 0, w - 1, h - 1, 0, 0x00F4F6FA, 0x00D0D8E6);
    return;
  }
  const int split = std::max(0, w - right);
  blit_copy(&g_bar.back, split, 0, w - 1, h - 1, image, 0, 0, image->width - 1, image->height - 1, 0);
  if (split > 0) blit_copy(&g_bar.back, 0, 0, split - 1, h - 1, image, 0, 0, 0, image->height - 1, 0);
}

static void paint_progress(int w, int h) {
  g_bar.drawn_width = w;
  g_bar.drawn_length = bar_length(g_bar.progress, w);
  if (g_bar.progress < 1 || g_bar.progress > kProgressFull) return;
  const int x0 = ui_Scale(24), span = w - ui_Scale(208);
  if (span <= 0) return;
  paint_RoundBox(&g_bar.back, x0 - 1, ui_Scale(2), span + x0 + 1, h - ui_Scale(4), ui_Scale(4), 0xC08080C0, 0xC08080C0);
  const int length = g_bar.drawn_length;
  if (length > 0) {
    const int top = ui_Scale(3), bottom = h - ui_Scale(5);
    paint_RoundBox(&g_bar.back, x0, top, x0 + length - 1, bottom, ui_Scale(3), 0x3399BBCC, 0x33446677);
    paint_RoundBox(&g_bar.back, x0, top, x0 + length - 1, top + (bottom - top) / 2, ui_Scale(3), 0x66FFFFFF,
                   0xCCFFFFFF);
  }
  // A full bar is shown once and then goes.
  if (g_bar.progress >= kProgressFull) g_bar.progress = 0;
}

static void fill_layer(Surface* s, uint32_t colour) {
  uint32_t* px = surface_lock(s);
  if (!px) return;
  for (int y = 0; y < s->height; ++y) mem_fill32(px + size_t(y) * s->pitch, colour, 0, s->width - 1);
  surface_unlock(s);
}

static void sub_square(Surface* s, int x, int y, int side, uint32_t colour) {
  uint32_t* px = surface_lock(s);
  if (!px) return;
  for (int j = std::max(0, y); j < std::min(s->height, y + side); ++j) {
    for (int i = std::max(0, x); i < std::min(s->width, x + side); ++i) {
      uint32_t& d = px[size_t(j) * s->pitch + i];
      uint32_t out = d & 0xFF000000;
      for (int shift = 0; shift < 24; shift += 8) {
        const int v = int((d >> shift) & 255) - int((colour >> shift) & 255);
        out |= uint32_t(std::max(0, v)) << shift;
      }
      d = out;
    }
  }
  surface_unlock(s);
}

static void paint_texts(HWND wnd, int w, int h) {
  fill_layer(&g_bar.text, 0x00FFFFFF);
  HDC dc = nullptr;
  surface_get_dc(&g_bar.text, &dc);
  if (!dc) return;
  HFONT font = font_Get(kFontNormal);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);

  wchar_t text[kStatusTextChars] = L"", title[kStatusTextChars], rest[kStatusTextChars];
  GetWindowTextW(wnd, text, kStatusTextChars);
  statusbar_SplitText(text, title, rest);
  wchar_t shown_title[kLangDestChars], shown_rest[kLangDestChars];
  lang_Translate(shown_title, title);
  lang_Translate(shown_rest, rest);
  SIZE ts = {}, rs = {};
  GetTextExtentPoint32W(dc, shown_title, lstrlenW(shown_title), &ts);
  GetTextExtentPoint32W(dc, shown_rest, lstrlenW(shown_rest), &rs);
  const StatusTextLayout at = statusbar_TextLayout(w, ts.cx, rest[0] ? std::max(1, int(rs.cx)) : 0, ui_Dpi());
  const int left = at.left, right = at.right, rest_x = at.rest_x;
  const int line = ui_Scale(kStatusBarHeight96);
  const UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_WORD_ELLIPSIS;
  RECT r = {left, 0, right, line};
  SetTextColor(dc, g_bar.warning ? kTitleWarning : kTitleColour);
  lang_DrawText(dc, title, &r, format);
  if (rest[0] && rest_x < right) {
    r = RECT{rest_x, 0, right, line};
    SetTextColor(dc, g_bar.warning ? kRestWarning : kRestColour);
    lang_DrawText(dc, rest, &r, format);
  }

  // Zoom indicator text, right-aligned 16 pixels from the box's right edge.
  const int box_left = w - ui_Scale(kZoomBoxLeft96), box_top = ui_Scale(2);
  const int box_right = box_left + ui_Scale(kZoomBoxWidth96);
  wchar_t zoom[32];
  _snwprintf(zoom, 32, L"%.f%%", view_Record()->zoom * 100.0);
  zoom[31] = 0;
  r = RECT{box_left, box_top, box_right - ui_Scale(16), box_top + ui_Scale(kZoomBoxHeight96)};
  SetTextColor(dc, kZoomColour);
  DrawTextW(dc, zoom, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
  if (old) SelectObject(dc, old);
  GdiFlush();
  surface_release_dc(&g_bar.text, &dc);

  // GDI leaves the transparency bytes of drawn pixels undefined: the layer is opaque throughout.
  uint32_t* px = surface_lock(&g_bar.text);
  if (px) {
    for (int y = 0; y < g_bar.text.height; ++y) {
      for (int x = 0; x < g_bar.text.width; ++x) px[size_t(y) * g_bar.text.pitch + x] &= 0x00FFFFFF;
    }
    surface_unlock(&g_bar.text);
  }
  if (rest[0] && rest_x < right) {
    sub_square(&g_bar.text, at.square_x, (line - at.square_side) / 2, at.square_side,
               g_bar.warning ? 0x004040 : 0x404000);
  }
  blit_rop(&g_bar.back, 0, 0, w - 1, h - 1, &g_bar.text, 0, 0, w - 1, h - 1, kRopMul, 0);
}

static void frame_line(int x0, int y0, int x1, int y1, uint32_t colour) {
  paint_RoundBox(&g_bar.back, x0, y0, x1, y1, 0, colour, colour);
}

static void paint_zoom_frame(int w) {
  if (!g_bar.hover) return;
  const int left = w - ui_Scale(kZoomBoxLeft96), top = ui_Scale(2);
  const int right = left + ui_Scale(kZoomBoxWidth96) - 1, bottom = top + ui_Scale(kZoomBoxHeight96) - 1;
  const uint32_t light = 0xC0808080, dark = 0x80808080;
  const uint32_t upper = g_bar.pressed ? dark : light, lower = g_bar.pressed ? light : dark;
  frame_line(left, top, right, top, upper);
  frame_line(left, top, left, bottom, upper);
  frame_line(left, bottom, right, bottom, lower);
  frame_line(right, top, right, bottom, lower);
  // The zoom buttons' divider.
  const int split = right - ui_Scale(kZoomButtons96) + 1;
  frame_line(split, top + 2, split, bottom - 2, 0xA0808080);
}

// Three rows of 1, 2 and 3 dots, right-aligned 4 pixels inside, the lowest ending 10 pixels above
// the bottom edge.
static void paint_grip(int w, int h) {
  const int dot = ui_Scale(2), pitch = ui_Scale(3);
  const int right = w - ui_Scale(4), bottom = h - ui_Scale(10);
  for (int row = 0; row < 3; ++row) {
    const int y = bottom - (2 - row) * pitch - dot;
    for (int k = 0; k <= row; ++k) {
      const int x = right - (k + 1) * pitch + (pitch - dot);
      paint_RoundBox(&g_bar.back, x, y, x + dot - 1, y + dot - 1, 0, 0x00002040, 0x00002040);
    }
  }
}

static void on_paint(HWND wnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(wnd, &ps);
  RECT client;
  GetClientRect(wnd, &client);
  const int w = client.right, h = client.bottom;
  if (w > 0 && h > 0 && ensure(&g_bar.back, w, h) && ensure(&g_bar.text, w, h)) {
    paint_background(w, h);
    paint_progress(w, h);
    paint_texts(wnd, w, h);
    paint_zoom_frame(w);
    if (app_State()->main && !IsZoomed(app_State()->main)) paint_grip(w, h);
    RECT r = ps.rcPaint;
    if (IsRectEmpty(&r)) r = client;
    blit_to_dc(dc, r.left, r.top, r.right - 1, r.bottom - 1, &g_bar.back, r.left, r.top, r.right - 1, r.bottom - 1);
  }
  EndPaint(wnd, &ps);
}

// --- window procedure -------------------------------------------------------------------------------

static void on_progress(HWND wnd, LPARAM value) {
  g_bar.progress = int(value);
  g_bar.progress_tick = GetTickCount();
  InvalidateRect(wnd, nullptr, FALSE);
  taskbar_progress(g_bar.progress);
}

static void on_timer(HWND wnd) {
  if (g_bar.progress == 0 || g_bar.progress == kProgressNoneValue) return;
  const DWORD now = GetTickCount();
  if (now - g_bar.progress_tick > kProgressKeepMs || now < g_bar.progress_tick) {
    g_bar.progress = 0;
    InvalidateRect(wnd, nullptr, FALSE);
    taskbar_progress(0);
  }
}

static void on_mouse_move(HWND wnd, LPARAM lp) {
  RECT client;
  GetClientRect(wnd, &client);
  g_bar.hover = statusbar_ZoomHit(short(LOWORD(lp)), short(HIWORD(lp)), client.right, client.bottom) != 0;
  if (!g_bar.tracking) {
    TRACKMOUSEEVENT tme = {sizeof tme, TME_LEAVE, wnd, 0};
    g_bar.tracking = TrackMouseEvent(&tme) != 0;
  }
  InvalidateRect(wnd, nullptr, FALSE);
  UpdateWindow(wnd);
  if (g_bar.hover) {
    bubble_Show(L"Zoom Level Indicator");
  } else {
    bubble_Hide();
  }
}

static void on_button_up(HWND wnd, LPARAM lp) {
  g_bar.pressed = false;
  RECT client;
  GetClientRect(wnd, &client);
  switch (statusbar_ZoomHit(short(LOWORD(lp)), short(HIWORD(lp)), client.right, client.bottom)) {
    case 1:
      app_PopupMenu(IDM_ZOOM);
      break;
    case 2:
      view_Zoom(kViewZoomUp, kViewAnchorClient, 0);
      break;
    case 3:
      view_Zoom(kViewZoomDown, kViewAnchorClient, 0);
      break;
  }
  InvalidateRect(wnd, nullptr, FALSE);
}

static LRESULT on_nc_hit_test(HWND wnd, LPARAM lp) {
  POINT p = {short(LOWORD(lp)), short(HIWORD(lp))};
  ScreenToClient(wnd, &p);
  RECT client;
  GetClientRect(wnd, &client);
  const int side = ui_Scale(16);
  if (p.x >= client.right - side && p.y >= client.bottom - side) return HTTRANSPARENT;
  return DefWindowProcW(wnd, WM_NCHITTEST, 0, lp);
}

static void on_destroy(HWND wnd) {
  KillTimer(wnd, kTimerId);
  if (g_bar.back.kind) surface_destroy(&g_bar.back);
  if (g_bar.text.kind) surface_destroy(&g_bar.text);
  if (g_bar.taskbar) g_bar.taskbar->Release();
  g_bar = StatusBar{};
  g_bar.taskbar_shown = g_bar.drawn_length = -1;
  if (app_State()->status_bar == wnd) app_State()->status_bar = nullptr;
}

LRESULT CALLBACK statusbar_Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      SetTimer(wnd, kTimerId, kTimerMs, nullptr);
      return 0;
    case UM_STORECONTROLS:
      on_progress(wnd, lp);
      return 0;
    case WM_TIMER:
      if (wp == kTimerId) on_timer(wnd);
      return 0;
    case WM_PAINT:
      on_paint(wnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEMOVE:
      on_mouse_move(wnd, lp);
      return 0;
    case WM_MOUSELEAVE:
      g_bar.hover = g_bar.tracking = false;
      InvalidateRect(wnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
      g_bar.pressed = true;
      InvalidateRect(wnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      on_button_up(wnd, lp);
      return 0;
    case WM_NCHITTEST:
      return on_nc_hit_test(wnd, lp);
    case WM_SIZE:
      InvalidateRect(wnd, nullptr, FALSE);
      return 0;
    case WM_DESTROY:
      on_destroy(wnd);
      return 0;
  }
  return DefWindowProcW(wnd, msg, wp, lp);
}
