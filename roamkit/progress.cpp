// The build log (dialog 104): a list that grows by one line for every text set as the dialog's
// window text. Each line pumps the thread's messages so that the wizard stays painted and responsive
// while the copy runs on the same thread. The list itself is redrawn at most every kRefreshMs: every
// added line would otherwise redraw its scroll bar, which costs far more than copying a small file.
#include "roamkit/wiz.h"

#include "roamkit/resource.h"
#include "shared/lang.h"
#include "shared/wnd.h"

namespace {

constexpr ULONGLONG kRefreshMs = 200;

// Set while the dialog translates itself: those window texts are its caption, not log lines.
bool g_initialising = false;

// The list's drawing is held between refreshes; g_last_refresh is when it was last shown.
bool g_held = false;
ULONGLONG g_last_refresh = 0;

}  // namespace

static void on_init(HWND dlg) {
  g_held = false;
  g_last_refresh = GetTickCount64();
  g_initialising = true;
  lang_TranslateWindow(dlg);
  g_initialising = false;
  wnd_CenterOver(dlg, GetWindow(dlg, GW_OWNER));
  SendDlgItemMessageW(dlg, IDC_LOG, LB_RESETCONTENT, 0, 0);
}

// Shows the list as it is now, its last line selected and so scrolled into view, and holds its drawing
// again until the next refresh. Selecting only here is what the user sees of selecting every line.
static void refresh(HWND list) {
  LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  if (count > 0) SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(count - 1), 0);
  SendMessageW(list, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(list, nullptr, TRUE);
  UpdateWindow(list);
  SendMessageW(list, WM_SETREDRAW, FALSE, 0);
  g_last_refresh = GetTickCount64();
}

static void on_line(HWND dlg, const wchar_t* text) {
  HWND list = GetDlgItem(dlg, IDC_LOG);
  if (!g_held) {
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    g_held = true;
  }
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text ? text : L""));
  if (GetTickCount64() - g_last_refresh >= kRefreshMs) refresh(list);
  wnd_PumpMessages();
}

INT_PTR CALLBACK wiz_ProgressProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      on_init(dlg);
      return TRUE;
    case WM_SETTEXT:
      if (g_initialising) return FALSE;
      on_line(dlg, reinterpret_cast<const wchar_t*>(lp));
      SetWindowLongPtrW(dlg, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_SHOWWINDOW:
      if (wp) SetWindowPos(dlg, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      return FALSE;
    case WM_COMMAND:
      // Enter and Escape close the log; the build goes on without it.
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
        EndDialog(dlg, LOWORD(wp) == IDOK ? 1 : 0);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

void wiz_Log(HWND progress, const wchar_t* line) {
  if (progress && line) SetWindowTextW(progress, line);
}

void wiz_LogText(HWND progress, const wchar_t* text) {
  if (!progress || !text) return;
  static wchar_t translated[kLangDestChars];
  lang_Translate(translated, text);
  wiz_Log(progress, translated);
}
