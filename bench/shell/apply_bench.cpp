// What the camera setup window adds to a development, under Wine: Negora's test build is started with
// the sample photo, and then, in turns, its development alone (app_Develop) and the window's Apply
// (store every page, then the same development) are timed inside the program, the order swapped every
// round. Reports the medians of both and the median of the rounds' differences (pairs cancel the
// drift of a noisy machine). Goal: Apply no more than 50 ms above the development alone.
//   apply_bench.exe <folder with NegoraTest.exe and Update.exe> <photo>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "tests/system/hook_commands.h"

namespace {

constexpr int kRounds = 9;

struct Found {
  DWORD pid;
  HWND main, bar;
};

BOOL CALLBACK findMain(HWND wnd, LPARAM lp) {
  auto* f = reinterpret_cast<Found*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  if (pid != f->pid) return TRUE;
  HWND bar = FindWindowExW(wnd, nullptr, L"TessGlass_StatusBar", nullptr);
  if (!bar) return TRUE;
  f->main = wnd;
  f->bar = bar;
  return FALSE;
}

bool waitReady(Found* f, HANDLE process) {
  for (int i = 0; i < 6000; ++i) {
    if (!f->bar) EnumWindows(findMain, reinterpret_cast<LPARAM>(f));
    if (f->bar) {
      wchar_t text[256] = {};
      DWORD_PTR got = 0;
      SendMessageTimeoutW(f->bar, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 1000, &got);
      if (wcsstr(text, L"All Systems GO!!")) return true;
    }
    if (WaitForSingleObject(process, 10) == WAIT_OBJECT_0) return false;
  }
  return false;
}

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: apply_bench <folder> <photo>\n");
    return 2;
  }
  const std::wstring folder = argv[1], photo = argv[2];
  const std::wstring program = folder + L"\\NegoraTest.exe", state = folder + L"\\state.txt";
  const std::wstring times = state + L".times";
  DeleteFileW(times.c_str());
  SetEnvironmentVariableW(L"TESSARO_TEST_STATE", state.c_str());
  std::wstring cmd = L"\"" + program + L"\" \"" + photo + L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    printf("could not start %ls\n", program.c_str());
    return 1;
  }
  Found f = {pi.dwProcessId, nullptr, nullptr};
  const bool ready = waitReady(&f, pi.hProcess);
  if (ready) {
    for (int i = 0; i < kRounds; ++i) {
      DWORD_PTR r = 0;
      const int first = i % 2 ? kHookTimeApply : kHookTimeDevelop;
      const int second = i % 2 ? kHookTimeDevelop : kHookTimeApply;
      SendMessageTimeoutW(f.main, WM_COMMAND, WPARAM(first), 0, SMTO_NORMAL, 120000, &r);
      SendMessageTimeoutW(f.main, WM_COMMAND, WPARAM(second), 0, SMTO_NORMAL, 120000, &r);
    }
  }
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  if (!ready) {
    printf("Negora did not get ready\n");
    return 1;
  }

  std::vector<double> apply, develop;
  FILE* in = _wfopen(times.c_str(), L"rb");
  if (in) {
    std::wstring text;
    wchar_t buf[512];
    size_t n = 0;
    while ((n = fread(buf, sizeof(wchar_t), 512, in)) > 0) text.append(buf, n);
    fclose(in);
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find(L"\r\n", start);
      if (end == std::wstring::npos) end = text.size();
      const std::wstring line = text.substr(start, end - start);
      const size_t tab = line.find(L'\t');
      if (tab != std::wstring::npos) {
        const double ms = _wtof(line.c_str() + tab + 1);
        (line.compare(0, tab, L"apply") == 0 ? apply : develop).push_back(ms);
      }
      start = end + 2;
    }
  }
  if (apply.size() != kRounds || develop.size() != kRounds) {
    printf("a measurement failed: %zu applies, %zu developments\n", apply.size(), develop.size());
    return 1;
  }
  std::vector<double> above;
  for (int i = 0; i < kRounds; ++i) above.push_back(apply[size_t(i)] - develop[size_t(i)]);
  const double a = median(apply), d = median(develop), extra = median(above);
  printf("development alone (median of %d)   %8.1f ms\n", kRounds, d);
  printf("Apply in the camera setup window   %8.1f ms   (ratio %.3f)\n", a, a / d);
  printf("Apply above the development        %8.1f ms   (median of the rounds' differences)\n", extra);
  printf("%s\n", extra <= 50.0 ? "goal met (no more than 50 ms above)" : "goal NOT met (more than 50 ms above)");
  return 0;
}
