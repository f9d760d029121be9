// The suite's help on the portable wizard's page: through the HTML Help viewer when it is on the
// search path, else by opening the help file itself.
#include "roamkit/wiz.h"

#include <shellapi.h>

#include <cwchar>

#include "shared/lang.h"

namespace {

constexpr DWORD kSearchChars = 256;

}  // namespace

// The full path of a file on the search path; false when it is not found or does not fit.
static bool find_on_path(const wchar_t* name, wchar_t* found) {
  DWORD n = SearchPathW(nullptr, name, nullptr, kSearchChars, found, nullptr);
  return n > 0 && n < kSearchChars;
}

void wiz_ShowHelp(HWND owner) {
  SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  wchar_t viewer[kSearchChars], help[kSearchChars];
  bool haveViewer = find_on_path(L"hh.exe", viewer);
  bool haveHelp = find_on_path(L"Help.chm", help);
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  if (!haveHelp) {
    lang_MessageBox(owner, L"Tessaro could not find \"Help.chm\"", L"File not found!!", MB_ICONERROR);
    return;
  }
  HINSTANCE result;
  if (haveViewer) {
    wchar_t parameter[kSearchChars + 32];
    swprintf(parameter, sizeof parameter / sizeof parameter[0], L"%ls::/portable.htm", help);
    result = ShellExecuteW(owner, L"open", viewer, parameter, nullptr, SW_SHOWMAXIMIZED);
  } else {
    lang_MessageBox(owner, L"\"hh.exe\" was not found; Help will not be interactive.", L"HTML Help not found!!",
                    MB_ICONINFORMATION);
    result = ShellExecuteW(owner, L"open", help, nullptr, nullptr, SW_SHOWNORMAL);
  }
  if (reinterpret_cast<INT_PTR>(result) <= 32)
    lang_MessageBox(owner, L"Tessaro could not load Help.", L"HTML Help Error!!", MB_ICONERROR);
}
