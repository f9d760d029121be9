// The answers to query_data: each datum is laid out as UTF-16 code units in a local buffer first,
// so the caller's buffer is written only when the whole answer fits.
#include "negora/output/hostsvc/piquery.h"

#include <cstring>
#include <cwchar>

constexpr size_t kAnswerUnits = 260;
constexpr size_t kNameBytes = 32;
static const char kHostName[] = "Tessaro";
static const char kHostVersion[] = "4.49.01";

static bool equals_nocase(const wchar_t* text, const char* word) {
  for (;; ++text, ++word) {
    wchar_t c = *text;
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != static_cast<wchar_t>(*word)) return false;
    if (!*word) return true;
  }
}

// Copies an ASCII text with its NUL as UTF-16 units; returns the bytes used.
static size_t put_ascii(uint16_t* units, const char* text) {
  const size_t n = strlen(text) + 1;
  for (size_t i = 0; i < n; ++i) units[i] = static_cast<uint8_t>(text[i]);
  return n * sizeof(uint16_t);
}

int32_t piquery_DataFor(const wchar_t* name, void* data, int32_t size, const wchar_t* tempFolder) {
  if (!name || !data) return 0;
  if (size < 1) return kPiQueryTooSmall;
  uint16_t answer[kAnswerUnits] = {};
  size_t bytes = 0;
  if (equals_nocase(name, "host.name")) {
    put_ascii(answer, kHostName);
    bytes = kNameBytes;
  } else if (equals_nocase(name, "host.version")) {
    bytes = put_ascii(answer, kHostVersion);
  } else if (equals_nocase(name, "host.temp_path") && tempFolder && tempFolder[0]) {
    const size_t n = wcsnlen(tempFolder, kAnswerUnits - 1);
    for (size_t i = 0; i < n; ++i) answer[i] = static_cast<uint16_t>(tempFolder[i]);
    bytes = (n + 1) * sizeof(uint16_t);
  } else {
    return 0;
  }
  if (static_cast<size_t>(size) < bytes) return -static_cast<int32_t>(bytes);
  memcpy(data, answer, bytes);
  return static_cast<int32_t>(bytes);
}
