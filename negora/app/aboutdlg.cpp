// The About dialog (dialog 120): the about picture with its scrolling credits, redrawn every 10 ms.
#include <windows.h>

#include "negora/app/shell.h"
#include "negora/res/resource.h"
#include "negora/toolkit/about.h"
#include "shared/lang.h"
#include "shared/wnd.h"

constexpr UINT_PTR kTimerId = 1;
constexpr UINT kFrameMs = 10;

static void on_init(HWND dlg) {
  if (lang_IsLoaded()) lang_TranslateWindow(dlg);
  SIZE size = {};
  if (!about_Prepare(&size)) return;
  wnd_SetClientSize(dlg, size.cx, size.cy);
  HWND main = app_State()->main;
  wnd_CenterOver(dlg, main ? main : GetParent(dlg));
  wchar_t title[kLangDestChars];
  lang_Translate(title, L"About Tessaro Negora");
  SetWindowTextW(dlg, title);
  SetTimer(dlg, kTimerId, kFrameMs, nullptr);
  ShowWindow(dlg, SW_SHOW);
}

static void on_paint(HWND dlg) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(dlg, &ps);
  about_Paint(dc, &ps.rcPaint);
  EndPaint(dlg, &ps);
}

static INT_PTR CALLBACK AboutProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      on_init(dlg);
      return TRUE;
    case WM_TIMER:
      InvalidateRect(dlg, nullptr, FALSE);
      UpdateWindow(dlg);
      return TRUE;
    case WM_PAINT:
      on_paint(dlg);
      return TRUE;
    case WM_ERASEBKGND:
      SetWindowLongPtrW(dlg, DWLP_MSGRESULT, 1);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) EndDialog(dlg, LOWORD(wp));
      return TRUE;
    case WM_DESTROY:
      KillTimer(dlg, kTimerId);
      about_Free();
      return TRUE;
  }
  return FALSE;
}

void app_ShowAbout(HWND owner) {
  HINSTANCE instance = app_State()->instance ? app_State()->instance : GetModuleHandleW(nullptr);
  DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_ABOUT), owner, AboutProc, 0);
}
