// Stand-in for the suite's sibling programs (Update.exe, Easel.exe, Gallery.exe, Batcher.exe and the
// configuration tools tool_*.exe), copied under those names beside a development build of Negora so
// that its launches have something to start. It appends its command line to "<name>.log" beside
// itself; the configuration tools then show a small window until it is closed, the others end at once.
// As Easel.exe it also keeps what a hand-off gave it (easel_report.cpp).
#include <windows.h>

#include <cwchar>

#include "tools/standins/easel_report.h"

static const wchar_t kClass[] = L"TessaroSiblingStandIn";

static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(wnd, &ps);
    RECT r;
    GetClientRect(wnd, &r);
    DrawTextW(dc, L"Stand-in for a Tessaro tool.\nClose this window to return to Negora.", -1, &r,
              DT_CENTER | DT_WORDBREAK);
    EndPaint(wnd, &ps);
    return 0;
  }
  return DefWindowProcW(wnd, msg, wp, lp);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR args, int show) {
  wchar_t self[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  self[MAX_PATH - 1] = 0;
  const wchar_t* name = wcsrchr(self, L'\\');
  name = name ? name + 1 : self;
  // The log line comes last, so that a test that sees it finds the hand-off's files complete.
  if (_wcsicmp(name, L"Easel.exe") == 0) standin_EaselReport(self, args);
  wchar_t log[MAX_PATH + 8];
  _snwprintf(log, MAX_PATH + 8, L"%s.log", self);
  log[MAX_PATH + 7] = 0;
  HANDLE file = CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written;
    WriteFile(file, args, DWORD(wcslen(args) * sizeof(wchar_t)), &written, nullptr);
    WriteFile(file, L"\r\n", 2 * sizeof(wchar_t), &written, nullptr);
    CloseHandle(file);
  }
  if (_wcsnicmp(name, L"tool_", 5) != 0) return 0;

  WNDCLASSW wc = {};
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kClass;
  RegisterClassW(&wc);
  wchar_t title[MAX_PATH];
  lstrcpynW(title, name, MAX_PATH);
  wchar_t* dot = wcsrchr(title, L'.');
  if (dot) *dot = 0;
  HWND wnd = CreateWindowExW(0, kClass, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 360, 160, nullptr,
                             nullptr, instance, nullptr);
  if (!wnd) return 1;
  ShowWindow(wnd, show);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
