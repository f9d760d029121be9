// Resolving a path with wildcards in any component (path_delete.cpp deletes whole trees).
#include <windows.h>

#include <cwchar>

#include "shared/path.h"
#include "shared/str.h"

namespace {

constexpr size_t kPathChars = MAX_PATH;
constexpr size_t kMaxComponents = 64;

struct Component {
  size_t start;
  size_t len;
};

}  // namespace

static bool has_wildcard(const wchar_t* s, size_t len) {
  for (size_t i = 0; i < len; ++i) {
    if (s[i] == L'*' || s[i] == L'?') return true;
  }
  return false;
}

static bool is_dots(const wchar_t* name) { return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0; }

static bool exists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// Joins one component (given as a range) onto base.
static bool join_part(wchar_t* base, const wchar_t* s, size_t len) {
  wchar_t part[kPathChars];
  if (len >= kPathChars) return false;
  wmemcpy(part, s, len);
  part[len] = 0;
  return path_Join(base, part) != nullptr;
}

// The full path of a match found in parent.
static bool match_path(wchar_t* out, const wchar_t* parent, const wchar_t* name) {
  wchar_t* filePart = nullptr;
  DWORD n = parent[0] ? SearchPathW(parent, name, nullptr, kPathChars, out, &filePart)
                      : GetFullPathNameW(name, kPathChars, out, &filePart);
  if (n > 0 && n < kPathChars) return true;
  if (!str_Copy(out, kPathChars, parent)) return false;
  return path_Join(out, name) != nullptr;
}

wchar_t* path_ResolvePattern(const wchar_t* pattern, wchar_t* dst) {
  if (!pattern || !dst) return nullptr;
  size_t len = wcsnlen(pattern, kPathChars);
  if (len < 3 || len >= kPathChars) return nullptr;
  if (path_IsFile(pattern) || path_IsFolder(pattern)) {
    wmemcpy(dst, pattern, len + 1);
    return dst;
  }

  Component comps[kMaxComponents];
  size_t count = 0;
  for (size_t i = 0, start = 0; i <= len; ++i) {
    if (i == len || pattern[i] == L'\\' || pattern[i] == L'/') {
      // Empty components (doubled separators) carry nothing but the first one.
      if (i > start || count == 0) {
        if (count == kMaxComponents) return nullptr;
        comps[count++] = {start, i - start};
      }
      start = i + 1;
    }
  }

  wchar_t built[kPathChars];
  wchar_t parent[kPathChars] = L"";
  wmemcpy(built, pattern + comps[0].start, comps[0].len);
  built[comps[0].len] = 0;
  for (size_t c = 0; c < count; ++c) {
    const wchar_t* s = pattern + comps[c].start;
    if (c > 0) {
      str_Copy(parent, built);
      if (!join_part(built, s, comps[c].len)) return nullptr;
    }
    if (!has_wildcard(s, comps[c].len)) continue;

    // The components after the wildcard one, to be joined onto each match.
    wchar_t tail[kPathChars] = L"";
    for (size_t t = c + 1; t < count; ++t) {
      size_t used = wcslen(tail);
      size_t need = comps[t].len + (used ? 1 : 0);
      if (used + need >= kPathChars) return nullptr;
      if (used) tail[used++] = L'\\';
      wmemcpy(tail + used, pattern + comps[t].start, comps[t].len);
      tail[used + comps[t].len] = 0;
    }
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(built, &found);
    if (find == INVALID_HANDLE_VALUE) return nullptr;
    wchar_t* result = nullptr;
    do {
      if (is_dots(found.cFileName)) continue;
      wchar_t candidate[kPathChars];
      if (!match_path(candidate, parent, found.cFileName)) continue;
      if (tail[0] && !path_Join(candidate, tail)) continue;
      result = path_ResolvePattern(candidate, dst);
    } while (!result && FindNextFileW(find, &found));
    FindClose(find);
    return result;
  }
  if (!exists(built)) return nullptr;
  str_Copy(dst, kPathChars, built);
  return dst;
}
