// Shared pieces of the drawing operations: the Surface check, clip limits, the coverage rasterizer
// and the capsule (stroke) geometry. Engine-internal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "negora/engine/draw.h"
#include "negora/engine/pixel.h"

// Inclusive pixel limits.
struct DrawBox {
  int32_t x0, y0, x1, y1;
};

// The caller's context when surface can be drawn on (record readable, pixels present), with
// last_error preset to 3 (bad geometry); null with last_error 2 otherwise.
ThreadContext* draw_enter(Surface* surface);
// The Surface's bounds, intersected with the thread's clip rectangle when clip is nonzero. Empty
// limits have x1 < x0 or y1 < y0.
DrawBox draw_limits(const Surface* surface, const ThreadContext* context, int clip);

inline uint32_t* draw_row(const Surface* surface, int32_t y) { return surface->pixels + size_t(y) * surface->pitch; }

// Orders a pair of coordinates.
inline void draw_order(int32_t* a, int32_t* b) {
  if (*a > *b) {
    const int32_t t = *a;
    *a = *b;
    *b = t;
  }
}

// The pixel that a coverage count makes of d and the full result r.
inline uint32_t coverage_pixel(uint32_t d, uint32_t r, uint32_t coverage) {
  return coverage >= 64 ? r : mix_pixel(d, r, coverage * 4);
}

// --- Coverage rasterizer -------------------------------------------------------------------------------
//
// Subpixels are eight per pixel in both directions. A shape gives covered intervals [s, e] of
// subpixel columns per subpixel row; each adds to per-pixel counters the number of its subpixel
// columns inside the pixel. Subpixel rows are taken in groups of eight counted from the shape's
// first row; after each group the counters are applied to the pixel row holding the group's last
// subpixel row and cleared.

struct Coverage {
  uint8_t* counts;       // one counter per pixel column, zero between groups
  int64_t column_first;  // allowed subpixel columns
  int64_t column_last;
  int32_t row_first;  // allowed pixel rows
  int32_t row_last;
  int64_t group_first;  // smallest s and largest e added in the current group
  int64_t group_last;
  int any;  // something was added in the current group
};

// Allocates the counters for limits (pixel box). 0 without memory (last_error is the caller's).
int coverage_open(Coverage* coverage, const DrawBox& limits);
void coverage_close(Coverage* coverage);
// Adds one covered interval of subpixel columns (clipped to the limits; counters stop at 255).
void coverage_add(Coverage* coverage, int64_t s, int64_t e);

inline int64_t floor_div8(int64_t v) { return v >> 3; }

// Runs the groups of subpixel rows j0..j1 that land on allowed pixel rows: shape(j) adds the
// intervals of subpixel row j; apply(row, x0, x1, y, counts) applies the counters of columns
// x0..x1 to pixel row y. Returns 1 when anything was applied.
template <class Shape, class Apply>
int coverage_run(Coverage* coverage, const Surface* surface, int64_t j0, int64_t j1, Shape shape, Apply apply) {
  if (j1 < j0 || coverage->row_last < coverage->row_first) return 0;
  const int64_t groups = (j1 - j0) / 8 + 1;
  const int64_t base = floor_div8(j0 + 7);
  // Group g lands on row base + g (the last, possibly shorter, group on base + g or one before).
  int64_t g = int64_t(coverage->row_first) - base - 1;
  if (g < 0) g = 0;
  int drawn = 0;
  for (; g < groups; ++g) {
    const int64_t first = j0 + 8 * g;
    const int64_t last = first + 7 < j1 ? first + 7 : j1;
    const int64_t target = floor_div8(last);
    if (target > coverage->row_last) break;
    if (target < coverage->row_first) continue;
    coverage->any = 0;
    for (int64_t j = first; j <= last; ++j) shape(j);
    if (!coverage->any) continue;
    const int32_t x0 = int32_t(floor_div8(coverage->group_first));
    const int32_t x1 = int32_t(floor_div8(coverage->group_last));
    apply(draw_row(surface, int32_t(target)), x0, x1, int32_t(target), coverage->counts);
    for (int32_t x = x0; x <= x1; ++x) coverage->counts[x] = 0;
    drawn = 1;
  }
  return drawn;
}

// --- Capsules --------------------------------------------------------------------------------------------
//
// The stroke shape: the segment between two end points swept by a disc of radius r, computed per
// row in single precision with truncation (truncated_float.h).

struct Capsule {
  double xu, yu, xl, yl;  // end points, (xu, yu) the upper one
  double r, r2;           // radius and its square
  double dx, dy;          // xl - xu, yl - yu
  double s, c;            // side offsets: sin(phi) * r, cos(phi) * r
  int horizontal;
};

// Test-only: 0 makes the anti-aliased strokes test every capsule on every row (the plain form that
// the sorted sweep must match); 1 (the start) sorts them.
void path_SweepForTest(int on);

void capsule_init(Capsule* capsule, int64_t xa, int64_t ya, int64_t xb, int64_t yb, double r);
// The covered interval of row j (in the capsule's units); 0 when the row misses the capsule.
int capsule_interval(const Capsule* capsule, int64_t j, int64_t* start, int64_t* end);

// draw_line_smooth on counters the caller owns (they must be zero and stay zero afterwards).
int smooth_line(Surface* surface, Coverage* coverage, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width,
                uint32_t colour);
