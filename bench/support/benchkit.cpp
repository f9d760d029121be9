// The benchmarks' clock, median and message pump; see benchkit.h.
#include "bench/support/benchkit.h"

#ifdef _WIN32
#include <windows.h>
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
#endif
