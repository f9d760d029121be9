// What Negora's tool windows cost, under Wine, timed inside the test build of Negora (NegoraTest.exe)
// by its hook commands, with a baseline measured in the same process and run:
//   apply   the camera setup window's Apply (store every page, then develop) against the development
//           alone, on the sample photo; goal: no more than 50 ms above it
//   live    one live-update step of the curves window (curve tables, output tables, the render with
//           the sharpness filter, the workspace redraw) against a bare table look-up loop over the same
//           developed buffer; goal: within 1.5x of the bare loop on the sample photo, and the frame
//           rates that follow on the sample photo and on a 24-megapixel image
// The two kinds of each pair alternate, the order swapped every round; the medians and the median of
// the rounds' differences or ratios are reported (pairs cancel the drift of a noisy machine).
//   toolwnd_bench.exe <folder with NegoraTest.exe> <photo> [<large photo>]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "bench/support/benchkit.h"
#include "tests/system/hook_commands.h"

namespace {

constexpr int kRounds = 9;

// The "name<TAB>ms" lines of the times file, by name.
std::map<std::wstring, std::vector<double>> readTimes(const std::wstring& path) {
  std::map<std::wstring, std::vector<double>> out;
  FILE* in = _wfopen(path.c_str(), L"rb");
  if (!in) return out;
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
    if (tab != std::wstring::npos) out[line.substr(0, tab)].push_back(_wtof(line.c_str() + tab + 1));
    start = end + 2;
  }
  return out;
}

// Starts Negora with the photo, runs the pairs of hook commands in alternating order and returns the
// times by name; empty when Negora did not get ready.
std::map<std::wstring, std::vector<double>> measure(const std::wstring& folder, const std::wstring& photo,
                                                    const std::vector<std::pair<int, int>>& pairs) {
  const std::wstring program = folder + L"\\NegoraTest.exe", state = folder + L"\\state.txt";
  const std::wstring times = state + L".times";
  DeleteFileW(times.c_str());
  SetEnvironmentVariableW(L"TESSARO_TEST_STATE", state.c_str());
  std::wstring cmd = L"\"" + program + L"\" \"" + photo + L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return {};
  HWND main = nullptr;
  const bool ready = bench_WaitNegoraReady(pi.dwProcessId, pi.hProcess, 60, &main, nullptr);
  if (ready) {
    for (const auto& [a, b] : pairs) {
      for (int i = 0; i < kRounds; ++i) {
        DWORD_PTR r = 0;
        for (int id : {i % 2 ? b : a, i % 2 ? a : b}) {
          if (id) SendMessageTimeoutW(main, WM_COMMAND, WPARAM(id), 0, SMTO_NORMAL, 120000, &r);
        }
      }
    }
  }
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return ready ? readTimes(times) : std::map<std::wstring, std::vector<double>>{};
}

bool complete(const std::vector<double>& v) { return v.size() == size_t(kRounds); }

void reportLive(const wchar_t* what, std::map<std::wstring, std::vector<double>>& t, double goal, int fpsGoal) {
  std::vector<double>&live = t[L"live"], &bare = t[L"bare"];
  if (!complete(live) || !complete(bare)) {
    printf("%ls: a measurement failed\n", what);
    return;
  }
  std::vector<double> ratios;
  for (int i = 0; i < kRounds; ++i) ratios.push_back(live[size_t(i)] / bare[size_t(i)]);
  const double l = bench_Median(live), ratio = bench_Median(ratios), fps = 1000.0 / l;
  printf("%ls\n", what);
  printf("  bare look-up loop                %8.1f ms\n", bench_Median(bare));
  printf("  live-update step                 %8.1f ms   (ratio %.2f, %.1f frames per second)\n", l, ratio, fps);
  printf("    of which tables %.1f ms, render %.1f ms, workspace redraw %.1f ms\n", bench_Median(t[L"tables"]),
         bench_Median(t[L"render"]), bench_Median(t[L"redraw"]));
  if (goal > 0) printf("  %s\n", ratio <= goal ? "ratio goal met (within 1.5x)" : "ratio goal NOT met (above 1.5x)");
  printf("  %s (%d frames per second)\n", fps >= fpsGoal ? "frame-rate goal met" : "frame-rate goal NOT met", fpsGoal);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: toolwnd_bench <folder> <photo> [<large photo>]\n");
    return 2;
  }
  const std::wstring folder = argv[1], photo = argv[2];
  auto t = measure(folder, photo,
                   {{kHookTimeDevelop, kHookTimeApply}, {kHookTimeBareRender, kHookTimeLive}, {kHookTimeLiveParts, 0}});
  std::vector<double>&apply = t[L"apply"], &develop = t[L"develop"];
  if (!complete(apply) || !complete(develop)) {
    printf("a measurement failed: %zu applies, %zu developments\n", apply.size(), develop.size());
    return 1;
  }
  std::vector<double> above;
  for (int i = 0; i < kRounds; ++i) above.push_back(apply[size_t(i)] - develop[size_t(i)]);
  const double a = bench_Median(apply), d = bench_Median(develop), extra = bench_Median(above);
  printf("camera setup window, sample photo\n");
  printf("  development alone                %8.1f ms\n", d);
  printf("  Apply                            %8.1f ms   (ratio %.3f)\n", a, a / d);
  printf("  Apply above the development      %8.1f ms   (median of the rounds' differences)\n", extra);
  printf("  %s\n", extra <= 50.0 ? "goal met (no more than 50 ms above)" : "goal NOT met (more than 50 ms above)");
  reportLive(L"curves window, sample photo (8 megapixels)", t, 1.5, 20);
  if (argc >= 4) {
    auto big = measure(folder, argv[3], {{kHookTimeBareRender, kHookTimeLive}, {kHookTimeLiveParts, 0}});
    reportLive(L"curves window, 24-megapixel image", big, 0, 10);
  }
  return 0;
}
