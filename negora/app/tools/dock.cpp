// Docking of the tool windows at the lower right of the workspace, clear of each other: the camera
// setup, curves and sharpness windows stack upwards, the mark-up window moves leftwards.
#include <windows.h>

#include "negora/app/develop/appstate.h"
#include "negora/app/tools/tools.h"
#include "shared/wnd.h"

constexpr int kDockGap = 12;
constexpr int kDockRight = 28;
constexpr int kDockBottom = 44;

int app_DockToolWindow(HWND w) {
  wnd_PumpMessages();
  if (!w) return 0;
  AppState* s = app_State();
  if (!s->workspace || !IsWindow(s->workspace)) {
    return wnd_CenterOver(w, s->main ? s->main : GetParent(w));
  }
  HRGN others = CreateRectRgn(0, 0, 0, 0);
  const HWND tools[] = {s->markup, s->camera_setup, s->curves, s->sharpness};
  for (HWND t : tools) {
    if (!t || t == w || !IsWindow(t) || !IsWindowVisible(t)) continue;
    RECT r;
    GetWindowRect(t, &r);
    InflateRect(&r, kDockGap, kDockGap);
    HRGN one = CreateRectRgnIndirect(&r);
    CombineRgn(others, others, one, RGN_OR);
    DeleteObject(one);
  }
  RECT area, rect;
  GetWindowRect(s->workspace, &area);
  GetWindowRect(w, &rect);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  rect.right = area.right - kDockRight;
  rect.bottom = area.bottom - kDockBottom;
  rect.left = rect.right - width;
  rect.top = rect.bottom - height;
  const bool leftwards = w == s->markup;
  while (RectInRegion(others, &rect)) {
    if (leftwards) {
      if (rect.left <= area.left) break;
      OffsetRect(&rect, -1, 0);
    } else {
      if (rect.top <= area.top) break;
      OffsetRect(&rect, 0, -1);
    }
  }
  DeleteObject(others);
  POINT at = {rect.left, rect.top};
  HWND parent = GetParent(w);
  if (parent && (GetWindowLongW(w, GWL_STYLE) & WS_CHILD)) ScreenToClient(parent, &at);
  return SetWindowPos(w, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int app_DockAll() {
  AppState* s = app_State();
  const HWND tools[] = {s->camera_setup, s->curves, s->sharpness, s->markup};
  for (HWND t : tools) {
    if (t) ShowWindow(t, SW_HIDE);
  }
  for (HWND t : tools) {
    if (!t) continue;
    SendMessageW(t, UM_DOCK, 0, 0);
    ShowWindow(t, SW_SHOWNA);
  }
  return 1;
}
