// The drawing operations' common ground: the Surface check and clip limits, the coverage rasterizer
// (8 x 8 subsamples per pixel), span_rop_coverage, and the capsule geometry of strokes.
#include <cmath>

#include "negora/engine/blit.h"
#include "negora/engine/draw_internal.h"
#include "negora/engine/engine_internal.h"
#include "negora/engine/platform.h"
#include "negora/engine/truncated_float.h"

// The counters: one byte per pixel column of the widest Surface, plus slack.
constexpr uintptr_t kCoverageBytes = 65552;

ThreadContext* draw_enter(Surface* surface) {
  ThreadContext* context = engine_enter(kResultBadArgument);
  if (!context || !engine_surface_ok(surface)) return nullptr;
  const uint8_t kind = surface->kind & 15;
  if (kind != kSurfaceDib && kind != kSurfaceWrapped) return nullptr;
  if (reinterpret_cast<uintptr_t>(surface->pixels) <= kLowestPixelAddress || surface->width <= 0 ||
      surface->height <= 0 || surface->width > kSurfaceMaxSide || surface->height > kSurfaceMaxSide ||
      surface->pitch < uint32_t(surface->width)) {
    return nullptr;
  }
  context->last_error = kResultBadSize;
  return context;
}

DrawBox draw_limits(const Surface* surface, const ThreadContext* context, int clip) {
  DrawBox box = {0, 0, surface->width - 1, surface->height - 1};
  if (clip) {
    if (context->clip_x0 > box.x0) box.x0 = context->clip_x0;
    if (context->clip_y0 > box.y0) box.y0 = context->clip_y0;
    if (context->clip_x1 < box.x1) box.x1 = context->clip_x1;
    if (context->clip_y1 < box.y1) box.y1 = context->clip_y1;
  }
  return box;
}

int coverage_open(Coverage* coverage, const DrawBox& limits) {
  *coverage = Coverage{};
  coverage->counts = static_cast<uint8_t*>(platform_alloc_zeroed(kCoverageBytes));
  if (!coverage->counts) return 0;
  coverage->column_first = int64_t(limits.x0) * 8;
  coverage->column_last = int64_t(limits.x1) * 8 + 7;
  coverage->row_first = limits.y0;
  coverage->row_last = limits.y1;
  return 1;
}

void coverage_close(Coverage* coverage) {
  platform_free(coverage->counts);
  coverage->counts = nullptr;
}

static void count_add(uint8_t* count, uint32_t amount) {
  const uint32_t v = *count + amount;
  *count = uint8_t(v > 255 ? 255 : v);
}

void coverage_add(Coverage* coverage, int64_t s, int64_t e) {
  if (s < coverage->column_first) s = coverage->column_first;
  if (e > coverage->column_last) e = coverage->column_last;
  if (s > e) return;
  const int64_t p0 = floor_div8(s), p1 = floor_div8(e);
  uint8_t* counts = coverage->counts;
  if (p0 == p1) {
    count_add(counts + p0, uint32_t(e - s + 1));
  } else {
    count_add(counts + p0, uint32_t(8 - (s & 7)));
    for (int64_t p = p0 + 1; p < p1; ++p) count_add(counts + p, 8);
    count_add(counts + p1, uint32_t((e & 7) + 1));
  }
  if (!coverage->any) {
    coverage->group_first = s;
    coverage->group_last = e;
    coverage->any = 1;
  } else {
    if (s < coverage->group_first) coverage->group_first = s;
    if (e > coverage->group_last) coverage->group_last = e;
  }
}

int span_rop_coverage(uint32_t* row, int32_t x0, int32_t x1, int32_t y, const uint8_t* coverage, uint32_t colour,
                      int32_t rop, ThreadContext* context) {
  if (!row || !coverage || !context || x1 < x0) return 0;
  context->pattern_x = uint32_t(x0);
  context->pattern_y = uint32_t(y >> 2);
  const RopEnv env = rop_env(context);
  for (int32_t x = x0; x <= x1; ++x) {
    const uint32_t count = coverage[x];
    if (count == 0) continue;  // mix(d, r, 0) is d
    const uint32_t d = row[x];
    row[x] = coverage_pixel(d, rop_fill_pixel(rop, d, colour, env, x, y), count);
  }
  return 1;
}

// --- Capsules ------------------------------------------------------------------------------------------

// The side angle is atan2(dy, dx) - 1.5707964 (the float nearest pi/2, slightly above it). Its sine
// and cosine follow from the segment's direction without a trigonometric library call, whose last
// bits may differ between runtime libraries: with d = 1.5707964 - pi/2,
// sin(theta - pi/2 - d) = -cos(theta) cos(d) - sin(theta) sin(d) and
// cos(theta - pi/2 - d) = sin(theta) cos(d) - cos(theta) sin(d).
void capsule_init(Capsule* capsule, int64_t xa, int64_t ya, int64_t xb, int64_t yb, double r) {
  if (yb < ya) {
    const int64_t tx = xa, ty = ya;
    xa = xb;
    ya = yb;
    xb = tx;
    yb = ty;
  }
  *capsule = Capsule{};
  capsule->xu = double(xa);
  capsule->yu = double(ya);
  capsule->xl = double(xb);
  capsule->yl = double(yb);
  capsule->r = rz_chop(r);
  capsule->r2 = rz_mul(capsule->r, capsule->r);
  capsule->dx = rz_sub(capsule->xl, capsule->xu);
  capsule->dy = rz_sub(capsule->yl, capsule->yu);
  capsule->horizontal = ya == yb;
  if (capsule->horizontal) return;
  const double dx = double(xb - xa), dy = double(yb - ya);
  const double length = std::sqrt(dx * dx + dy * dy);
  const double cos_theta = dx / length, sin_theta = dy / length;
  const double d = double(1.5707964f) - 1.5707963267948966;
  const double cos_d = 1.0 - d * d / 2, sin_d = d - d * d * d / 6;
  const double sin_phi = rz_chop(-cos_theta * cos_d - sin_theta * sin_d);
  const double cos_phi = rz_chop(sin_theta * cos_d - cos_theta * sin_d);
  capsule->s = rz_mul(sin_phi, capsule->r);
  capsule->c = rz_mul(cos_phi, capsule->r);
}

static void widen(double v, int* any, double* start, double* end) {
  if (!*any) {
    *start = v;
    *end = v;
    *any = 1;
    return;
  }
  if (v < *start) *start = v;
  if (v > *end) *end = v;
}

int capsule_interval(const Capsule* k, int64_t row, int64_t* start_out, int64_t* end_out) {
  const double j = double(row);
  int any = 0;
  double start = 0, end = 0;
  // The centre line starts the interval.
  if (!k->horizontal && j >= k->yu && j <= k->yl) {
    const double x = rz_add(k->xu, rz_div(rz_mul(rz_sub(j, k->yu), k->dx), k->dy));
    widen(x, &any, &start, &end);
  }
  // Round caps around both end points.
  const double ends[2][2] = {{k->xu, k->yu}, {k->xl, k->yl}};
  for (const auto& point : ends) {
    const double offset = rz_sub(j, rz_add(point[1], 0.5));
    if (std::fabs(offset) > k->r) continue;
    const double h = rz_sqrt(std::fabs(rz_sub(k->r2, rz_mul(offset, offset))));
    widen(rz_sub(point[0], h), &any, &start, &end);
    widen(rz_add(point[0], h), &any, &start, &end);
  }
  // The two sides: the centre line moved by (-c, -s) lowers the start, by (c, s) raises the end.
  if (!k->horizontal) {
    const double top_left = rz_sub(k->yu, k->s), bottom_left = rz_sub(k->yl, k->s);
    if (j >= top_left && j <= bottom_left) {
      const double x = rz_sub(rz_add(rz_div(rz_mul(rz_sub(j, top_left), k->dx), k->dy), k->xu), k->c);
      if (!any) widen(x, &any, &start, &end);
      if (x < start) start = x;
    }
    const double top_right = rz_add(k->yu, k->s), bottom_right = rz_add(k->yl, k->s);
    if (j >= top_right && j <= bottom_right) {
      const double x = rz_add(rz_add(rz_div(rz_mul(rz_sub(j, top_right), k->dx), k->dy), k->xu), k->c);
      if (!any) widen(x, &any, &start, &end);
      if (x > end) end = x;
    }
  }
  if (!any) return 0;
  *start_out = rz_trunc(start);
  *end_out = rz_trunc(end);
  return *start_out <= *end_out;
}
