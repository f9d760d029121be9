// The stretch family: the filter choice, the row walk over the common blit frame, and the
// combination of each filtered pixel with the destination by the rules of the matching blit
// (pixel.h). Same-size rectangles go to the blits themselves.
#include <cstddef>

#include "negora/engine/blit.h"
#include "negora/engine/blit_frame.h"
#include "negora/engine/pixel.h"
#include "negora/engine/stretch.h"
#include "negora/engine/stretch_internal.h"

static int same_size(int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, int32_t sx0, int32_t sy0, int32_t sx1,
                     int32_t sy1) {
  return int64_t(sx1) - sx0 == int64_t(dx1) - dx0 && int64_t(sy1) - sy0 == int64_t(dy1) - dy0;
}

StretchFilter stretch_choose_filter(int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, int32_t sx0, int32_t sy0,
                                    int32_t sx1, int32_t sy1, int32_t flags, int full_set) {
  if (same_size(dx0, dy0, dx1, dy1, sx0, sy0, sx1, sy1)) return kStretchSameSize;
  const int64_t sw = int64_t(sx1) - sx0 + 1, sh = int64_t(sy1) - sy0 + 1;
  const int64_t dw = int64_t(dx1) - dx0 + 1, dh = int64_t(dy1) - dy0 + 1;
  const int high_quality = (flags & kFlagHighQuality) != 0;
  if (sw >= dw && sh >= dh) {
    if (sw < 2 * dw && sh < 2 * dh) {
      return high_quality && full_set ? kStretchBicubic : kStretchFourSample;
    }
    if (!high_quality) return kStretchFourSample;
    // Beyond 64 in a direction the float quotient's sums could outgrow its precision.
    if (!full_set || dh * 64 < sh || dw * 64 < sw) return kStretchBoxInteger;
    return kStretchBoxFloat;
  }
  return high_quality && full_set ? kStretchBicubic : kStretchBilinear;
}

// Walks the frame's rows: the filter writes each row's pixels f, and combine(d, f, count, x, y)
// merges them into the destination from column x on. A null combine copies (the filter then
// writes straight into the destination row).
typedef void (*Combine)(uint32_t* d, const uint32_t* f, int32_t count, int32_t x, int32_t y, const void* data);

static int run_stretch(Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* source,
                       int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, int32_t flags, int full_set,
                       int check_extent, Combine combine, void* data, void (*prepare)(ThreadContext*, void*)) {
  BlitFrame frame;
  if (!blit_frame_open(&frame, destination, dx0, dy0, dx1, dy1, source, sx0, sy0, sx1, sy1, flags, check_extent)) {
    return 0;
  }
  if (frame.last < frame.first || frame.row_last < frame.row_first) {
    blit_frame_close(&frame);
    return 1;
  }
  const StretchFilter kind = stretch_choose_filter(dx0, dy0, dx1, dy1, sx0, sy0, sx1, sy1, flags, full_set);
  StretchFilterState filter;
  if (!stretch_filter_open(&filter, kind, &frame)) {
    frame.context->last_error = kResultNoMemory;
    blit_frame_close(&frame);
    return 0;
  }
  if (prepare) prepare(frame.context, data);
  for (int32_t y = frame.row_first; y <= frame.row_last; ++y) {
    uint32_t* row = blit_frame_destination_row(&frame, y) + frame.first;
    uint32_t* out = combine ? filter.row_buffer : row;
    if (!stretch_filter_row(&filter, y, out)) continue;
    if (combine) combine(row, out, filter.count, frame.first, y, data);
  }
  stretch_filter_close(&filter);
  blit_frame_close(&frame);
  return 1;
}

namespace {

struct RopData {
  int32_t rop;
  int32_t mode;
  RopEnv env;
};

}  // namespace

static void prepare_env(ThreadContext* context, void* data) { static_cast<RopData*>(data)->env = rop_env(context); }

static void prepare_layer(ThreadContext* context, void* data) {
  RopData* rop = static_cast<RopData*>(data);
  rop->env = rop_env(context);
  transparency_ramp_build(context, rop->mode);
}

static void combine_alpha(uint32_t* d, const uint32_t* f, int32_t count, int32_t, int32_t, const void* data) {
  const int mode = static_cast<const RopData*>(data)->mode;
  for (int32_t i = 0; i < count; ++i) d[i] = composite(mode, d[i], f[i]);
}

static void combine_rop(uint32_t* d, const uint32_t* f, int32_t count, int32_t x, int32_t y, const void* data) {
  const RopData& rop = *static_cast<const RopData*>(data);
  for (int32_t i = 0; i < count; ++i) d[i] = rop_pixel(rop.rop, d[i], f[i], rop.env, x + i, y);
}

static void combine_rop_alpha(uint32_t* d, const uint32_t* f, int32_t count, int32_t x, int32_t y, const void* data) {
  const RopData& rop = *static_cast<const RopData*>(data);
  for (int32_t i = 0; i < count; ++i) {
    d[i] = rop_alpha_pixel(rop.rop, d[i], f[i], px_t(f[i]), rop.env, x + i, y, 0);
  }
}

static void combine_layer(uint32_t* d, const uint32_t* f, int32_t count, int32_t x, int32_t y, const void* data) {
  const RopData& rop = *static_cast<const RopData*>(data);
  const uint8_t* ramp = rop.env.context->transparency_ramp;
  for (int32_t i = 0; i < count; ++i) {
    d[i] = rop_alpha_pixel(rop.rop, d[i], f[i], ramp[px_t(f[i])], rop.env, x + i, y, 1);
  }
}

int stretch_copy(Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* source, int32_t sx0,
                 int32_t sy0, int32_t sx1, int32_t sy1, int32_t flags) {
  if (same_size(dx0, dy0, dx1, dy1, sx0, sy0, sx1, sy1)) {
    return blit_copy(destination, dx0, dy0, dx1, dy1, source, sx0, sy0, sx1, sy1, flags);
  }
  return run_stretch(destination, dx0, dy0, dx1, dy1, source, sx0, sy0, sx1, sy1, flags, 1, 0, nullptr, nullptr,
                     nullptr);
}

int stretch_alpha(Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* source,
                  int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, int32_t flags) {
  if (same_size(dx0, dy0, dx1, dy1, sx0, sy0, sx1, sy1)) {
    return blit_alpha(destination, dx0, dy0, dx1, dy1, source, sx0, sy0, sx1, sy1, flags);
  }
  RopData data = {kRopCopy, flags & kFlagModeMask, RopEnv{}};
  return run_stretch(destination, dx0, dy0, dx1, dy1, source, sx0, sy0, sx1, sy1, flags, 1, 1, &combine_alpha, &data,
                     nullptr);
}

int stretch_rop(Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* source, int32_t sx0,
                int32_t sy0, int32_t sx1, int32_t sy1, int32_t rop, int32_t flags) {
  if (same_size(dx0, dy0, dx1, dy1, sx0, sy0, sx1, sy1)) {
    return blit_rop(destination, dx0, dy0, dx1, dy1, source, sx0, sy0, sx1, sy1, rop, flags);
  }
  if (rop == kRopCopy) {
    return stretch_copy(destination, dx0, dy0, dx1, dy1, source, sx0, sy0, sx1, sy1, flags);
  }
  RopData data = {rop, 0, RopEnv{}};
  return run_stretch(destination, dx0, dy0, dx1, dy1, source, sx0, sy0, sx1, sy1, flags, 0, 0, &combine_rop, &data,
                     &prepare_env);
}

int stretch_rop_alpha(Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* source,
                      int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, int32_t rop, int32_t flags) {
  if (same_size(dx0, dy0, dx1, dy1, sx0, sy0, sx1, sy1)) {
    return blit_rop_alpha(destination, dx0, dy0, dx1, dy1, source, sx0, sy0, sx1, sy1, rop, flags);
  }
  if (rop == kRopCopy) {
    return stretch_alpha(destination, dx0, dy0, dx1, dy1, source, sx0, sy0, sx1, sy1, flags);
  }
  RopData data = {rop, 0, RopEnv{}};
  return run_stretch(destination, dx0, dy0, dx1, dy1, source, sx0, sy0, sx1, sy1, flags, 0, 0, &combine_rop_alpha,
                     &data, &prepare_env);
}

int stretch_layer(Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* source,
                  int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, int32_t transparency, int32_t rop,
                  int32_t flags) {
  if (same_size(dx0, dy0, dx1, dy1, sx0, sy0, sx1, sy1)) {
    return blit_layer(destination, dx0, dy0, dx1, dy1, source, sx0, sy0, sx1, sy1, transparency, rop, flags);
  }
  if (transparency == 0) {
    return stretch_rop_alpha(destination, dx0, dy0, dx1, dy1, source, sx0, sy0, sx1, sy1, rop, flags);
  }
  if (transparency < 0 || transparency >= 255) return 1;
  // The layer's transparency travels in the mode field to the ramp built after the frame opens.
  RopData data = {rop, transparency, RopEnv{}};
  return run_stretch(destination, dx0, dy0, dx1, dy1, source, sx0, sy0, sx1, sy1, flags, 0, 0, &combine_layer, &data,
                     &prepare_layer);
}
