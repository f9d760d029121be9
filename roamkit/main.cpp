// roamkit's entry: prepares the wizard's folders and the language, runs the wizard and reports
// through the exit code whether a portable copy was built (1) or not (0).
#include <windows.h>
#include <commctrl.h>

#include <cwchar>

#include "roamkit/resource.h"
#include "roamkit/wiz.h"
#include "shared/folder.h"
#include "shared/lang.h"
#include "shared/loader.h"
#include "shared/path.h"
#include "shared/str.h"

// Creates the folder itself and its ancestors.
static void create_folder(const wchar_t* folder) {
  wchar_t probe[kWizPathChars];
  str_Copy(probe, folder);
  if (path_Join(probe, L"*")) path_CreateFolders(probe);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  loader_RestrictSearch();
  WizState* state = wiz_State();
  wchar_t path[kWizPathChars];
  DWORD n = GetModuleFileNameW(nullptr, path, kWizPathChars);
  if (n == 0 || n >= kWizPathChars) return 0;  // a cut name is not terminated
  path[n] = 0;
  wchar_t* sep = wcsrchr(path, L'\\');
  if (!sep) sep = wcsrchr(path, L'/');
  if (!sep) return 0;
  *sep = 0;
  str_Copy(state->folder, path);

  wchar_t plugins[kWizPathChars];
  str_Copy(plugins, state->folder);
  if (path_Join(plugins, L"Plugins")) create_folder(plugins);

  wchar_t data[kWizPathChars];
  if (!folder_Data(data)) return 0;
  create_folder(data);

  lang_Load();
  InitCommonControls();
  INT_PTR result = DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_WIZARD), nullptr, wiz_WizardProc, 0);
  lang_Unload();
  return result > 0 ? 1 : 0;
}
