// Small in-place string helpers. Case folding uses the system's per-character upper-casing so that
// letters beyond ASCII compare as the user expects.
#include "shared/str.h"

#include <windows.h>

#include <cstring>
#include <cwchar>

static bool in_set(wchar_t c, const wchar_t* set) { return c != 0 && wcschr(set, c) != nullptr; }

static wchar_t fold(wchar_t c) {
  return static_cast<wchar_t>(
      reinterpret_cast<ULONG_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(c)))));
}

wchar_t* str_Trim(wchar_t* text, const wchar_t* set) {
  if (!text || !set) return text;
  size_t len = wcslen(text);
  while (len > 0 && in_set(text[len - 1], set)) --len;
  text[len] = 0;
  size_t start = 0;
  while (start < len && in_set(text[start], set)) ++start;
  if (start > 0) memmove(text, text + start, (len - start + 1) * sizeof(wchar_t));
  return text;
}

char* str_TrimA(char* text) {
  if (!text) return text;
  static const char kSet[] = " \t\r\n";
  size_t len = strlen(text);
  while (len > 0 && strchr(kSet, text[len - 1])) --len;
  text[len] = 0;
  size_t start = 0;
  while (start < len && strchr(kSet, text[start])) ++start;
  if (start > 0) memmove(text, text + start, len - start + 1);
  return text;
}

const wchar_t* str_FindNoCase(const wchar_t* text, const wchar_t* part) {
  if (!text || !*text) return nullptr;
  if (!part || !*part) return text;
  for (const wchar_t* p = text; *p; ++p) {
    size_t i = 0;
    while (part[i] && p[i] && fold(p[i]) == fold(part[i])) ++i;
    if (!part[i]) return p;
    if (!p[i]) break;  // the rest of the text is shorter than part
  }
  return nullptr;
}

wchar_t* str_ReplaceAll(wchar_t* dst, size_t capacity, const wchar_t* src, const wchar_t* oldText,
                        const wchar_t* newText) {
  if (!dst || capacity == 0) return nullptr;
  if (!src) {
    dst[0] = 0;
    return nullptr;
  }
  if (!newText) newText = L"";
  const size_t oldLen = oldText ? wcslen(oldText) : 0;
  const size_t newLen = wcslen(newText);
  size_t out = 0;
  // Writes at most capacity - 1 characters; n characters are appended only while they fit.
  auto put = [&](const wchar_t* s, size_t n) {
    size_t room = capacity - 1 - out;
    size_t take = n < room ? n : room;
    memcpy(dst + out, s, take * sizeof(wchar_t));
    out += take;
    return take == n;
  };
  bool fits = true;
  const wchar_t* p = src;
  while (*p && fits) {
    if (oldLen > 0 && wcsncmp(p, oldText, oldLen) == 0) {
      fits = put(newText, newLen);
      p += oldLen;
    } else {
      fits = put(p, 1);
      ++p;
    }
  }
  dst[out] = 0;
  // A result that exactly fills capacity - 1 characters fits; anything left over does not.
  return fits ? dst : nullptr;
}

bool str_Copy(wchar_t* dst, size_t capacity, const wchar_t* src) {
  if (!dst || capacity == 0) return false;
  if (!src) src = L"";
  size_t len = wcsnlen(src, capacity);
  if (len == capacity) {
    dst[0] = 0;
    return false;
  }
  wmemmove(dst, src, len + 1);
  return true;
}

bool str_Append(wchar_t* dst, size_t capacity, const wchar_t* src) {
  if (!dst || capacity == 0) return false;
  size_t used = wcsnlen(dst, capacity);
  if (used == capacity) return false;  // not even terminated inside its buffer
  if (!src) return true;
  size_t len = wcsnlen(src, capacity - used);
  if (len == capacity - used) return false;
  wmemmove(dst + used, src, len + 1);
  return true;
}
