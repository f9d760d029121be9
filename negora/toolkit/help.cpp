// The help launcher. The help file and hh.exe are looked up along the standard search path, which
// starts at the program's own folder, so a help file installed beside Negora always wins.
#include "negora/toolkit/help.h"

#include <shellapi.h>

#include <cwchar>

#include "shared/lang.h"
#include "shared/str.h"

constexpr int kParameterChars = MAX_PATH + 64;

const wchar_t* help_TopicPage(int topic) {
  switch (topic) {
    case kHelpContents:
      return L"negora_intro.htm";
    case kHelpCameraSetup:
      return L"negora_camsetup.htm";
    case kHelpAdjustments:
      return L"negora_adjustments.htm";
    case kHelpMarkup:
      return L"easel_objects_meta_mark.htm";
    default:
      return L"index.htm";
  }
}

int help_Parameter(wchar_t* dst, int capacity, const wchar_t* helpFile, int topic) {
  if (!dst || capacity < 1) return 0;
  dst[0] = 0;
  if (!helpFile) return 0;
  const wchar_t* page = help_TopicPage(topic);
  // hh.exe reads its command line as blank-separated arguments: a path with blanks (a suite under
  // "Program Files") is one argument only in quotes.
  const bool quote = wcspbrk(helpFile, L" \t") != nullptr;
  if (lstrlenW(helpFile) + 3 + lstrlenW(page) + (quote ? 2 : 0) >= capacity) return 0;
  str_Copy(dst, capacity, quote ? L"\"" : L"");
  str_Append(dst, capacity, helpFile);
  str_Append(dst, capacity, L"::/");
  str_Append(dst, capacity, page);
  if (quote) str_Append(dst, capacity, L"\"");
  return 1;
}

static bool search(const wchar_t* name, wchar_t* found) {
  found[0] = 0;
  const DWORD n = SearchPathW(nullptr, name, nullptr, MAX_PATH, found, nullptr);
  if (n == 0 || n >= MAX_PATH) {
    found[0] = 0;
    return false;
  }
  return true;
}

int help_Show(HWND owner, int topic) {
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  wchar_t viewer[MAX_PATH], file[MAX_PATH];
  const bool have_viewer = search(L"hh.exe", viewer);
  const bool have_file = search(L"Help.chm", file);
  SetCursor(previous ? previous : LoadCursorW(nullptr, IDC_ARROW));
  if (!have_file) {
    lang_MessageBox(owner, L"Tessaro could not find \"Help.chm\"", L"File not found!!", MB_OK | MB_ICONERROR);
    return 0;
  }
  HINSTANCE started;
  if (have_viewer) {
    wchar_t parameter[kParameterChars];
    help_Parameter(parameter, kParameterChars, file, topic);
    started = ShellExecuteW(GetDesktopWindow(), L"open", viewer, parameter, nullptr, SW_SHOWMAXIMIZED);
  } else {
    lang_MessageBox(owner, L"\"hh.exe\" was not found; Help will not be interactive.", L"HTML Help not found!!",
                    MB_OK | MB_ICONINFORMATION);
    started = ShellExecuteW(GetDesktopWindow(), L"open", file, nullptr, nullptr, SW_SHOWMAXIMIZED);
  }
  if (reinterpret_cast<INT_PTR>(started) <= 32) {
    lang_MessageBox(owner, L"Tessaro could not load Help.", L"HTML Help Error!!", MB_OK | MB_ICONERROR);
    return 0;
  }
  return 1;
}
