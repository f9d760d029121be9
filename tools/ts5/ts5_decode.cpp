// Decoders of the four TS5 block codecs and of a whole codec chain. Every read is checked against
// the input size and every write against the output capacity.
#include <cstring>

#include "tools/ts5/ts5_reader.h"

namespace {

constexpr size_t kBlockMax = 65536;
// An intermediate result of a chain is smaller than the 65536-byte block it came from; literal
// filler may add two bytes past it. Room beyond that means damage.
constexpr size_t kStageCapacity = kBlockMax + 16;

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool fail(std::string* error, const char* text) {
  if (error) *error = text;
  return false;
}

// Byte runs (1) and delta runs (2) share the end token and the literal tokens.
bool decode_runs(bool delta, const uint8_t* src, size_t n, uint8_t* dst, size_t cap, size_t* produced, size_t* slack,
                 std::string* error) {
  size_t i = 0, o = 0;
  size_t lastLiteral = 0;  // length of the last token when it was a literal, else 0
  for (;;) {
    if (i >= n) return fail(error, "codec stream ends without its end token");
    const uint8_t c = src[i++];
    if (c == 0x00) break;
    if (c < 0x80) {
      size_t length = c + 1u;
      if (c == 0x01) {
        if (n - i < 4) return fail(error, "codec stream truncated in a literal length");
        length = le32(src + i);
        i += 4;
      }
      if (length > n - i) return fail(error, "literal runs past the end of the codec stream");
      if (length > cap - o) return fail(error, "block decodes past its size");
      memcpy(dst + o, src + i, length);
      i += length;
      o += length;
      lastLiteral = length;
      continue;
    }
    size_t count = (c & 0x7Fu) + 1u;
    if (c == 0x80) {
      if (n - i < 4) return fail(error, "codec stream truncated in a run length");
      count = le32(src + i);
      i += 4;
      if (count == 0) return fail(error, "run of zero bytes");
    }
    if (i >= n) return fail(error, "codec stream truncated in a run");
    if (count > cap - o) return fail(error, "block decodes past its size");
    uint8_t v = src[i++];
    lastLiteral = 0;
    if (!delta) {
      memset(dst + o, v, count);
      o += count;
      continue;
    }
    const size_t nibbleBytes = count / 2;
    if (nibbleBytes > n - i) return fail(error, "delta run runs past the end of the codec stream");
    dst[o++] = v;
    for (size_t j = 1; j < count; ++j) {
      const uint8_t b = src[i + (j - 1) / 2];
      const int nibble = (j - 1) % 2 == 0 ? (b & 15) : (b >> 4);
      v = uint8_t(v + nibble - 7);
      dst[o++] = v;
    }
    i += nibbleBytes;
  }
  *produced = o;
  // A closing literal of three bytes may carry up to two bytes of filler past the real data.
  *slack = lastLiteral == 3 ? 2 : 0;
  return true;
}

bool decode_sparse(const uint8_t* src, size_t n, uint8_t* dst, size_t cap, size_t* produced, std::string* error) {
  if (n < 5) return fail(error, "sparse header truncated");
  const uint8_t background = src[0];
  const uint32_t count = le32(src + 1);
  if (count > cap) return fail(error, "block decodes past its size");
  size_t i = 5, o = 0;
  while (o < count) {
    if (i >= n) return fail(error, "sparse stream truncated");
    const uint8_t mask = src[i++];
    for (int bit = 0; bit < 8 && o < count; ++bit) {
      if (mask & (1u << bit)) {
        if (i >= n) return fail(error, "sparse stream truncated");
        dst[o++] = src[i++];
      } else {
        dst[o++] = background;
      }
    }
  }
  *produced = o;
  return true;
}

bool decode_rank_pack(const uint8_t* src, size_t n, uint8_t* dst, size_t cap, size_t* produced, std::string* error) {
  if (n < 261) return fail(error, "rank pack header truncated");
  const uint8_t* table = src;
  const uint32_t count = le32(src + 256);
  const unsigned group = src[260] + 1u;
  if (group > 16) return fail(error, "rank pack group size above 16");
  if (count > cap) return fail(error, "block decodes past its size");
  const uint8_t* bits = src + 261;
  const uint64_t totalBits = uint64_t(n - 261) * 8;
  uint64_t at = 0;
  auto take = [&](unsigned width, uint32_t* value) {
    if (at + width > totalBits) return false;
    uint32_t v = 0;
    for (unsigned k = 0; k < width; ++k, ++at) v |= uint32_t((bits[at >> 3] >> (at & 7)) & 1u) << k;
    *value = v;
    return true;
  };
  size_t o = 0;
  while (o < count) {
    uint32_t widthLess1;
    if (!take(3, &widthLess1)) return fail(error, "rank pack bit stream truncated");
    const unsigned width = widthLess1 + 1;
    for (unsigned k = 0; k < group && o < count; ++k) {
      uint32_t code;
      if (!take(width, &code)) return fail(error, "rank pack bit stream truncated");
      dst[o++] = table[code];
    }
  }
  *produced = o;
  return true;
}

}  // namespace

int ts5read_DecodeCodec(uint8_t codec, const uint8_t* src, size_t src_size, uint8_t* dst, size_t capacity,
                        size_t* produced, size_t* slack, std::string* error) {
  *produced = 0;
  *slack = 0;
  switch (codec) {
    case 1:
      return decode_runs(false, src, src_size, dst, capacity, produced, slack, error);
    case 2:
      return decode_runs(true, src, src_size, dst, capacity, produced, slack, error);
    case 6:
      return decode_rank_pack(src, src_size, dst, capacity, produced, error);
    case 7:
      return decode_sparse(src, src_size, dst, capacity, produced, error);
    default:
      if (error) *error = "unknown codec " + std::to_string(codec) + " in a codec chain";
      return 0;
  }
}

int ts5read_DecodeBlock(const uint8_t* stored, size_t stored_size, const uint8_t chain[16], uint32_t raw_size,
                        std::vector<uint8_t>* out, std::string* error) {
  if (raw_size == 0 || raw_size > kBlockMax) return fail(error, "data block raw size outside 1..65536");
  int passes = 0;
  while (passes < 6 && chain[2 * passes] != 0) ++passes;
  for (int k = 0; k < 16; ++k) {
    const bool inChain = k % 2 == 0 && k / 2 < passes;
    if (inChain) {
      const uint8_t id = chain[k];
      if (id != 1 && id != 2 && id != 6 && id != 7) {
        if (error) *error = "unknown codec " + std::to_string(id) + " in a codec chain";
        return 0;
      }
    } else if (chain[k] != 0) {
      return fail(error, "malformed codec chain");
    }
  }
  if (passes == 0) {
    if (stored_size != raw_size) return fail(error, "stored block size differs from its raw size");
    out->assign(stored, stored + stored_size);
    return 1;
  }
  std::vector<uint8_t> input(stored, stored + stored_size);
  std::vector<uint8_t> output(kStageCapacity);
  size_t produced = 0, slack = 0;
  for (int p = passes - 1; p >= 0; --p) {
    if (!ts5read_DecodeCodec(chain[2 * p], input.data(), input.size(), output.data(), output.size(), &produced, &slack,
                             error))
      return 0;
    input.assign(output.begin(), output.begin() + produced);
  }
  if (produced < raw_size || produced - raw_size > slack)
    return fail(error, "data block decodes to a size other than its raw size");
  input.resize(raw_size);
  out->swap(input);
  return 1;
}
