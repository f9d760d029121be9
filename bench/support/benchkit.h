// What the benchmarks share: a clock in seconds, the median of a set of times, a piece of work timed
// over many runs (on its own or inside a Google Benchmark loop), and, in the Windows builds, a pump
// for the thread's messages between steps. Built into every benchmark (bench/CMakeLists.txt).
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

// Seconds on a steady clock (the performance counter on Windows); only differences mean anything.
double bench_Now();

// The middle value (the upper of the two middles for an even count); -1 when there is none.
double bench_Median(std::vector<double> values);

// The median time of one call of work over runs calls, in units of unitsPerSecond (1000 for
// milliseconds); -1 for no runs. work may take the run's index (0 .. runs - 1), for work that changes
// something on every run.
template <class Work>
double bench_MedianTime(int runs, double unitsPerSecond, Work&& work) {
  std::vector<double> times;
  times.reserve(runs > 0 ? size_t(runs) : 0);
  for (int i = 0; i < runs; ++i) {
    const double start = bench_Now();
    if constexpr (std::is_invocable_v<Work&, int>) {
      work(i);
    } else {
      work();
    }
    times.push_back((bench_Now() - start) * unitsPerSecond);
  }
  return bench_Median(std::move(times));
}

// The same in milliseconds and in microseconds.
template <class Work>
double bench_MedianMs(int runs, Work&& work) {
  return bench_MedianTime(runs, 1e3, work);
}
template <class Work>
double bench_MedianUs(int runs, Work&& work) {
  return bench_MedianTime(runs, 1e6, work);
}

// Runs work once per iteration of a Google Benchmark state, each timed by hand, and gives the mean
// nanoseconds of one call (0 when the state ran none).
template <class State, class Work>
double bench_MeanNanoseconds(State& state, Work&& work) {
  double total = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    const double start = bench_Now();
    work();
    total += bench_Now() - start;
    ++runs;
  }
  return runs ? total * 1e9 / double(runs) : 0;
}

#ifdef _WIN32
#include <windows.h>

// Dispatches every message waiting in this thread's queue, so that what a step posted is done before
// the next is timed.
void bench_Pump();
// Negora started as process: waits until its status bar says "All Systems GO!!", the end of its
// start-up, polling every 2 ms. True with its main window and status bar (either may be null); false
// when the process ended or timeoutSeconds passed first.
bool bench_WaitNegoraReady(DWORD pid, HANDLE process, double timeoutSeconds, HWND* main, HWND* bar);
#endif
