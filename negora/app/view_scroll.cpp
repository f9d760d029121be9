// Scrolling the workspace: the scroll bars in 1/1024 pixel, placing an image point under a client
// point, centring, animated scrolling and the scroll bar messages. The image can be moved until half
// the client area lies beyond either edge of it.
#include <windows.h>

#include "negora/app/view.h"
#include "negora/app/view_internal.h"

// A SCROLLINFO asking for (or setting) the members of mask.
static SCROLLINFO bar_info(UINT mask) {
  SCROLLINFO si = {};
  si.cbSize = sizeof si;
  si.fMask = mask;
  return si;
}

struct ScrollStep {
  double x0, y0, x1, y1;
};

// Writes one bar when its page, range or position (by a whole pixel or more) differs. 1 when written.
static int update_bar(HWND wnd, int which, const ViewBar& want, int redraw) {
  SCROLLINFO si = bar_info(SIF_ALL);
  if (!GetScrollInfo(wnd, which, &si)) si = bar_info(0);
  const int moved = si.nPos > want.pos ? si.nPos - want.pos : want.pos - si.nPos;
  if (int(si.nPage) == want.page && si.nMin == want.min && si.nMax == want.max && moved < 1024) return 0;
  SCROLLINFO set = bar_info(SIF_PAGE | SIF_RANGE | SIF_POS);
  set.nMin = want.min;
  set.nMax = want.max;
  set.nPage = UINT(want.page);
  set.nPos = want.pos;
  SetScrollInfo(wnd, which, &set, redraw ? TRUE : FALSE);
  return 1;
}

static void write_positions() {
  ViewRecord* v = view_Record();
  SCROLLINFO si = bar_info(SIF_POS);
  si.nPos = view_BarFor(0, 0, 1, v->scroll_x, 0).pos;
  SetScrollInfo(v->workspace, SB_HORZ, &si, TRUE);
  si.nPos = view_BarFor(0, 0, 1, v->scroll_y, 0).pos;
  SetScrollInfo(v->workspace, SB_VERT, &si, TRUE);
}

int view_UpdateScrollBars(int redraw) {
  ViewRecord* v = view_Record();
  if (!v->workspace) return 0;
  const RECT client = view_ClientRect();
  const Surface* image = view_Image();
  const int w = image ? image->width : 0, h = image ? image->height : 0;
  const int thumb = GetSystemMetrics(SM_CXHTHUMB);
  const double z = view_CurrentZoom();
  const int a = update_bar(v->workspace, SB_HORZ, view_BarFor(w, client.right - client.left, z, v->scroll_x, thumb), redraw);
  const int b = update_bar(v->workspace, SB_VERT, view_BarFor(h, client.bottom - client.top, z, v->scroll_y, thumb), redraw);
  return a || b ? 1 : 0;
}

int view_PlacePoint(double ix, double iy, int cx, int cy) {
  ViewRecord* v = view_Record();
  if (!v->workspace) return 0;
  view_UpdateScrollBars(0);
  v->zoom = view_CurrentZoom();
  view_PlaceOffsets(ix, iy, cx, cy, v->zoom, &v->scroll_x, &v->scroll_y);
  write_positions();
  return view_UpdateScrollBars(1) ? 0 : 1;
}

int view_Centre() {
  const RECT c = view_ClientRect();
  const Surface* image = view_Image();
  const int w = image ? image->width : 0, h = image ? image->height : 0;
  const int cx = (c.left + c.right + 15) / 2, cy = (c.top + c.bottom + 15) / 2;
  if (!view_PlacePoint(w / 2, h / 2, cx, cy)) view_PlacePoint(w / 2, h / 2, cx, cy);
  return 1;
}

static void scroll_frame(double u, void* context) {
  const ScrollStep* s = static_cast<const ScrollStep*>(context);
  ViewRecord* v = view_Record();
  v->scroll_x = s->x0 + (s->x1 - s->x0) * u;
  v->scroll_y = s->y0 + (s->y1 - s->y0) * u;
  view_Repaint(nullptr, 2);
}

int view_ScrollBy(double dx, double dy) {
  ViewRecord* v = view_Record();
  if (!v->workspace) return 0;
  view_UpdateScrollBars(0);
  ScrollStep step = {v->scroll_x, v->scroll_y, v->scroll_x + dx, v->scroll_y + dy};
  view_Animate(&view_Timing()->scroll_ms, true, scroll_frame, &step);
  write_positions();
  return view_UpdateScrollBars(1) ? 0 : 1;
}

void view_OnScrollMessage(int bar, WPARAM wp) {
  ViewRecord* v = view_Record();
  if (!v->workspace) return;
  SCROLLINFO si = bar_info(SIF_ALL);
  if (!GetScrollInfo(v->workspace, bar, &si)) return;
  SCROLLINFO set = bar_info(SIF_POS | SIF_DISABLENOSCROLL);
  set.nPos = view_BarMessagePosition(LOWORD(wp), si.nPos, si.nTrackPos, si.nMin, si.nMax);
  SetScrollInfo(v->workspace, bar, &set, TRUE);
  SCROLLINFO got = bar_info(SIF_POS);
  GetScrollInfo(v->workspace, bar, &got);
  (bar == SB_HORZ ? v->scroll_x : v->scroll_y) = got.nPos / 1024.0;
  view_Repaint(nullptr, 2);
}
