// Window placement: centring over a window or monitor, alignment with the main window, exact client
// sizes, opacity, and finding another process's main window.
#include "shared/wnd.h"

namespace {

constexpr int kMaxFrameX = 24;  // larger measured horizontal frames are taken as 4
constexpr int kGuessFrameX = 4;
constexpr int kMaxFrameY = 64;  // larger measured vertical frames are taken as 20
constexpr int kGuessFrameY = 20;
constexpr int kSizeCorrections = 3;
constexpr UINT kKeepPlace = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;

HWND g_main_window = nullptr;

}  // namespace

static int width(const RECT& r) { return r.right - r.left; }
static int height(const RECT& r) { return r.bottom - r.top; }

// The area to centre within: the monitor nearest to ref, else the desktop (or its work area).
static RECT centring_area(HWND ref) {
  RECT area{};
  HMONITOR monitor = MonitorFromWindow(ref, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (monitor && GetMonitorInfoW(monitor, &info)) return info.rcMonitor;
  GetWindowRect(GetDesktopWindow(), &area);
  RECT work{};
  if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
    POINT centre{(work.left + work.right) / 2, (work.top + work.bottom) / 2};
    if (PtInRect(&area, centre)) area = work;
  }
  return area;
}

bool wnd_CenterOver(HWND wnd, HWND ref) {
  if (!IsWindow(wnd)) return false;
  RECT area = centring_area(ref);
  RECT refRect = area;
  if (ref && IsWindow(ref) && !IsIconic(ref)) GetWindowRect(ref, &refRect);
  POINT centre{(refRect.left + refRect.right) / 2, (refRect.top + refRect.bottom) / 2};
  if (!PtInRect(&area, centre)) centre = {(area.left + area.right) / 2, (area.top + area.bottom) / 2};
  RECT r{};
  GetWindowRect(wnd, &r);
  int x = centre.x - (width(r) + 1) / 2;
  int y = centre.y - (height(r) + 1) / 2;
  SetWindowPos(wnd, nullptr, x, y, 0, 0, SWP_NOSIZE | kKeepPlace);
  return true;
}

void wnd_SetMainWindow(HWND wnd) { g_main_window = wnd; }

HWND wnd_MainWindow() { return g_main_window; }

void wnd_AlignTopRight(HWND wnd, int dx, int dy) {
  if (!IsWindow(wnd)) return;
  HWND ref = g_main_window && IsWindow(g_main_window) && !IsIconic(g_main_window) ? g_main_window : GetDesktopWindow();
  RECT refRect{}, r{};
  GetWindowRect(ref, &refRect);
  GetWindowRect(wnd, &r);
  SetWindowPos(wnd, nullptr, refRect.right - dx - width(r), refRect.top + dy, 0, 0, SWP_NOSIZE | kKeepPlace);
}

static void resize(HWND wnd, int w, int h) { SetWindowPos(wnd, nullptr, 0, 0, w, h, SWP_NOMOVE | kKeepPlace); }

bool wnd_SetClientSize(HWND wnd, int w, int h) {
  if (!IsWindow(wnd)) return true;
  resize(wnd, w, h);
  RECT outer{}, client{};
  GetWindowRect(wnd, &outer);
  GetClientRect(wnd, &client);
  int frameX = width(outer) - client.right;
  int frameY = height(outer) - client.bottom;
  if (frameX > kMaxFrameX) frameX = kGuessFrameX;
  if (frameY > kMaxFrameY) frameY = kGuessFrameY;
  int outerW = w + frameX, outerH = h + frameY;
  resize(wnd, outerW, outerH);
  // A menu bar that wraps, or a frame guessed wrong, is put right by measuring again.
  for (int i = 0; i < kSizeCorrections; ++i) {
    GetClientRect(wnd, &client);
    if (client.right == w && client.bottom == h) break;
    outerW += w - client.right;
    outerH += h - client.bottom;
    resize(wnd, outerW, outerH);
  }
  return true;
}

BOOL wnd_SetOpacity(HWND wnd, int alpha) {
  LONG style = GetWindowLongW(wnd, GWL_EXSTYLE);
  if (alpha < 256) {
    if (!(style & WS_EX_LAYERED)) {
      // Layered with opacity 0 first, so that the window never shows opaque for a moment.
      SetWindowLongW(wnd, GWL_EXSTYLE, style | WS_EX_LAYERED);
      SetLayeredWindowAttributes(wnd, 0, 0, LWA_ALPHA);
    }
    BYTE value = static_cast<BYTE>(alpha < 0 ? 0 : alpha);
    return SetLayeredWindowAttributes(wnd, 0, value, LWA_ALPHA);
  }
  if (style & WS_EX_LAYERED) return SetWindowLongW(wnd, GWL_EXSTYLE, style & ~WS_EX_LAYERED) != 0;
  return TRUE;
}

BOOL CALLBACK wnd_FindMainWindowOfProcess(HWND wnd, LPARAM lParam) {
  WndSearch* search = reinterpret_cast<WndSearch*>(lParam);
  if (!search) return FALSE;
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  if (pid == search->processId && !GetWindow(wnd, GW_OWNER) && IsWindowVisible(wnd)) {
    search->found = wnd;
    return FALSE;
  }
  return TRUE;
}
