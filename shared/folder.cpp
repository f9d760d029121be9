// The suite's folders. Installed programs keep their data in the machine-wide folders of Windows,
// opened up so that every user of the machine can write there; a portable copy (one that carries the
// portable mark) keeps everything beside itself under "Portable". The portable-mode flag and the
// suite folder are decided once per process.
#include "shared/folder.h"

#include <windows.h>
#include <shlobj.h>

#include <cwchar>

#include "shared/file.h"
#include "shared/path.h"
#include "shared/portable.h"
#include "shared/str.h"
#include "shared/suite_config.h"

namespace {

constexpr size_t kPathChars = MAX_PATH;
constexpr wchar_t kProduct[] = L"Tessaro";
constexpr wchar_t kPortableData[] = L"Portable\\Sys\\AppData";
constexpr wchar_t kPortableContent[] = L"Portable\\Extras\\Content";
constexpr wchar_t kBlanks[] = L" \t\r\n";
constexpr ULONGLONG kWritableRetestMs = 60 * 1000;

// Every standard and specific right; generic read, generic write and read control.

int g_portable = -1;  // -1 until decided
wchar_t g_suite_folder[kPathChars];

// The last writability test of the configured temporary folder.
wchar_t g_tested_folder[kPathChars];
bool g_tested_writable = false;
ULONGLONG g_tested_at = 0;

}  // namespace

// The running program's folder, without trailing separator.
static bool program_folder(wchar_t* out) {
  wchar_t path[kPathChars];
  DWORD n = GetModuleFileNameW(nullptr, path, kPathChars);
  if (n == 0 || n >= kPathChars) return false;  // a cut name is not terminated
  path[n] = 0;
  wchar_t* sep = wcsrchr(path, L'\\');
  if (!sep) sep = wcsrchr(path, L'/');
  if (!sep) return false;
  *sep = 0;
  str_Copy(out, kPathChars, path);
  return true;
}

static void decide() {
  if (g_portable < 0) g_portable = portable_HasMark(nullptr) ? 1 : 0;
  if (!path_IsFolder(g_suite_folder)) {
    if (!program_folder(g_suite_folder)) g_suite_folder[0] = 0;
  }
}

// Creates the folder itself (path_CreateFolders never creates the last component).
static void create_folder(const wchar_t* folder) {
  wchar_t probe[kPathChars];
  str_Copy(probe, folder);
  if (path_Join(probe, L"*")) path_CreateFolders(probe);
}

static bool portable_folder(wchar_t* path, const wchar_t* rel) {
  wchar_t folder[kPathChars];
  str_Copy(folder, g_suite_folder);
  if (!folder[0] || !path_Join(folder, rel)) return false;
  create_folder(folder);
  str_Copy(path, kPathChars, folder);
  return true;
}

static bool installed_folder(wchar_t* path, int csidl) {
  wchar_t folder[kPathChars];
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder)) &&
      FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_DEFAULT, folder))) {
    return false;
  }
  if (!path_Join(folder, kProduct)) return false;
  create_folder(folder);
  // Every user writes here; a failed grant (no such account, no access lists) leaves the folder usable.
  file_GrantSharedAccess(folder);
  str_Copy(path, kPathChars, folder);
  return true;
}

bool folder_IsPortable() {
  decide();
  return g_portable == 1;
}

bool folder_Suite(wchar_t* path) {
  decide();
  if (!path || !g_suite_folder[0]) return false;
  str_Copy(path, kPathChars, g_suite_folder);
  return true;
}

bool folder_Data(wchar_t* path) {
  if (!path) return false;
  if (folder_IsPortable()) return portable_folder(path, kPortableData);
  return installed_folder(path, CSIDL_COMMON_APPDATA);
}

bool folder_Content(wchar_t* path) {
  if (!path) return false;
  if (folder_IsPortable()) return portable_folder(path, kPortableContent);
  return installed_folder(path, CSIDL_COMMON_DOCUMENTS);
}

bool folder_Temp(wchar_t* path) {
  if (!path) return false;
  wchar_t system[kPathChars];
  DWORD n = GetTempPathW(kPathChars, system);
  if (n == 0 || n >= kPathChars) return false;
  str_Copy(path, kPathChars, system);
  if (folder_IsPortable()) return true;

  // The configured folder, when one is set and it was writable at its last test.
  wchar_t configured[kPathChars] = L"";
  if (suite_ReadConfig()) {
    wcsncpy(configured, suite_Config()->tempFolder, 63);
    configured[63] = 0;
  }
  str_Trim(configured, kBlanks);
  if (wcslen(configured) < 2) return true;

  // The remembered answer belongs to the folder that was tested: a newly configured folder is
  // tested at once rather than inheriting the old folder's answer.
  ULONGLONG now = GetTickCount64();
  if (g_tested_at == 0 || now - g_tested_at > kWritableRetestMs || wcscmp(g_tested_folder, configured) != 0) {
    wchar_t probe[kPathChars];
    str_Copy(probe, configured);
    if (path_Join(probe, L"*")) path_CreateFolders(probe);
    g_tested_writable = folder_IsWritable(configured);
    str_Copy(g_tested_folder, configured);
    g_tested_at = now ? now : 1;
  }
  if (g_tested_writable) {
    str_Copy(path, kPathChars, configured);
    size_t len = wcslen(path);
    if (path[len - 1] != L'\\' && path[len - 1] != L'/') str_Append(path, kPathChars, L"\\");
  }
  return true;
}

bool folder_IsWritable(const wchar_t* folder) {
  if (!folder) return false;
  size_t len = wcsnlen(folder, kPathChars);
  if (len < 1 || len >= kPathChars) return false;
  static const wchar_t* const kNames[] = {L"_tst$54321.tmp", L"_tst$98765.tmp"};
  for (const wchar_t* name : kNames) {
    wchar_t file[kPathChars];
    str_Copy(file, folder);
    if (!path_Join(file, name)) return false;
    path_CreateFolders(file);
    HANDLE h = CreateFileW(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) continue;
    CloseHandle(h);
    SetFileAttributesW(file, FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(file);
    return true;
  }
  return false;
}
