// query_data with the suite's temporary folder, falling back to the system's. The folder is looked
// up only when it is asked for: finding the suite's folder may test that it is writable.
#include <windows.h>

#include "negora/output/hostsvc/piquery.h"
#include "shared/folder.h"

int32_t piquery_Data(const wchar_t* name, void* data, int32_t size) {
  wchar_t folder[MAX_PATH] = L"";
  if (name && data && size >= 1 && lstrcmpiW(name, L"host.temp_path") == 0 && !folder_Temp(folder)) {
    const DWORD n = GetTempPathW(MAX_PATH, folder);
    if (n == 0 || n >= MAX_PATH) folder[0] = 0;
  }
  return piquery_DataFor(name, data, size, folder);
}
