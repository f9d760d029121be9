// Anti-aliased shapes on the coverage rasterizer: the smooth ellipse, the rounded rectangles (with a
// raster operation or a four-corner gradient), the thick line with round caps and the elliptical
// ring made of such lines.
#include <cmath>

#include "negora/engine/blit.h"
#include "negora/engine/draw_internal.h"
#include "negora/engine/truncated_float.h"

// Applies a constant full result r (code 0: the colour itself) by coverage.
static auto apply_colour(uint32_t colour) {
  return [colour](uint32_t* row, int32_t x0, int32_t x1, int32_t, const uint8_t* counts) {
    for (int32_t x = x0; x <= x1; ++x) {
      if (counts[x]) row[x] = coverage_pixel(row[x], colour, counts[x]);
    }
  };
}

int fill_ellipse_smooth(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) {
  ThreadContext* context = draw_enter(surface);
  if (!context) return 0;
  draw_order(&x0, &x1);
  draw_order(&y0, &y1);
  Coverage coverage;
  if (!coverage_open(&coverage, draw_limits(surface, context, 0))) {
    context->last_error = kResultNoMemory;
    return 0;
  }
  const int64_t sx0 = int64_t(x0) * 8, sx1 = int64_t(x1) * 8 + 7;
  const int64_t sy0 = int64_t(y0) * 8, sy1 = int64_t(y1) * 8 + 7;
  const double cx = rz_div(double(sx0 + sx1), 2), cy = rz_div(double(sy0 + sy1), 2);
  const double a = rz_div(double(sx1 - sx0 + 1), 2), b = rz_div(double(sy1 - sy0 + 1), 2);
  const double a2 = rz_mul(a, a), b2 = rz_mul(b, b);
  const int drawn = coverage_run(
      &coverage, surface, sy0, sy1,
      [&](int64_t j) {
        const double d = rz_sub(double(j), cy);
        const double m = rz_sub(1, rz_div(rz_mul(d, d), b2));
        if (m < 0) return;
        const double h = rz_sqrt(rz_mul(m, a2));
        coverage_add(&coverage, rz_trunc(rz_sub(cx, h)), rz_trunc(rz_add(cx, h)));
      },
      apply_colour(colour));
  coverage_close(&coverage);
  if (drawn) context->last_error = kResultOk;
  return drawn;
}

// --- Rounded rectangles ----------------------------------------------------------------------------

// Subpixel rows sy0..sy1 of the box sx0..sx1 with corner radii ex, fy (subpixels). In the top and
// bottom fy rows both ends move inward by ex - sqrt((1 - t^2 / fy^2) ex^2), rounded, where t runs
// from fy at the outer edge to 0 at the band's inner edge.
template <class Apply>
static int roundrect_run(Surface* surface, ThreadContext* context, const DrawBox& limits, int32_t x0, int32_t y0,
                         int32_t x1, int32_t y1, int32_t corner_x, int32_t corner_y, Apply apply) {
  Coverage coverage;
  if (!coverage_open(&coverage, limits)) {
    context->last_error = kResultNoMemory;
    return 0;
  }
  const int64_t sx0 = int64_t(x0) * 8, sx1 = int64_t(x1) * 8 + 7;
  const int64_t sy0 = int64_t(y0) * 8, sy1 = int64_t(y1) * 8 + 7;
  const int64_t ex = corner_x > 0 ? int64_t(corner_x) * 8 : 0;
  const int64_t fy = corner_y > 0 ? int64_t(corner_y) * 8 : 0;
  const float fex = float(ex), ffy = float(fy);
  const int drawn = coverage_run(
      &coverage, surface, sy0, sy1,
      [&](int64_t j) {
        int64_t t = 0;
        if (j < sy0 + fy) t = sy0 + fy - j;
        if (j > sy1 - fy && j - (sy1 - fy) > t) t = j - (sy1 - fy);
        int64_t k = 0;
        if (t > 0) {
          const float ft = float(t);
          float m = 1.0f - (ft * ft) / (ffy * ffy);
          if (m < 0) m = 0;
          k = rz_trunc(double(fex - std::sqrt(m * (fex * fex)) + 0.5f));
        }
        coverage_add(&coverage, sx0 + k, sx1 - k);
      },
      apply);
  coverage_close(&coverage);
  if (drawn) context->last_error = kResultOk;
  return drawn;
}

int fill_roundrect_smooth(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t corner_x,
                          int32_t corner_y, uint32_t colour, int32_t rop, int32_t flags) {
  ThreadContext* context = draw_enter(surface);
  if (!context) return 0;
  draw_order(&x0, &x1);
  draw_order(&y0, &y1);
  if (flags & kDrawExclusive) {
    if (x1 == INT32_MIN || y1 == INT32_MIN) return 0;  // nothing left before the lowest corner
    --x1;
    --y1;
  }
  if (!(x0 < x1 && y0 < y1)) return 0;
  return roundrect_run(surface, context, draw_limits(surface, context, flags & kFlagClip), x0, y0, x1, y1, corner_x,
                       corner_y,
                       [colour, rop, context](uint32_t* row, int32_t a, int32_t b, int32_t y, const uint8_t* counts) {
                         span_rop_coverage(row, a, b, y, counts, colour, rop, context);
                       });
}

// Normalises a gradient rounded rectangle (colours travel with their corners); 0 when refused.
static int roundrect_gradient_box(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1, uint32_t c[4]) {
  if (*x0 > *x1) {
    draw_order(x0, x1);
    const uint32_t t = c[0], b = c[2];
    c[0] = c[1];
    c[1] = t;
    c[2] = c[3];
    c[3] = b;
  }
  if (*y0 > *y1) {
    draw_order(y0, y1);
    const uint32_t l = c[0], r = c[1];
    c[0] = c[2];
    c[1] = c[3];
    c[2] = l;
    c[3] = r;
  }
  return *x0 < *x1 && *y0 < *y1;
}

template <int Composite>
static int roundrect_gradient(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t corner_x,
                              int32_t corner_y, uint32_t c_tl, uint32_t c_tr, uint32_t c_bl, uint32_t c_br) {
  ThreadContext* context = draw_enter(surface);
  if (!context) return 0;
  const int32_t given[4] = {x0, y0, x1, y1};
  uint32_t c[4] = {c_tl, c_tr, c_bl, c_br};
  if (!roundrect_gradient_box(&x0, &y0, &x1, &y1, c)) return 0;
  if (corner_x < 1 && corner_y < 1) {
    return Composite
               ? fill_rect_gradient_alpha(surface, given[0], given[1], given[2], given[3], c_tl, c_tr, c_bl, c_br, 0)
               : fill_rect_gradient(surface, given[0], given[1], given[2], given[3], c_tl, c_tr, c_bl, c_br, 0);
  }
  const int64_t width_sub = 8 * (int64_t(x1) - x0) + 7, height_sub = 8 * (int64_t(y1) - y0) + 7;
  return roundrect_run(surface, context, draw_limits(surface, context, 0), x0, y0, x1, y1, corner_x, corner_y,
                       [&](uint32_t* row, int32_t a, int32_t b, int32_t y, const uint8_t* counts) {
                         // The pixel row's weight comes from its last subpixel row.
                         const uint32_t wy = uint32_t((8 * (int64_t(y) - y0) + 7) * 256 / height_sub);
                         for (int32_t x = a; x <= b; ++x) {
                           if (!counts[x]) continue;
                           const uint32_t wx = uint32_t((int64_t(x) - x0) * 2048 / width_sub);
                           const uint32_t top = mix_pixel(c[0], c[1], wx), bottom = mix_pixel(c[2], c[3], wx);
                           const uint32_t p = mix_pixel(top, bottom, wy);
                           const uint32_t d = row[x];
                           row[x] = coverage_pixel(d, Composite ? composite_over(d, p) : p, counts[x]);
                         }
                       });
}

int fill_roundrect_gradient(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t corner_x,
                            int32_t corner_y, uint32_t c_tl, uint32_t c_tr, uint32_t c_bl, uint32_t c_br) {
  return roundrect_gradient<0>(surface, x0, y0, x1, y1, corner_x, corner_y, c_tl, c_tr, c_bl, c_br);
}

int fill_roundrect_gradient_alpha(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t corner_x,
                                  int32_t corner_y, uint32_t c_tl, uint32_t c_tr, uint32_t c_bl, uint32_t c_br) {
  return roundrect_gradient<1>(surface, x0, y0, x1, y1, corner_x, corner_y, c_tl, c_tr, c_bl, c_br);
}

// --- Thick lines and rings -------------------------------------------------------------------------

int smooth_line(Surface* surface, Coverage* coverage, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width,
                uint32_t colour) {
  // End points at pixel centres; with an even width the first subpixel row falls half a pixel
  // into a row, and each group of eight rows then lands on the lower of the two it straddles.
  const int64_t r = int64_t(width) * 4;
  Capsule capsule;
  capsule_init(&capsule, int64_t(x0) * 8 + 4, int64_t(y0) * 8 + 4, int64_t(x1) * 8 + 4, int64_t(y1) * 8 + 4, double(r));
  const int64_t j0 = int64_t(capsule.yu) - r, j1 = int64_t(capsule.yl) + r;
  return coverage_run(
      coverage, surface, j0, j1,
      [&](int64_t j) {
        int64_t s = 0, e = 0;
        if (capsule_interval(&capsule, j, &s, &e)) coverage_add(coverage, s, e);
      },
      apply_colour(colour));
}

int draw_line_smooth(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, uint32_t colour) {
  ThreadContext* context = draw_enter(surface);
  if (!context) return 0;
  if (width < 0) {
    context->last_error = kResultBadArgument;
    return 0;
  }
  Coverage coverage;
  if (!coverage_open(&coverage, draw_limits(surface, context, 0))) {
    context->last_error = kResultNoMemory;
    return 0;
  }
  const int drawn = smooth_line(surface, &coverage, x0, y0, x1, y1, width, colour);
  coverage_close(&coverage);
  if (drawn) context->last_error = kResultOk;
  return drawn;
}

int draw_ellipse_smooth(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width,
                        uint32_t colour) {
  ThreadContext* context = draw_enter(surface);
  if (!context) return 0;
  // A ring is walked row by row over the reach of its segments: widths beyond the largest Surface
  // side are refused rather than walked.
  if (width < 0 || width > kSurfaceMaxSide) {
    context->last_error = kResultBadArgument;
    return 0;
  }
  draw_order(&x0, &x1);
  draw_order(&y0, &y1);
  const int64_t smaller = int64_t(x1) - x0 < int64_t(y1) - y0 ? int64_t(x1) - x0 : int64_t(y1) - y0;
  int64_t g = (smaller + 1) / 2;
  if (g < 1) g = 1;
  if (width > g) return fill_ellipse_smooth(surface, x0, y0, x1, y1, colour);
  // The inner ellipse: the box's centre, half axes shrunk by half the line width, so that the
  // ring's outer edge meets the box.
  const float cx = float(int64_t(x0) + x1) / 2, cy = float(int64_t(y0) + y1) / 2;
  const float a = float(int64_t(x1) - x0 + 1) / 2 - float(width) / 2;
  const float b = float(int64_t(y1) - y0 + 1) / 2 - float(width) / 2;
  const int64_t top = int64_t(std::ceil(cy - b)), bottom = int64_t(std::floor(cy + b));
  auto ends = [&](int64_t y, int32_t* left, int32_t* right) {
    const float dy = float(y) - cy;
    float m = 1.0f - (dy * dy) / (b * b);
    if (m < 0) m = 0;
    const float h = std::sqrt(m * (a * a));
    auto point = [](float v) {
      const int64_t p = rz_trunc(double(v));
      return int32_t(p < INT32_MIN ? INT32_MIN : p > INT32_MAX ? INT32_MAX : p);
    };
    *left = point(cx - h + 0.5f);
    *right = point(cx + h + 0.5f);
  };
  // Only rows whose segments can reach the Surface are walked.
  const int64_t reach = int64_t(width) / 2 + 2;
  const int64_t first = top > -reach ? top : -reach;
  const int64_t last = bottom < surface->height + reach ? bottom : surface->height + reach;
  if (first > last) return 0;
  Coverage coverage;
  if (!coverage_open(&coverage, draw_limits(surface, context, 0))) {
    context->last_error = kResultNoMemory;
    return 0;
  }
  int drawn = 0;
  int32_t left = 0, right = 0;
  ends(first, &left, &right);
  if (first == top) drawn |= smooth_line(surface, &coverage, left, int32_t(top), right, int32_t(top), width, colour);
  if (first > top) {
    int32_t l = 0, r = 0;
    ends(first - 1, &l, &r);
    drawn |= smooth_line(surface, &coverage, l, int32_t(first - 1), left, int32_t(first), width, colour);
    drawn |= smooth_line(surface, &coverage, r, int32_t(first - 1), right, int32_t(first), width, colour);
  }
  for (int64_t y = first + 1; y <= last; ++y) {
    int32_t l = 0, r = 0;
    ends(y, &l, &r);
    drawn |= smooth_line(surface, &coverage, left, int32_t(y - 1), l, int32_t(y), width, colour);
    drawn |= smooth_line(surface, &coverage, right, int32_t(y - 1), r, int32_t(y), width, colour);
    left = l;
    right = r;
  }
  if (last == bottom) {
    drawn |= smooth_line(surface, &coverage, left, int32_t(bottom), right, int32_t(bottom), width, colour);
  }
  coverage_close(&coverage);
  if (drawn) context->last_error = kResultOk;
  return drawn;
}
