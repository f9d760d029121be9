// The workspace's paint under Wine: the whole 1920 x 1080 workspace with the sample photo at the fit
// after opening (reduced by the four-sample stretch), at Fit To Window, at 100 % and at 400 %, as the
// workspace repaints itself (reduced picture kept) and as a redraw from outside (filtered again),
// against a plain blit_copy of the same client area in the same run; then the average frame times
// that the animation rule itself records while zooming and scrolling.
//   view_bench.exe <photo> [frames]
// Environment: VIEW_BENCH_SIZE=WxH another workspace size; VIEW_BENCH_PARTS=1 also times the paint's
// parts one by one, placing a point, and a scroll bar write with and without its redraw.
#include <winsock2.h>  // before windows.h: the raw decoder's headers include it

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "bench/support/benchkit.h"
#include "negora/app/develop/session.h"
#include "negora/app/shell.h"
#include "negora/app/develop/uiopt.h"
#include "negora/app/view/view.h"
#include "negora/app/view/view_internal.h"
#include "negora/engine/draw.h"
#include "negora/engine/pixel.h"
#include "negora/engine/stretch.h"
#include "negora/engine/blit.h"
#include "negora/engine/surface.h"
#include "negora/toolkit/fonts.h"

static int kWidth = 1920, kHeight = 1080;

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    fwprintf(stderr, L"usage: view_bench <photo> [frames]\n");
    return 2;
  }
  const int frames = argc > 2 ? std::max(5, _wtoi(argv[2])) : 40;
  if (const char* size = getenv("VIEW_BENCH_SIZE")) sscanf(size, "%dx%d", &kWidth, &kHeight);
  AppState* s = app_State();
  s->instance = GetModuleHandleW(nullptr);
  if (!engine_startup(nullptr) || !font_LoadAll() || !mainwnd_RegisterClasses(s->instance) ||
      !mainwnd_Create(s->instance)) {
    fwprintf(stderr, L"no main window\n");
    return 1;
  }
  app_StartSession();
  ShowWindow(s->main, SW_RESTORE);
  bench_Pump();
  // The workspace's client area at 1920 x 1080 (the main window may be larger than the screen).
  RECT w, c;
  GetWindowRect(s->workspace, &w);
  GetClientRect(s->workspace, &c);
  SetWindowPos(s->workspace, nullptr, 0, 0, (w.right - w.left) - c.right + kWidth,
               (w.bottom - w.top) - c.bottom + kHeight, SWP_NOZORDER | SWP_NOMOVE);
  bench_Pump();
  GetClientRect(s->workspace, &c);
  if (!app_OpenFile(argv[1])) {
    fwprintf(stderr, L"cannot open the photo\n");
    return 1;
  }
  bench_Pump();
  const Surface* image = &app_Session()->display;
  wprintf(L"workspace %ldx%ld, photo %dx%d, %d frames each (median)\n", c.right, c.bottom, image->width, image->height,
          frames);

  Surface from = {}, to = {};
  surface_create(&from, c.right, c.bottom, kCreateExact);
  surface_create(&to, c.right, c.bottom, kCreateExact);
  const double base = bench_MedianMs(
      frames, [&] { blit_copy(&to, 0, 0, c.right - 1, c.bottom - 1, &from, 0, 0, c.right - 1, c.bottom - 1, 0); });
  wprintf(L"baseline blit_copy of the client area: %.3f ms\n", base);

  uiopt_Options()->animation_off = 1;
  struct Case {
    const wchar_t* name;
    int kind;  // 0 preset fit, 1 Fit To Window, 2 zoom value
    double zoom;
  } cases[] = {{L"fit after opening", 0, 0}, {L"Fit To Window", 1, 0}, {L"100 %", 2, 1.0}, {L"400 %", 2, 4.0}};
  for (const Case& k : cases) {
    if (k.kind == 0) {
      view_Zoom(kViewZoomTo, kViewAnchorClient, 1.0);
      view_FitPreset();
    } else if (k.kind == 1) {
      view_Fit();
    } else {
      view_Zoom(kViewZoomTo, kViewAnchorClient, k.zoom);
    }
    view_Centre();
    // A redraw from outside filters the photo again; the workspace's own repaints (scrolling,
    // dragging, the timer) reuse the reduced picture below 99 %.
    const double redraw = bench_MedianMs(frames, [] { view_Paint(nullptr, kViewPaintOnly); });
    const double paint = bench_MedianMs(frames, [] { view_Repaint(nullptr, kViewPaintOnly); });
    const double shown = bench_MedianMs(frames, [] { view_Repaint(nullptr, kViewPaintNow); });
    wprintf(
        L"%-18ls zoom %.4f: repaint %.3f ms (%.1fx baseline), redraw %.3f ms (%.1fx), repaint with the copy to "
        L"the window %.3f ms (%.1fx)\n",
        k.name, view_Record()->zoom, paint, paint / base, redraw, redraw / base, shown, shown / base);
  }

  // Where the time of the fit's paint goes: its parts one by one on the back buffer.
  if (getenv("VIEW_BENCH_PARTS")) {
    view_Zoom(kViewZoomTo, kViewAnchorClient, 1.0);
    view_FitPreset();
    Surface* back = &view_Record()->back;
    Surface* img = &app_Session()->display;
    int l, t, r, b;
    view_ImageRect(img->width, img->height, &l, &t, &r, &b);
    engine_set_clip(0, 0, c.right - 1, c.bottom - 1);
    surface_lock(back);
    wprintf(
        L"  parts: background %.3f, stretch %.3f, stretch unclipped %.3f, rulers %.3f, finish %.3f, "
        L"histogram %.3f, strip %.3f ms\n",
        bench_MedianMs(frames, [&] { fill_rect(back, 0, 0, c.right - 1, c.bottom - 1, 0x485460, kFlagClip); }),
        bench_MedianMs(frames,
                       [&] { stretch_copy(back, l, t, r, b, img, 0, 0, img->width - 1, img->height - 1, kFlagClip); }),
        bench_MedianMs(frames, [&] { stretch_copy(back, l, t, r, b, img, 0, 0, img->width - 1, img->height - 1, 0); }),
        bench_MedianMs(frames, [&] { view_DrawRulers(back, c); }),
        bench_MedianMs(frames, [&] { view_DrawFinish(back, c); }),
        bench_MedianMs(frames, [&] { view_DrawHistogram(back, c); }),
        bench_MedianMs(frames, [&] { view_DrawInfoStrip(back, c, c); }));
    view_Zoom(kViewZoomTo, kViewAnchorClient, 1.0);
    view_ImageRect(img->width, img->height, &l, &t, &r, &b);
    wprintf(L"  at 100 %%: blit_copy %.3f ms\n", bench_MedianMs(frames, [&] {
              blit_copy(back, l, t, r, b, img, 0, 0, img->width - 1, img->height - 1, kFlagClip);
            }));
    surface_unlock(back);
  }

  if (getenv("VIEW_BENCH_PARTS")) {
    wprintf(L"  view_PlacePoint %.3f ms, view_UpdateScrollBars %.3f ms, view_Centre %.3f ms\n",
            bench_MedianMs(frames, [] { view_PlacePoint(100, 100, 500, 400); }),
            bench_MedianMs(frames, [] { view_UpdateScrollBars(1); }), bench_MedianMs(frames, [] { view_Centre(); }));
    static int flip = 0;
    for (BOOL redraw : {FALSE, TRUE}) {
      wprintf(L"  SetScrollInfo redraw %d: %.3f ms\n", redraw, bench_MedianMs(frames, [&] {
                SCROLLINFO si = {};
                si.cbSize = sizeof si;
                si.fMask = SIF_POS;
                si.nPos = (flip ^= 1) ? 10240 : 20480;
                SetScrollInfo(app_State()->workspace, SB_HORZ, &si, redraw);
              }));
    }
  }

  // The averages the animation rule records (its final paints), from 5 ms at the start.
  uiopt_Options()->animation_off = 0;
  ViewTiming* t = view_Timing();
  t->zoom_ms = t->scroll_ms = 5.0;
  view_Zoom(kViewZoomTo, kViewAnchorClient, 1.0);
  view_FitPreset();
  for (int i = 0; i < 6; ++i) view_Zoom(i % 2 ? kViewZoomDown : kViewZoomUp, kViewAnchorClient, 0);
  const double zoom_avg = t->zoom_ms;
  const int zoom_frames = t->frames;
  for (int i = 0; i < 6; ++i) view_ScrollBy(i % 2 ? -40 : 40, 0);
  wprintf(
      L"animation averages: zoom %.3f ms (%.1fx baseline, last animation %d frames), scroll %.3f ms "
      L"(%.1fx; never below 10 by rule)\n",
      zoom_avg, zoom_avg / base, zoom_frames, t->scroll_ms, t->scroll_ms / base);
  surface_destroy(&from);
  surface_destroy(&to);
  DestroyWindow(s->main);
  return 0;
}
