// The colour histogram at the lower left of the workspace: built from a sample of at most about
// 256 x 128 pixels of the display Surface into a 258 x 258 picture of red, green and blue bars
// (square-root scale), and drawn on a shaded, framed, darkened box to which the bars are added.
// The bars filtered to the box are kept until the picture is rebuilt or the box changes size, so
// that a paint only adds them: they are the filtered stretch added onto zero, which the addition
// onto the box then gives exactly as the stretch would.
#include <windows.h>

#include "negora/app/view/view.h"
#include "negora/app/view/view_internal.h"
#include "negora/engine/blit.h"
#include "negora/engine/draw.h"
#include "negora/engine/pixel.h"
#include "negora/engine/stretch.h"
#include "negora/toolkit/ui.h"

constexpr uint32_t kClear = 0xFF000000;
constexpr uint32_t kChannelColours[3] = {0xFF0000, 0x00FF00, 0x0000FF};
constexpr uint32_t kShadeTopLeft = 0x20E0EFFF, kShadeMiddle = 0x40A0B0D3, kShadeBottomRight = 0x606077A7;
constexpr uint32_t kFrame = 0x80E0E7FF;
constexpr uint32_t kDarken = 0x888888;
constexpr int kLeft96 = 20, kWidth96 = 256, kHeight96 = 80, kBottom96 = 6, kInset = 3;

// The bars filtered to the inner box (valid: made from the current picture).
struct Bars {
  Surface picture;
  bool valid;
};
static Bars g_bars;

void view_FreeHistogramBars() {
  if (g_bars.picture.kind) surface_destroy(&g_bars.picture);
  g_bars = Bars{};
}

// The bars filtered to w x h, made when missing. Null where they cannot be kept.
static Surface* filtered_bars(Surface* histogram, int w, int h) {
  Bars& b = g_bars;
  if (!view_Timing()->keep_scaled) return nullptr;
  if (b.valid && b.picture.width == w && b.picture.height == h) return &b.picture;
  b.valid = false;
  if (!b.picture.kind || b.picture.width != w || b.picture.height != h) {
    view_FreeHistogramBars();
    if (!surface_create(&b.picture, w, h, kCreateExact)) {
      b.picture = Surface{};
      return nullptr;
    }
  }
  // Added onto zero (opaque black), the filtered bars come out as they are.
  const int last = kViewHistogramSide - 1;
  if (!surface_lock(&b.picture)) return nullptr;
  fill_rect(&b.picture, 0, 0, w - 1, h - 1, 0, 0);
  surface_unlock(&b.picture);
  if (!stretch_rop(&b.picture, 0, 0, w - 1, h - 1, histogram, 0, 0, last, last, kRopAdd, kFlagHighQuality)) {
    return nullptr;
  }
  b.valid = true;
  return &b.picture;
}

int view_BuildHistogram() {
  ViewRecord* v = view_Record();
  Surface* h = &v->histogram;
  if (!h->kind) {
    *h = Surface{};
    if (!surface_create(h, kViewHistogramSide, kViewHistogramSide, kCreateExact)) {
      *h = Surface{};
      return 1;
    }
  }
  static uint32_t counts[3][256];
  uint32_t m = 1;
  if (Surface* image = view_Image()) {
    if (const uint32_t* px = surface_lock(image)) {
      m = view_CountHistogram(px, image->width, image->height, image->pitch, counts);
      surface_unlock(image);
    } else {
      m = view_CountHistogram(nullptr, 0, 0, 0, counts);
    }
  } else {
    m = view_CountHistogram(nullptr, 0, 0, 0, counts);
  }
  if (surface_lock(h)) {
    fill_rect(h, 0, 0, h->width - 1, h->height - 1, kClear, 0);
    for (int j = 0; j < 256; ++j) {
      for (int c = 0; c < 3; ++c) {
        const int top = view_HistogramTop(counts[c][j], m);
        if (top <= 255) draw_line(h, j + 1, top, j + 1, 255, kChannelColours[c], 0);
      }
    }
    surface_unlock(h);
  }
  g_bars.valid = false;
  if (v->workspace && !IsRectEmpty(&v->histogram_rect)) view_Repaint(&v->histogram_rect, kViewPaintLater);
  return 1;
}

void view_DrawHistogram(Surface* back, const RECT& client) {
  ViewRecord* v = view_Record();
  Surface* h = &v->histogram;
  if (!h->kind) return;
  const int x0 = client.left + ui_Scale(kLeft96), x1 = client.left + ui_Scale(kLeft96 + kWidth96);
  const int y1 = client.bottom - ui_Scale(kBottom96), y0 = client.bottom - ui_Scale(kBottom96 + kHeight96);
  v->histogram_rect = RECT{x0, y0, x1 + 1, y1 + 1};
  fill_rect_gradient_alpha(back, x0, y0, x1, y1, kShadeTopLeft, kShadeMiddle, kShadeMiddle, kShadeBottomRight,
                           kFlagClip);
  draw_rect_alpha(back, x0, y0, x1, y1, kFrame);
  const int i0 = x0 + kInset, i1 = x1 - kInset, j0 = y0 + kInset, j1 = y1 - kInset;
  if (i1 <= i0 || j1 <= j0) return;
  fill_rect_rop(back, i0, j0, i1, j1, kDarken, kRopDec, kFlagClip);
  if (Surface* bars = filtered_bars(h, i1 - i0 + 1, j1 - j0 + 1)) {
    blit_rop(back, i0, j0, i1, j1, bars, 0, 0, i1 - i0, j1 - j0, kRopAdd, kFlagClip);
  } else {
    stretch_rop(back, i0, j0, i1, j1, h, 0, 0, h->width - 1, h->height - 1, kRopAdd, kFlagHighQuality | kFlagClip);
  }
}
