// Finding the file named on a command line. Shell verbs and drag and drop onto a program pass a path
// quoted or not, sometimes with blanks and switches around it, so the line is searched for the longest
// text that names an existing file.
#include "shared/file.h"

#include <windows.h>

#include <cwchar>

#include "shared/path.h"
#include "shared/str.h"

namespace {

constexpr size_t kMinLine = 2;
constexpr size_t kMaxLine = 518;
constexpr size_t kFileChars = MAX_PATH;
constexpr size_t kRestChars = 520;
constexpr size_t kSwitchChars = 32;

}  // namespace

static bool is_quote(wchar_t c) { return c == L'"' || c == L'\''; }

static bool is_blank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

// Appends count characters to a rest buffer of kRestChars.
static void append_rest(wchar_t* rest, const wchar_t* s, size_t count) {
  size_t used = wcslen(rest);
  if (count > kRestChars - 1 - used) count = kRestChars - 1 - used;
  wmemcpy(rest + used, s, count);
  rest[used + count] = 0;
}

static bool is_file_range(const wchar_t* s, size_t len) {
  if (len < 3 || len >= kFileChars) return false;
  wchar_t candidate[kFileChars];
  wmemcpy(candidate, s, len);
  candidate[len] = 0;
  return path_IsFile(candidate);
}

static void copy_range(wchar_t* dst, const wchar_t* s, size_t len) {
  wmemcpy(dst, s, len);
  dst[len] = 0;
}

// Step 1: a quoted part that names an existing file.
static bool find_quoted(const wchar_t* line, size_t len, wchar_t* file, wchar_t* rest) {
  for (size_t i = 0; i < len; ++i) {
    if (!is_quote(line[i])) {
      append_rest(rest, line + i, 1);
      continue;
    }
    size_t open = i, close = open + 1;
    while (close < len && line[close] != line[open]) ++close;
    if (is_file_range(line + open + 1, close - open - 1)) {
      copy_range(file, line + open + 1, close - open - 1);
      if (close < len) append_rest(rest, line + close + 1, len - close - 1);
      return true;
    }
    // A quoted argument that is not a file stays in rest as it was written.
    size_t end = close < len ? close + 1 : len;
    append_rest(rest, line + open, end - open);
    i = end - 1;
  }
  return false;
}

// Step 3: the longest text from each start position that names an existing file. Candidates that
// begin or end with a blank are passed over: the file system ignores trailing blanks, and the
// blank belongs to rest.
static bool find_unquoted(const wchar_t* line, size_t len, wchar_t* file, wchar_t* rest) {
  for (size_t start = 0; start < len; ++start) {
    if (start > 0 && !is_blank(line[start - 1]) && !is_quote(line[start - 1])) continue;
    if (is_blank(line[start])) continue;
    size_t longest = len - start;
    if (longest >= kFileChars) longest = kFileChars - 1;
    for (size_t n = longest; n >= 2; --n) {
      if (is_blank(line[start + n - 1])) continue;
      if (!is_file_range(line + start, n)) continue;
      copy_range(file, line + start, n);
      copy_range(rest, line, start);
      append_rest(rest, line + start + n, len - start - n);
      return true;
    }
  }
  return false;
}

static bool ends_with_lnk(const wchar_t* path) {
  size_t len = wcslen(path);
  return len >= 4 && lstrcmpiW(path + len - 4, L".lnk") == 0;
}

bool cmd_SplitFileArgument(wchar_t* file, const wchar_t* cmdLine, wchar_t* rest) {
  if (!file || !rest) return false;
  file[0] = 0;
  rest[0] = 0;
  if (!cmdLine) return false;
  size_t len = wcsnlen(cmdLine, kMaxLine + 1);
  if (len < kMinLine || len > kMaxLine) return false;

  bool found = find_quoted(cmdLine, len, file, rest);
  if (!found) {
    file[0] = 0;
    rest[0] = 0;
    wchar_t whole[kMaxLine + 1];
    wmemcpy(whole, cmdLine, len + 1);
    str_Trim(whole, L" \t\r\n");
    if (path_IsFile(whole)) {
      str_Copy(file, kFileChars, whole);
      found = true;
    }
  }
  if (!found) found = find_unquoted(cmdLine, len, file, rest);
  if (!found) {
    file[0] = 0;
    rest[0] = 0;
    if (len < kSwitchChars && wcschr(cmdLine, L'/') && !wcschr(cmdLine, L'.')) {
      copy_range(rest, cmdLine, len);  // a switch such as "/silent"
    } else {
      copy_range(file, cmdLine, len < kFileChars ? len : kFileChars - 1);
    }
    return false;
  }
  if (ends_with_lnk(file)) {
    wchar_t target[kFileChars];
    if (link_Resolve(target, file)) str_Copy(file, kFileChars, target);
  }
  return true;
}
