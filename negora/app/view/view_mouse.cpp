// The mouse in the workspace: a left-button drag pans (the grabbed image point follows the pointer),
// a right click brings up the Image menu, the bubble names the image point under the pointer or
// explains the histogram (which also says so in the status bar), and clicks on the message panel
// belong to the panel.
#include <windows.h>
#include <windowsx.h>

#include <cwchar>

#include "negora/app/develop/announce.h"
#include "negora/app/develop/appstate.h"
#include "negora/app/view/view.h"
#include "negora/app/view/view_internal.h"
#include "negora/res/resource.h"
#include "negora/toolkit/bubble.h"

static const wchar_t kHistogramText[] = L"Color Histogram\nColor distribution for current layer";

static bool over_histogram(int x, int y) {
  const ViewRecord* v = view_Record();
  const RECT& r = v->histogram_rect;
  return v->histogram.kind && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

static void explain_histogram() {
  app_SetStatusText(kHistogramText);
  bubble_Show(kHistogramText);
}

static void on_move(HWND wnd, int x, int y) {
  ViewRecord* v = view_Record();
  if (GetCapture() != wnd) {
    if (view_OverPanel(x, y)) {
      bubble_Show(nullptr);
    } else if (over_histogram(x, y)) {
      explain_histogram();
    } else {
      const double z = view_CurrentZoom();
      wchar_t text[96];
      _snwprintf(text, 96, L"Hand (%i,%i)\nRight-click for menu", view_ToImage(x, z, v->scroll_x),
                 view_ToImage(y, z, v->scroll_y));
      text[95] = 0;
      bubble_Show(text);
    }
    return;
  }
  if (v->buttons & 1) {
    view_PlacePoint(v->grab.x, v->grab.y, x, y);
    view_Repaint(nullptr, kViewPaintNow);
    bubble_Show(nullptr);
  }
}

static void on_down(HWND wnd, int x, int y, uint32_t button) {
  ViewRecord* v = view_Record();
  v->buttons |= button;
  if (button == 1) {
    const double z = view_CurrentZoom();
    v->grab = POINT{view_ToImage(x, z, v->scroll_x), view_ToImage(y, z, v->scroll_y)};
  }
  if (view_OverPanel(x, y)) return;
  if (over_histogram(x, y)) {
    explain_histogram();
    return;
  }
  SetCapture(wnd);
}

static void on_up(HWND wnd, int x, int y, uint32_t button) {
  ViewRecord* v = view_Record();
  if (view_OverPanel(x, y)) {
    v->buttons &= ~button;
    view_PanelButtonUp(x, y);
    return;
  }
  if (GetCapture() != wnd) {
    v->buttons &= ~button;
    return;
  }
  v->buttons &= ~button;
  ReleaseCapture();
  if (button == 2) app_PopupMenu(IDM_IMAGE);
  view_Repaint(nullptr, kViewPaintNow);
}

bool view_OnMouse(HWND wnd, UINT msg, WPARAM, LPARAM lp) {
  const int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
  switch (msg) {
    case WM_MOUSEMOVE:
      on_move(wnd, x, y);
      return true;
    case WM_LBUTTONDOWN:
      on_down(wnd, x, y, 1);
      return true;
    case WM_RBUTTONDOWN:
      on_down(wnd, x, y, 2);
      return true;
    case WM_LBUTTONUP:
      on_up(wnd, x, y, 1);
      return true;
    case WM_RBUTTONUP:
      on_up(wnd, x, y, 2);
      return true;
    case WM_NCMOUSEMOVE:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
      bubble_Show(nullptr);
      return false;  // then the default processing
    case WM_CAPTURECHANGED:
      // Whoever took the capture (a menu, another window) ends any drag.
      if (reinterpret_cast<HWND>(lp) != wnd) view_Record()->buttons = 0;
      return true;
  }
  return false;
}
