// Mark-up text operations for plug-ins: finding a key's value, replacing or adding it, and the
// image.bpp, image.ppi and image.hotspot keys the host knows. Pure code. The editing operations
// work on a copy of the caller's text and build the result in a second buffer bounded by the
// caller's size, then copy it back: a key or value that points into the caller's own buffer is read
// whole before anything there changes.
#include "negora/output/hostsvc/pimarkup.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static const char kKeyBpp[] = "image.bpp";
static const char kKeyPpi[] = "image.ppi";
static const char kKeyPpcm[] = "image.ppcm";
static const char kKeyDpi[] = "image.dpi";
static const char kKeyHotspot[] = "image.hotspot";
static const char kNumberChars[] = "1234567890.eE-+";
static const char kIntegerChars[] = "1234567890-";
constexpr double kCmPerInch = 2.54;

// A result being built: at most cap - 1 characters, anything past that is dropped.
struct TextOut {
  char* buf;
  size_t cap;
  size_t len;
};

static char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

static bool is_trim_char(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

static bool ends_value(char c) { return c == 0 || c == ';' || c == '\r' || c == '\n'; }

// The first place where key, followed by the character after, occurs without regard to case.
static const char* find_key_then(const char* text, const char* key, size_t keyLen, char after) {
  for (const char* p = text; *p; ++p) {
    size_t i = 0;
    while (i < keyLen && p[i] && lower(p[i]) == lower(key[i])) ++i;
    if (i == keyLen && p[keyLen] == after) return p;
  }
  return nullptr;
}

// The start of key's value in a NUL-terminated text, or null. found tells whether the key itself
// was there (it may lack its "=").
static const char* find_value(const char* text, const char* key, bool* found) {
  const size_t keyLen = strlen(key);
  const char* at = find_key_then(text, key, keyLen, '=');
  if (!at) at = find_key_then(text, key, keyLen, ' ');
  if (!at) at = find_key_then(text, key, keyLen, '\t');
  *found = at != nullptr;
  if (!at) return nullptr;
  for (const char* p = at + keyLen; !ends_value(*p); ++p) {
    if (*p == '=') return p + 1;
  }
  return nullptr;
}

static const char* value_end(const char* value) {
  while (!ends_value(*value)) ++value;
  return value;
}

static void put(TextOut* out, const char* s, size_t n) {
  const size_t room = out->cap - 1 - out->len;
  if (n > room) n = room;
  memcpy(out->buf + out->len, s, n);
  out->len += n;
}

static void put_text(TextOut* out, const char* s) { put(out, s, strlen(s)); }

// A NUL-terminated copy of the caller's text: its characters before the first NUL, at most size - 1.
// The caller frees it; null when memory runs out.
static char* copy_text(const char* markup, int32_t size) {
  const size_t len = strnlen(markup, static_cast<size_t>(size) - 1);
  char* copy = static_cast<char*>(malloc(len + 1));
  if (!copy) return nullptr;
  memcpy(copy, markup, len);
  copy[len] = 0;
  return copy;
}

// An output of at most size bytes, no larger than the longest result of extra characters added.
static bool open_out(TextOut* out, int32_t size, size_t textLen, size_t extra) {
  const size_t needed = textLen + extra + 1;
  out->cap = needed < static_cast<size_t>(size) ? needed : static_cast<size_t>(size);
  out->len = 0;
  out->buf = static_cast<char*>(malloc(out->cap));
  return out->buf != nullptr;
}

static void store_out(const TextOut* out, char* markup) {
  memcpy(markup, out->buf, out->len);
  markup[out->len] = 0;
}

static void trim_range(const char** start, size_t* len) {
  while (*len > 0 && is_trim_char(**start)) ++*start, --*len;
  while (*len > 0 && is_trim_char((*start)[*len - 1])) --*len;
}

// The next run of characters of the set in [*p, end), parsed as T; *p moves past it. 0 when no run
// is left or it does not parse.
template <typename T>
static T next_number(const char** p, const char* end, const char* set) {
  while (*p < end && !strchr(set, **p)) ++*p;
  const char* start = *p;
  while (*p < end && strchr(set, **p)) ++*p;
  if (start < *p && *start == '+') ++start;  // from_chars takes no plus sign
  T value{};
  const auto result = std::from_chars(start, *p, value);
  return result.ec == std::errc() ? value : T{};
}

static int32_t round_to_int(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(std::llround(v));
}

int32_t pimarkup_Append(char* markup, int32_t size, const char* fragment) {
  if (!markup || !fragment || size < 1) return 0;
  char* text = copy_text(markup, size);
  if (!text) return 0;
  const char* m = text;
  size_t mLen = strlen(text);
  const char* f = fragment;
  size_t fLen = strlen(fragment);
  trim_range(&m, &mLen);
  trim_range(&f, &fLen);
  TextOut out;
  if (!open_out(&out, size, mLen, 2 + fLen)) {
    free(text);
    return 0;
  }
  put(&out, m, mLen);
  if (mLen > 0) put(&out, "\r\n", 2);
  put(&out, f, fLen);
  // Trimmed again: an empty fragment leaves a line break, and the cut may fall inside one.
  const char* r = out.buf;
  size_t rLen = out.len;
  trim_range(&r, &rLen);
  memcpy(markup, r, rLen);
  markup[rLen] = 0;
  free(out.buf);
  free(text);
  return 1;
}

int32_t pimarkup_GetTag(const char* markup, const char* key, char* value, int32_t size) {
  if (!markup || !key || !key[0] || !value || size < 1) return 0;
  bool found = false;
  const char* start = find_value(markup, key, &found);
  if (!start) return 0;
  size_t len = static_cast<size_t>(value_end(start) - start);
  if (len > static_cast<size_t>(size) - 1) len = static_cast<size_t>(size) - 1;
  memcpy(value, start, len);
  value[len] = 0;
  return 1;
}

int32_t pimarkup_SetTag(char* markup, int32_t size, const char* key, const char* value) {
  if (!markup || !key || !key[0] || !value || size < 1) return 0;
  char* text = copy_text(markup, size);
  if (!text) return 0;
  bool found = false;
  const char* start = find_value(text, key, &found);
  if (found && !start) {
    free(text);
    return 0;
  }
  const size_t textLen = strlen(text);
  const size_t keyLen = strlen(key);
  const size_t valueLen = strlen(value);
  TextOut out;
  if (!open_out(&out, size, textLen, keyLen + valueLen + 4)) {
    free(text);
    return 0;
  }
  if (start) {
    const char* end = value_end(start);
    if (*end == ';') ++end;
    put(&out, text, static_cast<size_t>(start - text));
    put(&out, value, valueLen);
    put(&out, ";", 1);
    put_text(&out, end);
  } else {
    size_t keep = textLen;
    while (keep > 0 && (text[keep - 1] == '\r' || text[keep - 1] == '\n')) --keep;
    put(&out, text, keep);
    put(&out, "\r\n", 2);
    put(&out, key, keyLen);
    put(&out, "=", 1);
    put(&out, value, valueLen);
    put(&out, ";", 1);
  }
  store_out(&out, markup);
  free(out.buf);
  free(text);
  return 1;
}

int32_t pimarkup_BppGet(const char* markup, int32_t* bpp) {
  if (!markup || !bpp) return 0;
  bool found = false;
  const char* p = find_value(markup, kKeyBpp, &found);
  int32_t result = 0;
  if (p) {
    const char* end = value_end(p);
    while (p < end && (*p < '0' || *p > '9')) ++p;
    result = next_number<int32_t>(&p, end, "1234567890");
  }
  *bpp = result;
  return 1;
}

int32_t pimarkup_BppSet(char* markup, int32_t size, int32_t bpp) {
  char text[16];
  snprintf(text, sizeof text, "%d", static_cast<int>(bpp));
  return pimarkup_SetTag(markup, size, kKeyBpp, text);
}

int32_t pimarkup_PpiGet(const char* markup, double* x, double* y) {
  if (!markup || !x || !y) return 0;
  bool found = false;
  double scale = 1.0;
  const char* p = find_value(markup, kKeyPpi, &found);
  if (!p) {
    p = find_value(markup, kKeyPpcm, &found);
    scale = kCmPerInch;
  }
  if (!p) {
    p = find_value(markup, kKeyDpi, &found);
    scale = 1.0;
  }
  if (!p) return 0;
  const char* end = value_end(p);
  const double first = next_number<double>(&p, end, kNumberChars) * scale;
  double second = next_number<double>(&p, end, kNumberChars) * scale;
  if (!(first >= 1.0)) return 0;
  if (!(second >= 1.0)) second = first;
  *x = first;
  *y = second;
  return 1;
}

int32_t pimarkup_PpiSet(char* markup, int32_t size, double x, double y) {
  char text[32];
  snprintf(text, sizeof text, "%d,%d", static_cast<int>(round_to_int(x)), static_cast<int>(round_to_int(y)));
  return pimarkup_SetTag(markup, size, kKeyPpi, text);
}

int32_t pimarkup_HotspotGet(const char* markup, int32_t* x, int32_t* y) {
  if (!markup || !x || !y) return 0;
  bool found = false;
  const char* p = find_value(markup, kKeyHotspot, &found);
  if (!p) return 0;
  const char* end = value_end(p);
  *x = next_number<int32_t>(&p, end, kIntegerChars);
  *y = next_number<int32_t>(&p, end, kIntegerChars);
  return 1;
}

int32_t pimarkup_HotspotSet(char* markup, int32_t size, int32_t x, int32_t y) {
  char text[32];
  snprintf(text, sizeof text, "%d,%d", static_cast<int>(x), static_cast<int>(y));
  return pimarkup_SetTag(markup, size, kKeyHotspot, text);
}
