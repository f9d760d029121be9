// Painting the workspace into its back buffer, clipped to the update area: background, the image
// (filtered below 99 %, nearest neighbour from there on) with its frame, the empty-workspace box, the
// information strip, the histogram, the message panel, the rulers and the finishing gradients; and
// WM_PAINT, which only copies the back buffer to the window.
//
// Below 99 % a repaint at an unchanged zoom (scrolling, dragging, the timer's histogram and panel
// repaints) copies a reduced picture kept from an earlier paint instead of filtering the whole photo
// again. stretch_copy maps every destination pixel from the corner of the image rectangle, so the kept
// picture holds exactly the pixels a direct stretch draws. It is made on the second paint at one zoom
// (each frame of a zoom animation has its own zoom and would only pay for it), only while it fits
// into the back buffer's size, and dropped whenever the image may have changed: a redraw asked for
// from outside the workspace (view_Paint with a null rectangle) and the fit after opening.
#include <windows.h>

#include <algorithm>

#include "negora/app/view/view.h"
#include "negora/app/view/view_internal.h"
#include "negora/engine/blit.h"
#include "negora/engine/draw.h"
#include "negora/engine/pixel.h"
#include "negora/engine/stretch.h"

constexpr uint32_t kBackground = 0x00485460;
constexpr uint32_t kImageFrame = 0xCC000000;
constexpr int kSmallestClient = 3;
constexpr int kLargestClient = 99999;
constexpr int kBackMargin = 32;
constexpr int kNarrowest = 4;
constexpr int kUpdateGrow = 2;
constexpr int kImageReach = 6;
constexpr double kFilteredBelow = 0.99;

// The reduced picture and what it was made from.
struct Reduced {
  Surface store;  // the picture's own size, width x height
  bool valid;
  double zoom;
  int width, height;
  HBITMAP source;  // the display Surface's bitmap and size
  int source_w, source_h;
  double direct_zoom;  // the zoom of the last direct stretch since the last drop (0: none)
};
static Reduced g_reduced;
// The back buffer holds a picture of an earlier view (kept across a reset of the view record).
static bool g_back_stale;

// Makes the back buffer (client + 32 in each direction) when it is missing, too small, or more than
// 32 pixels too large. True when it was made anew (it must then be painted whole).
static bool ensure_back(Surface* back, int cw, int ch, bool* ok) {
  *ok = true;
  if (back->kind && back->width >= cw && back->height >= ch && back->width <= cw + kBackMargin &&
      back->height <= ch + kBackMargin) {
    return false;
  }
  if (back->kind) surface_destroy(back);
  *back = Surface{};
  if (!surface_create(back, cw + kBackMargin, ch + kBackMargin, kCreateExact)) {
    *back = Surface{};
    *ok = false;
  }
  return true;
}

int view_ClipView(Surface* back, const RECT& update, Surface* out) {
  *out = Surface{};
  if (!back->pixels || update.right <= update.left || update.bottom <= update.top) return 0;
  uint32_t* first = back->pixels + size_t(update.top) * back->pitch + update.left;
  return surface_virtualize(out, update.right - update.left, update.bottom - update.top, back->pitch, first);
}

void view_StaleBack() { g_back_stale = true; }

void view_DropReduced() {
  g_reduced.valid = false;
  g_reduced.direct_zoom = 0;
}

void view_FreeReduced() {
  if (g_reduced.store.kind) surface_destroy(&g_reduced.store);
  g_reduced = Reduced{};
}

// Makes the store w x h, the size of the picture it keeps: no larger than what is shown. False
// when it cannot be had.
static bool ensure_store(int w, int h) {
  Surface* store = &g_reduced.store;
  if (store->kind && store->width == w && store->height == h) return true;
  if (store->kind) surface_destroy(store);
  *store = Surface{};
  g_reduced.valid = false;
  if (surface_create(store, w, h, kCreateExact)) return true;
  *store = Surface{};
  return false;
}

// The image filtered down into l..r x t..b of the back buffer, clipped to the update area: from the
// kept picture when it matches, else directly.
static void draw_reduced(Surface* back, Surface* image, int l, int t, int r, int b) {
  Reduced& k = g_reduced;
  const double z = view_CurrentZoom();
  const int w = r - l + 1, h = b - t + 1;
  const bool same_image = k.source == image->bitmap && k.source_w == image->width && k.source_h == image->height;
  const bool same = same_image && k.zoom == z && k.width == w && k.height == h;
  if (!k.valid || !same) {
    k.valid = false;
    const bool keep = view_Timing()->keep_scaled && w > 0 && h > 0 && w <= back->width && h <= back->height;
    if (!keep || !same_image || k.direct_zoom != z || !ensure_store(w, h) ||
        !stretch_copy(&k.store, 0, 0, w - 1, h - 1, image, 0, 0, image->width - 1, image->height - 1, 0)) {
      stretch_copy(back, l, t, r, b, image, 0, 0, image->width - 1, image->height - 1, kFlagClip);
      k.source = image->bitmap;
      k.source_w = image->width;
      k.source_h = image->height;
      k.direct_zoom = z;
      return;
    }
    k.valid = true;
    k.zoom = z;
    k.width = w;
    k.height = h;
  }
  blit_copy(back, l, t, r, b, &k.store, 0, 0, w - 1, h - 1, kFlagClip);
}

static void draw_image(Surface* back, const ViewShown& shown, const RECT& update) {
  Surface* image = shown.surface;
  int l, t, r, b;
  view_ImageRect(shown.width, shown.height, &l, &t, &r, &b);
  const RECT reach = {l - kImageReach, t - kImageReach, r + 1 + kImageReach, b + 1 + kImageReach};
  RECT meet;
  if (!IntersectRect(&meet, &reach, &update)) return;
  draw_rect_alpha(back, l - 1, t - 1, r + 1, b + 1, kImageFrame);
  if (shown.preview) {
    // The preview is stretched over the photo's place; it is shown only briefly and never kept.
    stretch_copy(back, l, t, r, b, image, 0, 0, image->width - 1, image->height - 1, kFlagClip);
  } else if (view_CurrentZoom() < kFilteredBelow) {
    draw_reduced(back, image, l, t, r, b);
  } else {
    blit_copy(back, l, t, r, b, image, 0, 0, image->width - 1, image->height - 1, kFlagClip);
  }
}

int view_Paint(const RECT* rect, int flags) {
  if (!rect) view_DropReduced();
  return view_Repaint(rect, flags);
}

int view_Repaint(const RECT* rect, int flags) {
  ViewRecord* v = view_Record();
  if (!v->workspace) return 0;
  const RECT client = view_ClientRect();
  v->last_client = client;
  const int cw = client.right - client.left, ch = client.bottom - client.top;
  if (cw <= kSmallestClient || ch <= kSmallestClient || cw > kLargestClient || ch > kLargestClient) return 0;
  if (rect && (rect->right <= rect->left || rect->bottom <= rect->top)) return 0;
  bool made = false;
  const bool fresh = ensure_back(&v->back, cw, ch, &made) || g_back_stale;
  if (!made) return 0;

  RECT update = client;
  if (rect && !fresh) {
    update = *rect;
    if (update.right - update.left < kNarrowest) InflateRect(&update, kNarrowest, 0);
    if (update.bottom - update.top < kNarrowest) InflateRect(&update, 0, kNarrowest);
  }
  RECT panel;
  if (view_PanelArea(&panel)) UnionRect(&update, &update, &panel);
  InflateRect(&update, kUpdateGrow, kUpdateGrow);
  if (!IntersectRect(&update, &update, &client)) return 1;
  engine_set_clip(update.left, update.top, update.right - 1, update.bottom - 1);

  Surface* back = &v->back;
  if (!surface_lock(back)) return 0;
  g_back_stale = false;
  fill_rect(back, update.left, update.top, update.right - 1, update.bottom - 1, kBackground, kFlagClip);
  ViewShown shown;
  if (view_Shown(&shown)) {
    draw_image(back, shown, update);
  } else {
    view_DrawEmpty(back, client, update);
  }
  view_DrawInfoStrip(back, client, update);
  view_DrawHistogram(back, client);
  view_PanelDraw(back, &update);
  view_DrawRulers(back, client);
  view_DrawFinish(back, client);
  surface_unlock(back);

  if (flags >= kViewPaintNow) {
    InvalidateRect(v->workspace, &update, TRUE);
    UpdateWindow(v->workspace);
  } else if (flags == kViewPaintLater) {
    InvalidateRect(v->workspace, &update, FALSE);
  }
  return 1;
}

void view_CopyToWindow(HWND wnd) {
  ViewRecord* v = view_Record();
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(wnd, &ps);
  if (!dc) return;
  RECT client;
  GetClientRect(wnd, &client);
  RECT area = ps.rcPaint;
  if (IsRectEmpty(&area) || ps.fErase) area = client;
  // Before the first paint there is no back buffer yet: make it now rather than show nothing.
  if ((!v->back.kind || g_back_stale) && v->workspace == wnd) view_Repaint(nullptr, kViewPaintOnly);
  IntersectRect(&area, &area, &client);
  if (v->back.kind && !IsRectEmpty(&area)) {
    const int r = std::min<int>(area.right, v->back.width), b = std::min<int>(area.bottom, v->back.height);
    if (r > area.left && b > area.top) {
      blit_to_dc(dc, area.left, area.top, r - 1, b - 1, &v->back, area.left, area.top, r - 1, b - 1);
    }
  }
  EndPaint(wnd, &ps);
}
