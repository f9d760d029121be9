// A stand-in for a suite program, built on the shared library like the real ones. Run with
// "/report:<file>" as its command line, it writes how it started: whether it is a portable copy and
// which data and content folders it uses. Exit code 2 when it is a portable copy, 1 when not, 0 for
// any other command line (Negora starts the updater, one of these stand-ins, with its own switches).
#include <windows.h>

#include <cwchar>

#include "shared/folder.h"
#include "shared/str.h"
#include "shared/text.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int) {
  wchar_t line[MAX_PATH] = L"";
  wcsncpy(line, commandLine ? commandLine : L"", MAX_PATH - 1);
  str_Trim(line, L" \t");
  if (wcsncmp(line, L"/report:", 8) != 0) return 0;
  wchar_t* report = line + 8;
  str_Trim(report, L" \"\t");
  if (!report[0]) return 0;
  bool portable = folder_IsPortable();
  wchar_t data[MAX_PATH] = L"", content[MAX_PATH] = L"";
  folder_Data(data);
  folder_Content(content);
  wchar_t text[3 * MAX_PATH + 64];
  swprintf(text, sizeof text / sizeof text[0], L"portable=%d\r\ndata=%ls\r\ncontent=%ls\r\n", portable ? 1 : 0, data,
           content);
  text_WriteFile(report, text);
  return portable ? 2 : 1;
}
