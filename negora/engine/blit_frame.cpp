// The common blit frame and the coordinate mapping shared by blits and stretches.
#include <cmath>
#include <cstddef>
#include <initializer_list>

#include "negora/engine/blit.h"
#include "negora/engine/blit_frame.h"
#include "negora/engine/engine_internal.h"
#include "negora/engine/platform.h"
#include "negora/engine/surface_internal.h"

// Coordinate tables: one entry per destination coordinate 0..65535, plus room for the entry after
// the last one that filters read.
constexpr int64_t kTableEntries = 65600;
constexpr uintptr_t kScratchBytes = 659456;
static_assert(kTableEntries * 10 <= int64_t(kScratchBytes), "coordinate tables exceed the scratch block");

constexpr int64_t kMaxCoordinate = 65535;
constexpr int64_t kAlphaExtent = 655360;

static int64_t max3(int64_t a, int64_t b, int64_t c) { return a > b ? (a > c ? a : c) : (b > c ? b : c); }

static int64_t min3(int64_t a, int64_t b, int64_t c) { return a < b ? (a < c ? a : c) : (b < c ? b : c); }

static int32_t to_int32(int64_t v) { return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int32_t(v); }

// Fills index and fraction for coordinates lo..hi of one axis. The entry after coordinate 65535 is
// filled too: the box filters read the entry after each destination coordinate they draw.
static void map_axis(int32_t* index, uint8_t* fraction, int64_t d0, int64_t d1, int64_t s0, int64_t s1, double phase) {
  const int64_t sn = s1 - s0 + 1, dn = d1 - d0 + 1;
  const int64_t lo = d0 - 4 > 0 ? d0 - 4 : 0;
  const int64_t hi = d1 + 4 < kMaxCoordinate + 1 ? d1 + 4 : kMaxCoordinate + 1;
  const double step = 1.0 / double(dn);
  for (int64_t c = lo; c <= hi; ++c) {
    const double v = (double(c - d0) * double(sn) * step + phase) * 256 + 0.000001 + double(s0) * 256;
    const int64_t fixed = int64_t(v);
    index[c] = to_int32(fixed >> 8);
    fraction[c] = uint8_t(fixed & 255);
  }
}

int map_coordinates(ThreadContext* context, const Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1,
                    int32_t dy1, const Surface* source, int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1,
                    int32_t* first, int32_t* last) {
  if (!context->scratch) {
    context->scratch = static_cast<uint8_t*>(platform_alloc_zeroed(kScratchBytes));
    if (!context->scratch) {
      context->last_error = kResultNoMemory;
      return 0;
    }
    context->x_index = reinterpret_cast<int32_t*>(context->scratch);
    context->y_index = context->x_index + kTableEntries;
    context->x_fraction = reinterpret_cast<uint8_t*>(context->y_index + kTableEntries);
    context->y_fraction = context->x_fraction + kTableEntries;
  }
  const int64_t sw = int64_t(sx1) - sx0 + 1, dw = int64_t(dx1) - dx0 + 1;
  const int64_t sh = int64_t(sy1) - sy0 + 1, dh = int64_t(dy1) - dy0 + 1;
  // Horizontally the half-pixel phase starts at twice the size; vertically at any enlargement.
  const double tx = dw > 2 * sw ? 0.5 * double(sw) / double(dw) : (2 * dw < sw ? 0.5 : 0.0);
  const double ty = dh > sh ? 0.5 * double(sh) / double(dh) : (2 * dh < sh ? 0.5 : 0.0);
  map_axis(context->x_index, context->x_fraction, dx0, dx1, sx0, sx1, tx);
  map_axis(context->y_index, context->y_fraction, dy0, dy1, sy0, sy1, ty);

  int64_t lo = max3(dx0, 0, dx0 + int64_t(std::trunc(-double(sx0) * double(dw) / double(sw))));
  int64_t hi = min3(int64_t(destination->width) - 1, dx1,
                    dx0 + int64_t(std::trunc((double(source->width) - sx0 + 0.99999) * double(dw) / double(sw))));
  if (hi > kMaxCoordinate) hi = kMaxCoordinate;
  while (lo <= hi && context->x_index[lo] < 0) ++lo;
  while (hi >= lo && context->x_index[hi] > source->width - 1) --hi;
  *first = to_int32(lo);
  *last = lo <= hi ? to_int32(hi) : to_int32(lo - 1);
  return 1;
}

int blit_frame_open(BlitFrame* frame, Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1,
                    Surface* source, int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, int32_t flags,
                    int check_extent) {
  *frame = BlitFrame{};
  ThreadContext* context = engine_enter(kResultBadArgument);
  if (!context || !engine_surface_ok(destination) || !engine_surface_ok(source)) return 0;
  context->last_error = kResultBadSize;
  frame->context = context;
  if (sx1 < sx0 || sy1 < sy0 || dx1 < dx0 || dy1 < dy0) return 0;
  if (!surface_refresh_record(destination) || !surface_refresh_record(source)) return 0;
  const int32_t last_column = source->width - 1;
  if ((sx0 < 0 && sx1 < 0) || (sx0 > last_column && sx1 > last_column)) return 0;
  if (check_extent) {
    for (int64_t v : {int64_t(dx0), int64_t(dy0), int64_t(dx1), int64_t(dy1)}) {
      if ((v < 0 ? -v : v) > kAlphaExtent) return 0;
    }
  }
  context->last_error = kResultBadArgument;
  if (!surface_lock_record(destination)) return 0;
  if (!surface_lock_record(source)) {
    surface_unlock_record(destination);
    return 0;
  }
  context->last_error = kResultOk;
  frame->destination = destination;
  frame->source = source;
  frame->locked = 1;
  frame->dx0 = dx0;
  frame->dy0 = dy0;
  frame->dx1 = dx1;
  frame->dy1 = dy1;
  frame->sx0 = sx0;
  frame->sy0 = sy0;
  frame->sx1 = sx1;
  frame->sy1 = sy1;
  if (!map_coordinates(context, destination, dx0, dy0, dx1, dy1, source, sx0, sy0, sx1, sy1, &frame->first,
                       &frame->last)) {
    blit_frame_close(frame);
    return 0;
  }
  int64_t row_first = dy0 > 0 ? dy0 : 0;
  int64_t row_last = dy1 < kMaxCoordinate ? dy1 : kMaxCoordinate;
  if (row_last > destination->height - 1) row_last = destination->height - 1;
  if (flags & kFlagClip) {
    if (frame->first < context->clip_x0) frame->first = context->clip_x0;
    if (frame->first < 0) frame->first = 0;
    if (frame->last > context->clip_x1) frame->last = context->clip_x1;
    if (row_first < context->clip_y0) row_first = context->clip_y0;
    if (row_last > context->clip_y1) row_last = context->clip_y1;
  }
  frame->row_first = to_int32(row_first);
  frame->row_last = to_int32(row_last);
  frame->equal_width = int64_t(sx1) - sx0 == int64_t(dx1) - dx0;
  return 1;
}

void blit_frame_close(BlitFrame* frame) {
  if (!frame->locked) return;
  surface_unlock_record(frame->source);
  surface_unlock_record(frame->destination);
  frame->locked = 0;
}

const uint32_t* blit_frame_source_row(const BlitFrame* frame, int32_t y) {
  const int32_t row = frame->context->y_index[y];
  if (row < 0 || row >= frame->source->height) return nullptr;
  return frame->source->pixels + size_t(row) * frame->source->pitch;
}
