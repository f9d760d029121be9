// The TS5 block codec: byte runs (1), delta runs (2), rank pack (6) and sparse bytes (7), and the
// chain selection of ts5_PackBlock. Each encoder is one template instantiated twice, counting and
// writing, so that both modes follow exactly the same rules and the count is the written size.
#include "negora/output/ts5_codec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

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
bool emitLiteral(Out<kWrite>& out, size_t capacity, const uint8_t* src, size_t count, size_t i,
                 size_t& length) {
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

template <bool kWrite>
size_t encodeRuns(uint8_t* dst, size_t capacity, const uint8_t* src, size_t n) {
  Out<kWrite> out{dst, 0};
  const size_t limit = n + kLimitSlack;
  size_t i = 0;
  while (i < n) {
    if (out.pos >= limit) return 0;
    const uint8_t v = src[i];
    const size_t maxRun = std::min(n - i, kLongestScan);
    size_t r = 1;
    while (r < maxRun && src[i + r] == v) ++r;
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
      size_t j = 0;
      for (; i + j + 4 < n && j < kLongestScan; ++j) {
        const uint8_t* p = src + i + j;
        if (p[0] == p[1] && p[1] == p[2] && (j > 3 || p[3] == p[0])) break;
      }
      length = j;
    }
    if (!emitLiteral(out, capacity, src, n, i, length)) return 0;
    i += length;
  }
  if (out.pos + 1 > capacity) return 0;
  out.byte(0x00);
  return out.pos;
}

inline bool smooth(uint8_t a, uint8_t b) { return std::abs(int(b) - int(a)) < 8; }

template <bool kWrite>
size_t encodeDeltaRuns(uint8_t* dst, size_t capacity, const uint8_t* src, size_t n) {
  Out<kWrite> out{dst, 0};
  const size_t limit = n + kLimitSlack;
  size_t i = 0;
  while (i < n) {
    if (out.pos >= limit) return 0;
    size_t r = 1;
    const size_t maxRun = std::min(n - i, kLongestScan);
    while (r < maxRun && smooth(src[i + r - 1], src[i + r])) ++r;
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
      size_t j = 0;
      size_t smoothSteps = 0;  // consecutive smooth steps ending at src[i+j+6] while scanning
      size_t k = i + 1;
      for (; i + j + 12 < n && j < kLongestScan; ++j) {
        // Advance k to i+j+6, counting consecutive smooth steps.
        while (k <= i + j + 6) {
          smoothSteps = smooth(src[k - 1], src[k]) ? smoothSteps + 1 : 0;
          ++k;
        }
        if (smoothSteps >= 6) break;
      }
      length = std::min(j + 1, kLongestScan);
    }
    if (!emitLiteral(out, capacity, src, n, i, length)) return 0;
    i += length;
  }
  if (out.pos + 1 > capacity) return 0;
  out.byte(0x00);
  return out.pos;
}

template <bool kWrite>
size_t encodeSparse(uint8_t* dst, size_t capacity, const uint8_t* src, size_t n) {
  uint32_t histogram[256] = {};
  for (size_t i = 0; i < n; ++i) ++histogram[src[i]];
  uint8_t background = 0;
  for (int v = 1; v < 256; ++v)
    if (histogram[v] > histogram[background]) background = uint8_t(v);

  const size_t limit = std::min(capacity, n + kLimitSlack);
  if (capacity < 5) return 0;
  Out<kWrite> out{dst, 0};
  out.byte(background);
  out.u32(uint32_t(n));
  for (size_t g = 0; g < n; g += 8) {
    if (out.pos >= limit) return 0;
    const size_t end = std::min(g + 8, n);
    uint8_t mask = 0;
    size_t differing = 0;
    for (size_t p = g; p < end; ++p) {
      if (src[p] != background) {
        mask |= uint8_t(1u << (p - g));
        ++differing;
      }
    }
    if (out.pos + 1 + differing > capacity) return 0;
    out.byte(mask);
    if (kWrite) {
      for (size_t p = g; p < end; ++p)
        if (src[p] != background) out.byte(src[p]);
    } else {
      out.pos += differing;
    }
  }
  return out.pos;
}

// Bits appended from the least significant bit of each byte upward.
template <bool kWrite>
struct BitOut {
  uint8_t* dst;  // first byte of the bit stream
  uint64_t bits;  // bits written so far
  uint64_t acc;   // pending bits not yet stored
  unsigned pending;

  void put(uint32_t value, unsigned width) {
    if (kWrite) {
      acc |= uint64_t(value) << pending;
      pending += width;
      while (pending >= 8) {
        dst[bits >> 3] = uint8_t(acc);
        acc >>= 8;
        pending -= 8;
        bits += 8;
      }
    } else {
      bits += width;
    }
  }
  uint64_t total() const { return kWrite ? bits + pending : bits; }
  void flush() {
    if (kWrite && pending > 0) {
      dst[bits >> 3] = uint8_t(acc);
      bits += pending;
      pending = 0;
      acc = 0;
    }
  }
};

inline unsigned bitWidth(unsigned m) {
  unsigned w = 1;
  while (w < 8 && (m >> w) != 0) ++w;
  return w;
}

template <bool kWrite>
size_t encodeRankPack(uint8_t* dst, size_t capacity, const uint8_t* src, size_t n, int groupSize) {
  const size_t g = size_t(std::clamp(groupSize, 1, 16));
  const size_t limit = n + kLimitSlack;
  if (kTs5RankPackHeader >= limit || kTs5RankPackHeader > capacity) return 0;

  uint32_t histogram[256] = {};
  for (size_t i = 0; i < n; ++i) ++histogram[src[i]];
  // Ranks: highest count first, the lower value first on equal counts; absent values are ranked too.
  uint8_t table[256];
  for (int v = 0; v < 256; ++v) table[v] = uint8_t(v);
  std::stable_sort(table, table + 256,
                   [&](uint8_t a, uint8_t b) { return histogram[a] > histogram[b]; });
  uint8_t rank[256];
  for (int r = 0; r < 256; ++r) rank[table[r]] = uint8_t(r);

  Out<kWrite> out{dst, 0};
  out.bytes(table, 256);
  out.u32(uint32_t(n));
  out.byte(uint8_t(g - 1));

  BitOut<kWrite> bits{kWrite ? dst + kTs5RankPackHeader : nullptr, 0, 0, 0};
  uint8_t codes[16];
  for (size_t p = 0; p < n; p += g) {
    const uint64_t used = kTs5RankPackHeader + (bits.total() + 7) / 8;
    if (used >= limit) return 0;
    unsigned m = 0;
    for (size_t k = 0; k < g; ++k) {
      const size_t at = p + k < n ? p + k : n - 1;
      codes[k] = rank[src[at]];
      m = std::max<unsigned>(m, codes[k]);
    }
    const unsigned w = bitWidth(m);
    if (kTs5RankPackHeader + (bits.total() + 3 + g * w + 7) / 8 > capacity) return 0;
    bits.put(w - 1, 3);
    for (size_t k = 0; k < g; ++k) bits.put(codes[k], w);
  }
  bits.flush();
  return kTs5RankPackHeader + size_t((bits.total() + 7) / 8);
}

// The trials of one pass, in the order that decides ties.
struct Trial {
  uint8_t codec;
  int group;  // rank pack group size
};
constexpr Trial kTrials[] = {
    {kTs5CodecRuns, 0},     {kTs5CodecDeltaRuns, 0}, {kTs5CodecSparse, 0},
    {kTs5CodecRankPack, 4}, {kTs5CodecRankPack, 2},  {kTs5CodecRankPack, 3},
    {kTs5CodecRankPack, 8}, {kTs5CodecRankPack, 16},
};
constexpr int kQuickTrials = 4;
constexpr int kThoroughTrials = 8;
constexpr uint32_t kQuickMinimum = 16;  // below this, quick mode stores the bytes as they are

size_t runTrial(const Trial& t, uint8_t* dst, size_t capacity, const uint8_t* src, size_t n) {
  switch (t.codec) {
    case kTs5CodecRuns: return ts5_EncodeRuns(dst, capacity, src, n);
    case kTs5CodecDeltaRuns: return ts5_EncodeDeltaRuns(dst, capacity, src, n);
    case kTs5CodecSparse: return ts5_EncodeSparse(dst, capacity, src, n);
    case kTs5CodecRankPack: return ts5_EncodeRankPack(dst, capacity, src, n, t.group);
    default: return 0;
  }
}

}  // namespace

size_t ts5_EncodeRuns(uint8_t* dst, size_t capacity, const uint8_t* src, size_t count) {
  if (!src && count) return 0;
  return dst ? encodeRuns<true>(dst, capacity, src, count)
             : encodeRuns<false>(nullptr, capacity, src, count);
}

size_t ts5_EncodeDeltaRuns(uint8_t* dst, size_t capacity, const uint8_t* src, size_t count) {
  if (!src && count) return 0;
  return dst ? encodeDeltaRuns<true>(dst, capacity, src, count)
             : encodeDeltaRuns<false>(nullptr, capacity, src, count);
}

size_t ts5_EncodeSparse(uint8_t* dst, size_t capacity, const uint8_t* src, size_t count) {
  if (!src && count) return 0;
  return dst ? encodeSparse<true>(dst, capacity, src, count)
             : encodeSparse<false>(nullptr, capacity, src, count);
}

size_t ts5_EncodeRankPack(uint8_t* dst, size_t capacity, const uint8_t* src, size_t count,
                          int group_size) {
  if (!src && count) return 0;
  return dst ? encodeRankPack<true>(dst, capacity, src, count, group_size)
             : encodeRankPack<false>(nullptr, capacity, src, count, group_size);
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

int ts5_PackBlock(Ts5WorkArea* work, const uint8_t* raw, uint32_t count, int thorough,
                  const uint8_t** stored, uint32_t* stored_size, uint8_t chain[kTs5ChainBytes]) {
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
    int best = -1;
    size_t bestSize = 0;
    for (int t = 0; t < trials; ++t) {
      const size_t trial = runTrial(kTrials[t], nullptr, capacity, current, size);
      if (trial == 0 || trial >= 2 * size) continue;
      if (best < 0 || trial < bestSize) {
        best = t;
        bestSize = trial;
      }
    }
    if (best < 0 || bestSize >= size) break;
    if (best >= kThoroughTrials || kTrials[best].codec == kTs5CodecNone) {
      result = kTs5PackBadCodec;
      break;
    }
    chain[2 * pass] = kTrials[best].codec;
    const size_t written = runTrial(kTrials[best], other, capacity, current, size);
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
