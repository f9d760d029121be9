// The notification bubble window: a layered, topmost, never-activated popup under a class name with a
// random number, its fonts, placement beside the pointer, painting into a Surface that is kept between
// shows, presentation with per-pixel opacity, the fade timer and mouse transparency. The arithmetic
// (fonts, placement, Surface reuse, fade) is bubble_calc.cpp.
#include "negora/toolkit/bubble.h"

#include <cstring>
#include <cwchar>

#include "negora/engine/blit.h"
#include "negora/engine/draw.h"
#include "negora/engine/pixel.h"
#include "negora/toolkit/fonts.h"
#include "negora/toolkit/ui.h"
#include "shared/lang.h"

constexpr UINT_PTR kTimerId = 1;
constexpr int kCreateInterval = 25;
constexpr int kRestInterval = 249;
constexpr int kDestroyTries = 10;
constexpr int kDestroyWaitMs = 500;
constexpr int kClassTries = 100;

struct Colours {
  uint32_t top, bottom;  // gradient, engine pixels
  COLORREF title, title_right, body;
};
constexpr Colours kNormal = {0xD0E0E0, 0xA0B8CF, RGB(0, 17, 34), RGB(85, 34, 0), RGB(34, 68, 34)};
constexpr Colours kProblem = {0xEEEE66, 0xEE9A66, RGB(34, 17, 0), RGB(153, 34, 0), RGB(102, 68, 34)};

static BubbleState g_bubble;
static wchar_t g_class[40];

static LRESULT CALLBACK BubbleProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);

const BubbleState* bubble_State() { return &g_bubble; }

// --- window ---------------------------------------------------------------------------------------

// Picks "TessGlass_Bubble_%04i" with a random number no registered class uses, and registers it.
static bool register_class() {
  if (g_class[0]) return true;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  uint32_t seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
  for (int i = 0; i < kClassTries; ++i) {
    seed = seed * 1103515245u + 12345u;
    wchar_t name[40];
    swprintf(name, 40, L"TessGlass_Bubble_%04i", int((seed >> 8) % 10000));
    WNDCLASSEXW probe = {};
    probe.cbSize = sizeof probe;
    if (GetClassInfoExW(instance, name, &probe)) continue;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = BubbleProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    if (!RegisterClassExW(&wc)) continue;
    lstrcpynW(g_class, name, 40);
    return true;
  }
  return false;
}

static HFONT make_font(const wchar_t* face, int height96, bool italic) {
  LOGFONTW lf = {};
  lf.lfHeight = ui_Scale(height96);
  lf.lfWeight = FW_NORMAL;
  lf.lfItalic = italic ? TRUE : FALSE;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = CLEARTYPE_QUALITY;
  lstrcpynW(lf.lfFaceName, face, LF_FACESIZE);
  return CreateFontIndirectW(&lf);
}

static bool create_window() {
  if (g_bubble.window) return true;
  if (!register_class()) return false;
  HWND wnd = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_LAYERED, g_class, L"",
                             WS_POPUP, -100, -100, 140, 14, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!wnd) return false;
  const BubbleFonts f = bubble_ChooseFonts(font_IsInstalled(L"Segoe UI"), font_IsInstalled(L"Calibri"));
  g_bubble.window = wnd;
  g_bubble.title_font = make_font(f.face, f.title_height96, false);
  g_bubble.body_font = make_font(f.face, f.body_height96, f.body_italic);
  g_bubble.interval_ms = kCreateInterval;
  ShowWindow(wnd, SW_SHOWNOACTIVATE);
  SetTimer(wnd, kTimerId, kCreateInterval, nullptr);
  return true;
}

static void set_interval(int ms) {
  if (g_bubble.interval_ms == ms) return;
  g_bubble.interval_ms = ms;
  if (g_bubble.window) SetTimer(g_bubble.window, kTimerId, UINT(ms), nullptr);
}

// Puts the prepared picture on screen with the given constant opacity (per-pixel opacity as well).
static void present(int opacity) {
  g_bubble.opacity = opacity;
  if (!g_bubble.window || !g_bubble.surface.kind) return;
  HDC source = nullptr;
  if (!surface_get_dc(&g_bubble.surface, &source)) return;
  HDC screen = GetDC(nullptr);
  POINT at = {g_bubble.rect.left, g_bubble.rect.top}, origin = {0, 0};
  SIZE size = {g_bubble.rect.right - g_bubble.rect.left, g_bubble.rect.bottom - g_bubble.rect.top};
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, BYTE(opacity), AC_SRC_ALPHA};
  UpdateLayeredWindow(g_bubble.window, screen, &at, &size, source, &origin, 0, &blend, ULW_ALPHA);
  ReleaseDC(nullptr, screen);
  surface_release_dc(&g_bubble.surface, &source);
}

// An empty text: invisible at once, texts forgotten.
static void hide_and_forget() {
  g_bubble.title[0] = g_bubble.body[0] = g_bubble.shown[0] = 0;
  g_bubble.problem = 0;
  present(0);
  if (g_bubble.window) ShowWindow(g_bubble.window, SW_HIDE);
}

// --- painting -------------------------------------------------------------------------------------

// The size a text takes when drawn with the font into a 32-bit picture, as the bubble draws it:
// DrawText's measure, widened to the last column the font really inks. A leaning italic or a
// substituted face can draw past the advance widths it reports, and the window must hold every
// column of it.
static SIZE text_size(HFONT font, const wchar_t* text) {
  SIZE size = {0, 0};
  if (!text[0]) return size;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return size;
  HGDIOBJ old_font = SelectObject(dc, font);
  RECT r = {0, 0, 0, 0};
  DrawTextW(dc, text, -1, &r, DT_CALCRECT | DT_NOPREFIX);
  size = SIZE{r.right - r.left, r.bottom - r.top};
  TEXTMETRICW tm = {};
  GetTextMetricsW(dc, &tm);
  const int pad = tm.tmHeight > 4 ? int(tm.tmHeight) : 4;  // room for any overhang on both sides
  const int bw = size.cx + 2 * pad, bh = size.cy + 2;
  // The ink is looked for in a Surface of its own: white text on black, any non-black column inked.
  Surface ink = {};
  HDC ink_dc = nullptr;
  if (surface_create(&ink, bw, bh, kCreateExact) && surface_get_dc(&ink, &ink_dc)) {
    uint32_t* px = surface_lock(&ink);
    if (px) {
      std::memset(px, 0, size_t(ink.pitch) * size_t(bh) * 4);
      HGDIOBJ ink_font = SelectObject(ink_dc, font);
      SetBkMode(ink_dc, TRANSPARENT);
      SetTextColor(ink_dc, RGB(255, 255, 255));
      RECT at = {pad, 0, bw, bh};
      DrawTextW(ink_dc, text, -1, &at, DT_NOPREFIX | DT_NOCLIP);
      SelectObject(ink_dc, ink_font);
      GdiFlush();
      int last = -1;
      for (int x = bw - 1; x >= 0 && last < 0; --x) {
        for (int y = 0; y < bh; ++y) {
          if (px[size_t(y) * ink.pitch + size_t(x)] & 0xFFFFFFu) {
            last = x;
            break;
          }
        }
      }
      if (last - pad + 1 > size.cx) size.cx = last - pad + 1;
      surface_unlock(&ink);
    }
    surface_release_dc(&ink, &ink_dc);
  }
  if (ink.kind) surface_destroy(&ink);
  SelectObject(dc, old_font);
  DeleteDC(dc);
  return size;
}

static bool ensure_surface(int width, int height) {
  if (g_bubble.surface.kind && bubble_SurfaceFits(g_bubble.surface.width, g_bubble.surface.height, width, height))
    return true;
  int sw = 0, sh = 0;
  bubble_SurfaceSize(width, height, &sw, &sh);
  if (g_bubble.surface.kind) surface_destroy(&g_bubble.surface);
  g_bubble.surface = Surface{};
  if (surface_create(&g_bubble.surface, sw, sh, kCreateExact)) return true;
  g_bubble.surface = Surface{};
  return false;
}

static void draw_texts(int width, int th) {
  HDC dc = nullptr;
  if (!surface_get_dc(&g_bubble.surface, &dc)) return;
  const Colours& c = g_bubble.problem ? kProblem : kNormal;
  SetBkMode(dc, TRANSPARENT);
  wchar_t left[kBubbleTextChars];
  lstrcpynW(left, g_bubble.title, kBubbleTextChars);
  wchar_t* tab = wcschr(left, L'\t');
  if (tab) *tab = 0;
  const int inset = ui_Scale(5);
  RECT band = {inset, 0, width - inset, th + ui_Scale(6)};
  HGDIOBJ old = SelectObject(dc, g_bubble.title_font);
  SetTextColor(dc, c.title);
  DrawTextW(dc, left, -1, &band, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (tab) {
    SetTextColor(dc, c.title_right);
    DrawTextW(dc, tab + 1, -1, &band, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
  }
  if (g_bubble.body[0]) {
    SelectObject(dc, g_bubble.body_font);
    SetTextColor(dc, c.body);
    RECT body = {inset, th + ui_Scale(4), width - inset, g_bubble.rect.bottom - g_bubble.rect.top};
    DrawTextW(dc, g_bubble.body, -1, &body, DT_NOPREFIX);
  }
  SelectObject(dc, old);
  surface_release_dc(&g_bubble.surface, &dc);
}

// Opaque inside a rounded rectangle inset 1 pixel, fully transparent outside, then premultiplied
// with straight opacity in the top byte, the form a layered window takes.
static void shape_and_premultiply(int width, int height) {
  Surface mask = {};
  if (surface_create(&mask, width, height, kCreateExact) && surface_lock(&mask)) {
    fill_rect(&mask, 0, 0, width - 1, height - 1, 0xFF000000u, 0);
    fill_roundrect_smooth(&mask, 1, 1, width - 2, height - 2, ui_Scale(4), ui_Scale(4), 0, kRopCopy, 0);
    surface_unlock(&mask);
  }
  uint32_t* px = surface_lock(&g_bubble.surface);
  const uint32_t* m = mask.kind ? surface_lock(&mask) : nullptr;
  if (px) {
    for (int y = 0; y < height; ++y) {
      uint32_t* row = px + size_t(y) * g_bubble.surface.pitch;
      for (int x = 0; x < width; ++x) {
        const uint32_t t = m ? px_t(m[size_t(y) * mask.pitch + x]) : 0;
        const uint32_t a = 255 - t, p = row[x];
        row[x] = (a << 24) | (((px_r(p) * a + 127) / 255) << 16) | (((px_g(p) * a + 127) / 255) << 8) |
                 ((px_b(p) * a + 127) / 255);
      }
    }
    surface_unlock(&g_bubble.surface);
  }
  if (m) surface_unlock(&mask);
  if (mask.kind) surface_destroy(&mask);
}

static bool paint(int width, int height, int th) {
  if (!ensure_surface(width, height) || !surface_lock(&g_bubble.surface)) return false;
  const Colours& c = g_bubble.problem ? kProblem : kNormal;
  fill_rect_gradient(&g_bubble.surface, 0, 0, width - 1, height - 1, c.top, c.top, c.bottom, c.bottom, 0);
  surface_unlock(&g_bubble.surface);
  draw_texts(width, th);
  if (surface_lock(&g_bubble.surface)) {
    const int inset = ui_Scale(3), band = ui_Scale(g_bubble.body[0] ? 10 : 5);
    // White at opacity 0x88 to 0xCC: transparencies 0x77 to 0x33.
    fill_roundrect_gradient_alpha(&g_bubble.surface, inset, inset, width - 1 - inset, inset + band - 1, ui_Scale(3),
                                  ui_Scale(3), 0x77FFFFFFu, 0x77FFFFFFu, 0x33FFFFFFu, 0x33FFFFFFu);
    surface_unlock(&g_bubble.surface);
  }
  shape_and_premultiply(width, height);
  return true;
}

// --- showing ----------------------------------------------------------------------------------------

// Title and body of a text in the program's own words, each translated into the language loaded.
static void split(const wchar_t* text) {
  int i = 0;
  for (; text[i] && text[i] != L'\n' && i < kBubbleTextChars - 1; ++i) g_bubble.title[i] = text[i];
  g_bubble.title[i] = 0;
  if (i > 0 && g_bubble.title[i - 1] == L'\r') g_bubble.title[i - 1] = 0;
  while (text[i] && text[i] != L'\n') ++i;
  const wchar_t* rest = text[i] ? text + i + 1 : L"";
  lstrcpynW(g_bubble.body, rest, kBubbleTextChars);
  static wchar_t translated[kLangDestChars];
  lang_Translate(translated, g_bubble.title);
  lstrcpynW(g_bubble.title, translated, kBubbleTextChars);
  lang_Translate(translated, g_bubble.body);
  lstrcpynW(g_bubble.body, translated, kBubbleTextChars);
}

static void show_text(const wchar_t* text) {
  if (!text || !text[0]) {
    hide_and_forget();
    return;
  }
  POINT pt = {};
  GetCursorPos(&pt);
  if (g_bubble.shown[0] && pt.x == g_bubble.pointer.x && pt.y == g_bubble.pointer.y &&
      wcscmp(g_bubble.shown, text) == 0)
    return;
  lstrcpynW(g_bubble.shown, text, 2 * kBubbleTextChars);
  g_bubble.pointer = pt;
  g_bubble.under = WindowFromPoint(pt);
  g_bubble.elapsed_ms = 0;
  g_bubble.problem = bubble_IsProblem(text);
  split(text);

  wchar_t measured[kBubbleTextChars];
  lstrcpynW(measured, g_bubble.title, kBubbleTextChars);
  wchar_t* tab = wcschr(measured, L'\t');
  if (tab) *tab = L' ';
  const SIZE ts = text_size(g_bubble.title_font, measured);
  const SIZE bs = text_size(g_bubble.body_font, g_bubble.body);
  const int tw = ts.cx + (tab ? ui_Scale(4) : 0);
  const int w = tw > bs.cx ? tw : bs.cx, th = ts.cy, bh = g_bubble.body[0] ? bs.cy : 0;

  int right = GetSystemMetrics(SM_CXSCREEN), bottom = GetSystemMetrics(SM_CYSCREEN);
  MONITORINFO mi = {};
  mi.cbSize = sizeof mi;
  HMONITOR monitor = MonitorFromPoint(pt, MONITOR_DEFAULTTONULL);
  if (monitor && GetMonitorInfoW(monitor, &mi)) {
    right = mi.rcMonitor.right;
    bottom = mi.rcMonitor.bottom;
  }
  right -= ui_Scale(8);
  bottom -= ui_Scale(8);
  const BubblePlace at = bubble_PlaceAt(pt.x, pt.y, w, th, g_bubble.body[0] != 0, right, bottom,
                                        BubbleGaps{ui_Scale(24), ui_Scale(48), ui_Scale(30)});
  const int width = w + ui_Scale(12), height = th + bh + ui_Scale(8);
  g_bubble.rect = RECT{at.x, at.y, at.x + width, at.y + height};
  // The picture is painted and presented (which also moves and sizes the window) before the window
  // shows: shown first, it would appear with the picture of its last show, or none, for a moment.
  if (!paint(width, height, th)) {
    ShowWindow(g_bubble.window, SW_HIDE);
    return;
  }
  SendMessageW(g_bubble.window, kBubblePresentMessage, 0, 0);
  SetWindowPos(g_bubble.window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

static void tick() {
  if (g_bubble.destroy_pending) {
    if (g_bubble.window) DestroyWindow(g_bubble.window);
    return;
  }
  if (!g_bubble.shown[0]) return;
  g_bubble.elapsed_ms += g_bubble.interval_ms;
  POINT pt = {};
  GetCursorPos(&pt);
  if (WindowFromPoint(pt) != g_bubble.under) {
    hide_and_forget();
    return;
  }
  const int opacity = bubble_OpacityAt(g_bubble.elapsed_ms);
  if (opacity != g_bubble.opacity) present(opacity);
  if (opacity == 0 && g_bubble.window) ShowWindow(g_bubble.window, SW_HIDE);
  set_interval(bubble_IntervalAt(g_bubble.elapsed_ms));
}

static void on_destroy() {
  KillTimer(g_bubble.window, kTimerId);
  if (g_bubble.surface.kind) surface_destroy(&g_bubble.surface);
  if (g_bubble.title_font) DeleteObject(g_bubble.title_font);
  if (g_bubble.body_font) DeleteObject(g_bubble.body_font);
  g_bubble = BubbleState{};
}

static LRESULT CALLBACK BubbleProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case kBubbleShowMessage:
      show_text(reinterpret_cast<const wchar_t*>(lp));
      return 0;
    case kBubblePresentMessage:
      present(232);
      set_interval(kRestInterval);
      return 0;
    case WM_TIMER:
      if (wp == kTimerId) tick();
      return 0;
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_MOUSEMOVE:
      hide_and_forget();
      return 0;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_DESTROY:
      on_destroy();
      return 0;
  }
  return DefWindowProcW(wnd, msg, wp, lp);
}

// --- public ---------------------------------------------------------------------------------------

int bubble_Show(const wchar_t* text) {
  if (!text || !text[0]) {
    if (g_bubble.window)
      SendMessageW(g_bubble.window, kBubbleShowMessage, 0, 0);
    else
      g_bubble.title[0] = g_bubble.body[0] = g_bubble.shown[0] = 0;
    return 1;
  }
  if (!create_window()) return 0;
  SendMessageW(g_bubble.window, kBubbleShowMessage, 0, reinterpret_cast<LPARAM>(text));
  return 1;
}

void bubble_Hide() {
  if (g_bubble.window) ShowWindow(g_bubble.window, SW_HIDE);
}

void bubble_Destroy() {
  if (!g_bubble.window) return;
  for (int i = 0; i < kDestroyTries && g_bubble.window; ++i) {
    if (DestroyWindow(g_bubble.window)) break;
    Sleep(kDestroyWaitMs);
  }
  if (g_bubble.window) g_bubble.destroy_pending = 1;
}

void bubble_Tick() {
  if (g_bubble.window) tick();
}
