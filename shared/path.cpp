// Path texts: joining, creating ancestor folders, file and folder tests, file names, shortening for
// display and recognising temporary files. Wildcard resolution and tree deletion are in path_tree.cpp.
#include "shared/path.h"

#include <windows.h>

#include <cwchar>

#include "shared/folder.h"
#include "shared/str.h"

namespace {

constexpr size_t kPathChars = MAX_PATH;  // 260
constexpr size_t kShortenLimit = 32;
constexpr size_t kShortenKeep = 14;

}  // namespace

static bool is_blank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

static bool starts_with(const wchar_t* s, size_t len, const wchar_t* prefix) {
  size_t n = wcslen(prefix);
  return len >= n && wcsncmp(s, prefix, n) == 0;
}

wchar_t* path_JoinN(wchar_t* base, size_t capacity, const wchar_t* rel) {
  if (!base || capacity == 0) return nullptr;
  size_t baseLen = wcsnlen(base, capacity);
  if (baseLen == capacity) {  // not terminated inside its own buffer
    base[0] = 0;
    return nullptr;
  }
  if (!rel) rel = L"";

  // The base as a range [bs, be) of its own buffer: trimmed, without trailing backslashes.
  size_t bs = 0, be = baseLen;
  while (bs < be && is_blank(base[bs])) ++bs;
  while (be > bs && is_blank(base[be - 1])) --be;
  while (be > bs && base[be - 1] == L'\\') --be;

  // The relative part as a range of rel: trimmed, leading backslashes skipped.
  const wchar_t* r = rel;
  size_t rlen = wcslen(rel);
  while (rlen > 0 && is_blank(*r)) ++r, --rlen;
  while (rlen > 0 && is_blank(r[rlen - 1])) --rlen;
  while (rlen > 0 && *r == L'\\') ++r, --rlen;

  // Each leading "..\" goes one folder up; a base without any separator stays as it is.
  while (starts_with(r, rlen, L"..\\")) {
    r += 3;
    rlen -= 3;
    size_t cut = be;
    for (size_t i = be; i > bs; --i) {
      if (base[i - 1] == L'\\') {
        cut = i - 1;
        break;
      }
    }
    if (cut == be) {
      for (size_t i = be; i > bs; --i) {
        if (base[i - 1] == L'/') {
          cut = i - 1;
          break;
        }
      }
    }
    be = cut;
  }
  while (starts_with(r, rlen, L".\\")) r += 2, rlen -= 2;

  size_t total = (be - bs) + (rlen > 0 ? 1 + rlen : 0);
  if (total >= capacity) {
    base[0] = 0;
    return nullptr;
  }
  // rel may lie inside base's buffer: copy it aside before base moves.
  wchar_t* relCopy = nullptr;
  if (rlen > 0) {
    relCopy = static_cast<wchar_t*>(GlobalAlloc(GPTR, (rlen + 1) * sizeof(wchar_t)));
    if (!relCopy) {
      base[0] = 0;
      return nullptr;
    }
    wmemcpy(relCopy, r, rlen);
  }
  wmemmove(base, base + bs, be - bs);
  size_t out = be - bs;
  if (relCopy) {
    base[out++] = L'\\';
    wmemcpy(base + out, relCopy, rlen);
    out += rlen;
    GlobalFree(relCopy);
  }
  base[out] = 0;
  return base;
}

wchar_t* path_Join(wchar_t* base, const wchar_t* rel) { return path_JoinN(base, kPathChars, rel); }

const wchar_t* path_CreateFolders(const wchar_t* path) {
  if (!path) return path;
  size_t len = wcslen(path);
  if (len == 0 || len >= 1024) return path;
  wchar_t work[1024];
  wmemcpy(work, path, len + 1);
  // Backslashes first; once none follows, slashes. The last component is never created.
  size_t pos = 0;
  for (;;) {
    const wchar_t* sep = wcschr(work + pos, L'\\');
    if (!sep) sep = wcschr(work + pos, L'/');
    if (!sep) break;
    size_t at = static_cast<size_t>(sep - work);
    wchar_t keep = work[at];
    work[at] = 0;
    if (at > 0 && GetFileAttributesW(work) == INVALID_FILE_ATTRIBUTES) CreateDirectoryW(work, nullptr);
    work[at] = keep;
    pos = at + 1;
  }
  return path;
}

bool path_IsFile(const wchar_t* path) {
  if (!path) return false;
  size_t len = wcsnlen(path, kPathChars);
  if (len < 3 || len >= kPathChars) return false;
  DWORD attr = GetFileAttributesW(path);
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool path_IsFolder(const wchar_t* path) {
  if (!path) return false;
  size_t len = wcsnlen(path, kPathChars);
  if (len < 1 || len >= kPathChars) return false;
  if (!wcschr(path, L'\\') && !wcschr(path, L'/')) return false;
  wchar_t work[kPathChars];
  wmemcpy(work, path, len + 1);
  while (len > 0 && (work[len - 1] == L' ' || work[len - 1] == L'/' || work[len - 1] == L'\\')) --len;
  work[len] = 0;
  if (len == 0) return false;
  DWORD attr = GetFileAttributesW(work);
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

const wchar_t* path_FileName(const wchar_t* path) {
  if (!path) return path;
  const wchar_t* sep = wcsrchr(path, L'\\');
  if (!sep) sep = wcsrchr(path, L'/');
  return sep ? sep + 1 : path;
}

wchar_t* path_Shorten(wchar_t* dst, const wchar_t* text) {
  if (!dst) return dst;
  if (!text) text = L"";
  size_t len = wcslen(text);
  if (len <= kShortenLimit) {
    wmemcpy(dst, text, len + 1);
    return dst;
  }
  wmemcpy(dst, text, kShortenKeep);
  wmemcpy(dst + kShortenKeep, L"...", 3);
  wmemcpy(dst + kShortenKeep + 3, text + len - kShortenKeep, kShortenKeep);
  dst[2 * kShortenKeep + 3] = 0;
  return dst;
}

bool path_IsTempFile(const wchar_t* path) {
  if (!path) return false;
  size_t len = wcsnlen(path, kPathChars);
  if (len == 0 || len >= kPathChars) return false;
  static const wchar_t kTrim[] = L" \"\t\r\n";
  wchar_t file[kPathChars], temp[kPathChars];
  wmemcpy(file, path, len + 1);
  str_Trim(file, kTrim);
  CharLowerW(file);
  if (folder_Temp(temp)) {
    str_Trim(temp, kTrim);
    CharLowerW(temp);
    size_t fileLen = wcslen(file), tempLen = wcslen(temp);
    size_t common = fileLen < tempLen ? fileLen : tempLen;
    if (common > 4 && wcsncmp(file, temp, common) == 0) return true;
  }
  const wchar_t* dot = wcsrchr(file, L'.');
  return dot && wcscmp(dot, L".tmp") == 0;
}
