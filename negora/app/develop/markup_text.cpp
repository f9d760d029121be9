// The mark-up entry of a metadata block as wide text, for the mark-up window; see markup.h.
#include <windows.h>

#include <cstring>

#include "negora/app/develop/markup.h"
#include "negora/output/ts5/metadata.h"
#include "shared/text.h"

int app_MarkupToWide(const uint8_t* block, uint32_t block_size, wchar_t* dst, int capacity) {
  if (!block || !dst || capacity < 1) return 0;
  uint32_t size = 0;
  const uint8_t* data = meta_FindEntry(block, block_size, META_ID_MARK, &size);
  if (!data) return 0;
  // The entry need not end in a zero: convert a terminated copy.
  char* copy = static_cast<char*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size_t(size) + 1));
  if (!copy) return 0;
  std::memcpy(copy, data, size);
  std::memset(dst, 0, size_t(capacity) * sizeof *dst);
  text_Utf8ToWide(dst, capacity, copy);
  HeapFree(GetProcessHeap(), 0, copy);
  return 1;
}

// The UTF-8 form of the character at text (one unit, or two for a surrogate pair) into out; *units
// receives how many units it took. A lone surrogate becomes U+FFFD. The bytes written, 1 to 4.
static int encode_char(const wchar_t* text, int* units, char* out) {
  uint32_t c = uint16_t(text[0]);
  *units = 1;
  if (c >= 0xD800 && c <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
    c = 0x10000 + ((c - 0xD800) << 10) + (uint16_t(text[1]) - 0xDC00);
    *units = 2;
  } else if (c >= 0xD800 && c <= 0xDFFF) {
    c = 0xFFFD;
  }
  if (c < 0x80) {
    out[0] = char(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = char(0xC0 | c >> 6);
    out[1] = char(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = char(0xE0 | c >> 12);
    out[1] = char(0x80 | ((c >> 6) & 0x3F));
    out[2] = char(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = char(0xF0 | c >> 18);
  out[1] = char(0x80 | ((c >> 12) & 0x3F));
  out[2] = char(0x80 | ((c >> 6) & 0x3F));
  out[3] = char(0x80 | (c & 0x3F));
  return 4;
}

int app_MarkupFromWide(uint8_t* block, uint32_t block_size, const wchar_t* text, int* dropped) {
  if (dropped) *dropped = 0;
  if (!block || !text) return 0;
  uint32_t size = 0;
  uint8_t* data = const_cast<uint8_t*>(meta_FindEntry(block, block_size, META_ID_MARK, &size));
  if (!data || size == 0) return 0;
  char* out = reinterpret_cast<char*>(data);
  std::memset(out, 0, size);
  // Whole characters while they fit with the zero; the first that does not ends the text.
  uint32_t used = 0;
  const wchar_t* p = text;
  while (*p) {
    char bytes[4];
    int units = 0;
    const int n = encode_char(p, &units, bytes);
    if (uint32_t(n) > size - 1 - used) break;
    std::memcpy(out + used, bytes, size_t(n));
    used += uint32_t(n);
    p += units;
  }
  int left = 0;
  while (*p) {
    int units = 0;
    char bytes[4];
    encode_char(p, &units, bytes);
    p += units;
    ++left;
  }
  if (dropped) *dropped = left;
  return 1;
}
