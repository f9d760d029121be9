// The small input box (dialog 122): a query, one edit line, OK and Cancel.
#include <windows.h>

#include "negora/app/shell.h"
#include "negora/res/resource.h"
#include "negora/toolkit/bubble.h"
#include "shared/lang.h"
#include "shared/wnd.h"

constexpr int kInputChars = 127;  // what OK copies back, without the terminator
constexpr int kStartLimit = 125;  // a longer start text starts empty

struct InputRequest {
  const wchar_t* title;
  const wchar_t* query;
  wchar_t* text;
};

static INT_PTR CALLBACK InputProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      auto* request = reinterpret_cast<InputRequest*>(lp);
      SetWindowLongPtrW(dlg, DWLP_USER, lp);
      if (lang_IsLoaded()) lang_TranslateWindow(dlg);
      wchar_t shown[kLangDestChars];
      lang_Translate(shown, request->title);
      SetWindowTextW(dlg, shown);
      lang_Translate(shown, request->query);
      SetDlgItemTextW(dlg, IDC_INPUT_QUERY, shown);
      SetDlgItemTextW(dlg, IDC_INPUT_EDIT, lstrlenW(request->text) >= kStartLimit ? L"" : request->text);
      SendDlgItemMessageW(dlg, IDC_INPUT_EDIT, EM_SETLIMITTEXT, kInputChars - 1, 0);
      wnd_CenterOver(dlg, GetParent(dlg));
      HWND edit = GetDlgItem(dlg, IDC_INPUT_EDIT);
      SendMessageW(edit, EM_SETSEL, 0, -1);
      SetFocus(edit);
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK) {
        auto* request = reinterpret_cast<InputRequest*>(GetWindowLongPtrW(dlg, DWLP_USER));
        GetDlgItemTextW(dlg, IDC_INPUT_EDIT, request->text, kInputChars);
        EndDialog(dlg, 1);
        return TRUE;
      }
      if (LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, 0);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

int app_InputBox(HWND owner, const wchar_t* title, const wchar_t* query, wchar_t* text) {
  if (!text) return 0;
  // A hint (the zoom indicator's, when the box comes from its menu) would stand over the box.
  bubble_Show(nullptr);
  InputRequest request = {title ? title : L"", query ? query : L"", text};
  return DialogBoxParamW(app_State()->instance ? app_State()->instance : GetModuleHandleW(nullptr),
                         MAKEINTRESOURCEW(IDD_INPUTBOX), owner, InputProc, reinterpret_cast<LPARAM>(&request)) == 1
             ? 1
             : 0;
}
