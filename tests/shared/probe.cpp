// Reports what the shared library decides about the running program: its portable mode and its
// folders, one "key=value" line each, into the file named by the first argument.
#include <windows.h>

#include <string>

#include "shared/folder.h"
#include "shared/text.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  wchar_t data[MAX_PATH] = L"", content[MAX_PATH] = L"", temp[MAX_PATH] = L"";
  bool portable = folder_IsPortable();
  bool dataOk = folder_Data(data);
  bool contentOk = folder_Content(content);
  bool tempOk = folder_Temp(temp);
  std::wstring report = L"portable=" + std::to_wstring(portable) + L"\n";
  report += L"data=" + std::wstring(dataOk ? data : L"<none>") + L"\n";
  report += L"content=" + std::wstring(contentOk ? content : L"<none>") + L"\n";
  report += L"temp=" + std::wstring(tempOk ? temp : L"<none>") + L"\n";
  return text_WriteFile(argv[1], report.c_str()) ? 0 : 1;
}
