// Blit speed over a 1920 x 1080 Surface, reported as ns per pixel and as a ratio to memcpy of the
// same bytes measured first in the same run (these machines are noisy; the ratio is what counts).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/support/benchkit.h"
#include "negora/engine/blit.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr double kPixels = double(kWidth) * kHeight;

double g_memcpy_ns_per_pixel = 0;

struct Pair {
  Surface destination = {};
  Surface source = {};
  Pair(uint32_t destination_fill, uint32_t source_fill) {
    surface_create(&destination, kWidth, kHeight, kCreateExact);
    surface_create(&source, kWidth, kHeight, kCreateExact);
    Fill(&destination, destination_fill);
    Fill(&source, source_fill);
  }
  ~Pair() {
    surface_destroy(&source);
    surface_destroy(&destination);
  }
  static void Fill(Surface* s, uint32_t value) {
    uint32_t* p = surface_lock(s);
    for (size_t i = 0; i < size_t(s->pitch) * s->height; ++i) {
      p[i] = value ^ (uint32_t(i * 2654435761u) & 0x003F3F3Fu);  // varied colours, same T
    }
    surface_unlock(s);
  }
};

// Runs work once per iteration, timing it by hand, and reports ns/pixel and the memcpy ratio.
template <class Work>
void Measure(benchmark::State& state, Work work, bool is_baseline = false) {
  const double ns_per_pixel = bench_MeanNanoseconds(state, work) / kPixels;
  if (is_baseline) g_memcpy_ns_per_pixel = ns_per_pixel;
  state.counters["ns_per_pixel"] = ns_per_pixel;
  if (g_memcpy_ns_per_pixel > 0) state.counters["x_memcpy"] = ns_per_pixel / g_memcpy_ns_per_pixel;
}

void BM_Memcpy(benchmark::State& state) {
  std::vector<uint32_t> from(size_t(kPixels), 0x12345678), to(size_t(kPixels), 0);
  Measure(
      state,
      [&] {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::DoNotOptimize(to.data());
      },
      true);
}

void BM_BlitCopy(benchmark::State& state) {
  Pair pair(0x00102030, 0x00405060);
  Measure(state, [&] {
    blit_copy(&pair.destination, 0, 0, kWidth - 1, kHeight - 1, &pair.source, 0, 0, kWidth - 1, kHeight - 1, 0);
  });
}

void BM_BlitAlphaHalfTransparent(benchmark::State& state) {
  Pair pair(0x00102030, 0x80405060);
  Measure(state, [&] {
    blit_alpha(&pair.destination, 0, 0, kWidth - 1, kHeight - 1, &pair.source, 0, 0, kWidth - 1, kHeight - 1, 0);
  });
}

void BM_BlitRopMul(benchmark::State& state) {
  Pair pair(0x00FFFFFF, 0x00A0B0C0);
  Measure(state, [&] {
    blit_rop(&pair.destination, 0, 0, kWidth - 1, kHeight - 1, &pair.source, 0, 0, kWidth - 1, kHeight - 1, kRopMul,
             0);  // the SSE2 path's speed does not depend on the values
  });
}

BENCHMARK(BM_Memcpy)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_BlitCopy)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_BlitAlphaHalfTransparent)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_BlitRopMul)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
