// libFuzzer target for the TS5 reader and the block codec. An input starting with "_TS5" is parsed
// as a file; one starting with 'R' has its remaining bytes packed (quick and thorough) and decoded
// again, which must give them back; any other input is decoded as a block whose chain and raw
// size come from its first four bytes. Damaged input must end in a message, never in a crash.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "negora/output/ts5/ts5_codec.h"
#include "tools/ts5/ts5_reader.h"

namespace {

void parseFile(const uint8_t* data, size_t size) {
  Ts5ReadImage image;
  std::string error;
  Ts5ReadLimits limits;
  limits.max_bytes = 64 << 20;
  if (!ts5read_Parse(data, size, &image, &error, &limits)) {
    if (error.empty()) abort();
    return;
  }
  for (const Ts5ReadLayer& layer : image.layers)
    if (layer.pixels.size() != size_t(layer.width) * layer.height) abort();
}

void roundTrip(const uint8_t* data, size_t size) {
  if (size == 0 || size > kTs5BlockMax) return;
  static Ts5WorkArea work;
  if (!work.memory && !ts5_AllocWorkArea(&work, kTs5BlockMax)) abort();
  for (int thorough = 0; thorough < 2; ++thorough) {
    const uint8_t* stored = nullptr;
    uint32_t storedSize = 0;
    uint8_t chain[16];
    if (ts5_PackBlock(&work, data, uint32_t(size), thorough, &stored, &storedSize, chain) != kTs5PackOk) abort();
    if (storedSize > size) abort();
    std::vector<uint8_t> back;
    std::string error;
    if (!ts5read_DecodeBlock(stored, storedSize, chain, uint32_t(size), &back, &error)) abort();
    if (back.size() != size || memcmp(back.data(), data, size) != 0) abort();
  }
}

void decodeBlock(const uint8_t* data, size_t size) {
  static const uint8_t kCodecs[4] = {1, 2, 6, 7};
  uint8_t chain[16] = {};
  chain[0] = kCodecs[data[0] & 3];
  if (data[0] & 4) chain[2] = kCodecs[(data[0] >> 3) & 3];
  if (data[1] == 0xEE) chain[0] = data[0];  // now and then an unknown codec
  const uint32_t raw = 1 + (uint32_t(data[2]) | uint32_t(data[3] & 0xFF) << 8);
  std::vector<uint8_t> out;
  std::string error;
  if (ts5read_DecodeBlock(data + 4, size - 4, chain, raw, &out, &error)) {
    if (out.size() != raw) abort();
  } else if (error.empty()) {
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 4 && memcmp(data, "_TS5", 4) == 0) {
    parseFile(data, size);
  } else if (size >= 1 && data[0] == 'R') {
    roundTrip(data + 1, size - 1);
  } else if (size >= 4) {
    decodeBlock(data, size);
  }
  return 0;
}
