// Where a plug-in may come from and how it is loaded. A path is judged by what the file system makes
// of it, never by its text: "..", forward slashes, 8.3 names, letter case, device prefixes, links and
// junctions are all resolved by opening the file and asking for its final name, and only that name
// is compared with the plugins folder (resolved the same way). Loading keeps the current folder out
// of the search for a plug-in's own dependencies, so a DLL planted beside a document is never run.
#include <cwchar>

#include "negora/output/plghost/plugin_list.h"
#include "shared/str.h"

namespace {

constexpr int kPathChars = MAX_PATH;
constexpr DWORD kQuietErrors = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
constexpr DWORD kSearchFlags = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;

}  // namespace

static bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// A drive path ("C:\...") or a UNC or device path ("\\server\...", "\\?\...", "\\.\..."). Relative
// forms ("a.dll", "C:a.dll", "\a.dll") would depend on the current folder or drive.
static bool is_absolute(const wchar_t* path) {
  if (!path || !path[0]) return false;
  if (is_separator(path[0])) return is_separator(path[1]);
  return ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) && path[1] == L':' &&
         is_separator(path[2]);
}

// The final name of an existing file (wantFolder false) or folder (true): full, links followed, long
// names, no "\\?\" prefix. False, with out empty, for anything else or a name past 259 characters.
static bool final_path(const wchar_t* path, bool wantFolder, wchar_t* out) {
  out[0] = 0;
  if (!is_absolute(path)) return false;
  wchar_t full[kPathChars];
  DWORD n = GetFullPathNameW(path, kPathChars, full, nullptr);
  if (n == 0 || n >= DWORD(kPathChars)) return false;

  HANDLE file = CreateFileW(full, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  wchar_t name[kPathChars + 8];
  bool ok = GetFileInformationByHandle(file, &info) &&
            ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == wantFolder;
  if (ok) {
    n = GetFinalPathNameByHandleW(file, name, kPathChars + 8, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    ok = n > 0 && n < DWORD(kPathChars + 8);
  }
  CloseHandle(file);
  if (!ok) return false;

  const wchar_t* rest = name;
  wchar_t unc[kPathChars + 8];
  if (wcsncmp(name, L"\\\\?\\UNC\\", 8) == 0) {
    unc[0] = L'\\';
    unc[1] = L'\\';
    wcscpy(unc + 2, name + 8);
    rest = unc;
  } else if (wcsncmp(name, L"\\\\?\\", 4) == 0) {
    rest = name + 4;
  }
  return str_Copy(out, kPathChars, rest);
}

int plg_ResolveInside(const wchar_t* path, const wchar_t* folder, wchar_t* resolved) {
  if (!resolved) return 0;
  resolved[0] = 0;
  wchar_t file[kPathChars], root[kPathChars];
  if (!final_path(path, false, file) || !final_path(folder, true, root)) return 0;

  // The folder's name followed by a separator: "Plugins2\a.dll" does not lie in "Plugins". A drive's
  // root keeps its separator in its final name, hence the trim.
  int rootLen = int(wcslen(root));
  while (rootLen > 0 && root[rootLen - 1] == L'\\') root[--rootLen] = 0;
  int fileLen = int(wcslen(file));
  if (rootLen == 0 || fileLen <= rootLen + 1 || file[rootLen] != L'\\') return 0;
  if (CompareStringOrdinal(file, rootLen, root, rootLen, TRUE) != CSTR_EQUAL) return 0;
  return str_Copy(resolved, kPathChars, file) ? 1 : 0;
}

HMODULE plg_LoadModule(const wchar_t* path) {
  if (!is_absolute(path)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // No "insert a disk" or "missing entry point" boxes for a broken plug-in; the caller's own mode is
  // back in place before it sees the result.
  DWORD oldMode = 0;
  bool quiet = SetThreadErrorMode(kQuietErrors, &oldMode) != 0;
  HMODULE module = LoadLibraryExW(path, nullptr, kSearchFlags);
  // Systems without the limited search refuse the flags. The altered search path looks in the DLL's
  // own folder and the system folders first, but still reaches the current folder after them: the
  // best those systems offer.
  if (!module && GetLastError() == ERROR_INVALID_PARAMETER) {
    module = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
  DWORD error = GetLastError();
  if (quiet) SetThreadErrorMode(oldMode, nullptr);
  SetLastError(error);
  return module;
}
