// The TS5 block codec: byte runs (1), delta runs (2), rank pack (6) and sparse bytes (7), and the
// chain selection of ts5_PackBlock. Each encoder is one template instantiated twice, counting and
// writing, so that both modes follow exactly the same rules and the count is the written size.
#include "negora/output/ts5/ts5_codec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr size_t kLongestScan = 131072;  // longest run or literal one token covers
constexpr size_t kLimitSlack = 16;       // an encoder gives up once its output reaches input + 16

// Output cursor; with kWrite false it only counts.
template <bool kWrite>
struct Out {
  uint8_t* dst;
  size_t pos;

  void byte(uint8_t b) {
    if (kWrite) dst[pos] = b;
    ++pos;
  }
  void u32(uint32_t v) {
    if (kWrite) {
      dst[pos] = uint8_t(v);
      dst[pos + 1] = uint8_t(v >> 8);
      dst[pos + 2] = uint8_t(v >> 16);
      dst[pos + 3] = uint8_t(v >> 24);
    }
    pos += 4;
  }
  void bytes(const uint8_t* p, size_t n) {
    if (kWrite) memcpy(dst + pos, p, n);
    pos += n;
  }
  void zeros(size_t n) {
    if (kWrite) memset(dst + pos, 0, n);
    pos += n;
  }
};

// Literal token shared by byte runs and delta runs: long form above 128 bytes, otherwise at least 3
// bytes. Bytes past the input end (when fewer than 3 remain) are zero filler. Returns false when
// the token does not fit the capacity.
template <bool kWrite>
bool emit_literal(Out<kWrite>& out, size_t capacity, const uint8_t* src, size_t count, size_t i, size_t& length) {
  if (length > 128) {
    if (out.pos + 5 + length > capacity) return false;
    out.byte(0x01);
    out.u32(uint32_t(length));
    out.bytes(src + i, length);
    return true;
  }
  if (length < 3) length = 3;
  if (out.pos + 1 + length > capacity) return false;
  out.byte(uint8_t(length - 1));
  size_t real = std::min(length, count - i);
  out.bytes(src + i, real);
  out.zeros(length - real);
  return true;
}

// --- Scans shared by byte runs and delta runs (16 bytes at a time where SSE2 is there) -----------

inline bool smooth(uint8_t a, uint8_t b) { return std::abs(int(b) - int(a)) < 8; }

#if defined(__SSE2__)
inline __m128i load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
// Bit t set when |b[t] - a[t]| < 8.
inline unsigned smooth_mask(__m128i a, __m128i b) {
  const __m128i d = _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
  return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(d, _mm_set1_epi8(char(0xF8))), _mm_setzero_si128())));
}
inline unsigned lowest_bit(unsigned m) { return unsigned(__builtin_ctz(m)); }
#endif

// Bytes from p[0] equal to p[0], at most maxRun (at least 1).
size_t equal_run(const uint8_t* p, size_t maxRun) {
  size_t r = 1;
#if defined(__SSE2__)
  const __m128i v = _mm_set1_epi8(char(p[0]));
  for (; r + 16 <= maxRun; r += 16) {
    const unsigned m = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(load16(p + r), v)));
    if (m != 0xFFFF) return r + lowest_bit(~m & 0xFFFF);
  }
#endif
  while (r < maxRun && p[r] == p[0]) ++r;
  return r;
}

// Bytes from p[0] joined by steps of less than 8, at most maxRun (at least 1).
size_t smooth_run(const uint8_t* p, size_t maxRun) {
  size_t r = 1;
#if defined(__SSE2__)
  for (; r + 16 <= maxRun; r += 16) {
    const unsigned m = smooth_mask(load16(p + r - 1), load16(p + r));
    if (m != 0xFFFF) return r + lowest_bit(~m & 0xFFFF);
  }
#endif
  while (r < maxRun && smooth(p[r - 1], p[r])) ++r;
  return r;
}

// First j below jmax where p[j] = p[j+1] = p[j+2] (and p[j+3] too while j <= 3), else jmax.
// Reads p[0 .. jmax + 2].
size_t find_run_start(const uint8_t* p, size_t jmax) {
  size_t j = 0;
  for (; j < jmax && j <= 3; ++j)
    if (p[j] == p[j + 1] && p[j + 1] == p[j + 2] && p[j + 3] == p[j]) return j;
#if defined(__SSE2__)
  for (; j + 16 <= jmax; j += 16) {
    const __m128i a = load16(p + j), b = load16(p + j + 1), c = load16(p + j + 2);
    const unsigned m = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, b), _mm_cmpeq_epi8(b, c))));
    if (m) return j + lowest_bit(m);
  }
#endif
  for (; j < jmax; ++j)
    if (p[j] == p[j + 1] && p[j + 1] == p[j + 2]) return j;
  return jmax;
}

// First j below jmax where the six steps across p[j .. j+6] are all below 8, else jmax.
// Reads p[0 .. jmax + 5].
size_t find_smooth_start(const uint8_t* p, size_t jmax) {
  size_t j = 0;
#if defined(__SSE2__)
  for (; j + 27 <= jmax; j += 16) {
    // Bit u of steps: the step into p[j + 1 + u] is smooth, u = 0..31.
    const uint32_t steps =
        smooth_mask(load16(p + j), load16(p + j + 1)) | smooth_mask(load16(p + j + 16), load16(p + j + 17)) << 16;
    const uint32_t six = steps & steps >> 1 & steps >> 2 & steps >> 3 & steps >> 4 & steps >> 5 & 0xFFFF;
    if (six) return j + lowest_bit(six);
  }
#endif
  for (; j < jmax; ++j) {
    int k = 1;
    while (k <= 6 && smooth(p[j + k - 1], p[j + k])) ++k;
    if (k > 6) return j;
  }
  return jmax;
}

// giveUpAbove: counting may stop (returning 0) once the output is known to exceed it; the chain
// selection uses it to drop trials that can no longer win. SIZE_MAX for a full count.
template <bool kWrite>
size_t encode_runs(uint8_t* dst, size_t capacity, const uint8_t* src, size_t n, size_t giveUpAbove) {
  Out<kWrite> out{dst, 0};
  const size_t limit = n + kLimitSlack;
  size_t i = 0;
  while (i < n) {
    if (out.pos >= limit || out.pos > giveUpAbove) return 0;
    const uint8_t v = src[i];
    size_t r = equal_run(src + i, std::min(n - i, kLongestScan));
    if (r >= 257) {
      if (out.pos + 6 > capacity) return 0;
      out.byte(0x80);
      out.u32(uint32_t(r));
      out.byte(v);
      i += r;
      continue;
    }
    if (r > 128) r = 128;
    if (r >= 3) {
      if (out.pos + 2 > capacity) return 0;
      out.byte(uint8_t((r - 1) | 0x80));
      out.byte(v);
      i += r;
      continue;
    }
    const size_t rem = n - i;
    size_t length;
    if (rem < 6) {
      length = rem;
    } else {
      // Stop before three equal bytes (four when they start within the first four), which a run
      // token codes better; give up the scan four bytes before the end.
      length = find_run_start(src + i, std::min(n - i - 4, kLongestScan));
    }
    if (!emit_literal(out, capacity, src, n, i, length)) return 0;
    i += length;
  }
  if (out.pos + 1 > capacity) return 0;
  out.byte(0x00);
  return out.pos;
}

template <bool kWrite>
size_t encode_delta_runs(uint8_t* dst, size_t capacity, const uint8_t* src, size_t n, size_t giveUpAbove) {
  Out<kWrite> out{dst, 0};
  const size_t limit = n + kLimitSlack;
  size_t i = 0;
  while (i < n) {
    if (out.pos >= limit || out.pos > giveUpAbove) return 0;
    size_t r = smooth_run(src + i, std::min(n - i, kLongestScan));
    r &= ~size_t(1);
    if (r >= 130 && r <= 256) r = 128;
    if (r >= 6) {
      const size_t head = r > 128 ? 5 : 1;
      if (out.pos + head + 1 + r / 2 > capacity) return 0;
      if (r > 128) {
        out.byte(0x80);
        out.u32(uint32_t(r));
      } else {
        out.byte(uint8_t((r - 1) | 0x80));
      }
      out.byte(src[i]);
      if (kWrite) {
        // Nibble j holds the difference d(j) = src[i+j] - src[i+j-1], biased by 7. Nibble r, the
        // step to the byte after the run, is unused by a reader; at the input end it is 0.
        for (size_t k = 0; k < r / 2; ++k) {
          const size_t a = i + 2 * k + 1;
          const uint8_t lo = uint8_t((src[a] - src[a - 1] + 7) & 15);
          const uint8_t hi = a + 1 < n ? uint8_t((src[a + 1] - src[a] + 7) & 15) : 0;
          out.byte(uint8_t(lo | (hi << 4)));
        }
      } else {
        out.pos += r / 2;
      }
      i += r;
      continue;
    }
    size_t length;
    if (n - i < 16) {
      length = n - i;
    } else {
      // First j where the six steps across src[i+j .. i+j+6] are all smooth: a run starts after it.
      const size_t j = find_smooth_start(src + i, std::min(n - i - 12, kLongestScan));
      length = std::min(j + 1, kLongestScan);
    }
    if (!emit_literal(out, capacity, src, n, i, length)) return 0;
    i += length;
  }
  if (out.pos + 1 > capacity) return 0;
  out.byte(0x00);
  return out.pos;
}

// Most frequent byte value, the lowest on equal counts.
uint8_t most_frequent(const uint32_t histogram[256]) {
  uint8_t background = 0;
  for (int v = 1; v < 256; ++v)
    if (histogram[v] > histogram[background]) background = uint8_t(v);
  return background;
}

void count_bytes(const uint8_t* src, size_t n, uint32_t histogram[256]) {
  // Four tables so that runs of one value do not serialise on a single counter.
  uint32_t part[4][256] = {};
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    ++part[0][src[i]];
    ++part[1][src[i + 1]];
    ++part[2][src[i + 2]];
    ++part[3][src[i + 3]];
  }
  for (; i < n; ++i) ++part[0][src[i]];
  for (int v = 0; v < 256; ++v) histogram[v] = part[0][v] + part[1][v] + part[2][v] + part[3][v];
}

// Sparse bytes. The output only grows from group to group, so the limit (checked before each group)
// and the capacity (after each) are decided by the last group alone: the size follows from the
// byte counts without walking the groups. Writing first counts, then writes what fits.
size_t count_sparse(const uint8_t* src, size_t n, size_t capacity, const uint32_t histogram[256],
                    uint8_t* backgroundOut) {
  const uint8_t background = most_frequent(histogram);
  *backgroundOut = background;
  if (capacity < 5) return 0;
  const size_t limit = std::min(capacity, n + kLimitSlack);
  if (n == 0) return 5;
  const size_t groups = (n + 7) / 8;
  const size_t lastStart = (groups - 1) * 8;
  size_t differingLast = 0;
  for (size_t p = lastStart; p < n; ++p) differingLast += src[p] != background;
  const size_t differing = n - histogram[background];
  if (5 + (groups - 1) + (differing - differingLast) >= limit) return 0;
  const size_t total = 5 + groups + differing;
  return total <= capacity ? total : 0;
}

void write_sparse(uint8_t* dst, const uint8_t* src, size_t n, uint8_t background) {
  Out<true> out{dst, 0};
  out.byte(background);
  out.u32(uint32_t(n));
  for (size_t g = 0; g < n; g += 8) {
    const size_t end = std::min(g + 8, n);
    uint8_t* mask = dst + out.pos;
    out.byte(0);
    for (size_t p = g; p < end; ++p) {
      if (src[p] != background) {
        *mask |= uint8_t(1u << (p - g));
        out.byte(src[p]);
      }
    }
  }
}

inline unsigned bits_needed(unsigned m) {
  unsigned w = 1;
  while (w < 8 && (m >> w) != 0) ++w;
  return w;
}

// Rank pack tables: table[r] is the value of rank r (highest count first, the lower value first on
// equal counts, absent values ranked too); rank[v] is the rank of value v; width[v] the bits its
// rank needs.
struct Ranks {
  uint8_t table[256];
  uint8_t rank[256];
  uint8_t width[256];
};

void rank_values(const uint32_t histogram[256], Ranks* r) {
  for (int v = 0; v < 256; ++v) r->table[v] = uint8_t(v);
  std::stable_sort(r->table, r->table + 256, [&](uint8_t a, uint8_t b) { return histogram[a] > histogram[b]; });
  for (int k = 0; k < 256; ++k) {
    r->rank[r->table[k]] = uint8_t(k);
    r->width[r->table[k]] = uint8_t(bits_needed(unsigned(k)));
  }
}

// Width of a group: that of its highest rank. Positions past the end repeat the last byte, whose
// width is already among the group's.
inline unsigned group_width(const Ranks& r, const uint8_t* s, size_t count) {
  unsigned w = 1;
  for (size_t k = 0; k < count; ++k) w = std::max<unsigned>(w, r.width[s[k]]);
  return w;
}

// Bit count of the rank pack's stream, or 0 when the output reaches input + 16 at the start of a
// group, outgrows the capacity, or is known to exceed giveUpAbove bytes. Needs n + 16 > 261.
uint64_t count_rank_bits(const Ranks& r, const uint8_t* src, size_t n, size_t g, size_t capacity, size_t giveUpAbove) {
  const size_t limit = n + kLimitSlack;
  if (giveUpAbove < kTs5RankPackHeader) return 0;
  // 261 + ceil(bits / 8) >= limit  <=>  bits >= 8 * (limit - 261) - 7;
  // 261 + ceil(bits / 8) > bound   <=>  bits > 8 * (bound - 261)
  const uint64_t failBits = std::min<uint64_t>(8 * uint64_t(limit - kTs5RankPackHeader) - 7,
                                               8 * uint64_t(giveUpAbove - kTs5RankPackHeader) + 1);
  uint64_t bits = 0;
  size_t p = 0;
  if (g == 4) {
    for (; p + 4 <= n; p += 4) {
      if (bits >= failBits) return 0;
      const unsigned a = std::max(r.width[src[p]], r.width[src[p + 1]]);
      const unsigned b = std::max(r.width[src[p + 2]], r.width[src[p + 3]]);
      bits += 3 + 4 * std::max(a, b);
    }
  } else {
    for (; p + g <= n; p += g) {
      if (bits >= failBits) return 0;
      bits += 3 + g * group_width(r, src + p, g);
    }
  }
  if (p < n) {
    if (bits >= failBits) return 0;
    bits += 3 + g * group_width(r, src + p, n - p);
  }
  const size_t size = kTs5RankPackHeader + size_t((bits + 7) / 8);
  if (size > capacity || size > giveUpAbove) return 0;
  return bits;
}

size_t rank_pack(uint8_t* dst, size_t capacity, const uint8_t* src, size_t n, int groupSize) {
  const size_t g = size_t(std::clamp(groupSize, 1, 16));
  if (kTs5RankPackHeader >= n + kLimitSlack || kTs5RankPackHeader > capacity) return 0;
  uint32_t histogram[256];
  count_bytes(src, n, histogram);
  Ranks r;
  rank_values(histogram, &r);
  const uint64_t bits = count_rank_bits(r, src, n, g, capacity, SIZE_MAX);
  if (bits == 0) return 0;
  const size_t size = kTs5RankPackHeader + size_t((bits + 7) / 8);
  if (!dst) return size;

  memcpy(dst, r.table, 256);
  Out<true> out{dst, 256};
  out.u32(uint32_t(n));
  out.byte(uint8_t(g - 1));
  // Bits from the least significant bit of each byte upward, through a 64-bit accumulator.
  uint8_t* stream = dst + kTs5RankPackHeader;
  uint64_t acc = 0;
  unsigned pending = 0;
  auto put = [&](uint32_t value, unsigned width) {
    acc |= uint64_t(value) << pending;
    pending += width;
    while (pending >= 8) {
      *stream++ = uint8_t(acc);
      acc >>= 8;
      pending -= 8;
    }
  };
  for (size_t p = 0; p < n; p += g) {
    const size_t count = std::min(g, n - p);
    const unsigned w = group_width(r, src + p, count);
    put(w - 1, 3);
    for (size_t k = 0; k < g; ++k) put(r.rank[src[k < count ? p + k : n - 1]], w);
  }
  if (pending > 0) *stream = uint8_t(acc);
  return size;
}

// The trials of one pass, in the order that decides ties.
struct Trial {
  uint8_t codec;
  int group;  // rank pack group size
};
constexpr Trial kTrials[] = {
    {kTs5CodecRuns, 0},     {kTs5CodecDeltaRuns, 0}, {kTs5CodecSparse, 0},   {kTs5CodecRankPack, 4},
    {kTs5CodecRankPack, 2}, {kTs5CodecRankPack, 3},  {kTs5CodecRankPack, 8}, {kTs5CodecRankPack, 16},
};
constexpr int kQuickTrials = 4;
constexpr int kThoroughTrials = 8;
constexpr uint32_t kQuickMinimum = 16;  // below this, quick mode stores the bytes as they are

size_t run_trial(const Trial& t, uint8_t* dst, size_t capacity, const uint8_t* src, size_t n) {
  switch (t.codec) {
    case kTs5CodecRuns:
      return ts5_EncodeRuns(dst, capacity, src, n);
    case kTs5CodecDeltaRuns:
      return ts5_EncodeDeltaRuns(dst, capacity, src, n);
    case kTs5CodecSparse:
      return ts5_EncodeSparse(dst, capacity, src, n);
    case kTs5CodecRankPack:
      return ts5_EncodeRankPack(dst, capacity, src, n, t.group);
    default:
      return 0;
  }
}

}  // namespace

size_t ts5_EncodeRuns(uint8_t* dst, size_t capacity, const uint8_t* src, size_t count) {
  if (!src && count) return 0;
  return dst ? encode_runs<true>(dst, capacity, src, count, SIZE_MAX)
             : encode_runs<false>(nullptr, capacity, src, count, SIZE_MAX);
}

size_t ts5_EncodeDeltaRuns(uint8_t* dst, size_t capacity, const uint8_t* src, size_t count) {
  if (!src && count) return 0;
  return dst ? encode_delta_runs<true>(dst, capacity, src, count, SIZE_MAX)
             : encode_delta_runs<false>(nullptr, capacity, src, count, SIZE_MAX);
}

size_t ts5_EncodeSparse(uint8_t* dst, size_t capacity, const uint8_t* src, size_t count) {
  if (!src && count) return 0;
  uint32_t histogram[256];
  count_bytes(src, count, histogram);
  uint8_t background = 0;
  const size_t size = count_sparse(src, count, capacity, histogram, &background);
  if (size && dst) write_sparse(dst, src, count, background);
  return size;
}

size_t ts5_EncodeRankPack(uint8_t* dst, size_t capacity, const uint8_t* src, size_t count, int group_size) {
  if (!src && count) return 0;
  return rank_pack(dst, capacity, src, count, group_size);
}

int ts5_AllocWorkArea(Ts5WorkArea* work, size_t processing_size) {
  if (!work) return 0;
  work->memory = nullptr;
  work->buffer_size = 0;
  const size_t rounded = processing_size > kTs5BlockMax ? kTs5BlockMax : (processing_size + 3) & ~size_t(3);
  const size_t size = rounded + 4096;
  uint8_t* memory = static_cast<uint8_t*>(calloc(2, size));
  if (!memory) return 0;
  work->memory = memory;
  work->buffer_size = size;
  return 1;
}

void ts5_FreeWorkArea(Ts5WorkArea* work) {
  if (!work) return;
  free(work->memory);
  work->memory = nullptr;
  work->buffer_size = 0;
}

int ts5_PackBlock(Ts5WorkArea* work, const uint8_t* raw, uint32_t count, int thorough, const uint8_t** stored,
                  uint32_t* stored_size, uint8_t chain[kTs5ChainBytes]) {
  if (!work || !work->memory || !raw || !stored || !stored_size || !chain) return kTs5PackFailed;
  if (count == 0 || count > kTs5BlockMax || count > work->buffer_size) return kTs5PackFailed;

  const size_t capacity = work->buffer_size;
  uint8_t* current = work->memory;
  uint8_t* other = work->memory + capacity;
  memcpy(current, raw, count);
  size_t size = count;
  memset(chain, 0, kTs5ChainBytes);
  const int trials = thorough ? kThoroughTrials : kQuickTrials;
  int result = kTs5PackOk;

  for (int pass = 0; pass < kTs5MaxPasses; ++pass) {
    if (size < kQuickMinimum && !thorough) break;
    // Sizes of the trials, the cheap exact ones first, so that runs and delta runs can give up as
    // soon as they cannot beat them. A trial wins with the smallest size below the current one,
    // the earlier in kTrials on equal sizes; the trials given up could not have won.
    int best = -1;
    size_t bestSize = 0;
    auto consider = [&](int t, size_t trial) {
      if (trial == 0 || trial >= size) return;
      if (best < 0 || trial < bestSize || (trial == bestSize && t < best)) {
        best = t;
        bestSize = trial;
      }
    };
    auto bound = [&](int t) {
      size_t b = size - 1;
      if (best >= 0) b = std::min(b, best < t ? bestSize - 1 : bestSize);
      return b;
    };
    uint32_t histogram[256];
    count_bytes(current, size, histogram);
    uint8_t background = 0;
    consider(2, count_sparse(current, size, capacity, histogram, &background));
    if (kTs5RankPackHeader < size + kLimitSlack && kTs5RankPackHeader <= capacity) {
      Ranks ranks;
      rank_values(histogram, &ranks);
      for (int t = 3; t < trials; ++t) {
        const uint64_t bits = count_rank_bits(ranks, current, size, size_t(kTrials[t].group), capacity, bound(t));
        consider(t, bits ? kTs5RankPackHeader + size_t((bits + 7) / 8) : 0);
      }
    }
    consider(0, encode_runs<false>(nullptr, capacity, current, size, bound(0)));
    consider(1, encode_delta_runs<false>(nullptr, capacity, current, size, bound(1)));
    if (best < 0 || bestSize >= size) break;
    if (best >= kThoroughTrials || kTrials[best].codec == kTs5CodecNone) {
      result = kTs5PackBadCodec;
      break;
    }
    chain[2 * pass] = kTrials[best].codec;
    const size_t written = run_trial(kTrials[best], other, capacity, current, size);
    if (written < 1 || written >= size) {
      chain[2 * pass] = 0;
      break;
    }
    std::swap(current, other);
    size = written;
  }
  *stored = current;
  *stored_size = uint32_t(size);
  return result;
}
