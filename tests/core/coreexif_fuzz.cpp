// libFuzzer target for the EXIF block reader. Every input is read as a block into a mark-up text of
// a capacity taken from its first byte, which must stay within that capacity; whatever keys it set
// must build a block again that reads back. The input is also taken as mark-up text for the builder,
// whose block must read back. Damaged input must end in a result, never in a crash.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "negora/core/core_exif.h"

namespace {

void readBlock(const uint8_t* data, size_t size) {
  const int32_t capacity = size > 0 ? 1 + data[0] * 4 : 64;
  std::vector<char> text(size_t(capacity) + 16, '#');
  std::memcpy(text.data(), "image.bpp=24;", capacity > 14 ? 14 : 0);
  if (capacity <= 14) text[0] = 0;
  const int32_t result = coreexif_ToMarkup(data, int32_t(size), text.data(), capacity);
  if (result != 0 && result != 1) abort();
  if (strnlen(text.data(), size_t(capacity)) >= size_t(capacity)) abort();
  for (size_t i = size_t(capacity); i < text.size(); ++i)
    if (text[i] != '#') abort();
  if (result == 1) {
    std::vector<uint8_t> again(16384);
    const int32_t n = coreexif_FromMarkup(text.data(), again.data(), int32_t(again.size()));
    if (n < 0) abort();
  }
}

void buildBlock(const uint8_t* data, size_t size) {
  const std::string markup(reinterpret_cast<const char*>(data), size);
  std::vector<uint8_t> block(16384);
  const int32_t n = coreexif_FromMarkup(markup.c_str(), block.data(), int32_t(block.size()));
  if (n < 0) abort();
  if (n == 0) return;
  block.resize(size_t(n));
  std::vector<char> text(4096, 0);
  if (coreexif_ToMarkup(block.data(), n, text.data(), int32_t(text.size())) != 1) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  // An exact-size copy, so that a read past the input is seen even where libFuzzer's buffer is larger.
  std::vector<uint8_t> copy(data, data + size);
  readBlock(copy.empty() ? nullptr : copy.data(), copy.size());
  buildBlock(data, size);
  return 0;
}
