// Copying a folder tree for the portable wizard, with one log line per copied file. The line formats
// nest: a file two folders down is shown as "first/second/name" inside the caller's format. Names are
// never used as format strings, so a per-cent sign in a file name is shown as it is.
#include "roamkit/wiz.h"

#include <cwchar>

#include "shared/datafile.h"
#include "shared/path.h"
#include "shared/random.h"
#include "shared/str.h"

namespace {

constexpr size_t kFormatChars = 1024;

// One folder level of a copy. Lives on the heap: folders may nest as deep as paths allow.
struct Level {
  WIN32_FIND_DATAW found;
  wchar_t source[kWizPathChars];
  wchar_t target[kWizPathChars];
  wchar_t entrySource[kWizPathChars];
  wchar_t entryTarget[kWizPathChars];
  wchar_t subFormat[kFormatChars];
};

// The line of one file, built and shown at once; not kept across the recursion.
wchar_t g_line_buffer[kFormatChars];

}  // namespace

// Appends text to dst at *len, doubling per-cent signs when escape is set. False when it does not fit
// (dst then holds what fitted).
static bool append(wchar_t* dst, size_t capacity, size_t* len, const wchar_t* text, bool escape) {
  for (const wchar_t* p = text; *p; ++p) {
    size_t need = (escape && *p == L'%') ? 2 : 1;
    if (*len + need >= capacity) {
      dst[*len] = 0;
      return false;
    }
    dst[(*len)++] = *p;
    if (need == 2) dst[(*len)++] = L'%';
  }
  dst[*len] = 0;
  return true;
}

// The format for the level below: the placeholder of fmt becomes the folder's name (escaped, so
// that it stays literal), a slash and a new placeholder; everything else is kept as it is.
static bool nest_format(wchar_t* dst, size_t capacity, const wchar_t* fmt, const wchar_t* folderName) {
  size_t len = 0;
  dst[0] = 0;
  bool filled = false;
  for (const wchar_t* p = fmt; *p; ++p) {
    wchar_t pair[3] = {p[0], 0, 0};
    if (p[0] == L'%' && (p[1] == L'%' || p[1] == L's')) {
      pair[1] = p[1];
      ++p;
      if (pair[1] == L's' && !filled) {
        filled = true;
        if (!append(dst, capacity, &len, folderName, true) || !append(dst, capacity, &len, L"/%s", false)) return false;
        continue;
      }
    }
    if (!append(dst, capacity, &len, pair, false)) return false;
  }
  return true;
}

// Copies from into a new file of a random name beside to, then moves it over to: whatever another
// account may have put at the name (a link, dangling or not, or a second name of another file) is
// replaced as a name, never written through. False, with nothing left behind, on failure.
static bool copy_as_new(const wchar_t* from, const wchar_t* to) {
  wchar_t temp[kWizPathChars], name[40];
  str_Copy(temp, to);
  wchar_t* cut = wcsrchr(temp, L'\\');
  if (!cut || !random_Name(name, 40, L"~tes", L".tmp")) return false;
  cut[1] = 0;
  if (!str_Append(temp, name)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  if (!CopyFileW(from, temp, TRUE)) return false;
  if (MoveFileExW(temp, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  const DWORD error = GetLastError();
  SetFileAttributesW(temp, FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(temp);
  SetLastError(error);
  return false;
}

// Copies one file; without overwrite an existing copy makes it fail with ERROR_FILE_EXISTS. The
// source's attributes (read-only included) are given to the copy.
static bool copy_one(const wchar_t* from, const wchar_t* to, bool overwrite, DWORD attributes) {
  if (overwrite) {
    if (!wiz_CopyFileOver(from, to)) return false;
  } else if (datafile_IsOwnFile(to)) {
    SetLastError(ERROR_FILE_EXISTS);
    return false;
  } else if (!copy_as_new(from, to)) {
    return false;
  }
  // The copy usually has them already; setting them again costs a file-system round trip per file.
  if (GetFileAttributesW(to) != attributes) SetFileAttributesW(to, attributes);
  return true;
}

// printf-style filling of "%s" and "%%"; escape doubles the per-cent signs of the arguments.
static bool fill_args(wchar_t* dst, size_t capacity, const wchar_t* fmt, const wchar_t* const* args, int count,
                      bool escape) {
  if (!dst || capacity == 0) return false;
  dst[0] = 0;
  if (!fmt) return false;
  size_t len = 0;
  int next = 0;
  for (const wchar_t* p = fmt; *p; ++p) {
    if (p[0] == L'%' && p[1] == L'%') {
      ++p;
      if (!append(dst, capacity, &len, L"%", false)) return false;
    } else if (p[0] == L'%' && p[1] == L's' && next < count) {
      ++p;
      const wchar_t* arg = args[next++];
      if (!append(dst, capacity, &len, arg ? arg : L"", escape)) return false;
    } else {
      wchar_t one[2] = {p[0], 0};
      if (!append(dst, capacity, &len, one, false)) return false;
    }
  }
  return true;
}

bool wiz_CopyFileOver(const wchar_t* from, const wchar_t* to) {
  // A read-only, hidden or system copy refuses to be replaced (a hidden Desktop.ini of an earlier
  // copy, say): clear those marks first, and give them back when the copy fails after all. Only a
  // plain file of the folder's own gets its marks changed: through a link they would be another's.
  constexpr DWORD kBlocking = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  DWORD old = GetFileAttributesW(to);
  bool cleared = old != INVALID_FILE_ATTRIBUTES && !(old & FILE_ATTRIBUTE_DIRECTORY) && (old & kBlocking) &&
                 datafile_IsOwnFile(to) && SetFileAttributesW(to, old & ~kBlocking);
  if (copy_as_new(from, to)) return true;
  DWORD error = GetLastError();
  if (cleared) SetFileAttributesW(to, old);
  SetLastError(error);
  return false;
}

bool wiz_FillFormat(wchar_t* dst, size_t capacity, const wchar_t* fmt, const wchar_t* const* args, int count) {
  return fill_args(dst, capacity, fmt, args, count, true);
}

bool wiz_FillText(wchar_t* dst, size_t capacity, const wchar_t* fmt, const wchar_t* const* args, int count) {
  return fill_args(dst, capacity, fmt, args, count, false);
}

int folder_CopyTree(const wchar_t* source, const wchar_t* target, bool overwrite, HWND progress,
                    const wchar_t* lineFormat, int* failures) {
  if (!source || !target) return 0;
  if (wcslen(source) >= kWizPathChars || wcslen(target) >= kWizPathChars) return 0;
  Level* level = static_cast<Level*>(GlobalAlloc(GPTR, sizeof(Level)));
  if (!level) return 0;
  str_Copy(level->source, source);
  str_Copy(level->target, target);

  int count = 0;
  // A folder of the target tree that is a link (another account may have made the destination's
  // folders ahead of the copy) is never entered.
  const DWORD existing = GetFileAttributesW(target);
  if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY) &&
      !datafile_IsOwnFolder(target, target)) {
    if (failures) ++*failures;
    wiz_LogText(progress, L".. .. Copying Failed!!!");
    GlobalFree(level);
    return 0;
  }
  bool targetMade = false;  // the target folder is made once, before its first file
  str_Copy(level->entrySource, source);
  HANDLE find =
      path_Join(level->entrySource, L"*") ? FindFirstFileW(level->entrySource, &level->found) : INVALID_HANDLE_VALUE;
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const wchar_t* name = level->found.cFileName;
      if (wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0) continue;
      if (const wchar_t* sep = wcsrchr(name, L'\\')) name = sep + 1;

      str_Copy(level->entrySource, level->source);
      str_Copy(level->entryTarget, level->target);
      bool joined = path_Join(level->entrySource, name) && path_Join(level->entryTarget, name);
      DWORD attributes = joined ? GetFileAttributesW(level->entrySource) : INVALID_FILE_ATTRIBUTES;
      if (!joined) {
        // A path too long to name: the entry cannot be copied.
        if (failures) ++*failures;
        continue;
      }
      if (attributes == INVALID_FILE_ATTRIBUTES) continue;

      if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        const wchar_t* below = lineFormat;
        if (progress && lineFormat) {
          nest_format(level->subFormat, kFormatChars, lineFormat, name);
          below = level->subFormat;
        }
        count += folder_CopyTree(level->entrySource, level->entryTarget, overwrite, progress, below, failures);
        continue;
      }

      if (progress && lineFormat) {
        const wchar_t* args[] = {name};
        wiz_FillText(g_line_buffer, kFormatChars, lineFormat, args, 1);
        wiz_Log(progress, g_line_buffer);
      }
      if (!targetMade) {
        path_CreateFolders(level->entryTarget);
        targetMade = true;
      }
      if (copy_one(level->entrySource, level->entryTarget, overwrite, attributes)) {
        ++count;
      } else if (overwrite || GetLastError() != ERROR_FILE_EXISTS) {
        if (failures) ++*failures;
        wiz_LogText(progress, L".. .. Copying Failed!!!");
      }
    } while (FindNextFileW(find, &level->found));
    FindClose(find);
  }
  GlobalFree(level);
  return count;
}
