// The curve editor's picture under Wine: a 300 x 300 control at 96 dots per inch (so drawn at
// 900 x 900 and reduced), three curves of five points each with every channel edited and one point
// being dragged, as the median of many runs of
//   - the redraw (the redraw message sent: grid, strokes, points, ring, reduction, paint), and
//   - a drag step (a move with the left button held, then the redraw it posts),
// each against a baseline of the same run: one fill of a 900 x 900 Surface, the least any redraw
// does. The goal is a redraw under 5 ms, so that a drag follows the mouse. Then the redraw's parts,
// each made with the same engine calls on a Surface of the same size: the curves' 3 x 256 values,
// background and lines, the three strokes, the points and the ring, the reduction, the paint.
//   curves_bench.exe [runs]     (default 300)
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>

#include "bench/support/benchkit.h"
#include "negora/app/tools/curvectl.h"
#include "negora/engine/draw.h"
#include "negora/engine/pixel.h"
#include "negora/engine/stretch.h"
#include "negora/engine/surface.h"
#include "negora/toolkit/ui.h"

constexpr wchar_t kParentClass[] = L"tes_CurvesBench";
constexpr int kSide = 300;
constexpr double kGoalUs = 5000.0;

static CurveSet g_set;

static LRESULT CALLBACK ParentProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == UM_GETCURVESET) {
    reinterpret_cast<CurveSetRequest*>(lp)->set = &g_set;
    return 0;
  }
  return DefWindowProcW(wnd, msg, wp, lp);
}

static void report(const wchar_t* name, double us, double base) {
  wprintf(L"%-44ls %9.1f us  %6.2fx baseline  %ls\n", name, us, us / base, us < kGoalUs ? L"under 5 ms" : L"OVER 5 ms");
}

// Three bent curves of five points, apart from each other.
static void make_set() {
  curve_Reset(&g_set);
  g_set.kind = kCurveKindRgb;
  g_set.channel_mask = kCurveMaskRed | kCurveMaskGreen | kCurveMaskBlue;
  const CurvePoint curves[3][5] = {{{0, 0}, {60, 30}, {128, 100}, {190, 200}, {255, 255}},
                                   {{0, 20}, {60, 90}, {128, 150}, {190, 220}, {255, 240}},
                                   {{0, 0}, {60, 120}, {128, 200}, {190, 240}, {255, 255}}};
  for (int c = 0; c < 3; ++c) {
    g_set.counts[c] = 5;
    for (int i = 0; i < 5; ++i) g_set.points[c][i] = curves[c][i];
  }
}

static void report_part(const wchar_t* name, double us) { wprintf(L"  %-42ls %9.1f us\n", name, us); }

// The redraw's steps one by one on a Surface of the supersampled size (s the factor), as the
// control makes them.
static void time_parts(HWND control, int runs, int s) {
  const int w = kSide * s, h = kSide * s;
  Surface work = {}, small = {};
  if (!surface_create(&work, w, h, kCreateExact) || !surface_create(&small, kSide, kSide, kCreateExact)) return;
  double values[3][256], at[256];
  for (int n = 0; n < 256; ++n) at[n] = n;
  report_part(L"curve values (3 x 256, one walk each)", bench_MedianUs(runs, [&](int) {
                for (int c = 0; c < 3; ++c) curve_EvaluateRising(&g_set, c, at, 256, values[c]);
              }));
  surface_lock(&work);
  report_part(L"background, diagonal, frame, grid", bench_MedianUs(runs, [&](int) {
                fill_rect_alpha(&work, 0, 0, w - 1, h - 1, 0xF0F0F0, 0);
                draw_line_alpha(&work, 0, h - 1, w - 1, 0, 0xB0664400, 0);
                draw_line_alpha(&work, 0, 0, w - 1, 0, 0xE0004466, 0);
                draw_line_alpha(&work, w - 1, 0, w - 1, h - 1, 0xE0004466, 0);
                draw_line_alpha(&work, 1, 0, 1, h - 1, 0xA0880000, 0);
                draw_line_alpha(&work, 0, h - 2, w - 1, h - 2, 0xA0880000, 0);
                for (int q = 1; q <= 3; ++q) {
                  draw_line_alpha(&work, w * q / 4, 0, w * q / 4, h - 1, 0xC0004466, 0);
                  draw_line_alpha(&work, 0, h * q / 4, w - 1, h * q / 4, 0xC0004466, 0);
                }
              }));
  surface_unlock(&work);
  const uint32_t colours[3] = {0xFFFF00, 0xFF00FF, 0x00FFFF};
  Path path = {};
  path_reset(&path);
  report_part(L"three strokes (path_stroke_smooth)", bench_MedianUs(runs, [&](int) {
                for (int c = 0; c < 3; ++c) {
                  path.count = 0;
                  for (int n = 0; n < 256; ++n) {
                    path_add(&path, (n * (w - 1) + 127) / 255, int((255 - values[c][n]) * (h - 1) / 255 + 0.5));
                  }
                  path_stroke_smooth(&work, &path, ui_Scale(2 * s), colours[c]);
                }
              }));
  path_free(&path);
  surface_lock(&work);
  const int radius = ui_Scale(10 * s) / 3, ring = ui_Scale(7 * s);
  report_part(
      L"15 points (fill_ellipse_rop) and a ring", bench_MedianUs(runs, [&](int) {
        for (int c = 0; c < 3; ++c) {
          for (int i = 0; i < g_set.counts[c]; ++i) {
            const int x = (w - 1) * g_set.points[c][i].x / 255, y = (255 - g_set.points[c][i].y) * (h - 1) / 255;
            fill_ellipse_rop(&work, x - radius, y - radius, x + radius, y + radius, colours[c], colours[c], kRopSub);
          }
        }
        draw_ellipse_smooth(&work, w / 2 - ring, h / 2 - ring, w / 2 + ring, h / 2 + ring, ui_Scale(2 * s) / 3, 0);
      }));
  surface_unlock(&work);
  report_part(L"high-quality reduction (stretch_copy)", bench_MedianUs(runs, [&](int) {
                stretch_copy(&small, 0, 0, kSide - 1, kSide - 1, &work, 0, 0, w - 1, h - 1, kFlagHighQuality);
              }));
  report_part(L"paint of the control (blit_to_dc)", bench_MedianUs(runs, [&](int) {
                RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
              }));
  surface_destroy(&small);
  surface_destroy(&work);
}

int wmain(int argc, wchar_t** argv) {
  const int runs = argc > 1 ? std::max(11, _wtoi(argv[1])) : 300;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc = {};
  wc.lpfnWndProc = ParentProc;
  wc.hInstance = instance;
  wc.lpszClassName = kParentClass;
  if (!engine_startup(nullptr) || !RegisterClassW(&wc) ||
      !curvectl_Register(instance, LoadCursorW(nullptr, IDC_ARROW))) {
    fwprintf(stderr, L"no engine or window classes\n");
    return 1;
  }
  make_set();
  HWND parent = CreateWindowW(kParentClass, L"bench", WS_POPUP | WS_VISIBLE, 40, 40, kSide + 20, kSide + 20, nullptr,
                              nullptr, instance, nullptr);
  HWND control = parent ? CreateWindowW(kCurveControlClass, L"", WS_CHILD | WS_VISIBLE, 10, 10, kSide, kSide, parent,
                                        reinterpret_cast<HMENU>(INT_PTR(1100)), instance, nullptr)
                        : nullptr;
  if (!control) {
    fwprintf(stderr, L"no windows\n");
    return 1;
  }
  bench_Pump();
  // The blue curve's middle point grabbed (with only blue edited, so that the others get no new
  // point), then all three channels edited again: their strokes and points are drawn bold.
  const int grab_x = 128 * kSide / 255 + 1, grab_y = (255 - 100) * kSide / 255 + 1;
  g_set.channel_mask = kCurveMaskBlue;
  SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(grab_x, grab_y));
  g_set.channel_mask = kCurveMaskRed | kCurveMaskGreen | kCurveMaskBlue;
  bench_Pump();

  const int dpi = ui_Dpi(), s = curvectl_Supersampling(dpi);
  wprintf(L"curve editor under Wine: %d x %d control at %d dpi (drawn at %d x %d); median of %d runs each\n", kSide,
          kSide, dpi, kSide * s, kSide * s, runs);
  if (dpi != 96) wprintf(L"note: the screen is not at 96 dpi, the picture is not the one the goal is for\n");

  Surface fill = {};
  if (!surface_create(&fill, kSide * s, kSide * s, kCreateExact) || !surface_lock(&fill)) {
    fwprintf(stderr, L"no Surface\n");
    return 1;
  }
  const double base = bench_MedianUs(
      runs, [&](int i) { fill_rect(&fill, 0, 0, fill.width - 1, fill.height - 1, 0xF0F0F0u + i % 2, 0); });
  surface_unlock(&fill);
  surface_destroy(&fill);
  wprintf(L"%-44ls %9.1f us  (baseline)\n", L"fill of the supersampled Surface", base);

  report(L"redraw (grid, curves, points, ring, reduction)",
         bench_MedianUs(runs, [&](int) { SendMessageW(control, kCurveRedrawMessage, 0, 0); }), base);
  wprintf(L"the redraw's parts:\n");
  time_parts(control, runs, s);
  report(L"drag step (move, then the posted redraw)",
         bench_MedianUs(runs,
                        [&](int i) {
                          const int y = grab_y + (i % 40) - 20;
                          SendMessageW(control, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(grab_x, y));
                          bench_Pump();
                        }),
         base);

  SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(grab_x, grab_y));
  DestroyWindow(parent);
  return 0;
}
