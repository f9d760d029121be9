// The main window: its three window classes, creation, the main window procedure (layout of the
// workspace and status bar, minimum size, sizing corner, cursor, dropped files, closing) and the
// docking of the tool windows at the lower right of the workspace.
#include <windows.h>
#include <shellapi.h>

#include <algorithm>

#include "negora/app/announce.h"
#include "negora/app/panel.h"
#include "negora/app/session.h"
#include "negora/app/shell.h"
#include "negora/app/statusbar.h"
#include "negora/app/toolwnd.h"
#include "negora/app/view.h"
#include "negora/res/resource.h"
#include "negora/toolkit/ui.h"
#include "shared/folder.h"
#include "shared/lang.h"
#include "shared/wnd.h"

const wchar_t kMainClass[] = L"TessGlass_Main";
const wchar_t kWorkspaceClass[] = L"TessGlass_Workspace";
const wchar_t kStatusBarClass[] = L"TessGlass_StatusBar";

constexpr int kCornerPx = 16;  // sizing corner, unscaled for the cursor, scaled for hit tests
constexpr int kDropChars = 552;
constexpr int kDockGap = 12;
constexpr int kDockRight = 28;
constexpr int kDockBottom = 44;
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
  AnnounceSink sink = {statusbar_SetText, panel_Show, statusbar_SetProgress};
  panel_SetRepaint(view_Paint);
  announce_SetSink(&sink);
  wnd_SetClientSize(s->main, ui_Scale(kMinClient96), ui_Scale(kMinClient96));
  ShowWindow(s->main, SW_SHOWMAXIMIZED);
  return s->main;
}

void mainwnd_LimitSizing(RECT* r, WPARAM edge, int frame_w, int frame_h, int min_client) {
  frame_w = std::clamp(frame_w, 0, 32);
  frame_h = std::clamp(frame_h, 0, 96);
  const bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
  const bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
  const bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
  const bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
  if (top && r->top > r->bottom - frame_h - min_client) r->top = r->bottom - frame_h - min_client;
  if (bottom && r->bottom < r->top + frame_h + min_client) r->bottom = r->top + frame_h + min_client;
  if (left && r->left > r->right - frame_w - min_client) r->left = r->right - frame_w - min_client;
  if (right && r->right < r->left + frame_w + min_client) r->right = r->left + frame_w + min_client;
}

void app_ShowOwnedPopups() {
  if (app_State()->main) ShowOwnedPopups(app_State()->main, TRUE);
}

// --- docking ------------------------------------------------------------------------------------------

// Candidate edges of a docking search, from the first (lower right) inwards, without repeats.
static int lanes(int first, const int* edges, int count, int lowest, int* out) {
  int n = 0;
  out[n++] = first;
  for (int i = 0; i < count; ++i) {
    if (edges[i] < lowest || edges[i] >= first) continue;
    bool known = false;
    for (int j = 0; j < n; ++j) known |= out[j] == edges[i];
    if (!known) out[n++] = edges[i];
  }
  std::sort(out + 1, out + n, [](int a, int b) { return a > b; });
  return n;
}

// When the windows do not fit one column (the mark-up window: one row), as at a high resolution on
// a small screen, the search goes on in the next columns to the left (rows above), each from the
// lower right, rather than leaving the window over another: the first free place, at the edges of
// the others' grown rectangles. False when there is none.
static bool next_lane(HRGN others, const RECT& area, const RECT& first, bool leftwards, RECT* out) {
  constexpr int kMaxRects = 32;
  union {
    RGNDATA data;
    char bytes[sizeof(RGNDATAHEADER) + kMaxRects * sizeof(RECT)];
  } region;
  if (!GetRegionData(others, sizeof region, &region.data)) return false;
  const RECT* rects = reinterpret_cast<const RECT*>(region.data.Buffer);
  const int count = std::min(int(region.data.rdh.nCount), kMaxRects);
  const int width = first.right - first.left, height = first.bottom - first.top;
  int lefts[kMaxRects], tops[kMaxRects], xs[kMaxRects + 1], ys[kMaxRects + 1];
  for (int i = 0; i < count; ++i) {
    lefts[i] = rects[i].left - width;
    tops[i] = rects[i].top - height;
  }
  const int nx = lanes(first.left, lefts, count, area.left, xs);
  const int ny = lanes(first.top, tops, count, area.top, ys);
  const int outer = leftwards ? ny : nx, inner = leftwards ? nx : ny;
  for (int i = 0; i < outer; ++i) {
    for (int j = 0; j < inner; ++j) {
      const int x = leftwards ? xs[j] : xs[i], y = leftwards ? ys[i] : ys[j];
      const RECT r = {x, y, x + width, y + height};
      if (!RectInRegion(others, &r)) {
        *out = r;
        return true;
      }
    }
  }
  return false;
}

int app_DockToolWindow(HWND w) {
  wnd_PumpMessages();
  if (!w) return 0;
  AppState* s = app_State();
  if (!s->workspace || !IsWindow(s->workspace)) {
    return wnd_CenterOver(w, s->main ? s->main : GetParent(w));
  }
  HRGN others = CreateRectRgn(0, 0, 0, 0);
  const HWND tools[] = {s->markup, s->camera_setup, s->curves, s->sharpness};
  for (HWND t : tools) {
    if (!t || t == w || !IsWindow(t) || !IsWindowVisible(t)) continue;
    RECT r;
    GetWindowRect(t, &r);
    InflateRect(&r, kDockGap, kDockGap);
    HRGN one = CreateRectRgnIndirect(&r);
    CombineRgn(others, others, one, RGN_OR);
    DeleteObject(one);
  }
  RECT area, rect;
  GetWindowRect(s->workspace, &area);
  GetWindowRect(w, &rect);
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  rect.right = area.right - kDockRight;
  rect.bottom = area.bottom - kDockBottom;
  rect.left = rect.right - width;
  rect.top = rect.bottom - height;
  const bool leftwards = w == s->markup;
  const RECT first = rect;
  while (RectInRegion(others, &rect)) {
    if (leftwards) {
      if (rect.left <= area.left) break;
      OffsetRect(&rect, -1, 0);
    } else {
      if (rect.top <= area.top) break;
      OffsetRect(&rect, 0, -1);
    }
  }
  RECT elsewhere;
  if (RectInRegion(others, &rect) && next_lane(others, area, first, leftwards, &elsewhere)) rect = elsewhere;
  DeleteObject(others);
  POINT at = {rect.left, rect.top};
  HWND parent = GetParent(w);
  if (parent && (GetWindowLongW(w, GWL_STYLE) & WS_CHILD)) ScreenToClient(parent, &at);
  return SetWindowPos(w, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int app_DockAll() {
  AppState* s = app_State();
  const HWND tools[] = {s->camera_setup, s->curves, s->sharpness, s->markup};
  for (HWND t : tools) {
    if (t) ShowWindow(t, SW_HIDE);
  }
  for (HWND t : tools) {
    if (!t) continue;
    SendMessageW(t, UM_DOCK, 0, 0);
    ShowWindow(t, SW_SHOWNA);
  }
  // Shown again where they were in the stacking, which may be below the main window.
  toolwnd_RaiseAll(s->main);
  return 1;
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

bool app_InSizeCorner(HWND wnd, LPARAM lp, int side) {
  POINT p = {short(LOWORD(lp)), short(HIWORD(lp))};
  ScreenToClient(wnd, &p);
  RECT client;
  GetClientRect(wnd, &client);
  return !IsZoomed(wnd) && p.x >= client.right - side && p.x < client.right && p.y >= client.bottom - side &&
         p.y < client.bottom;
}

void app_LimitWindowSizing(HWND wnd, WPARAM edge, RECT* r, int minClient) {
  RECT window, client;
  GetWindowRect(wnd, &window);
  GetClientRect(wnd, &client);
  mainwnd_LimitSizing(r, edge, (window.right - window.left) - client.right,
                      (window.bottom - window.top) - client.bottom, minClient);
}

static LRESULT on_nc_hit_test(HWND wnd, LPARAM lp) {
  if (app_InSizeCorner(wnd, lp, ui_Scale(kCornerPx))) return HTBOTTOMRIGHT;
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
      app_LimitWindowSizing(wnd, wp, reinterpret_cast<RECT*>(lp), ui_Scale(kMinClient96));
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
