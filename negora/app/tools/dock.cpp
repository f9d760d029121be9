// Docking of the tool windows at the lower right of the workspace, clear of each other: the camera
// setup, curves and sharpness windows stack upwards, the mark-up window moves leftwards; where they do
// not fit, the next column (row) is taken.
#include <windows.h>

#include <algorithm>

#include "negora/app/develop/appstate.h"
#include "negora/app/tools/tools.h"
#include "negora/app/tools/toolwnd.h"
#include "shared/wnd.h"

constexpr int kDockGap = 12;
constexpr int kDockRight = 28;
constexpr int kDockBottom = 44;

// Candidate edges of a docking search, from the first (lower right) inwards, without repeats.
static int lanes(int first, const int* edges, int count, int lowest, int* out) {
  int n = 0;
  out[n++] = first;
  for (int i = 0; i < count; ++i) {
    if (edges[i] < lowest || edges[i] >= first) continue;
    bool known = false;
    for (int j = 0; j < n; ++j) known |= out[j] == edges[i];
    if (!known) out[n++] = edges[i];
  }
  std::sort(out + 1, out + n, [](int a, int b) { return a > b; });
  return n;
}

// When the windows do not fit one column (the mark-up window: one row), as at a high resolution on
// a small screen, the search goes on in the next columns to the left (rows above), each from the
// lower right, rather than leaving the window over another: the first free place, at the edges of
// the others' grown rectangles. False when there is none.
static bool next_lane(HRGN others, const RECT& area, const RECT& first, bool leftwards, RECT* out) {
  constexpr int kMaxRects = 32;
  union {
    RGNDATA data;
    char bytes[sizeof(RGNDATAHEADER) + kMaxRects * sizeof(RECT)];
  } region;
  if (!GetRegionData(others, sizeof region, &region.data)) return false;
  const RECT* rects = reinterpret_cast<const RECT*>(region.data.Buffer);
  const int count = std::min(int(region.data.rdh.nCount), kMaxRects);
  const int width = first.right - first.left, height = first.bottom - first.top;
  int lefts[kMaxRects], tops[kMaxRects], xs[kMaxRects + 1], ys[kMaxRects + 1];
  for (int i = 0; i < count; ++i) {
    lefts[i] = rects[i].left - width;
    tops[i] = rects[i].top - height;
  }
  const int nx = lanes(first.left, lefts, count, area.left, xs);
  const int ny = lanes(first.top, tops, count, area.top, ys);
  const int outer = leftwards ? ny : nx, inner = leftwards ? nx : ny;
  for (int i = 0; i < outer; ++i) {
    for (int j = 0; j < inner; ++j) {
      const int x = leftwards ? xs[j] : xs[i], y = leftwards ? ys[i] : ys[j];
      const RECT r = {x, y, x + width, y + height};
      if (!RectInRegion(others, &r)) {
        *out = r;
        return true;
      }
    }
  }
  return false;
}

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
  const RECT first = rect;
  while (RectInRegion(others, &rect)) {
    if (leftwards) {
      if (rect.left <= area.left) break;
      OffsetRect(&rect, -1, 0);
    } else {
      if (rect.top <= area.top) break;
      OffsetRect(&rect, 0, -1);
    }
  }
  RECT elsewhere;
  if (RectInRegion(others, &rect) && next_lane(others, area, first, leftwards, &elsewhere)) rect = elsewhere;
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
  // Shown again where they were in the stacking, which may be below the main window.
  toolwnd_RaiseAll(s->main);
  return 1;
}
