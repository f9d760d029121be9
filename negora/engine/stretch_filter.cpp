// The stretch filters: four-sample average, box average (float and integer quotients), bilinear and
// bicubic. Each turns one destination row into filtered source pixels; combining them with the
// destination is the caller's job (stretch.cpp). All four channels are filtered alike, the
// transparency byte included.
//
// Source rows and columns come from the frame's coordinate tables (map_coordinates): index and
// 1/256 fraction per destination coordinate, with the entry after the last one readable.
#include <cstddef>
#include <cstring>

#include <emmintrin.h>

#include "negora/engine/platform.h"
#include "negora/engine/stretch_internal.h"

#if !defined(__SSE2__)
#error "the bicubic filter needs SSE2 (the engine refuses processors without it)"
#endif

constexpr uint32_t kPairMask = 0x00FF00FFu;
// A box of up to this many columns sums one source row in 16-bit lanes without overflow.
constexpr int32_t kPairedBoxColumns = 257;

static int32_t clamp_into(int32_t v, int32_t last) { return v < 0 ? 0 : v > last ? last : v; }

static const uint32_t* source_row(const BlitFrame* frame, int32_t row) {
  return frame->source->pixels + size_t(row) * frame->source->pitch;
}

// --- Four-sample average ---------------------------------------------------------------------------

static uint32_t average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  if (((a ^ b) | (a ^ c) | (a ^ d)) == 0) return a;
  // Two channels per word, 16 bits apart: four bytes sum to at most 1020, no carry between lanes.
  const uint32_t low = (a & kPairMask) + (b & kPairMask) + (c & kPairMask) + (d & kPairMask);
  const uint32_t high =
      ((a >> 8) & kPairMask) + ((b >> 8) & kPairMask) + ((c >> 8) & kPairMask) + ((d >> 8) & kPairMask);
  return ((low >> 2) & kPairMask) | (((high >> 2) & kPairMask) << 8);
}

// The last source row of destination row y's box, and the row walk's rule: a box whose last row lies
// outside the source is skipped, but still moves the previous last row on.
// Rows far outside the source keep their distance in 64 bits; the previous row is then kept within
// -1 .. height, which decides the same (a box starting beyond the source is skipped either way).
static int box_rows(StretchFilterState* state, int32_t y, int32_t* first_row, int32_t* last_row) {
  const BlitFrame* frame = state->frame;
  const int64_t lr = int64_t(frame->context->y_index[y + 1]) - 1;
  const int32_t previous = state->previous_row;
  const int32_t height = frame->source->height;
  const int inside = lr >= 0 && lr <= height - 1;
  if (inside || lr > previous) state->previous_row = int32_t(lr > height ? height : lr);
  if (!inside) return 0;
  *first_row = previous + 1;
  *last_row = int32_t(lr);
  return 1;
}

static int four_sample_row(StretchFilterState* state, int32_t y, uint32_t* out) {
  int32_t previous = 0, lr = 0;
  if (!box_rows(state, y, &previous, &lr)) return 0;
  previous -= 1;
  int32_t mr = (previous + lr + 1) >> 1;
  if (mr > state->frame->source->height - 1) mr = state->frame->source->height - 1;
  const uint32_t* middle = source_row(state->frame, mr);
  const uint32_t* last = source_row(state->frame, lr);
  const int32_t* mc = state->column_a;
  const int32_t* lc = state->column_b;
  int32_t i = 0;
  // Two destination pixels at a time: the four samples of each summed per channel in 16-bit lanes,
  // then shifted by two, which is the truncated mean of the scalar form bit for bit.
  const __m128i zero = _mm_setzero_si128();
  for (; i + 2 <= state->count; i += 2) {
    const __m128i top0 =
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(middle[mc[i]])), _mm_cvtsi32_si128(int(middle[lc[i]])));
    const __m128i bottom0 =
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(last[mc[i]])), _mm_cvtsi32_si128(int(last[lc[i]])));
    const __m128i top1 =
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(middle[mc[i + 1]])), _mm_cvtsi32_si128(int(middle[lc[i + 1]])));
    const __m128i bottom1 =
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(last[mc[i + 1]])), _mm_cvtsi32_si128(int(last[lc[i + 1]])));
    // Per pixel: [middle column sum, last column sum] of the two rows, four 16-bit channels each.
    const __m128i sum0 = _mm_add_epi16(_mm_unpacklo_epi8(top0, zero), _mm_unpacklo_epi8(bottom0, zero));
    const __m128i sum1 = _mm_add_epi16(_mm_unpacklo_epi8(top1, zero), _mm_unpacklo_epi8(bottom1, zero));
    const __m128i total = _mm_add_epi16(_mm_unpacklo_epi64(sum0, sum1), _mm_unpackhi_epi64(sum0, sum1));
    const __m128i mean = _mm_srli_epi16(total, 2);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(mean, mean));
  }
  for (; i < state->count; ++i) {
    out[i] = average4(middle[mc[i]], middle[lc[i]], last[mc[i]], last[lc[i]]);
  }
  return 1;
}

// --- Box average -----------------------------------------------------------------------------------

static int box_row(StretchFilterState* state, int32_t y, uint32_t* out) {
  const BlitFrame* frame = state->frame;
  int32_t first_row = 0, last_row = 0;
  if (!box_rows(state, y, &first_row, &last_row)) return 0;
  if (first_row < 0) first_row = 0;
  const int32_t rows = last_row >= first_row ? last_row - first_row + 1 : 0;
  const int32_t count = state->count;
  uint64_t* sums = state->sums;
  std::memset(sums, 0, size_t(count) * 4 * sizeof(uint64_t));
  for (int32_t r = first_row; r <= last_row; ++r) {
    const uint32_t* row = source_row(frame, r);
    for (int32_t i = 0; i < count; ++i) {
      const int32_t c0 = state->column_a[i], c1 = state->column_b[i];
      uint64_t* sum = sums + size_t(i) * 4;
      if (c1 - c0 < kPairedBoxColumns) {
        uint32_t low = 0, high = 0;
        for (int32_t c = c0; c <= c1; ++c) {
          low += row[c] & kPairMask;
          high += (row[c] >> 8) & kPairMask;
        }
        sum[0] += low & 0xFFFF;
        sum[1] += high & 0xFFFF;
        sum[2] += low >> 16;
        sum[3] += high >> 16;
      } else {
        for (int32_t c = c0; c <= c1; ++c) {
          for (int k = 0; k < 4; ++k) sum[k] += (row[c] >> (8 * k)) & 255;
        }
      }
    }
  }
  const uint32_t* last = source_row(frame, last_row);
  const int use_float = state->kind == kStretchBoxFloat;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t columns = state->column_b[i] - state->column_a[i] + 1;
    const uint64_t n = uint64_t(rows) * uint64_t(columns > 0 ? columns : 0);
    if (n <= 1) {
      out[i] = last[state->column_b[i]];
      continue;
    }
    const uint64_t* sum = sums + size_t(i) * 4;
    uint32_t pixel = 0;
    for (int k = 0; k < 4; ++k) {
      // The float form only runs for reductions up to 64 in each direction: its sums stay below
      // 2^24, and the float quotient then truncates to the integer one.
      const uint64_t v = use_float ? uint64_t(float(sum[k]) / float(n)) : sum[k] / n;
      pixel |= uint32_t(v > 255 ? 255 : v) << (8 * k);
    }
    out[i] = pixel;
  }
  return 1;
}

// --- Bilinear ----------------------------------------------------------------------------------------

static uint32_t bilinear(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t fx, uint32_t fy) {
  if (p00 == p01 && p00 == p10 && p00 == p11) return p00;
  const uint32_t g = (fx * fy) >> 8;
  const uint32_t w00 = 256 - fx - fy + g, w01 = fx - g, w10 = fy - g, w11 = g;
  // Weights sum to 256, so each 16-bit lane's total stays at most 255 * 256.
  const uint32_t low =
      (p00 & kPairMask) * w00 + (p01 & kPairMask) * w01 + (p10 & kPairMask) * w10 + (p11 & kPairMask) * w11;
  const uint32_t high = ((p00 >> 8) & kPairMask) * w00 + ((p01 >> 8) & kPairMask) * w01 +
                        ((p10 >> 8) & kPairMask) * w10 + ((p11 >> 8) & kPairMask) * w11;
  return ((low >> 8) & kPairMask) | (high & ~kPairMask);
}

static int bilinear_row(StretchFilterState* state, int32_t y, uint32_t* out) {
  const BlitFrame* frame = state->frame;
  const ThreadContext* context = frame->context;
  const int32_t last_row = frame->source->height - 1;
  const int32_t last_column = frame->source->width - 1;
  const int32_t r = context->y_index[y];
  if (r < 0 || r > last_row) return 0;
  const uint32_t fy = context->y_fraction[y];
  const uint32_t* row0 = source_row(frame, r);
  const uint32_t* row1 = source_row(frame, r < last_row ? r + 1 : r);
  const int32_t* x_index = context->x_index + frame->first;
  const uint8_t* x_fraction = context->x_fraction + frame->first;
  for (int32_t i = 0; i < state->count; ++i) {
    const int32_t c = x_index[i];
    const int32_t c2 = c < last_column ? c + 1 : c;
    out[i] = bilinear(row0[c], row0[c2], row1[c], row1[c2], x_fraction[i], fy);
  }
  return 1;
}

// --- Bicubic -----------------------------------------------------------------------------------------

static __m128 unpack_pixel(uint32_t p) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bytes = _mm_cvtsi32_si128(int(p));
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
}

// a0 t^3 + a1 t^2 + a2 t + a3 per channel in single precision, rounded to the nearest integer
// (ties to even) and limited to 0..255.
static uint32_t cubic(__m128 y0, __m128 y1, __m128 y2, __m128 y3, __m128 t, __m128 t2, __m128 t3) {
  const __m128 a0 = _mm_add_ps(_mm_sub_ps(_mm_sub_ps(y3, y2), y0), y1);
  const __m128 a1 = _mm_sub_ps(_mm_sub_ps(y0, y1), a0);
  const __m128 a2 = _mm_sub_ps(y2, y0);
  const __m128 value =
      _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(a0, t3), _mm_mul_ps(a1, t2)), _mm_mul_ps(a2, t)), y1);
  const __m128i rounded = _mm_cvtps_epi32(value);
  const __m128i words = _mm_packs_epi32(rounded, rounded);
  return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}

static void bicubic_horizontal(const StretchFilterState* state, int32_t row, uint32_t* out) {
  const BlitFrame* frame = state->frame;
  const int32_t last_column = frame->source->width - 1;
  const uint32_t* source = source_row(frame, row);
  const int32_t* x_index = frame->context->x_index + frame->first;
  for (int32_t i = 0; i < state->count; ++i) {
    const int32_t c = x_index[i];
    const float* p = state->powers + size_t(i) * 3;
    out[i] = cubic(unpack_pixel(source[clamp_into(c - 1, last_column)]), unpack_pixel(source[c]),
                   unpack_pixel(source[clamp_into(c + 1, last_column)]),
                   unpack_pixel(source[clamp_into(c + 2, last_column)]), _mm_set1_ps(p[0]), _mm_set1_ps(p[1]),
                   _mm_set1_ps(p[2]));
  }
}

// The horizontally filtered source row, computed once while it stays among the rows in use.
static const uint32_t* bicubic_cached(StretchFilterState* state, int32_t row, const int32_t needed[4]) {
  for (int k = 0; k < 4; ++k) {
    if (state->cache_row[k] == row) return state->cache[k];
  }
  for (int k = 0; k < 4; ++k) {
    const int32_t held = state->cache_row[k];
    if (held == needed[0] || held == needed[1] || held == needed[2] || held == needed[3]) continue;
    bicubic_horizontal(state, row, state->cache[k]);
    state->cache_row[k] = row;
    return state->cache[k];
  }
  return nullptr;  // unreachable: at most four rows are needed at a time
}

static int bicubic_row(StretchFilterState* state, int32_t y, uint32_t* out) {
  const BlitFrame* frame = state->frame;
  const int32_t last_row = frame->source->height - 1;
  const int32_t r = frame->context->y_index[y];
  if (r < 0 || r > last_row) return 0;
  const int32_t needed[4] = {clamp_into(r - 1, last_row), r, clamp_into(r + 1, last_row), clamp_into(r + 2, last_row)};
  const uint32_t* rows[4];
  for (int k = 0; k < 4; ++k) {
    rows[k] = bicubic_cached(state, needed[k], needed);
    if (!rows[k]) return 0;
  }
  const float t = float(frame->context->y_fraction[y]) / 256.0f;
  const __m128 t1 = _mm_set1_ps(t), t2 = _mm_set1_ps(t * t), t3 = _mm_set1_ps(t * t * t);
  for (int32_t i = 0; i < state->count; ++i) {
    out[i] = cubic(unpack_pixel(rows[0][i]), unpack_pixel(rows[1][i]), unpack_pixel(rows[2][i]),
                   unpack_pixel(rows[3][i]), t1, t2, t3);
  }
  return 1;
}

// --- Set-up ------------------------------------------------------------------------------------------

int stretch_filter_open(StretchFilterState* state, StretchFilter kind, const BlitFrame* frame) {
  *state = StretchFilterState{};
  state->kind = kind;
  state->frame = frame;
  state->count = frame->last - frame->first + 1;
  for (int32_t& row : state->cache_row) row = -1;
  const size_t n = size_t(state->count);
  const int box = kind == kStretchBoxFloat || kind == kStretchBoxInteger;
  const int four_sample = kind == kStretchFourSample;
  // One block: the box sums first (8-byte aligned), then 32-bit words.
  const size_t sum_bytes = box ? 4 * n * sizeof(uint64_t) : 0;
  size_t words = n;  // the row buffer
  if (box || four_sample) words += 2 * n;
  if (kind == kStretchBicubic) words += 3 * n + 4 * n;
  uint8_t* bytes = static_cast<uint8_t*>(platform_alloc_zeroed(sum_bytes + words * 4));
  if (!bytes) return 0;
  state->block = bytes;
  if (box) state->sums = reinterpret_cast<uint64_t*>(bytes);
  uint32_t* block = reinterpret_cast<uint32_t*>(bytes + sum_bytes);
  state->row_buffer = block;
  block += n;
  const ThreadContext* context = frame->context;
  const int32_t last_column = frame->source->width - 1;
  if (box || four_sample) {
    state->column_a = reinterpret_cast<int32_t*>(block);
    state->column_b = reinterpret_cast<int32_t*>(block + n);
    block += 2 * n;
    // Destination column x covers source columns from the previous box's last + 1 to
    // max(x_index[x + 1] - 1, 0); before the first column the previous last is one before it.
    int64_t previous = int64_t(context->x_index[frame->first]) - 1;
    if (previous < -1) previous = -1;
    for (int32_t i = 0; i < state->count; ++i) {
      int64_t lc = int64_t(context->x_index[frame->first + i + 1]) - 1;
      if (lc < 0) lc = 0;
      const int64_t first = four_sample ? (previous + lc + 1) >> 1 : previous + 1;
      state->column_a[i] = int32_t(first > last_column ? last_column : first < 0 ? 0 : first);
      state->column_b[i] = int32_t(lc > last_column ? last_column : lc);
      previous = lc;
    }
    const int64_t previous_row = int64_t(context->y_index[frame->row_first]) - 1;
    const int32_t height = frame->source->height;
    state->previous_row = int32_t(previous_row < -1 ? -1 : previous_row > height ? height : previous_row);
  }
  if (kind == kStretchBicubic) {
    state->powers = reinterpret_cast<float*>(block);
    block += 3 * n;
    for (int32_t i = 0; i < state->count; ++i) {
      const float t = float(context->x_fraction[frame->first + i]) / 256.0f;
      state->powers[size_t(i) * 3] = t;
      state->powers[size_t(i) * 3 + 1] = t * t;
      state->powers[size_t(i) * 3 + 2] = t * t * t;
    }
    for (int k = 0; k < 4; ++k) {
      state->cache[k] = block;
      block += n;
    }
  }
  return 1;
}

void stretch_filter_close(StretchFilterState* state) {
  platform_free(state->block);
  state->block = nullptr;
}

int stretch_filter_row(StretchFilterState* state, int32_t y, uint32_t* out) {
  switch (state->kind) {
    case kStretchFourSample:
      return four_sample_row(state, y, out);
    case kStretchBoxFloat:
    case kStretchBoxInteger:
      return box_row(state, y, out);
    case kStretchBilinear:
      return bilinear_row(state, y, out);
    case kStretchBicubic:
      return bicubic_row(state, y, out);
    default:
      return 0;
  }
}
