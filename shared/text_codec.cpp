// Text encodings: recognising the encoding of raw file bytes, bounded conversions between 8-bit and
// wide text with a byte-for-character fallback, and line-break normalisation.
#include "shared/text.h"

#include <windows.h>

#include <cstring>
#include <cwchar>

namespace {

constexpr size_t kSniffBytes = 256;

enum class Kind {
  Utf16Le,
  Utf16Be,
  Utf32Le,
  HighPairs,
  Utf8Marked,
  Unmarked8,
};

}  // namespace

static wchar_t* alloc_text(size_t chars) {
  // One more for the terminator; GPTR zero-fills, so the text is terminated however little is written.
  if (chars >= (static_cast<size_t>(-1) / sizeof(wchar_t)) - 1) return nullptr;
  return static_cast<wchar_t*>(GlobalAlloc(GPTR, (chars + 1) * sizeof(wchar_t)));
}

static wchar_t* bytes_as_chars(const unsigned char* bytes, size_t size, size_t* len) {
  wchar_t* text = alloc_text(size);
  if (!text) return nullptr;
  for (size_t i = 0; i < size; ++i) text[i] = bytes[i];
  *len = size;
  return text;
}

// Converts with the code page; null when the conversion reports failure (invalid bytes included).
// Zero bytes convert to zero characters and count in len.
static wchar_t* convert(UINT codePage, const unsigned char* bytes, size_t size, size_t* len) {
  if (size == 0) {
    *len = 0;
    return alloc_text(0);
  }
  if (size > 0x7FFFFFFF) return nullptr;
  const char* src = reinterpret_cast<const char*>(bytes);
  int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, src, static_cast<int>(size), nullptr, 0);
  if (n <= 0) return nullptr;
  wchar_t* text = alloc_text(static_cast<size_t>(n));
  if (!text) return nullptr;
  if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, src, static_cast<int>(size), text, n) != n) {
    GlobalFree(text);
    return nullptr;
  }
  *len = static_cast<size_t>(n);
  return text;
}

// Byte pairs as UTF-16 characters; an odd trailing byte is dropped.
static wchar_t* pairs(const unsigned char* bytes, size_t size, bool bigEndian, size_t* len) {
  size_t count = size / 2;
  wchar_t* text = alloc_text(count);
  if (!text) return nullptr;
  for (size_t i = 0; i < count; ++i) {
    unsigned a = bytes[2 * i], b = bytes[2 * i + 1];
    text[i] = static_cast<wchar_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
  }
  *len = count;
  return text;
}

// One character from each 4-byte group: its low 16 bits (little-endian groups) or its first two
// bytes, most significant first. A partial trailing group is dropped.
static wchar_t* quads(const unsigned char* bytes, size_t size, bool firstTwoBigEndian, size_t* len) {
  size_t count = size / 4;
  wchar_t* text = alloc_text(count);
  if (!text) return nullptr;
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* q = bytes + 4 * i;
    text[i] = static_cast<wchar_t>(firstTwoBigEndian ? (q[0] << 8 | q[1]) : (q[1] << 8 | q[0]));
  }
  *len = count;
  return text;
}

static Kind recognise(const unsigned char* b, size_t size) {
  const bool nextTwoZero = size >= 4 && b[2] == 0 && b[3] == 0;
  if (size >= 2 && b[0] == 0xFF && b[1] == 0xFE) return nextTwoZero ? Kind::Utf32Le : Kind::Utf16Le;
  if (size >= 2 && b[0] == 0xFE && b[1] == 0xFF) return nextTwoZero ? Kind::HighPairs : Kind::Utf16Be;
  if (size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return Kind::Utf8Marked;

  // No mark: text with few zero bytes is 8-bit, otherwise UTF-16 whose zero bytes (the high bytes of
  // Latin characters) tell the byte order.
  size_t sniff = size < kSniffBytes ? size : kSniffBytes;
  size_t zeros = 0, zerosEven = 0;
  for (size_t i = 0; i < sniff; ++i) {
    if (b[i] == 0) {
      ++zeros;
      if (i % 2 == 0) ++zerosEven;
    }
  }
  size_t nonZero = sniff - zeros;
  if (zeros < nonZero / 8 || (nonZero < 8 && zeros < nonZero)) return Kind::Unmarked8;
  return zerosEven > zeros - zerosEven ? Kind::Utf16Be : Kind::Utf16Le;
}

static wchar_t* decode(const unsigned char* bytes, size_t size, size_t* len) {
  switch (recognise(bytes, size)) {
    case Kind::Utf32Le:
      return quads(bytes + 4, size - 4, false, len);
    case Kind::HighPairs:
      return quads(bytes + 4, size - 4, true, len);
    case Kind::Utf16Le:
      // Only the whole mark is dropped: unmarked text may well begin with the byte FF (U+00FF, U+01FF).
      if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return pairs(bytes + 2, size - 2, false, len);
      return pairs(bytes, size, false, len);
    case Kind::Utf16Be:
      if (bytes[0] == 0xFE && bytes[1] == 0xFF) return pairs(bytes + 2, size - 2, true, len);
      return pairs(bytes, size, true, len);
    case Kind::Utf8Marked: {
      // A file that says it is UTF-8 is never read in the system code page.
      wchar_t* text = convert(CP_UTF8, bytes + 3, size - 3, len);
      return text ? text : bytes_as_chars(bytes + 3, size - 3, len);
    }
    case Kind::Unmarked8:
      break;
  }
  wchar_t* text = convert(CP_UTF8, bytes, size, len);
  if (!text) text = convert(CP_ACP, bytes, size, len);
  return text ? text : bytes_as_chars(bytes, size, len);
}

wchar_t* text_Decode(const unsigned char* bytes, size_t size, size_t* lenChars) {
  size_t len = 0;
  wchar_t* text = bytes && size > 0 ? decode(bytes, size, &len) : alloc_text(0);
  if (text && lenChars) *lenChars = len;
  return text;
}

// Shared by the two 8-bit-to-wide conversions.
static int to_wide(UINT codePage, wchar_t* dst, int capacity, const char* text) {
  if (!text) {
    if (dst && capacity > 0) dst[0] = 0;
    return 0;
  }
  if (!dst || capacity <= 0) {
    int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    // Text that does not convert needs one character per byte in the fallback.
    return n > 0 ? n : static_cast<int>(strlen(text)) + 1;
  }
  memset(dst, 0, static_cast<size_t>(capacity) * sizeof(wchar_t));
  int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text, -1, dst, capacity);
  if (n > 0) return n;
  int copied = 0;
  while (copied < capacity - 1 && text[copied]) {
    dst[copied] = static_cast<unsigned char>(text[copied]);
    ++copied;
  }
  dst[copied] = 0;
  return ~copied;
}

int text_Utf8ToWide(wchar_t* dst, int capacity, const char* text) { return to_wide(CP_UTF8, dst, capacity, text); }

int text_AnsiToWide(wchar_t* dst, int capacity, const char* text) { return to_wide(CP_ACP, dst, capacity, text); }

int text_WideToUtf8(char* dst, int capacity, const wchar_t* text) {
  if (!text) {
    if (dst && capacity > 0) dst[0] = 0;
    return 0;
  }
  if (!dst || capacity <= 0) {
    int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    return n > 0 ? n : static_cast<int>(wcslen(text)) + 1;
  }
  memset(dst, 0, static_cast<size_t>(capacity));
  int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, dst, capacity, nullptr, nullptr);
  if (n > 0) return n;
  int copied = 0;
  while (copied < capacity - 1 && text[copied]) {
    dst[copied] = static_cast<char>(text[copied] & 0xFF);
    ++copied;
  }
  dst[copied] = 0;
  return ~copied;
}

wchar_t* text_NormaliseLineBreaks(wchar_t* text, size_t capacity) {
  if (!text) return nullptr;
  size_t len = wcsnlen(text, capacity);
  if (len >= capacity) return nullptr;  // not terminated within its buffer
  // Every LF without a CR before it gains one; CR LF stays; a lone CR stays.
  size_t added = 0;
  for (size_t i = 0; i < len; ++i) {
    if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) ++added;
  }
  if (len + added + 1 > capacity) return nullptr;
  // Grows only, so writing from the end never overtakes the characters still to be read.
  size_t w = len + added;
  text[w] = 0;
  for (size_t r = len; r-- > 0;) {
    text[--w] = text[r];
    if (text[r] == L'\n' && (r == 0 || text[r - 1] != L'\r')) text[--w] = L'\r';
  }
  return text;
}
