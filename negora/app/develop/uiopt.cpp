// settings.bin: reading and writing the UI options.
#include "negora/app/develop/uiopt.h"

#include <windows.h>

#include "shared/datafile.h"
#include "shared/file.h"
#include "shared/folder.h"
#include "shared/lang.h"
#include "shared/path.h"
#include "shared/str.h"

constexpr int kReasonChars = 1024;
static const wchar_t kFileName[] = L"settings.bin";

static UiOptions g_options = {0, 0, kTransparencyHigh, 0};
static wchar_t g_folder[MAX_PATH];

UiOptions* uiopt_Options() { return &g_options; }

void app_SetUserDataFolder(const wchar_t* folder) { lstrcpynW(g_folder, folder ? folder : L"", MAX_PATH); }

const wchar_t* app_UserDataFolder() {
  if (!g_folder[0]) {
    wchar_t folder[MAX_PATH] = L"";
    if (folder_Data(folder) && path_Join(folder, L"Negora")) lstrcpynW(g_folder, folder, MAX_PATH);
  }
  return g_folder;
}

// The settings file's path; false when there is no user data folder or the path does not fit.
static bool settings_path(wchar_t* path) {
  const wchar_t* folder = app_UserDataFolder();
  if (!folder[0] || lstrlenW(folder) + 1 + lstrlenW(kFileName) >= MAX_PATH) return false;
  return str_Copy(path, MAX_PATH, folder) && path_Join(path, kFileName) != nullptr;
}

static bool read_exactly(HANDLE file, void* data, DWORD size) {
  DWORD got = 0;
  return ReadFile(file, data, size, &got, nullptr) && got == size;
}

int uiopt_Load() {
  g_options = {0, 0, kTransparencyHigh, 0};
  wchar_t path[MAX_PATH];
  if (!settings_path(path)) return 0;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(path, &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  FindClose(search);
  HANDLE file =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  uint32_t header[2] = {};
  UiOptions record = {};
  const bool ok = read_exactly(file, header, sizeof header) && header[0] == kUiOptionsTag &&
                  header[1] == kUiOptionsSize && SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 &&
                  read_exactly(file, &record, sizeof record);
  CloseHandle(file);
  if (!ok) return 0;
  // A level above High would fade idle tool windows past what the levels mean, to invisible: such
  // a file (damaged, or from another program) keeps its other option and gets the highest level.
  if (record.transparency_level > kTransparencyHigh) record.transparency_level = kTransparencyHigh;
  g_options = record;
  return 1;
}

static void report_failure(DWORD error) {
  wchar_t reason[kReasonChars + 1] = L"";
  file_ErrorText(error, reason, kReasonChars + 1);
  static wchar_t text[kReasonChars + 128];
  str_Copy(text, L"The settings for this module could not be written to disk.\nReason:\n");
  str_Append(text, reason);
  lang_MessageBox(nullptr, text, L"Settings Error - Tessaro Negora", MB_ICONWARNING | MB_SETFOREGROUND);
}

int uiopt_Save() {
  g_options.tag = kUiOptionsTag;
  g_options.size = kUiOptionsSize;
  wchar_t path[MAX_PATH];
  if (!settings_path(path)) {
    report_failure(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  // Written as a new file moved over the name: a link planted in its place is replaced, never
  // written through, and a linked folder is not written into at all.
  if (!datafile_Write(path, &g_options, sizeof g_options, true)) {
    report_failure(GetLastError());
    return 0;
  }
  return 1;
}
