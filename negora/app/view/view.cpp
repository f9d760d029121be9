// The workspace window: the view record and its reset, the window procedure (a flat switch that hands
// each message to its handler), the workspace timer and the panel hooks. Scrolling, zooming,
// painting, the histogram and the mouse live in the other view*.cpp files.
#include "negora/app/view/view.h"

#include "negora/app/view/panel.h"
#include "negora/app/develop/session.h"
#include "negora/app/view/view_internal.h"

static ViewRecord g_view = {};
static ViewTiming g_timing = {5.0, 5.0, kViewTimerSlowMs, 0, true};

ViewRecord* view_Record() { return &g_view; }

ViewTiming* view_Timing() { return &g_timing; }

Surface* view_Image() {
  Surface* image = &app_Session()->display;
  return surface_check(image) ? image : nullptr;
}

bool view_Shown(ViewShown* out) {
  AppSession* s = app_Session();
  if (surface_check(&s->preview) && s->preview_width > 0 && s->preview_height > 0) {
    *out = ViewShown{&s->preview, s->preview_width, s->preview_height, true};
    return true;
  }
  Surface* image = view_Image();
  *out = image ? ViewShown{image, image->width, image->height, false} : ViewShown{};
  return image != nullptr;
}

double view_CurrentZoom() { return view_UsableZoom(g_view.zoom); }

RECT view_ClientRect() {
  RECT r = {};
  if (!g_view.workspace || !GetClientRect(g_view.workspace, &r)) r = RECT{};
  return r;
}

void view_ImageRect(int w, int h, int* left, int* top, int* right, int* bottom) {
  const double z = view_CurrentZoom();
  view_MapSpan(0, w - 1, z, g_view.scroll_x, left, right);
  view_MapSpan(0, h - 1, z, g_view.scroll_y, top, bottom);
}

void view_Reset(HWND workspace) {
  // The back buffer and the histogram picture keep their memory, which made anew would cost a page
  // fault per 4 KB on its first paint: the back buffer is painted whole before it is shown again and
  // the histogram is cleared and drawn again below.
  const Surface back = g_view.back, histogram = g_view.histogram;
  view_FreeReduced();
  view_FreeHistogramBars();
  g_view = ViewRecord{};
  g_view.back = back;
  g_view.histogram = histogram;
  view_StaleBack();
  g_view.workspace = workspace;
  g_view.zoom = 1.0;
  if (!workspace) return;
  view_UpdateScrollBars(0);
  view_BuildHistogram();
}

// --- Message panel ----------------------------------------------------------------------------------

int view_PanelArea(RECT* out) { return panel_UpdateRect(out); }

int view_PanelDraw(Surface* back, RECT* update) { return panel_Draw(back, update); }

int view_PanelExists() { return panel_Exists(); }

int view_PanelButtonUp(int x, int y) { return panel_ButtonUp(x, y); }

bool view_OverPanel(int x, int y) {
  if (!panel_Exists()) return false;
  const RECT* r = panel_Rect();
  return r && x >= r->left && x < r->right && y >= r->top && y < r->bottom;
}

// --- Timer ------------------------------------------------------------------------------------------

void view_OnTimer(HWND wnd) {
  const RECT client = view_ClientRect();
  if (!EqualRect(&client, &g_view.last_client)) view_Repaint(nullptr, kViewPaintNow);
  view_BuildHistogram();
  UINT next = kViewTimerSlowMs;
  if (view_PanelExists()) {
    RECT area;
    if (view_PanelArea(&area)) view_Repaint(&area, kViewPaintNow);
    next = kViewTimerPanelMs;
  }
  if (next != g_timing.timer_ms) {
    g_timing.timer_ms = next;
    SetTimer(wnd, kViewTimerId, next, nullptr);
  }
}

// --- Window procedure -------------------------------------------------------------------------------

LRESULT CALLBACK view_WorkspaceProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      g_timing.timer_ms = kViewTimerSlowMs;
      SetTimer(wnd, kViewTimerId, kViewTimerSlowMs, nullptr);
      return 0;
    case WM_TIMER:
      if (wp == kViewTimerId) view_OnTimer(wnd);
      return 0;
    case WM_PAINT:
      view_CopyToWindow(wnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      if (g_view.workspace == wnd) {
        view_Centre();
        view_Repaint(nullptr, kViewPaintNow);
      }
      return 0;
    case WM_HSCROLL:
      view_OnScrollMessage(SB_HORZ, wp);
      return 0;
    case WM_VSCROLL:
      view_OnScrollMessage(SB_VERT, wp);
      return 0;
    case WM_DESTROY:
      KillTimer(wnd, kViewTimerId);
      return 0;
  }
  if (view_OnMouse(wnd, msg, wp, lp)) return 0;
  return DefWindowProcW(wnd, msg, wp, lp);
}
