// The main window: its three window classes, creation, the main window procedure (layout of the
// workspace and status bar, minimum size, sizing corner, cursor, dropped files, closing).
#include <windows.h>
#include <shellapi.h>

#include <algorithm>

#include "negora/app/develop/announce.h"
#include "negora/app/view/panel.h"
#include "negora/app/develop/session.h"
#include "negora/app/shell.h"
#include "negora/app/statusbar.h"
#include "negora/app/view/view.h"
#include "negora/app/tools/toolwnd.h"
#include "negora/res/resource.h"
#include "negora/toolkit/grip.h"
#include "negora/toolkit/ui.h"
#include "shared/folder.h"
#include "shared/lang.h"
#include "shared/wnd.h"

const wchar_t kMainClass[] = L"TessGlass_Main";
const wchar_t kWorkspaceClass[] = L"TessGlass_Workspace";
const wchar_t kStatusBarClass[] = L"TessGlass_StatusBar";

constexpr int kCornerPx = 16;  // sizing corner, unscaled for the cursor, scaled for hit tests
constexpr int kDropChars = 552;
constexpr UINT_PTR kToolsAboveTimer = 3;
constexpr UINT kToolsAboveMs = 100;

static LRESULT CALLBACK MainProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);

int mainwnd_RegisterClasses(HINSTANCE instance) {
  struct Class {
    const wchar_t* name;
    UINT style;
    WNDPROC proc;
    bool main;
  };
  const Class classes[] = {
      {kMainClass, CS_OWNDC, MainProc, true},
      {kWorkspaceClass, CS_OWNDC, view_WorkspaceProc, false},
      {kStatusBarClass, CS_PARENTDC, statusbar_Proc, false},
  };
  for (const Class& c : classes) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.style = c.style;
    wc.lpfnWndProc = c.proc;
    wc.hInstance = instance;
    if (c.main) {
      wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_NEGORA));
      wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_NEGORA), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
      wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      wc.lpszMenuName = MAKEINTRESOURCEW(IDM_MAIN);
    }
    wc.lpszClassName = c.name;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return 0;
  }
  return 1;
}

void mainwnd_DefaultTitle(wchar_t* dst, int capacity) {
  lstrcpynW(dst, folder_IsPortable() ? L"Tessaro Negora (Portable)" : L"Tessaro Negora", capacity);
}

HWND mainwnd_Create(HINSTANCE instance) {
  AppState* s = app_State();
  wchar_t title[64];
  mainwnd_DefaultTitle(title, 64);
  s->main = CreateWindowExW(WS_EX_ACCEPTFILES, kMainClass, title, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, -10, -10, 10,
                            10, nullptr, nullptr, instance, nullptr);
  if (!s->main) return nullptr;
  wnd_SetMainWindow(s->main);
  s->workspace =
      CreateWindowExW(WS_EX_CLIENTEDGE, kWorkspaceClass, L"", WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 0, 0, 32,
                      32, s->main, nullptr, instance, nullptr);
  s->status_bar = CreateWindowExW(0, kStatusBarClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 32, 32, s->main, nullptr,
                                  instance, nullptr);
  view_Reset(s->workspace);
  panel_SetRepaint(view_Paint);
  wnd_SetClientSize(s->main, ui_Scale(kMinClient96), ui_Scale(kMinClient96));
  ShowWindow(s->main, SW_SHOWMAXIMIZED);
  return s->main;
}

void app_ShowOwnedPopups() {
  if (app_State()->main) ShowOwnedPopups(app_State()->main, TRUE);
}

// --- main window procedure ----------------------------------------------------------------------------

static void on_create(HWND wnd) {
  lang_TranslateMenu(GetMenu(wnd));
  wnd_CenterOver(wnd, GetDesktopWindow());
}

static void on_size(HWND wnd, WPARAM type, LPARAM lp) {
  if (type == SIZE_MINIMIZED) return;
  AppState* s = app_State();
  const int cw = LOWORD(lp), ch = HIWORD(lp);
  const int h = ui_Scale(kStatusBarHeight96);
  const UINT flags = SWP_NOOWNERZORDER | SWP_SHOWWINDOW | SWP_NOZORDER;
  if (s->workspace) SetWindowPos(s->workspace, nullptr, 0, 0, cw, std::max(0, ch - h), flags);
  if (s->status_bar) SetWindowPos(s->status_bar, nullptr, 0, ch - h, cw, h, flags);
  InvalidateRect(wnd, nullptr, TRUE);
  ShowOwnedPopups(wnd, TRUE);
  if (type == SIZE_MAXIMIZED) PostMessageW(wnd, WM_COMMAND, CMD_DOCK_ALL, 0);
}

static LRESULT on_set_cursor(HWND wnd, WPARAM wp, LPARAM lp) {
  if (LOWORD(lp) != HTCLIENT) return DefWindowProcW(wnd, WM_SETCURSOR, wp, lp);
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(wnd, &p);
  RECT client;
  GetClientRect(wnd, &client);
  HCURSOR wanted = p.x >= client.right - kCornerPx && p.y >= client.bottom - kCornerPx
                       ? LoadCursorW(nullptr, IDC_SIZENWSE)
                       : app_State()->cursor;
  if (!wanted) return DefWindowProcW(wnd, WM_SETCURSOR, wp, lp);
  if (GetCursor() != wanted) SetCursor(wanted);
  return TRUE;
}

static LRESULT on_nc_hit_test(HWND wnd, LPARAM lp) {
  if (grip_InSizeCorner(wnd, lp, ui_Scale(kCornerPx))) return HTBOTTOMRIGHT;
  return DefWindowProcW(wnd, WM_NCHITTEST, 0, lp);
}

static void on_drop_files(HDROP drop) {
  wchar_t path[kDropChars] = L"";
  const UINT n = DragQueryFileW(drop, 0, path, kDropChars);
  DragFinish(drop);
  if (n > 0) app_OpenFile(path);
}

// The tool windows go back above the main window when it is activated: at once, and once more a
// moment later, since Wine may raise it over them only when it handles the screen's answer to a
// modal window's end (the tool windows' own timers catch anything later still).
static void on_activate(HWND wnd, WPARAM wp) {
  if (LOWORD(wp) == WA_INACTIVE) return;
  toolwnd_RaiseAll(wnd);
  SetTimer(wnd, kToolsAboveTimer, kToolsAboveMs, nullptr);
}

static void on_timer(HWND wnd, WPARAM id) {
  if (id != kToolsAboveTimer) return;
  KillTimer(wnd, id);
  toolwnd_RaiseAll(wnd);
}

static void on_destroy() {
  app_FreeMenuBitmaps();
  // The notification bubble's window joins here once the toolkit has it.
  PostQuitMessage(0);
}

static LRESULT CALLBACK MainProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      on_create(wnd);
      return 0;
    case WM_SIZE:
      on_size(wnd, wp, lp);
      break;
    case WM_ACTIVATE:
      on_activate(wnd, wp);
      break;
    case WM_TIMER:
      on_timer(wnd, wp);
      break;
    case WM_SIZING:
      grip_LimitWindowSizing(wnd, wp, reinterpret_cast<RECT*>(lp), ui_Scale(kMinClient96));
      return TRUE;
    case WM_SETCURSOR:
      return on_set_cursor(wnd, wp, lp);
    case WM_NCHITTEST:
      return on_nc_hit_test(wnd, lp);
    case WM_MOUSEWHEEL:
      view_MouseWheel(GET_WHEEL_DELTA_WPARAM(wp), GET_KEYSTATE_WPARAM(wp));
      return 0;
    case WM_COMMAND:
      app_Command(wnd, LOWORD(wp));
      return 0;
    case WM_INITMENUPOPUP:
      app_InitMenuPopup(reinterpret_cast<HMENU>(wp));
      return 0;
    case WM_DROPFILES:
      on_drop_files(reinterpret_cast<HDROP>(wp));
      return 0;
    case WM_CLOSE:
      DestroyWindow(wnd);
      return 0;
    case WM_DESTROY:
      on_destroy();
      return 0;
  }
  return DefWindowProcW(wnd, msg, wp, lp);
}
