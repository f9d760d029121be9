// The explode flash; see explode.h.
#include "negora/toolkit/explode.h"

#include <new>

#include "negora/engine/surface.h"

constexpr wchar_t kClass[] = L"guifx_Explode";
constexpr UINT_PTR kTimer = 1;
constexpr UINT kFrameMs = 15;
constexpr double kGrowth = 1.5;  // the picture at full strength is this much larger

struct Explode {
  Surface picture;  // the screen under the window when it opened
  DWORD start;      // GetTickCount at the opening
};

static void paint(HWND wnd, Explode* x) {
  const double strength = fx_ExplodeStrength(int64_t(GetTickCount() - x->start));
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(wnd, &ps);
  HDC src = nullptr;
  if (x->picture.kind && surface_get_dc(&x->picture, &src) && src) {
    // The picture grows about the centre; what leaves the window is cut off.
    const int size = int(kExplodeSize * (1.0 + kGrowth * strength));
    const int offset = (kExplodeSize - size) / 2;
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, offset, offset, size, size, src, 0, 0, kExplodeSize, kExplodeSize, SRCCOPY);
    surface_release_dc(&x->picture, &src);
  }
  EndPaint(wnd, &ps);
}

static LRESULT CALLBACK ExplodeProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  Explode* x = reinterpret_cast<Explode*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
  switch (msg) {
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      if (!x) break;
      paint(wnd, x);
      return 0;
    case WM_TIMER:
      if (!x || GetTickCount() - x->start >= DWORD(kExplodeMs)) {
        DestroyWindow(wnd);
      } else {
        InvalidateRect(wnd, nullptr, FALSE);
      }
      return 0;
    case WM_NCDESTROY:
      if (x) {
        if (x->picture.kind) surface_destroy(&x->picture);
        delete x;
        SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
      }
      break;
  }
  return DefWindowProcW(wnd, msg, wp, lp);
}

static bool register_class() {
  WNDCLASSW wc = {};
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = ExplodeProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kClass;
  return RegisterClassW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The screen under the square at (x, y) into a new Surface; false leaves it empty.
static bool capture(Surface* s, int x, int y) {
  if (!surface_create(s, kExplodeSize, kExplodeSize, kCreateExact)) return false;
  HDC screen = GetDC(nullptr), dc = nullptr;
  bool ok = false;
  if (screen && surface_get_dc(s, &dc) && dc) {
    ok = BitBlt(dc, 0, 0, kExplodeSize, kExplodeSize, screen, x, y, SRCCOPY) != 0;
    surface_release_dc(s, &dc);
  }
  if (screen) ReleaseDC(nullptr, screen);
  if (!ok) {
    surface_destroy(s);
    *s = Surface{};
  }
  return ok;
}

double fx_ExplodeStrength(int64_t elapsed_ms) {
  if (elapsed_ms <= 0) return 0.0;
  if (elapsed_ms >= kExplodeMs) return 1.0;
  const double f = double(elapsed_ms) / kExplodeMs;
  return f * f * f * f * f;
}

HWND fx_Explode(HWND window, const POINT* point) {
  if (!window || !IsWindow(window) || !register_class()) return nullptr;
  POINT at;
  if (point) {
    at = *point;
  } else {
    RECT client;
    GetClientRect(window, &client);
    at = POINT{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
  }
  ClientToScreen(window, &at);
  const int x = at.x - kExplodeSize / 2, y = at.y - kExplodeSize / 2;
  Explode* state = new (std::nothrow) Explode{};
  if (!state) return nullptr;
  if (!capture(&state->picture, x, y)) {
    delete state;
    return nullptr;
  }
  HWND wnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kClass, L"", WS_POPUP, x, y,
                             kExplodeSize, kExplodeSize, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!wnd) {
    surface_destroy(&state->picture);
    delete state;
    return nullptr;
  }
  state->start = GetTickCount();
  SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
  SetTimer(wnd, kTimer, kFrameMs, nullptr);
  ShowWindow(wnd, SW_SHOWNOACTIVATE);
  return wnd;
}
