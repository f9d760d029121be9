// Exact-pixel ellipses: the flat fill (plain or composited) and the radial gradient (plain,
// composited, raster operation). One span per row from the bounding box; these fills clip to the
// Surface only, never to the clip rectangle.
#include <cmath>

#include "negora/engine/blit.h"
#include "negora/engine/draw_internal.h"
#include "negora/engine/truncated_float.h"

// Calls span(row, xs, xe, y) for every row of the box inside the Surface that has pixels inside.
// The span of row y: centre cx = (x0 + x1) / 2, half axes a = (x1 - x0 + 1) / 2, b likewise,
// h = sqrt((1 - dy^2 / b^2) a^2) with dy = |y - cy|, from trunc(cx - h + 0.5) to trunc(cx + h + 0.5),
// all in single precision.
template <class Span>
static int ellipse_rows(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Span span) {
  ThreadContext* context = draw_enter(surface);
  if (!context) return 0;
  draw_order(&x0, &x1);
  draw_order(&y0, &y1);
  const float cx = float(int64_t(x0) + x1) / 2, cy = float(int64_t(y0) + y1) / 2;
  const float a = float(int64_t(x1) - x0 + 1) / 2, b = float(int64_t(y1) - y0 + 1) / 2;
  const int32_t first = y0 > 0 ? y0 : 0;
  const int32_t last = y1 < surface->height - 1 ? y1 : surface->height - 1;
  for (int32_t y = first; y <= last; ++y) {
    const float dy = std::fabs(float(y) - cy);
    float m = 1.0f - (dy * dy) / (b * b);
    if (m < 0) m = 0;
    const float h = std::sqrt(m * (a * a));
    int64_t xs = rz_trunc(double(cx - h + 0.5f)), xe = rz_trunc(double(cx + h + 0.5f));
    if (xs < 0) xs = 0;
    if (xe > surface->width - 1) xe = surface->width - 1;
    if (xs <= xe) span(draw_row(surface, y), int32_t(xs), int32_t(xe), y, context);
  }
  context->last_error = kResultOk;
  return 1;
}

int fill_ellipse(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) {
  return ellipse_rows(surface, x0, y0, x1, y1, [colour](uint32_t* row, int32_t a, int32_t b, int32_t, ThreadContext*) {
    mem_fill32(row, colour, a, b);
  });
}

int fill_ellipse_alpha(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) {
  if (px_t(colour) == 0) return fill_ellipse(surface, x0, y0, x1, y1, colour);
  return ellipse_rows(surface, x0, y0, x1, y1, [colour](uint32_t* row, int32_t a, int32_t b, int32_t, ThreadContext*) {
    span_blend_color(row, a, b, colour);
  });
}

// --- Radial gradient -------------------------------------------------------------------------------

enum RadialForm { kRadialPlain, kRadialAlpha, kRadialRop };

// The gradient weight runs from 0 at the centre to 256 at the rim: r = trunc(sqrt(u^2 2^24 / a^2 +
// dy^2 2^24 / b^2)) with u = x + 0.5 - cx (pixel centre) and dy = |y - cy| (row index), limited to
// 4096, then r >> 4. Computed in single precision with truncation (truncated_float.h).
static int radial(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c_centre, uint32_t c_edge,
                  int32_t rop, RadialForm form) {
  int32_t ox0 = x0, ox1 = x1, oy0 = y0, oy1 = y1;
  draw_order(&ox0, &ox1);
  draw_order(&oy0, &oy1);
  const double scale = 16777216.0;
  const double cx = rz_div(double(int64_t(ox0) + ox1), 2), cy = rz_div(double(int64_t(oy0) + oy1), 2);
  const double a = rz_div(double(int64_t(ox1) - ox0 + 1), 2);
  const double b = rz_div(double(int64_t(oy1) - oy0 + 1), 2);
  const double a2 = rz_mul(a, a), b2 = rz_mul(b, b);
  return ellipse_rows(surface, x0, y0, x1, y1,
                      [&](uint32_t* row, int32_t xs, int32_t xe, int32_t y, ThreadContext* context) {
                        const RopEnv env = rop_env(context);
                        const double dy = std::fabs(rz_sub(double(y), cy));
                        const double ty = rz_div(rz_mul(rz_mul(dy, dy), scale), b2);
                        for (int32_t x = xs; x <= xe; ++x) {
                          const double u = rz_sub(rz_add(double(x), 0.5), cx);
                          const double tx = rz_div(rz_mul(rz_mul(u, u), scale), a2);
                          int64_t r = rz_trunc(rz_sqrt(rz_add(tx, ty)));
                          if (r > 4096) r = 4096;
                          const uint32_t p = mix_pixel(c_centre, c_edge, uint32_t(r >> 4));
                          switch (form) {
                            case kRadialPlain:
                              row[x] = p;
                              break;
                            case kRadialAlpha:
                              row[x] = composite_over(row[x], p);
                              break;
                            case kRadialRop:
                              row[x] = rop_fill_pixel(rop, row[x], p, env, x, y);
                              break;
                          }
                        }
                      });
}

int fill_ellipse_radial(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c_centre,
                        uint32_t c_edge) {
  if (c_centre == c_edge) return fill_ellipse(surface, x0, y0, x1, y1, c_centre);
  return radial(surface, x0, y0, x1, y1, c_centre, c_edge, 0, kRadialPlain);
}

int fill_ellipse_radial_alpha(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c_centre,
                              uint32_t c_edge) {
  if (px_t(c_centre) == 0 && px_t(c_edge) == 0) {
    return fill_ellipse_radial(surface, x0, y0, x1, y1, c_centre, c_edge);
  }
  return radial(surface, x0, y0, x1, y1, c_centre, c_edge, 0, kRadialAlpha);
}

int fill_ellipse_rop(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c_centre,
                     uint32_t c_edge, int32_t rop) {
  if (rop == kRopCopy) return fill_ellipse_radial(surface, x0, y0, x1, y1, c_centre, c_edge);
  return radial(surface, x0, y0, x1, y1, c_centre, c_edge, rop, kRadialRop);
}
