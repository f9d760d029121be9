// One-pixel lines (plain, composited, raster operation), rectangle outlines and triangles. Only the
// part of a line inside the limits is stepped, so coordinates far outside the Surface cost nothing.
#include <cmath>

#include "negora/engine/blit.h"
#include "negora/engine/draw_internal.h"
#include "negora/engine/truncated_float.h"

// trunc(i * m / n) for 0 <= i, |m|, 0 < n, all below 2^34, exact without a 128-bit type: i is split
// at bit 17 so that every partial product stays below 2^52.
static int64_t mul_div(int64_t i, int64_t m, int64_t n) {
  const int negative = m < 0;
  const int64_t am = negative ? -m : m;
  const int64_t high = (i >> 17) * am, low = (i & 0x1FFFF) * am;
  const int64_t q_high = high / n, r_high = high % n;
  const int64_t q = (q_high << 17) + ((r_high << 17) + low) / n;
  return negative ? -q : q;
}

static int inside(const DrawBox& box, int64_t x, int64_t y) {
  return x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1;
}

// The index range [*lo, *hi] of steps 0..steps whose coordinate v0 + step * direction lies in
// [limit0, limit1].
static void step_range(int64_t v0, int64_t direction, int64_t steps, int64_t limit0, int64_t limit1, int64_t* lo,
                       int64_t* hi) {
  *lo = direction > 0 ? limit0 - v0 : v0 - limit1;
  *hi = direction > 0 ? limit1 - v0 : v0 - limit0;
  if (*lo < 0) *lo = 0;
  if (*hi > steps) *hi = steps;
}

// The common walk of the one-pixel lines: refusal of lines entirely beside the Surface, the point,
// horizontal and vertical cases as spans, and the stepped general case. span(y, xa, xb) handles a
// run of one row. Returns the number of pixels handed out.
template <class Span>
static int line_walk(Surface* surface, const ThreadContext* context, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                     int32_t flags, Span span) {
  const int64_t w = surface->width, h = surface->height;
  if ((x0 < 0 && x1 < 0) || (x0 > w - 1 && x1 > w - 1) || (y0 < 0 && y1 < 0) || (y0 > h - 1 && y1 > h - 1)) {
    return 0;
  }
  const DrawBox box = draw_limits(surface, context, flags & kFlagClip);
  if (box.x1 < box.x0 || box.y1 < box.y0) return 0;
  if (y0 == y1) {
    if (y0 < box.y0 || y0 > box.y1) return 0;
    int64_t xa = x0 < x1 ? x0 : x1, xb = x0 < x1 ? x1 : x0;
    if (xa < box.x0) xa = box.x0;
    if (xb > box.x1) xb = box.x1;
    if (xa > xb) return 0;
    span(y0, int32_t(xa), int32_t(xb));
    return int(xb - xa + 1);
  }
  if (x0 == x1) {
    if (x0 < box.x0 || x0 > box.x1) return 0;
    int64_t ya = y0 < y1 ? y0 : y1, yb = y0 < y1 ? y1 : y0;
    if (ya < box.y0) ya = box.y0;
    if (yb > box.y1) yb = box.y1;
    for (int64_t y = ya; y <= yb; ++y) span(int32_t(y), x0, x0);
    return ya <= yb ? int(yb - ya + 1) : 0;
  }
  const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
  const int64_t sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
  const int64_t nx = dx + sx, ny = dy + sy;
  const int64_t anx = nx < 0 ? -nx : nx, any = ny < 0 ? -ny : ny;
  int count = 0;
  int64_t lo = 0, hi = 0;
  if (any < anx) {
    step_range(x0, sx, dx * sx, box.x0, box.x1, &lo, &hi);
    for (int64_t i = lo; i <= hi; ++i) {
      const int64_t x = x0 + i * sx, y = y0 + mul_div(i, ny, anx);
      if (!inside(box, x, y)) continue;
      span(int32_t(y), int32_t(x), int32_t(x));
      ++count;
    }
  } else {
    step_range(y0, sy, dy * sy, box.y0, box.y1, &lo, &hi);
    for (int64_t i = lo; i <= hi; ++i) {
      const int64_t y = y0 + i * sy, x = x0 + mul_div(i, nx, any);
      if (!inside(box, x, y)) continue;
      span(int32_t(y), int32_t(x), int32_t(x));
      ++count;
    }
  }
  return count;
}

template <class Span>
static int line_run(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t flags, Span span) {
  ThreadContext* context = draw_enter(surface);
  if (!context) return 0;
  const int count = line_walk(surface, context, x0, y0, x1, y1, flags, span);
  if (count) context->last_error = kResultOk;
  return count;
}

int draw_line(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, int32_t flags) {
  return line_run(surface, x0, y0, x1, y1, flags, [surface, colour](int32_t y, int32_t a, int32_t b) {
    mem_fill32(draw_row(surface, y), colour, a, b);
  });
}

int draw_line_alpha(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, int32_t flags) {
  if (px_t(colour) == 0) return draw_line(surface, x0, y0, x1, y1, colour, flags);
  return line_run(surface, x0, y0, x1, y1, flags, [surface, colour](int32_t y, int32_t a, int32_t b) {
    span_blend_color(draw_row(surface, y), a, b, colour);
  });
}

int draw_line_rop(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, int32_t rop,
                  int32_t flags) {
  if (rop == kRopCopy) return draw_line(surface, x0, y0, x1, y1, colour, flags);
  ThreadContext* context = draw_enter(surface);
  if (!context) return 0;
  auto span = [surface, colour, rop, context](int32_t y, int32_t a, int32_t b) {
    span_rop_color(draw_row(surface, y), a, b, y, colour, rop, context);
  };
  int count = 0;
  if (x0 == x1 || y0 == y1) {
    count = line_walk(surface, context, x0, y0, x1, y1, flags, span);
  } else if (!((x0 < 0 && x1 < 0) || (x0 >= surface->width && x1 >= surface->width) || (y0 < 0 && y1 < 0) ||
               (y0 >= surface->height && y1 >= surface->height))) {
    // len + 1 steps k = 0..len to (x0 + trunc(k dx / len), y0 + trunc(k dy / len)), len the
    // truncated length in single precision; a repeated position is set once.
    const DrawBox box = draw_limits(surface, context, flags & kFlagClip);
    const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
    const float fdx = float(dx), fdy = float(dy);
    const int64_t len = rz_trunc(double(std::sqrt(fdx * fdx + fdy * fdy)));
    // Only the steps near the limits are walked. A truncated offset lags its exact value k d / len
    // by less than one, so the limits widened by two give every visible step; one more step of
    // margin covers the rounding of the estimate.
    double k_lo = 0, k_hi = double(len);
    const double per_x = double(len) / double(dx), per_y = double(len) / double(dy);
    const double kx[2] = {(double(box.x0) - 2 - x0) * per_x, (double(box.x1) + 2 - x0) * per_x};
    const double ky[2] = {(double(box.y0) - 2 - y0) * per_y, (double(box.y1) + 2 - y0) * per_y};
    k_lo = std::fmax(k_lo, std::fmax(std::fmin(kx[0], kx[1]), std::fmin(ky[0], ky[1])) - 1);
    k_hi = std::fmin(k_hi, std::fmin(std::fmax(kx[0], kx[1]), std::fmax(ky[0], ky[1])) + 1);
    int64_t px = INT64_MIN, py = INT64_MIN;
    for (int64_t k = int64_t(std::ceil(k_lo)); k <= int64_t(k_hi); ++k) {
      const int64_t x = x0 + mul_div(k, dx, len), y = y0 + mul_div(k, dy, len);
      if (x == px && y == py) continue;
      px = x;
      py = y;
      if (!inside(box, x, y)) continue;
      span(int32_t(y), int32_t(x), int32_t(x));
      ++count;
    }
  }
  if (count) context->last_error = kResultOk;
  return count;
}

// --- Outlines ----------------------------------------------------------------------------------------

template <class Line>
static int outline(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Line line) {
  if (!draw_enter(surface)) return 0;
  int count = 0;
  if (x0 == x1 || y0 == y1) {
    count = line(x0, y0, x1, y1);
  } else {
    draw_order(&x0, &x1);
    draw_order(&y0, &y1);
    // Four lines meeting without overlap: top, right, bottom, left.
    count = line(x0 + 1, y0, x1, y0) + line(x1, y0 + 1, x1, y1) + line(x0, y1, x1 - 1, y1) + line(x0, y0, x0, y1 - 1);
  }
  return count ? count | 1 : 0;
}

int draw_rect(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) {
  return outline(surface, x0, y0, x1, y1, [surface, colour](int32_t a, int32_t b, int32_t c, int32_t d) {
    return draw_line(surface, a, b, c, d, colour, kFlagClip);
  });
}

int draw_rect_alpha(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) {
  if (px_t(colour) == 0) return draw_rect(surface, x0, y0, x1, y1, colour);
  return outline(surface, x0, y0, x1, y1, [surface, colour](int32_t a, int32_t b, int32_t c, int32_t d) {
    return draw_line_alpha(surface, a, b, c, d, colour, kFlagClip);
  });
}

// --- Triangles -----------------------------------------------------------------------------------------

template <class Span>
static int triangle(Surface* surface, int32_t xa, int32_t ya, int32_t xb, int32_t yb, int32_t xc, int32_t yc,
                    Span span) {
  ThreadContext* context = draw_enter(surface);
  if (!context) return 0;
  const int32_t w = surface->width, h = surface->height;
  if ((xa < 0 && xb < 0 && xc < 0) || (xa > w - 1 && xb > w - 1 && xc > w - 1) || (ya < 0 && yb < 0 && yc < 0) ||
      (ya > h - 1 && yb > h - 1 && yc > h - 1)) {
    return 0;
  }
  const DrawBox box = draw_limits(surface, context, 1);
  int64_t first = ya < yb ? (ya < yc ? ya : yc) : (yb < yc ? yb : yc);
  int64_t last = ya > yb ? (ya > yc ? ya : yc) : (yb > yc ? yb : yc);
  if (first < box.y0) first = box.y0;
  if (last > box.y1) last = box.y1;
  const int64_t edges[3][4] = {{xa, ya, xb, yb}, {xb, yb, xc, yc}, {xc, yc, xa, ya}};
  int drawn = 0;
  for (int64_t y = first; y <= last; ++y) {
    int64_t lo = INT64_MAX, hi = INT64_MIN;
    for (const auto& e : edges) {
      const int64_t top = e[1] < e[3] ? e[1] : e[3], bottom = e[1] < e[3] ? e[3] : e[1];
      if (y < top || y > bottom) continue;
      int64_t p = e[0], q = e[2];
      if (e[1] != e[3]) {
        // x at row y, in double precision, + 0.5 and truncated toward zero.
        p = q = rz_trunc(double(e[0]) + double(y - e[1]) * double(e[2] - e[0]) / double(e[3] - e[1]) + 0.5);
      }
      if (p < lo) lo = p;
      if (q < lo) lo = q;
      if (p > hi) hi = p;
      if (q > hi) hi = q;
    }
    if (lo < box.x0) lo = box.x0;
    if (hi > box.x1) hi = box.x1;
    if (lo > hi) continue;
    span(draw_row(surface, int32_t(y)), int32_t(lo), int32_t(hi));
    drawn = 1;
  }
  if (drawn) context->last_error = kResultOk;
  return drawn;
}

int fill_triangle(Surface* surface, int32_t xa, int32_t ya, int32_t xb, int32_t yb, int32_t xc, int32_t yc,
                  uint32_t colour) {
  return triangle(surface, xa, ya, xb, yb, xc, yc,
                  [colour](uint32_t* row, int32_t a, int32_t b) { mem_fill32(row, colour, a, b); });
}

int fill_triangle_alpha(Surface* surface, int32_t xa, int32_t ya, int32_t xb, int32_t yb, int32_t xc, int32_t yc,
                        uint32_t colour) {
  if (px_t(colour) == 0) return fill_triangle(surface, xa, ya, xb, yb, xc, yc, colour);
  return triangle(surface, xa, ya, xb, yb, xc, yc,
                  [colour](uint32_t* row, int32_t a, int32_t b) { span_blend_color(row, a, b, colour); });
}
