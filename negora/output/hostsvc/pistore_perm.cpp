// The permanent half of the plug-in state store: one file "<name>.bin" per entry in the Plugins
// folder of the suite's data folder, holding the entry's bytes and nothing else. Names come from
// plug-ins, so a name is used only when it passes the name rules and the path the system resolves
// from it is exactly the Plugins folder, a backslash and the name with ".bin": nothing dropped,
// nothing redirected to a device or another folder.
#include <windows.h>

#include "negora/output/hostsvc/pistore.h"
#include "shared/datafile.h"
#include "shared/folder.h"
#include "shared/path.h"
#include "shared/str.h"

static const wchar_t kFolderName[] = L"Plugins";
static const wchar_t kExtension[] = L".bin";

static wchar_t g_folder[MAX_PATH];  // test-only override of the Plugins folder

// The full path of the Plugins folder, without a trailing backslash.
static bool plugins_folder(wchar_t* folder) {
  wchar_t given[MAX_PATH];
  if (g_folder[0]) {
    str_Copy(given, g_folder);
  } else if (!folder_Data(given) || !path_Join(given, kFolderName)) {
    return false;
  }
  const DWORD n = GetFullPathNameW(given, MAX_PATH, folder, nullptr);
  if (n == 0 || n >= MAX_PATH) return false;
  size_t len = wcslen(folder);
  while (len > 0 && folder[len - 1] == L'\\') folder[--len] = 0;
  return len > 0;
}

// The entry's file: <Plugins folder>\<name>.bin, checked after the system has resolved it. path
// holds MAX_PATH characters. False, with nothing touched, for a name that is refused.
static bool entry_path(const wchar_t* name, wchar_t* path) {
  if (!pistore_IsPermName(name)) return false;
  wchar_t folder[MAX_PATH];
  if (!plugins_folder(folder)) return false;
  wchar_t wanted[MAX_PATH];
  if (!str_Copy(wanted, folder) || !str_Append(wanted, L"\\") || !str_Append(wanted, name) ||
      !str_Append(wanted, kExtension)) {
    return false;
  }
  const DWORD n = GetFullPathNameW(wanted, MAX_PATH, path, nullptr);
  if (n == 0 || n >= MAX_PATH) return false;
  // The resolved path must be the joined one unchanged and must lie directly in the folder.
  const size_t folderLen = wcslen(folder);
  if (wcscmp(path, wanted) != 0 || wcsncmp(path, folder, folderLen) != 0 || path[folderLen] != L'\\') return false;
  return wcspbrk(path + folderLen + 1, L"\\/:") == nullptr;
}

void pistore_SetPermFolder(const wchar_t* folder) { str_Copy(g_folder, folder ? folder : L""); }

int32_t pistore_PermRead(const wchar_t* name, void* data, int32_t size) {
  if (!name || !data || size < 1) return 0;
  wchar_t path[MAX_PATH];
  if (!entry_path(name, path)) return 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD got = 0;
  const BOOL ok = ReadFile(file, data, static_cast<DWORD>(size), &got, nullptr);
  CloseHandle(file);
  return ok ? static_cast<int32_t>(got) : 0;
}

int32_t pistore_PermWrite(const wchar_t* name, void* data, int32_t size) {
  if (!name || !data) return 0;
  wchar_t path[MAX_PATH];
  if (!entry_path(name, path)) return 0;
  if (size <= 0) return datafile_Delete(path) ? 1 : 0;
  const DWORD count = static_cast<DWORD>(size < kPiPermMaxBytes ? size : kPiPermMaxBytes);
  // Plug-ins run under every account of the machine and share their settings.
  if (!datafile_Write(path, data, count, true)) {
    MessageBeep(MB_ICONERROR);
    return 0;
  }
  return static_cast<int32_t>(count);
}

int32_t pistore_PermSize(const wchar_t* name) {
  if (!name) return 0;
  wchar_t path[MAX_PATH];
  if (!entry_path(name, path)) return 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  LARGE_INTEGER bytes{};
  const BOOL ok = GetFileSizeEx(file, &bytes);
  CloseHandle(file);
  if (!ok || bytes.QuadPart < 0) return 0;
  return bytes.QuadPart > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes.QuadPart);
}
