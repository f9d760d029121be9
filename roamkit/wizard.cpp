// The wizard dialog (dialog 103): the destination with its folder picker, the "Copy resources"
// choice, Build and Cancel. The destination text lives for the whole run, so a failed build can be
// tried again; at start it is proposed on the first removable drive.
#include "roamkit/wiz.h"

#include <cwchar>

#include "roamkit/resource.h"
#include "shared/lang.h"
#include "shared/path.h"
#include "shared/wnd.h"
#include "shared/str.h"

namespace {

WizState g_state;

}  // namespace

WizState* wiz_State() { return &g_state; }

bool wiz_ProposeDestination(wchar_t* dst) {
  for (wchar_t letter = L'D'; letter <= L'Z'; ++letter) {
    wchar_t root[kWizPathChars] = {letter, L':', L'\\', 0};
    if (GetDriveTypeW(root) != DRIVE_REMOVABLE) continue;
    if (!path_Join(root, L"Portable Apps")) return false;
    str_Copy(dst, kWizPathChars, root);
    return true;
  }
  return false;
}

static void on_init(HWND dlg) {
  SetWindowTextW(dlg, L"Tessaro | Portable Wizard");
  lang_TranslateWindow(dlg);
  wnd_CenterOver(dlg, GetParent(dlg));
  HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_ROAMKIT));
  if (icon) SendMessageW(dlg, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  if (wcslen(g_state.destination) < 2) wiz_ProposeDestination(g_state.destination);
  SendDlgItemMessageW(dlg, IDC_DESTINATION, EM_LIMITTEXT, kWizPathChars - 1, 0);
  SetDlgItemTextW(dlg, IDC_DESTINATION, g_state.destination);
  CheckDlgButton(dlg, IDC_COPY_RESOURCES, BST_CHECKED);
}

static void on_build(HWND dlg) {
  g_state.copyResources = IsDlgButtonChecked(dlg, IDC_COPY_RESOURCES) == BST_CHECKED;
  GetDlgItemTextW(dlg, IDC_DESTINATION, g_state.destination, kWizPathChars);
  g_state.busy = true;
  bool built = wiz_BuildCopy(dlg, g_state.copyResources);
  g_state.busy = false;
  if (built) EndDialog(dlg, IDOK);
}

static void on_browse(HWND dlg) {
  folder_Browse(dlg, L"Location for Portable copy");
  // The picker's result, or the kept destination when it was cancelled, replaces the edit's text.
  SetDlgItemTextW(dlg, IDC_DESTINATION, g_state.destination);
}

INT_PTR CALLBACK wiz_WizardProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      on_init(dlg);
      return TRUE;
    case WM_HELP:
      if (!g_state.busy) wiz_ShowHelp(dlg);
      return TRUE;
    case WM_COMMAND:
      // The build log pumps messages: a second click must not start a build inside the running one.
      if (g_state.busy) return TRUE;
      switch (LOWORD(wp)) {
        case IDOK:
          on_build(dlg);
          return TRUE;
        case IDCANCEL:
          EndDialog(dlg, 0);
          return TRUE;
        case IDC_BROWSE:
          on_browse(dlg);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}
