// The shell's folder picker for the destination: it opens on the current destination and shows the
// selected folder's path as it changes.
#include "roamkit/wiz.h"

#include <objbase.h>
#include <shlobj.h>

#include <cwchar>

#include "shared/lang.h"
#include "shared/str.h"

static int CALLBACK browse_callback(HWND picker, UINT msg, LPARAM lp, LPARAM data) {
  switch (msg) {
    case BFFM_INITIALIZED: {
      const wchar_t* current = reinterpret_cast<const wchar_t*>(data);
      if (current && current[0]) SendMessageW(picker, BFFM_SETSELECTIONW, TRUE, data);
      break;
    }
    case BFFM_SELCHANGED: {
      wchar_t path[kWizPathChars] = L"";
      if (SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(lp), path))
        SendMessageW(picker, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(path));
      break;
    }
  }
  return 0;
}

bool folder_Browse(HWND owner, const wchar_t* title) {
  WizState* state = wiz_State();
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  wchar_t translated[kLangDestChars];
  lang_Translate(translated, title ? title : L"");

  BROWSEINFOW info = {};
  info.hwndOwner = owner;
  info.lpszTitle = translated;
  info.ulFlags = BIF_NEWDIALOGSTYLE | BIF_RETURNONLYFSDIRS;
  info.lpfn = browse_callback;
  info.lParam = reinterpret_cast<LPARAM>(state->destination);
  bool chosen = false;
  if (PIDLIST_ABSOLUTE item = SHBrowseForFolderW(&info)) {
    // Into a buffer of its own: a failed conversion must not clear the destination.
    wchar_t path[kWizPathChars] = L"";
    if (SHGetPathFromIDListW(item, path) && path[0]) {
      str_Copy(state->destination, path);
      chosen = true;
    }
    CoTaskMemFree(item);
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return chosen;
}
