// The mark-up entry of a metadata block as wide text, for the mark-up window; see markup.h.
#include <windows.h>

#include <cstring>

#include "negora/app/markup.h"
#include "negora/output/metadata.h"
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

int app_MarkupFromWide(uint8_t* block, uint32_t block_size, const wchar_t* text) {
  if (!block || !text) return 0;
  uint32_t size = 0;
  uint8_t* data = const_cast<uint8_t*>(meta_FindEntry(block, block_size, META_ID_MARK, &size));
  if (!data || size == 0) return 0;
  char* out = reinterpret_cast<char*>(data);
  std::memset(out, 0, size);
  const int written = text_WideToUtf8(out, int(size), text);
  if (written < 0) {
    // What the fallback copied ends at its zero; a failed conversion may have left bytes after it.
    const uint32_t kept = uint32_t(~written) + 1;
    if (kept < size) std::memset(out + kept, 0, size - kept);
  }
  return 1;
}
