// The rulers along the workspace's top and left edges: shaded bars with the image's extent marked,
// ticks every ten image pixels (or every hundred, thousand ... when they would crowd), the image
// centre, and a small triangle at the middle of the client area; then the soft darkening of the
// picture along their inner edges.
#include <windows.h>

#include <algorithm>

#include "negora/app/view/view.h"
#include "negora/app/view/view_internal.h"
#include "negora/engine/blit.h"
#include "negora/engine/draw.h"
#include "negora/engine/pixel.h"
#include "negora/toolkit/ui.h"

constexpr uint32_t kRulerOuter = 0x80607790, kRulerInner = 0x80B0C7E0;
constexpr uint32_t kRulerLine = 0xA0404060;
constexpr uint32_t kExtentFrame = 0xE0000000;
constexpr uint32_t kExtentOuter = 0x60FFFFFF, kExtentInner = 0x80FFFFFF;
constexpr uint32_t kTickColour = 0xA00040D0;
constexpr uint32_t kCentreColour = 0xA0FF40FF;
constexpr uint32_t kPointerColour = 0xA0000040;
constexpr uint32_t kShadow = 0xFFDDE7E7, kNoShadow = 0xFFFFFFFF;
constexpr int kRuler96 = 16;
constexpr int kMaxTicks = 4096;

// One ruler, drawn along x (horizontal: the top ruler) or along y (the left one): a0..a1 is its
// length in client coordinates, g its thickness.
struct RulerLine {
  bool horizontal;
  int a0, a1, g;
};

static void draw_extent(Surface* back, const RulerLine& r, int e0, int e1) {
  e0 = std::max(e0, r.a0);
  e1 = std::min(e1, r.a1);
  if (e1 < e0) return;
  const int b0 = r.g / 8, b1 = r.g - 1 - r.g / 8;
  if (r.horizontal) {
    fill_rect_gradient_alpha(back, e0, b0, e1, b1, kExtentOuter, kExtentOuter, kExtentInner, kExtentInner, kFlagClip);
    draw_rect_alpha(back, e0, b0, e1, b1, kExtentFrame);
  } else {
    fill_rect_gradient_alpha(back, b0, e0, b1, e1, kExtentOuter, kExtentInner, kExtentOuter, kExtentInner, kFlagClip);
    draw_rect_alpha(back, b0, e0, b1, e1, kExtentFrame);
  }
}

// A small box composited onto the locked back buffer within the engine clip. The rulers draw a
// thousand and more of these per paint at small zooms: blending the rows directly saves the per-call
// set-up of a fill, with the same result.
static void blend_box(Surface* back, const ThreadContext* clip, int x0, int x1, int y0, int y1, uint32_t colour) {
  x0 = std::max({x0, clip->clip_x0, 0});
  x1 = std::min({x1, clip->clip_x1, back->width - 1});
  y0 = std::max({y0, clip->clip_y0, 0});
  y1 = std::min({y1, clip->clip_y1, back->height - 1});
  for (int y = y0; y <= y1 && x0 <= x1; ++y) span_blend_color(back->pixels + size_t(y) * back->pitch, x0, x1, colour);
}

static void draw_ticks(Surface* back, const RulerLine& r, double start, int centre, int end) {
  static ViewTick ticks[kMaxTicks];
  const ThreadContext* clip = engine_thread_context();
  if (!clip || !back->pixels) return;
  const double zoom = view_CurrentZoom();
  const int n = view_RulerTicks(start, view_TickStep(zoom), centre, end, r.a0, r.a1, ticks, kMaxTicks);
  const int width = view_TickWidth(zoom), mid = r.g / 2;
  auto across = [&](int a0, int a1, int b0, int b1, uint32_t colour) {
    if (r.horizontal) {
      blend_box(back, clip, a0, a1, b0, b1, colour);
    } else {
      blend_box(back, clip, b0, b1, a0, a1, colour);
    }
  };
  for (int i = 0; i < n; ++i) {
    const int half = ticks[i].big ? r.g / 5 : std::max(1, r.g / 16);
    across(ticks[i].pos, ticks[i].pos + width - 1, mid - half, mid + half - 1, kTickColour);
  }
  if (centre >= r.a0 && centre <= r.a1) across(centre, centre + width - 1, r.g / 8, r.g - 1 - r.g / 8, kCentreColour);
}

static void draw_pointer(Surface* back, const RulerLine& r, int middle) {
  const int side = std::max(2, r.g / 3), half = side / 2;
  if (r.horizontal) {
    fill_triangle_alpha(back, middle - half, 0, middle + half, 0, middle, side, kPointerColour);
  } else {
    fill_triangle_alpha(back, 0, middle - half, 0, middle + half, side, middle, kPointerColour);
  }
}

void view_DrawRulers(Surface* back, const RECT& client) {
  const int g = ui_Scale(kRuler96);
  const int right = client.right - 1, bottom = client.bottom - 1;
  // Bars (each beside the corner square, so that nothing is shaded twice), their edge lines (not
  // crossing each other), and the corner square.
  fill_rect_gradient_alpha(back, g, 0, right, g - 1, kRulerOuter, kRulerOuter, kRulerInner, kRulerInner, kFlagClip);
  fill_rect_gradient_alpha(back, 0, g, g - 1, bottom, kRulerOuter, kRulerInner, kRulerOuter, kRulerInner, kFlagClip);
  fill_rect_gradient_alpha(back, 0, 0, g - 1, g - 1, kRulerOuter, kRulerOuter, kRulerOuter, kRulerInner, kFlagClip);
  draw_line_alpha(back, 0, g, right, g, kRulerLine, kFlagClip);
  draw_line_alpha(back, g, 0, g, g - 1, kRulerLine, kFlagClip);
  draw_line_alpha(back, g, g + 1, g, bottom, kRulerLine, kFlagClip);

  const RulerLine top = {true, g + 1, right, g}, left = {false, g + 1, bottom, g};
  ViewShown shown;
  if (view_Shown(&shown)) {
    const ViewRecord* v = view_Record();
    const double z = view_CurrentZoom();
    int l, t, r, b;
    view_ImageRect(shown.width, shown.height, &l, &t, &r, &b);
    draw_extent(back, top, l, r);
    draw_extent(back, left, t, b);
    const double sx = double(kViewOrigin) - v->scroll_x, sy = double(kViewOrigin) - v->scroll_y;
    draw_ticks(back, top, sx, view_ToClient(shown.width / 2, z, v->scroll_x),
               view_ToClient(shown.width, z, v->scroll_x));
    draw_ticks(back, left, sy, view_ToClient(shown.height / 2, z, v->scroll_y),
               view_ToClient(shown.height, z, v->scroll_y));
  }
  draw_pointer(back, top, (client.left + client.right) / 2);
  draw_pointer(back, left, (client.top + client.bottom) / 2);
}

void view_DrawFinish(Surface* back, const RECT& client) {
  const int g = ui_Scale(kRuler96);
  const int in0 = g + 1, in1 = g + g / 2;
  const int right = client.right - 1, bottom = client.bottom - 1;
  // Beside the left ruler, beside the top ruler, and the corner square between them.
  fill_rect_gradient_rop(back, in0, in1 + 1, in1, bottom, kShadow, kNoShadow, kShadow, kNoShadow, kRopMul, kFlagClip);
  fill_rect_gradient_rop(back, in1 + 1, in0, right, in1, kShadow, kShadow, kNoShadow, kNoShadow, kRopMul, kFlagClip);
  fill_rect_gradient_rop(back, in0, in0, in1, in1, kShadow, kShadow, kShadow, kNoShadow, kRopMul, kFlagClip);
}
