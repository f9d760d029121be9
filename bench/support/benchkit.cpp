// The benchmarks' clock, median and message pump; see benchkit.h.
#include "bench/support/benchkit.h"

#ifdef _WIN32
#include <windows.h>

#include <cwchar>
#else
#include <chrono>
#endif

#include <algorithm>

double bench_Now() {
#ifdef _WIN32
  static LARGE_INTEGER frequency = {};
  if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return double(now.QuadPart) / double(frequency.QuadPart);
#else
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
#endif
}

double bench_Median(std::vector<double> values) {
  if (values.empty()) return -1;
  const auto middle = values.begin() + values.size() / 2;
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

#ifdef _WIN32
void bench_Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

namespace {

struct NegoraWindows {
  DWORD pid;
  HWND main, bar;
};

BOOL CALLBACK find_status_bar(HWND wnd, LPARAM lp) {
  auto* f = reinterpret_cast<NegoraWindows*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  if (pid != f->pid) return TRUE;
  HWND bar = FindWindowExW(wnd, nullptr, L"TessGlass_StatusBar", nullptr);
  if (!bar) return TRUE;
  f->main = wnd;
  f->bar = bar;
  return FALSE;
}

}  // namespace

bool bench_WaitNegoraReady(DWORD pid, HANDLE process, double timeoutSeconds, HWND* main, HWND* bar) {
  NegoraWindows f = {pid, nullptr, nullptr};
  const double start = bench_Now();
  while (bench_Now() - start < timeoutSeconds) {
    if (!f.bar) EnumWindows(find_status_bar, reinterpret_cast<LPARAM>(&f));
    if (f.bar) {
      wchar_t text[256] = {};
      DWORD_PTR got = 0;
      SendMessageTimeoutW(f.bar, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 1000, &got);
      if (wcsstr(text, L"All Systems GO!!")) {
        if (main) *main = f.main;
        if (bar) *bar = f.bar;
        return true;
      }
    }
    if (WaitForSingleObject(process, 2) == WAIT_OBJECT_0) break;
  }
  return false;
}
#endif
