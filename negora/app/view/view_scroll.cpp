// Scrolling the workspace: the scroll bars in 1/1024 pixel, placing an image point under a client
// point, centring, animated scrolling and the scroll bar messages. The image can be moved until half
// the client area lies beyond either edge of it.
//
// Placing a point writes each bar up to twice (its position, then page, range and position), and
// centring places twice whenever a bar cannot take the wanted position. Under Wine every write that
// changes a themed bar paints it at once, several milliseconds each. So placing and scrolling write
// without drawing, note each bar a drawing write would have changed, and draw those bars once at the
// end, in the state they were left in.
#include <windows.h>

#include "negora/app/view/view.h"
#include "negora/app/view/view_internal.h"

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

// Bits of the bars written since they were last drawn.
constexpr int kOweHorz = 1, kOweVert = 2;

static int owed_bit(int which) { return which == SB_HORZ ? kOweHorz : kOweVert; }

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

// Both bars as the view stands; the bits of the bars written.
static int update_bars(int redraw) {
  ViewRecord* v = view_Record();
  if (!v->workspace) return 0;
  const RECT client = view_ClientRect();
  ViewShown shown;
  const bool any = view_Shown(&shown);
  const int w = any ? shown.width : 0, h = any ? shown.height : 0;
  const int thumb = GetSystemMetrics(SM_CXHTHUMB);
  const double z = view_CurrentZoom();
  int written = 0;
  if (update_bar(v->workspace, SB_HORZ, view_BarFor(w, client.right - client.left, z, v->scroll_x, thumb), redraw)) {
    written |= kOweHorz;
  }
  if (update_bar(v->workspace, SB_VERT, view_BarFor(h, client.bottom - client.top, z, v->scroll_y, thumb), redraw)) {
    written |= kOweVert;
  }
  return written;
}

// Writes both positions without drawing; the bits of the bars asked for another position.
static int write_positions() {
  ViewRecord* v = view_Record();
  int changed = 0;
  const double offsets[2] = {v->scroll_x, v->scroll_y};
  const int bars[2] = {SB_HORZ, SB_VERT};
  for (int i = 0; i < 2; ++i) {
    SCROLLINFO was = bar_info(SIF_POS);
    if (!GetScrollInfo(v->workspace, bars[i], &was)) was.nPos = 0;
    SCROLLINFO si = bar_info(SIF_POS);
    si.nPos = view_BarFor(0, 0, 1, offsets[i], 0).pos;
    if (si.nPos != was.nPos) changed |= owed_bit(bars[i]);
    SetScrollInfo(v->workspace, bars[i], &si, FALSE);
  }
  return changed;
}

// Draws the bars in owed (bits) as they stand now, through the window's own frame painting clipped
// to them.
static void draw_bars(HWND wnd, int owed) {
  HRGN area = owed ? CreateRectRgn(0, 0, 0, 0) : nullptr;
  if (!area) return;
  const LONG objects[2] = {OBJID_HSCROLL, OBJID_VSCROLL};
  const int bits[2] = {kOweHorz, kOweVert};
  for (int i = 0; i < 2; ++i) {
    SCROLLBARINFO sbi = {};
    sbi.cbSize = sizeof sbi;
    if (!(owed & bits[i]) || !GetScrollBarInfo(wnd, objects[i], &sbi)) continue;
    if (sbi.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN)) continue;
    HRGN one = CreateRectRgnIndirect(&sbi.rcScrollBar);
    if (one) {
      CombineRgn(area, area, one, RGN_OR);
      DeleteObject(one);
    }
  }
  RECT box;
  if (GetRgnBox(area, &box) != NULLREGION && IsWindowVisible(wnd)) {
    SendMessageW(wnd, WM_NCPAINT, reinterpret_cast<WPARAM>(area), 0);
  }
  DeleteObject(area);
}

int view_UpdateScrollBars(int redraw) { return update_bars(redraw) ? 1 : 0; }

// Places the point without drawing the bars; the bits of the bars a drawing placement would have
// painted. *settled is 1 when the final update changed nothing.
static int place(double ix, double iy, int cx, int cy, int* settled) {
  ViewRecord* v = view_Record();
  update_bars(0);
  v->zoom = view_CurrentZoom();
  view_PlaceOffsets(ix, iy, cx, cy, v->zoom, &v->scroll_x, &v->scroll_y);
  const int moved = write_positions();
  const int updated = update_bars(0);
  *settled = updated ? 0 : 1;
  return moved | updated;
}

int view_PlacePoint(double ix, double iy, int cx, int cy) {
  ViewRecord* v = view_Record();
  if (!v->workspace) return 0;
  int settled = 0;
  draw_bars(v->workspace, place(ix, iy, cx, cy, &settled));
  return settled;
}

int view_Centre() {
  ViewRecord* v = view_Record();
  if (!v->workspace) return 1;
  const RECT c = view_ClientRect();
  ViewShown shown;
  const bool any = view_Shown(&shown);
  const int w = any ? shown.width : 0, h = any ? shown.height : 0;
  const int cx = (c.left + c.right + 15) / 2, cy = (c.top + c.bottom + 15) / 2;
  // The two placements of a bar that cannot take the wanted position leave it as the first one did:
  // each changed bar is drawn once, after both.
  int settled = 0;
  int owed = place(w / 2, h / 2, cx, cy, &settled);
  if (!settled) owed |= place(w / 2, h / 2, cx, cy, &settled);
  draw_bars(v->workspace, owed);
  return 1;
}

static void scroll_frame(double u, void* context) {
  const ScrollStep* s = static_cast<const ScrollStep*>(context);
  ViewRecord* v = view_Record();
  v->scroll_x = s->x0 + (s->x1 - s->x0) * u;
  v->scroll_y = s->y0 + (s->y1 - s->y0) * u;
  view_Repaint(nullptr, kViewPaintNow);
}

int view_ScrollBy(double dx, double dy) {
  ViewRecord* v = view_Record();
  if (!v->workspace) return 0;
  view_UpdateScrollBars(0);
  ScrollStep step = {v->scroll_x, v->scroll_y, v->scroll_x + dx, v->scroll_y + dy};
  view_Animate(&view_Timing()->scroll_ms, true, scroll_frame, &step);
  const int moved = write_positions();
  const int updated = update_bars(0);
  draw_bars(v->workspace, moved | updated);
  return updated ? 0 : 1;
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
  view_Repaint(nullptr, kViewPaintNow);
}
