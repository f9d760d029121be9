// Zooming the workspace: preset steps and values about an anchor, the fit after opening and Fit To
// Window, the animation frame rule they share with scrolling, and the mouse wheel.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "negora/app/develop/announce.h"
#include "negora/app/develop/appstate.h"
#include "negora/app/develop/uiopt.h"
#include "negora/app/view/view.h"
#include "negora/app/view/view_internal.h"
#include "negora/toolkit/ui.h"
#include "shared/suite_config.h"

constexpr double kScrollAverageMinMs = 10.0;
constexpr double kScrollAverageMaxMs = 1000.0;
constexpr int kWheelNotch = 120;

struct ZoomStep {
  double from, to;
  int ix, iy;  // the image point held at the anchor
  int ax, ay;  // the anchor (client)
};

struct FitStep {
  double from, to;
};

void view_Animate(double* average, bool scrolling, ViewFrame frame, void* context) {
  ViewTiming* timing = view_Timing();
  timing->frames = 0;
  if (view_Animates(uiopt_Options()->animation_off != 0, *average)) {
    const int64_t start = clock_Now();
    for (;;) {
      const double elapsed = clock_Seconds(start, clock_Now()) * 1000.0;
      if (elapsed > kViewAnimationMs) break;
      frame(view_AnimationFraction(elapsed, *average), context);
      ++timing->frames;
    }
  }
  const int64_t before = clock_Now();
  frame(1.0, context);
  ++timing->frames;
  *average = view_NextAverage(*average, clock_Seconds(before, clock_Now()) * 1000.0);
  if (scrolling) *average = std::clamp(*average, kScrollAverageMinMs, kScrollAverageMaxMs);
}

static void zoom_frame(double u, void* context) {
  const ZoomStep* s = static_cast<const ZoomStep*>(context);
  view_Record()->zoom = u >= 1.0 ? s->to : s->from + (s->to - s->from) * u;
  view_PlacePoint(s->ix, s->iy, s->ax, s->ay);
  view_Repaint(nullptr, kViewPaintNow);
}

static void repaint_status_bar() {
  HWND bar = app_State()->status_bar;
  if (!bar) return;
  InvalidateRect(bar, nullptr, FALSE);
  UpdateWindow(bar);
}

int view_Zoom(int mode, int anchor, double value) {
  ViewRecord* v = view_Record();
  const double old = view_CurrentZoom();
  const double next = view_NextZoom(old, mode, value);
  const RECT c = view_ClientRect();
  POINT at = {(c.left + c.right) / 2, (c.top + c.bottom) / 2};
  if (anchor == kViewAnchorImage) {
    ViewShown shown;
    const bool any = view_Shown(&shown);
    const int w = any ? shown.width : 0, h = any ? shown.height : 0;
    at = POINT{view_ToClient(w / 2, old, v->scroll_x), view_ToClient(h / 2, old, v->scroll_y)};
  } else if (anchor != kViewAnchorClient) {
    GetCursorPos(&at);
    if (v->workspace) ScreenToClient(v->workspace, &at);
  }
  if (view_WithinBand(next, old, 1.01)) return 0;
  ZoomStep step = {old,       next,     view_ToImage(at.x, old, v->scroll_x), view_ToImage(at.y, old, v->scroll_y),
                   int(at.x), int(at.y)};
  if (!v->workspace) {
    v->zoom = next;
  } else {
    view_Animate(&view_Timing()->zoom_ms, false, zoom_frame, &step);
  }
  repaint_status_bar();
  return next > old ? 1 : -1;
}

static void fit_frame(double u, void* context) {
  const FitStep* s = static_cast<const FitStep*>(context);
  view_Record()->zoom = u >= 1.0 ? s->to : s->from + (s->to - s->from) * u;
  view_Centre();
  view_Repaint(nullptr, kViewPaintNow);
}

static int fit(bool preset) {
  // After opening, the image holds other pixels even when its size and the zoom stay the same.
  if (preset) view_DropReduced();
  ViewShown shown;
  const RECT c = view_ClientRect();
  if (!view_Shown(&shown) || !view_Record()->workspace) return 0;
  const double old = view_CurrentZoom();
  const double next = view_FitZoom(shown.width, shown.height, c.right - c.left, c.bottom - c.top, preset);
  if (view_WithinBand(next, old, preset ? 1.1 : 1.01)) return 0;
  FitStep step = {old, next};
  view_Animate(&view_Timing()->zoom_ms, false, fit_frame, &step);
  repaint_status_bar();
  return 1;
}

int view_FitPreset() { return fit(true); }

void view_FitPresetNow() {
  ViewShown shown;
  const RECT c = view_ClientRect();
  if (view_Shown(&shown) && view_Record()->workspace) {
    const double old = view_CurrentZoom();
    const double next = view_FitZoom(shown.width, shown.height, c.right - c.left, c.bottom - c.top, true);
    if (!view_WithinBand(next, old, 1.1)) view_Record()->zoom = next;
  }
  view_Centre();
  view_Paint(nullptr, kViewPaintNow);
  repaint_status_bar();
}

void view_Restore(double zoom, double scroll_x, double scroll_y) {
  ViewRecord* v = view_Record();
  v->zoom = zoom;
  v->scroll_x = scroll_x;
  v->scroll_y = scroll_y;
  view_UpdateScrollBars(1);
  view_Paint(nullptr, kViewPaintNow);
  repaint_status_bar();
}

int view_Fit() { return fit(false); }

void view_MouseWheel(int delta, int keys) {
  ViewRecord* v = view_Record();
  v->wheel += delta;
  suite_ReadConfig();
  const ViewWheelAction action =
      view_WheelAction((keys & MK_SHIFT) != 0, (keys & MK_CONTROL) != 0, suite_Config()->wheelScrolls != 0);
  if (std::abs(v->wheel) < kWheelNotch) return;
  const int amount = v->wheel;
  v->wheel = 0;
  if (action == kWheelScrollHorizontal) {
    view_ScrollBy(-amount, 0);
  } else if (action == kWheelScrollVertical) {
    view_ScrollBy(0, -amount);
  } else {
    const int result = view_Zoom(amount > 0 ? kViewZoomUp : kViewZoomDown, kViewAnchorMouse, 0);
    wchar_t text[128];
    _snwprintf(text, 128, L"Zooming %ls\nDisplaying at %.f%%", result < 0 ? L"Out" : L"In", view_CurrentZoom() * 100.0);
    text[127] = 0;
    app_SetStatusText(text);
  }
}
