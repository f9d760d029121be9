// The suite's folders. Installed programs keep their data in the machine-wide folders of Windows,
// opened up so that every user of the machine can write there; a portable copy (one that carries the
// portable mark) keeps everything beside itself under "Portable". The portable-mode flag and the
// suite folder are decided once per process.
#include "shared/folder.h"

#include <windows.h>
#include <aclapi.h>
#include <shlobj.h>

#include <cwchar>
#include <cwctype>
#include <initializer_list>

#include "shared/datafile.h"
#include "shared/path.h"
#include "shared/portable.h"
#include "shared/random.h"
#include "shared/str.h"
#include "shared/suite_config.h"

namespace {

constexpr size_t kPathChars = MAX_PATH;
constexpr wchar_t kProduct[] = L"Tessaro";
constexpr wchar_t kPortableData[] = L"Portable\\Sys\\AppData";
constexpr wchar_t kPortableContent[] = L"Portable\\Extras\\Content";
constexpr wchar_t kBlanks[] = L" \t\r\n";
constexpr ULONGLONG kWritableRetestMs = 60 * 1000;

int g_portable = -1;  // -1 until decided
wchar_t g_suite_folder[kPathChars];

// The last writability test of the configured temporary folder.
wchar_t g_tested_folder[kPathChars];
bool g_tested_writable = false;
ULONGLONG g_tested_at = 0;

// Whether the installed data and content folders were opened up to every user in this process.
bool g_data_shared = false;
bool g_content_shared = false;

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

// The folder is made and judged as the root of what the suite writes there: a folder that another
// account planted as a link is neither written into nor opened up. The grant is made once a process.
static bool installed_folder(wchar_t* path, int csidl, bool* shared) {
  wchar_t folder[kPathChars];
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, folder)) &&
      FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_DEFAULT, folder))) {
    return false;
  }
  if (!path_Join(folder, kProduct)) return false;
  const bool own = datafile_MakeFolder(folder, folder);
  if (own && !*shared) {
    // Every user writes here; a failed grant (no such account, no access lists) leaves the folder usable.
    datafile_ShareFolder(folder, folder);
    *shared = true;
  }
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
  return installed_folder(path, CSIDL_COMMON_APPDATA, &g_data_shared);
}

bool folder_Content(wchar_t* path) {
  if (!path) return false;
  if (folder_IsPortable()) return portable_folder(path, kPortableContent);
  return installed_folder(path, CSIDL_COMMON_DOCUMENTS, &g_content_shared);
}

// Whether the handle's owner is the user this process runs as, the administrators or the system: a
// folder that another account owns could be changed under the program's feet.
static bool trusted_owner(HANDLE handle) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &sd) !=
          ERROR_SUCCESS ||
      !owner) {
    return false;
  }
  bool trusted = false;
  for (WELL_KNOWN_SID_TYPE type : {WinBuiltinAdministratorsSid, WinLocalSystemSid}) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    if (CreateWellKnownSid(type, nullptr, sid, &size) && EqualSid(sid, owner)) trusted = true;
  }
  HANDLE token = nullptr;
  if (!trusted && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    BYTE buffer[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) {
      trusted = EqualSid(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, owner);
    }
    CloseHandle(token);
  }
  LocalFree(sd);
  return trusted;
}

// A configured temporary folder is used only when it is an existing folder on a local drive, named by
// an absolute path, reached without any link, owned as trusted_owner says and writable. Nothing is
// created on the way: the configuration file is one that any account of the machine may write.
static bool usable_temp(const wchar_t* folder) {
  if (!iswalpha(folder[0]) || folder[1] != L':' || (folder[2] != L'\\' && folder[2] != L'/')) return false;
  const wchar_t drive[] = {folder[0], L':', L'\\', 0};
  const UINT type = GetDriveTypeW(drive);
  if (type != DRIVE_FIXED && type != DRIVE_REMOVABLE && type != DRIVE_RAMDISK) return false;
  wchar_t full[kPathChars];
  const DWORD n = GetFullPathNameW(folder, kPathChars, full, nullptr);
  if (n == 0 || n >= kPathChars) return false;
  size_t len = wcslen(full);
  while (len > 3 && (full[len - 1] == L'\\' || full[len - 1] == L'/')) full[--len] = 0;

  HANDLE handle = CreateFileW(full, FILE_READ_ATTRIBUTES | READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  wchar_t final[kPathChars + 8];
  const DWORD f = GetFinalPathNameByHandleW(handle, final, kPathChars + 8, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  // The final path names where the system really opened the folder: any link on the way shows.
  bool ok = GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && f > 4 && f < kPathChars + 8 &&
            wcsncmp(final, L"\\\\?\\", 4) == 0;
  if (ok) {
    size_t fl = wcslen(final);
    while (fl > 7 && final[fl - 1] == L'\\') final[--fl] = 0;
    ok = _wcsicmp(final + 4, full) == 0 && trusted_owner(handle);
  }
  CloseHandle(handle);
  return ok && folder_IsWritable(full);
}

bool folder_Temp(wchar_t* path) {
  if (!path) return false;
  wchar_t system[kPathChars];
  DWORD n = GetTempPathW(kPathChars, system);
  if (n == 0 || n >= kPathChars) return false;
  str_Copy(path, kPathChars, system);
  if (folder_IsPortable()) return true;

  // The configured folder, when one is set and it was usable at its last test.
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
    g_tested_writable = usable_temp(configured);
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
  // A fresh name each time, made anew and gone when closed: nothing that stands in the folder, a
  // planted link included, is ever opened or deleted by the test. A second name covers a collision.
  for (int attempt = 0; attempt < 2; ++attempt) {
    wchar_t name[40], file[kPathChars];
    str_Copy(file, folder);
    if (!random_Name(name, 40, L"_tst$", L".tmp") || !path_Join(file, name)) return false;
    HANDLE h = CreateFileW(file, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) continue;
    CloseHandle(h);
    return true;
  }
  return false;
}
