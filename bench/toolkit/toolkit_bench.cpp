// The toolkit's hot paths under Wine, each as the median of many runs and as a ratio to a baseline of
// the same run:
//  - an image button's paint (RedrawWindow + UpdateWindow of a 120 x 40 button whose parent answers a
//    32 x 32 picture), on the themed face and on the system's own face, against the same paint of a
//    plain system button;
//  - a fader tick on a layered window in the middle of its slide (the opacity changes on every tick),
//    against one bare SetLayeredWindowAttributes call.
// The goal is each under 1 ms: a tool window holds a few dozen buttons, and the fader ticks every 25 ms.
//   toolkit_bench.exe [runs]     (default 1000)
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>

#include "bench/support/benchkit.h"
#include "negora/engine/surface.h"
#include "negora/toolkit/fader.h"
#include "negora/toolkit/imgbtn.h"
#include "negora/toolkit/theme.h"

constexpr wchar_t kParentClass[] = L"tes_ToolkitBench";
constexpr double kGoalUs = 1000.0;

static Surface g_picture;
static uint32_t g_now;  // the fader's clock, ms

static LRESULT CALLBACK ParentProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == UM_BUTTONPICTURE) {
    *reinterpret_cast<ButtonPicture*>(lp) = ButtonPicture{&g_picture, 0, 0, 0, 32, 32};
    return 0;
  }
  return DefWindowProcW(wnd, msg, wp, lp);
}

static uint32_t bench_clock() { return g_now; }

static double paint_us(HWND button, int n) {
  return bench_MedianUs(n, [&](int) {
    RedrawWindow(button, nullptr, nullptr, RDW_INVALIDATE);
    UpdateWindow(button);
  });
}

static void report(const wchar_t* name, double us, double base) {
  wprintf(L"%-44ls %9.1f us  %5.2fx baseline  %ls\n", name, us, us / base, us < kGoalUs ? L"under 1 ms" : L"OVER 1 ms");
}

// A picture with a gradient and some transparency, so that the blend does real work.
static bool make_picture() {
  if (!surface_create(&g_picture, 32, 32, kCreateExact)) return false;
  uint32_t* px = surface_lock(&g_picture);
  if (!px) return false;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      px[y * g_picture.pitch + x] = (uint32_t((x + y) * 4) << 24) | (uint32_t(x * 8) << 16) | uint32_t(y * 8);
  surface_unlock(&g_picture);
  return true;
}

// The button's theme data from now on null, as where the theme has nothing for buttons.
static bool drop_theme(HWND button) {
  HMODULE ux = GetModuleHandleW(L"uxtheme.dll");
  auto set_window_theme = reinterpret_cast<HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR)>(
      ux ? reinterpret_cast<void*>(GetProcAddress(ux, "SetWindowTheme")) : nullptr);
  return set_window_theme && SUCCEEDED(set_window_theme(button, L" ", L" "));
}

int wmain(int argc, wchar_t** argv) {
  const int runs = argc > 1 ? std::max(11, _wtoi(argv[1])) : 1000;
  WNDCLASSW wc = {};
  wc.lpfnWndProc = ParentProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kParentClass;
  if (!engine_startup(nullptr) || !RegisterClassW(&wc) || !make_picture()) {
    fwprintf(stderr, L"no engine, window class or picture\n");
    return 1;
  }
  HWND parent = CreateWindowW(kParentClass, L"bench", WS_POPUP | WS_VISIBLE, 40, 40, 440, 80, nullptr, nullptr,
                              wc.hInstance, nullptr);
  auto button = [&](int id, int x) {
    return CreateWindowW(L"BUTTON", L"Button", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, x, 20, 120, 40, parent,
                         reinterpret_cast<HMENU>(INT_PTR(id)), wc.hInstance, nullptr);
  };
  HWND plain = parent ? button(1, 10) : nullptr, themed = parent ? button(2, 150) : nullptr;
  HWND unthemed = parent ? button(3, 290) : nullptr;
  if (!plain || !themed || !unthemed) {
    fwprintf(stderr, L"no windows\n");
    return 1;
  }
  SetCursorPos(0, 0);  // no button is hot
  const bool themes = theme_Available();
  HTHEME probe = themes ? theme_Functions()->open_theme_data(themed, L"Button") : nullptr;
  if (probe) theme_Functions()->close_theme_data(probe);
  const bool has_theme_data = probe != nullptr;
  const bool dropped = drop_theme(unthemed);
  if (!imgbtn_Attach(themed) || !imgbtn_Attach(unthemed)) {
    fwprintf(stderr, L"image buttons cannot be attached (themes %ls)\n", themes ? L"available" : L"unavailable");
    return 1;
  }
  bench_Pump();

  wprintf(L"toolkit under Wine: median of %d runs each; goal: each under 1 ms\n", runs);
  wprintf(L"theme data for buttons: %ls\n", has_theme_data ? L"yes" : L"no (both image buttons take the plain path)");
  const double base_paint = paint_us(plain, runs);
  wprintf(L"%-44ls %9.1f us  (baseline)\n", L"plain system button paint", base_paint);
  report(L"image button paint, themed face", paint_us(themed, runs), base_paint);
  if (dropped) report(L"image button paint, the system's face", paint_us(unthemed, runs), base_paint);

  HWND tool = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE | WS_EX_LAYERED, L"STATIC", L"tool",
                              WS_POPUP | WS_VISIBLE, 600, 300, 200, 150, nullptr, nullptr, wc.hInstance, nullptr);
  if (!tool) {
    fwprintf(stderr, L"no tool window\n");
    return 1;
  }
  SetLayeredWindowAttributes(tool, 0, 255, LWA_ALPHA);
  bench_Pump();
  const double base_alpha =
      bench_MedianUs(runs, [&](int i) { SetLayeredWindowAttributes(tool, 0, BYTE(64 + i % 160), LWA_ALPHA); });
  wprintf(L"%-44ls %9.1f us  (baseline)\n", L"SetLayeredWindowAttributes", base_alpha);
  // In the slide between 2 s and 4 s after the last activity, 2 ms further on every tick.
  Fader fader = {tool, 7, 0, 0, 64, 255, false, false};
  g_now = 100000;
  fader_SetClock(bench_clock);
  fader_Start(&fader);
  const uint32_t start = g_now;
  report(L"fader_Tick on a layered window",
         bench_MedianUs(runs,
                        [&](int i) {
                          g_now = start + 2000 + uint32_t(i % 1000) * 2;
                          fader_Tick(&fader);
                        }),
         base_alpha);
  fader_SetClock(nullptr);

  DestroyWindow(tool);
  DestroyWindow(parent);
  surface_destroy(&g_picture);
  return 0;
}
