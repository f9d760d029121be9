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

int portable = -1;  // -1 until decided
wchar_t suiteFolder[kPathChars];

// The last writability test of the configured temporary folder.
wchar_t testedFolder[kPathChars];
bool testedWritable = false;
ULONGLONG testedAt = 0;

}  // namespace

// The running program's folder, without trailing separator.
static bool ProgramFolder(wchar_t* out) {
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

static void Decide() {
  if (portable < 0) portable = portable_HasMark(nullptr) ? 1 : 0;
  if (!path_IsFolder(suiteFolder)) {
    if (!ProgramFolder(suiteFolder)) suiteFolder[0] = 0;
  }
}

// Creates the folder itself (path_CreateFolders never creates the last component).
static void CreateFolder(const wchar_t* folder) {
  wchar_t probe[kPathChars];
  str_Copy(probe, folder);
  if (path_Join(probe, L"*")) path_CreateFolders(probe);
}

static bool PortableFolder(wchar_t* path, const wchar_t* rel) {
  wchar_t folder[kPathChars];
  str_Copy(folder, suiteFolder);
  if (!folder[0] || !path_Join(folder, rel)) return false;
  CreateFolder(folder);
  str_Copy(path, kPathChars, folder);
  return true;
}

static bool InstalledFolder(wchar_t* path, int csidl) {
  wchar_t folder[kPathChars];
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder)) &&
      FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_DEFAULT, folder))) {
    return false;
  }
  if (!path_Join(folder, kProduct)) return false;
  CreateFolder(folder);
  // Every user writes here; a failed grant (no such account, no access lists) leaves the folder usable.
  file_GrantSharedAccess(folder);
  str_Copy(path, kPathChars, folder);
  return true;
}

bool folder_IsPortable() {
  Decide();
  return portable == 1;
}

bool folder_Suite(wchar_t* path) {
  Decide();
  if (!path || !suiteFolder[0]) return false;
  str_Copy(path, kPathChars, suiteFolder);
  return true;
}

bool folder_Data(wchar_t* path) {
  if (!path) return false;
  if (folder_IsPortable()) return PortableFolder(path, kPortableData);
  return InstalledFolder(path, CSIDL_COMMON_APPDATA);
}

bool folder_Content(wchar_t* path) {
  if (!path) return false;
  if (folder_IsPortable()) return PortableFolder(path, kPortableContent);
  return InstalledFolder(path, CSIDL_COMMON_DOCUMENTS);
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
  if (testedAt == 0 || now - testedAt > kWritableRetestMs || wcscmp(testedFolder, configured) != 0) {
    wchar_t probe[kPathChars];
    str_Copy(probe, configured);
    if (path_Join(probe, L"*")) path_CreateFolders(probe);
    testedWritable = folder_IsWritable(configured);
    str_Copy(testedFolder, configured);
    testedAt = now ? now : 1;
  }
  if (testedWritable) {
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
