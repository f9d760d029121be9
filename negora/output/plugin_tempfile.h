// The temporary output file of a format plug-in, as the plug-in kit registers it with the host. The
// kit writes a plug-in's output into a temporary file beside the target and moves it over the target
// at the end; a plug-in that faults (or returns without cleaning up) would leave that file open
// beside the target until the program ends. So the kit records the file and its open handle in the
// host's temporary state store under kPlgTempFileEntry while the file exists, and the host, after
// every save call, closes and removes what is still recorded there. The host trusts the entry only
// for a file of the kit's name pattern in the target's own folder, and a handle that is open on
// exactly that file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cwchar>

// The store entry's name; the entry holds a PlgTempFile.
inline constexpr wchar_t kPlgTempFileEntry[] = L"HOST.OUTPUT_TEMP_FILE";

// The kit's temporary names: "~fx", 8 lower-case hexadecimal digits, ".tmp".
inline constexpr wchar_t kPlgTempPrefix[] = L"~fx";
inline constexpr wchar_t kPlgTempSuffix[] = L".tmp";
constexpr int kPlgTempDigits = 8;

// A path of up to 259 characters in its long form ("\\?\UNC\" before a network path) with a
// temporary name in place of the target's name.
constexpr int kPlgTempPathChars = 260 + 32;

struct PlgTempFile {
  uint64_t handle;                  // the file's open handle (a HANDLE's value)
  wchar_t path[kPlgTempPathChars];  // the file's full path in the long form, NUL-terminated
};

// The full path of file in the long form ("\\?\C:\..." or "\\?\UNC\server\..."), which takes
// names past MAX_PATH, into out (kPlgTempPathChars); false when it cannot be had or does not fit.
inline bool plgtemp_LongForm(const wchar_t* file, wchar_t* out) {
  wchar_t full[kPlgTempPathChars];
  const DWORD n = GetFullPathNameW(file, kPlgTempPathChars, full, nullptr);
  if (n == 0 || n >= DWORD(kPlgTempPathChars)) return false;
  const wchar_t* prefix = L"\\\\?\\";
  const wchar_t* rest = full;
  if (wcsncmp(full, L"\\\\?\\", 4) == 0 || wcsncmp(full, L"\\\\.\\", 4) == 0) {
    prefix = L"";
  } else if (full[0] == L'\\' && full[1] == L'\\') {
    prefix = L"\\\\?\\UNC\\";
    rest = full + 2;
  }
  if (wcslen(prefix) + wcslen(rest) >= size_t(kPlgTempPathChars)) return false;
  wcscpy(out, prefix);
  wcscat(out, rest);
  return true;
}

// The characters of path up to and with its last separator.
inline size_t plgtemp_FolderChars(const wchar_t* path) {
  const wchar_t* slash = wcsrchr(path, L'\\');
  return slash ? size_t(slash - path) + 1 : 0;
}
