// Rectangle fills: flat, with transparency, with a raster operation, and the four-corner gradient in
// its plain, composited and raster-operation forms. One span per row; gradients compute the row's
// end colours once and mix per pixel in integers.
#include "negora/engine/blit.h"
#include "negora/engine/draw_internal.h"

// The drawn box of a fill: corners ordered, x1 and y1 left out with kDrawExclusive, then clipped
// (clip rectangle with kFlagClip, always the Surface). 0 when nothing is left.
static int fill_box(const Surface* surface, const ThreadContext* context, int32_t x0, int32_t y0, int32_t x1,
                    int32_t y1, int32_t flags, DrawBox* out) {
  draw_order(&x0, &x1);
  draw_order(&y0, &y1);
  int64_t last_x = x1, last_y = y1;
  if (flags & kDrawExclusive) {
    --last_x;
    --last_y;
  }
  const DrawBox limits = draw_limits(surface, context, flags & kFlagClip);
  const int64_t bx0 = x0 > limits.x0 ? x0 : limits.x0, by0 = y0 > limits.y0 ? y0 : limits.y0;
  const int64_t bx1 = last_x < limits.x1 ? last_x : limits.x1;
  const int64_t by1 = last_y < limits.y1 ? last_y : limits.y1;
  if (bx1 < bx0 || by1 < by0) return 0;
  *out = DrawBox{int32_t(bx0), int32_t(by0), int32_t(bx1), int32_t(by1)};
  return 1;
}

template <class Span>
static int fill_rows(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t flags, Span span) {
  ThreadContext* context = draw_enter(surface);
  if (!context) return 0;
  DrawBox box;
  if (!fill_box(surface, context, x0, y0, x1, y1, flags, &box)) return 0;
  for (int32_t y = box.y0; y <= box.y1; ++y) span(draw_row(surface, y), box.x0, box.x1, y, context);
  context->last_error = kResultOk;
  return 1;
}

int fill_rect(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, int32_t flags) {
  return fill_rows(
      surface, x0, y0, x1, y1, flags,
      [colour](uint32_t* row, int32_t a, int32_t b, int32_t, ThreadContext*) { mem_fill32(row, colour, a, b); });
}

int fill_rect_alpha(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, int32_t flags) {
  if (px_t(colour) == 0 && !(flags & kDrawForceBlend)) {
    return fill_rect(surface, x0, y0, x1, y1, colour, flags);
  }
  return fill_rows(
      surface, x0, y0, x1, y1, flags,
      [colour](uint32_t* row, int32_t a, int32_t b, int32_t, ThreadContext*) { span_blend_color(row, a, b, colour); });
}

int fill_rect_rop(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, int32_t rop,
                  int32_t flags) {
  if (rop == kRopCopy) return fill_rect(surface, x0, y0, x1, y1, colour, flags);
  return fill_rows(surface, x0, y0, x1, y1, flags,
                   [colour, rop](uint32_t* row, int32_t a, int32_t b, int32_t y, ThreadContext* context) {
                     span_rop_color(row, a, b, y, colour, rop, context);
                   });
}

// --- Four-corner gradient --------------------------------------------------------------------------

enum GradientForm { kGradientPlain, kGradientAlpha, kGradientRop };

// Weight of coordinate v between the given corners lo..hi: 128 for a single line.
static uint32_t gradient_weight(int64_t v, int64_t lo, int64_t hi) {
  return hi == lo ? 128 : uint32_t(((v - lo) * 256) / (hi - lo));
}

static int gradient(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c_tl, uint32_t c_tr,
                    uint32_t c_bl, uint32_t c_br, int32_t rop, int32_t flags, GradientForm form) {
  ThreadContext* context = draw_enter(surface);
  if (!context) return 0;
  // The colours travel with their corners when the corners are swapped.
  if (x0 > x1) {
    draw_order(&x0, &x1);
    const uint32_t t = c_tl, b = c_bl;
    c_tl = c_tr;
    c_tr = t;
    c_bl = c_br;
    c_br = b;
  }
  if (y0 > y1) {
    draw_order(&y0, &y1);
    const uint32_t l = c_tl, r = c_tr;
    c_tl = c_bl;
    c_tr = c_br;
    c_bl = l;
    c_br = r;
  }
  DrawBox box;
  if (!fill_box(surface, context, x0, y0, x1, y1, flags, &box)) return 0;
  const RopEnv env = rop_env(context);
  for (int32_t y = box.y0; y <= box.y1; ++y) {
    const uint32_t wy = gradient_weight(y, y0, y1);
    const uint32_t left = c_tl == c_bl ? c_tl : mix_pixel(c_tl, c_bl, wy);
    const uint32_t right = c_tr == c_br ? c_tr : mix_pixel(c_tr, c_br, wy);
    uint32_t* row = draw_row(surface, y);
    for (int32_t x = box.x0; x <= box.x1; ++x) {
      const uint32_t p = left == right ? right : mix_pixel(left, right, gradient_weight(x, x0, x1));
      switch (form) {
        case kGradientPlain:
          row[x] = p;
          break;
        case kGradientAlpha:
          row[x] = composite_over(row[x], p);
          break;
        case kGradientRop:
          row[x] = rop_fill_pixel(rop, row[x], p, env, x, y);
          break;
      }
    }
  }
  context->last_error = kResultOk;
  return 1;
}

int fill_rect_gradient(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c_tl, uint32_t c_tr,
                       uint32_t c_bl, uint32_t c_br, int32_t flags) {
  if (c_tl == c_tr && c_tl == c_bl && c_tl == c_br) {
    return fill_rect(surface, x0, y0, x1, y1, c_tl, flags);
  }
  return gradient(surface, x0, y0, x1, y1, c_tl, c_tr, c_bl, c_br, 0, flags, kGradientPlain);
}

int fill_rect_gradient_alpha(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c_tl,
                             uint32_t c_tr, uint32_t c_bl, uint32_t c_br, int32_t flags) {
  if (((c_tl | c_tr | c_bl | c_br) >> 24) == 0) {
    return fill_rect_gradient(surface, x0, y0, x1, y1, c_tl, c_tr, c_bl, c_br, flags);
  }
  return gradient(surface, x0, y0, x1, y1, c_tl, c_tr, c_bl, c_br, 0, flags, kGradientAlpha);
}

int fill_rect_gradient_rop(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c_tl,
                           uint32_t c_tr, uint32_t c_bl, uint32_t c_br, int32_t rop, int32_t flags) {
  if (rop == kRopCopy) {
    return fill_rect_gradient(surface, x0, y0, x1, y1, c_tl, c_tr, c_bl, c_br, flags);
  }
  return gradient(surface, x0, y0, x1, y1, c_tl, c_tr, c_bl, c_br, rop, flags, kGradientRop);
}
