// The suite's error log, suite_error.log in the data folder, which every program of the suite
// appends to: one UTF-16 line per fault, no byte-order mark. The file is opened without sharing, so
// two programs never interleave half lines; a busy file is tried four times and then the line is lost.
#include <windows.h>

#include "negora/app/shell.h"
#include "shared/datafile.h"
#include "shared/folder.h"
#include "shared/path.h"

constexpr int kOpenTries = 4;
constexpr LONGLONG kLogLimitBytes = 65536;

int app_LogErrorTo(const wchar_t* path, const wchar_t* text) {
  if (!text || !text[0] || !path) return 0;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int i = 0; i < kOpenTries && file == INVALID_HANDLE_VALUE; ++i) {
    file = datafile_Open(path, 0, false);
    // A link or a linked folder in the log's place is refused at once: trying again changes nothing.
    if (file == INVALID_HANDLE_VALUE && GetLastError() == kDataFileLinked) return 0;
  }
  if (file == INVALID_HANDLE_VALUE) return 0;
  LARGE_INTEGER size = {};
  if (GetFileSizeEx(file, &size) && size.QuadPart > kLogLimitBytes) {
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
  }
  SetFilePointer(file, 0, nullptr, FILE_END);
  DWORD written = 0;
  BOOL ok = WriteFile(file, text, DWORD(lstrlenW(text) * sizeof(wchar_t)), &written, nullptr);
  if (ok) ok = WriteFile(file, L"\r\n", 2 * sizeof(wchar_t), &written, nullptr);
  CloseHandle(file);
  return ok ? 1 : 0;
}

int app_LogError(const wchar_t* text) {
  if (!text || !text[0]) return 0;
  wchar_t path[MAX_PATH];
  if (!folder_Data(path) || !path_Join(path, L"suite_error.log")) return 0;
  return app_LogErrorTo(path, text);
}
