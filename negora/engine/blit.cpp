// Surface-to-Surface blits: copy, transparency compositing, raster operations, raster operations
// with transparency, and the layer compositor. Rows walk the common frame (blit_frame.h); equal-width
// rows read the source in order, other rows gather it through the column table (nearest neighbour).
// The SSE2 row paths give exactly the per-pixel results of pixel.h.
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "negora/engine/blit.h"
#include "negora/engine/blit_frame.h"

namespace {

constexpr int kGatherChunk = 256;

}  // namespace

// Calls row_fn(d, s, count, x, y) over every drawable run of the frame: d the destination pixels
// from column x on, s the matching source pixels in order.
template <class RowFn>
static void walk_rows(const BlitFrame& frame, RowFn row_fn) {
  if (frame.last < frame.first) return;
  const int32_t* x_index = frame.context->x_index;
  for (int32_t y = frame.row_first; y <= frame.row_last; ++y) {
    const uint32_t* source_row = blit_frame_source_row(&frame, y);
    if (!source_row) continue;
    uint32_t* destination_row = blit_frame_destination_row(&frame, y);
    if (frame.equal_width) {
      const int64_t column = int64_t(frame.first) - frame.dx0 + frame.sx0;
      row_fn(destination_row + frame.first, source_row + column, frame.last - frame.first + 1, frame.first, y);
      continue;
    }
    uint32_t gathered[kGatherChunk];
    for (int32_t x = frame.first; x <= frame.last; x += kGatherChunk) {
      const int32_t count = frame.last - x + 1 < kGatherChunk ? frame.last - x + 1 : kGatherChunk;
      for (int32_t i = 0; i < count; ++i) gathered[i] = source_row[x_index[x + i]];
      row_fn(destination_row + x, gathered, count, x, y);
    }
  }
}

template <class RowFn>
static int run_blit(Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* source,
                    int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, int32_t flags, int check_extent, RowFn row_fn) {
  BlitFrame frame;
  if (!blit_frame_open(&frame, destination, dx0, dy0, dx1, dy1, source, sx0, sy0, sx1, sy1, flags, check_extent)) {
    return 0;
  }
  walk_rows(frame, row_fn);
  blit_frame_close(&frame);
  return 1;
}

static void over_row(uint32_t* d, const uint32_t* s, int32_t count) {
  int32_t i = 0;
#if defined(__SSE2__)
  // Per channel (s * (256 - w) + d * w) >> 8 = ((s << 8) + w * (d - s)) >> 8. The sum lies in
  // 0..65280, so computing it in 16-bit lanes modulo 65536 (one multiply) is exact. The source's
  // transparency lane is zeroed so the result's T is (w * T_d) >> 8; w = 0 and w = 256 come out as
  // the copy and the unchanged pixel.
  const __m128i zero = _mm_setzero_si128();
  const __m128i colour_mask = _mm_set1_epi32(0x00FFFFFF);
  const __m128i t_mask = _mm_set1_epi32(int(0xFF000000u));
  for (; i + 4 <= count; i += 4) {
    const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i t_bytes = _mm_and_si128(sp, t_mask);
    const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(t_bytes, zero));
    if (opaque == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sp);
      continue;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(t_bytes, t_mask)) == 0xFFFF) continue;
    const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i t = _mm_srli_epi32(sp, 24);
    const __m128i w32 = _mm_add_epi32(t, _mm_srli_epi32(t, 7));
    const __m128i w16 = _mm_or_si128(w32, _mm_slli_epi32(w32, 16));
    const __m128i w_lo = _mm_unpacklo_epi32(w16, w16);
    const __m128i w_hi = _mm_unpackhi_epi32(w16, w16);
    const __m128i sc = _mm_and_si128(sp, colour_mask);
    const __m128i s_lo = _mm_unpacklo_epi8(sc, zero), s_hi = _mm_unpackhi_epi8(sc, zero);
    const __m128i d_lo = _mm_unpacklo_epi8(dp, zero), d_hi = _mm_unpackhi_epi8(dp, zero);
    const __m128i lo =
        _mm_srli_epi16(_mm_add_epi16(_mm_slli_epi16(s_lo, 8), _mm_mullo_epi16(_mm_sub_epi16(d_lo, s_lo), w_lo)), 8);
    const __m128i hi =
        _mm_srli_epi16(_mm_add_epi16(_mm_slli_epi16(s_hi, 8), _mm_mullo_epi16(_mm_sub_epi16(d_hi, s_hi), w_hi)), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < count; ++i) d[i] = composite_over(d[i], s[i]);
}

static void mul_row(uint32_t* d, const uint32_t* s, int32_t count) {
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i t_mask = _mm_set1_epi32(int(0xFF000000u));
  for (; i + 4 <= count; i += 4) {
    const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i s_lo = _mm_unpacklo_epi8(sp, zero), s_hi = _mm_unpackhi_epi8(sp, zero);
    const __m128i w_lo = _mm_add_epi16(s_lo, _mm_srli_epi16(s_lo, 7));
    const __m128i w_hi = _mm_add_epi16(s_hi, _mm_srli_epi16(s_hi, 7));
    const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dp, zero), w_lo), 8);
    const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dp, zero), w_hi), 8);
    const __m128i product = _mm_packus_epi16(lo, hi);
    const __m128i out = _mm_or_si128(_mm_and_si128(dp, t_mask), _mm_andnot_si128(t_mask, product));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
  }
#endif
  const RopEnv env = {};
  for (; i < count; ++i) d[i] = rop_pixel(kRopMul, d[i], s[i], env, 0, 0);
}

int blit_copy(Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* source, int32_t sx0,
              int32_t sy0, int32_t sx1, int32_t sy1, int32_t flags) {
  return run_blit(destination, dx0, dy0, dx1, dy1, source, sx0, sy0, sx1, sy1, flags, 0,
                  [](uint32_t* d, const uint32_t* s, int32_t count, int32_t, int32_t) {
                    // The Surfaces may be one and the same: move, do not copy.
                    std::memmove(d, s, size_t(count) * 4);
                  });
}

int blit_alpha(Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* source, int32_t sx0,
               int32_t sy0, int32_t sx1, int32_t sy1, int32_t flags) {
  const int mode = flags & kFlagModeMask;
  return run_blit(destination, dx0, dy0, dx1, dy1, source, sx0, sy0, sx1, sy1, flags, 1,
                  [mode](uint32_t* d, const uint32_t* s, int32_t count, int32_t, int32_t) {
                    if (mode != 1 && mode != 2) {
                      over_row(d, s, count);
                    } else {
                      for (int32_t i = 0; i < count; ++i) d[i] = composite(mode, d[i], s[i]);
                    }
                  });
}

template <int32_t Code>
static void rop_row(uint32_t* d, const uint32_t* s, int32_t count, int32_t x, int32_t y, const RopEnv& env) {
  for (int32_t i = 0; i < count; ++i) d[i] = rop_pixel(Code, d[i], s[i], env, x + i, y);
}

typedef void (*RopRow)(uint32_t*, const uint32_t*, int32_t, int32_t, int32_t, const RopEnv&);

template <int32_t... Codes>
static RopRow rop_row_for(int32_t code, std::integer_sequence<int32_t, Codes...>) {
  RopRow row = nullptr;
  ((code == Codes ? (row = &rop_row<Codes>, 0) : 0), ...);
  return row;
}

int blit_rop(Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* source, int32_t sx0,
             int32_t sy0, int32_t sx1, int32_t sy1, int32_t rop, int32_t flags) {
  if (!rop_has_entry(rop)) {
    return blit_copy(destination, dx0, dy0, dx1, dy1, source, sx0, sy0, sx1, sy1, flags);
  }
  if (rop == kRopMul) {
    return run_blit(destination, dx0, dy0, dx1, dy1, source, sx0, sy0, sx1, sy1, flags, 0,
                    [](uint32_t* d, const uint32_t* s, int32_t count, int32_t, int32_t) { mul_row(d, s, count); });
  }
  RopRow row = rop == kRopMask  ? &rop_row<kRopMask>
               : rop == kRopLut ? &rop_row<kRopLut>
                                : rop_row_for(rop, std::make_integer_sequence<int32_t, 25>());
  BlitFrame frame;
  if (!blit_frame_open(&frame, destination, dx0, dy0, dx1, dy1, source, sx0, sy0, sx1, sy1, flags, 0)) {
    return 0;
  }
  const RopEnv env = rop_env(frame.context);
  walk_rows(frame, [row, &env](uint32_t* d, const uint32_t* s, int32_t count, int32_t x, int32_t y) {
    row(d, s, count, x, y, env);
  });
  blit_frame_close(&frame);
  return 1;
}

int blit_rop_alpha(Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* source,
                   int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, int32_t rop, int32_t flags) {
  if (rop == kRopCopy) {
    return blit_alpha(destination, dx0, dy0, dx1, dy1, source, sx0, sy0, sx1, sy1, flags);
  }
  BlitFrame frame;
  if (!blit_frame_open(&frame, destination, dx0, dy0, dx1, dy1, source, sx0, sy0, sx1, sy1, flags, 0)) {
    return 0;
  }
  const RopEnv env = rop_env(frame.context);
  walk_rows(frame, [rop, &env](uint32_t* d, const uint32_t* s, int32_t count, int32_t x, int32_t y) {
    for (int32_t i = 0; i < count; ++i) {
      d[i] = rop_alpha_pixel(rop, d[i], s[i], px_t(s[i]), env, x + i, y, 0);
    }
  });
  blit_frame_close(&frame);
  return 1;
}

int blit_layer(Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* source, int32_t sx0,
               int32_t sy0, int32_t sx1, int32_t sy1, int32_t transparency, int32_t rop, int32_t flags) {
  if (transparency == 0) {
    return blit_rop_alpha(destination, dx0, dy0, dx1, dy1, source, sx0, sy0, sx1, sy1, rop, flags);
  }
  if (transparency < 0 || transparency >= 255) return 1;
  BlitFrame frame;
  if (!blit_frame_open(&frame, destination, dx0, dy0, dx1, dy1, source, sx0, sy0, sx1, sy1, flags, 0)) {
    return 0;
  }
  transparency_ramp_build(frame.context, transparency);
  const uint8_t* ramp = frame.context->transparency_ramp;
  const RopEnv env = rop_env(frame.context);
  walk_rows(frame, [rop, ramp, &env](uint32_t* d, const uint32_t* s, int32_t count, int32_t x, int32_t y) {
    for (int32_t i = 0; i < count; ++i) {
      d[i] = rop_alpha_pixel(rop, d[i], s[i], ramp[px_t(s[i])], env, x + i, y, 1);
    }
  });
  blit_frame_close(&frame);
  return 1;
}
