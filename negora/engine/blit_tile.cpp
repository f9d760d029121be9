// Tiling: the source rectangle repeated (or alternating with its mirror image) over the destination
// rectangle, copied or composited as blit_alpha.
#include <cstddef>

#include "negora/engine/blit.h"
#include "negora/engine/engine_internal.h"
#include "negora/engine/surface_internal.h"

// Tile coordinate of offset k (>= 0) for a tile of size n.
static int32_t tile_coordinate(int64_t k, int64_t n, int mirrored) {
  if (!mirrored) return int32_t(k % n);
  const int64_t p = k % (2 * n);
  return int32_t(p < n ? p : 2 * n - 1 - p);
}

static int32_t clamp_into(int32_t v, int32_t last) { return v < 0 ? 0 : v > last ? last : v; }

static int run_tile(Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* source,
                    int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, int32_t flags, int composite_mode) {
  ThreadContext* context = engine_enter(kResultBadArgument);
  if (!context || !engine_surface_ok(destination) || !engine_surface_ok(source)) return 0;
  context->last_error = kResultBadSize;
  if (sx1 < sx0 || sy1 < sy0 || dx1 < dx0 || dy1 < dy0) return 0;
  if (!surface_refresh_record(destination) || !surface_refresh_record(source)) return 0;
  const int32_t last_column = source->width - 1, last_row = source->height - 1;
  if ((sx0 < 0 && sx1 < 0) || (sx0 > last_column && sx1 > last_column)) return 0;
  if (dx1 < 0 || dx0 > destination->width - 1) return 0;
  context->last_error = kResultBadArgument;
  uint32_t* to = surface_lock_record(destination);
  const uint32_t* from = to ? surface_lock_record(source) : nullptr;
  if (!from) {
    if (to) surface_unlock_record(destination);
    return 0;
  }
  context->last_error = kResultOk;
  const int32_t tx0 = clamp_into(sx0, last_column), tx1 = clamp_into(sx1, last_column);
  const int32_t ty0 = clamp_into(sy0, last_row), ty1 = clamp_into(sy1, last_row);
  const int64_t tile_w = int64_t(tx1) - tx0 + 1, tile_h = int64_t(ty1) - ty0 + 1;
  int64_t x_first = dx0 > 0 ? dx0 : 0;
  int64_t x_last = dx1 < destination->width - 1 ? dx1 : destination->width - 1;
  int64_t y_first = dy0 > 0 ? dy0 : 0;
  int64_t y_last = dy1 < destination->height - 1 ? dy1 : destination->height - 1;
  if (flags & kFlagClip) {
    if (x_first < context->clip_x0) x_first = context->clip_x0;
    if (x_last > context->clip_x1) x_last = context->clip_x1;
    if (y_first < context->clip_y0) y_first = context->clip_y0;
    if (y_last > context->clip_y1) y_last = context->clip_y1;
  }
  const int mirrored = (flags & kFlagMirror) != 0;
  const int mode = flags & kFlagModeMask;
  for (int64_t y = y_first; y <= y_last; ++y) {
    const int32_t row = ty0 + tile_coordinate(y - dy0, tile_h, mirrored);
    const uint32_t* tile_row = from + size_t(row) * source->pitch + tx0;
    uint32_t* out = to + size_t(y) * destination->pitch;
    for (int64_t x = x_first; x <= x_last; ++x) {
      const uint32_t s = tile_row[tile_coordinate(x - dx0, tile_w, mirrored)];
      out[x] = composite_mode ? composite(mode, out[x], s) : s;
    }
  }
  surface_unlock_record(source);
  surface_unlock_record(destination);
  return 1;
}

int blit_tile(Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* source, int32_t sx0,
              int32_t sy0, int32_t sx1, int32_t sy1, int32_t flags) {
  return run_tile(destination, dx0, dy0, dx1, dy1, source, sx0, sy0, sx1, sy1, flags, 0);
}

int blit_tile_alpha(Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* source,
                    int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, int32_t flags) {
  return run_tile(destination, dx0, dy0, dx1, dy1, source, sx0, sy0, sx1, sy1, flags, 1);
}
