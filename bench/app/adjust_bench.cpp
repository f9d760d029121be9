// adj_Render and adj_BuildCurveTables over a developed photo, as ms, ns per pixel and a ratio to a bare
// loop of the same work over the same buffer measured in the same run (these machines are noisy; the
// ratio is what counts). The photo is a 16-bit PPM named by NEGORA_BENCH_PPM (run.sh makes one from
// the sample photo); without it a synthetic 3522 x 2348 buffer stands in.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "bench/support/benchkit.h"
#include "negora/app/develop/adjust.h"
#include "negora/app/develop/curve.h"

namespace {

struct Photo {
  uint32_t width = 3522, height = 2348;
  std::vector<uint16_t> pixels;
  DevelopedBuffer buffer = {};
  Photo() {
    if (!Load(std::getenv("NEGORA_BENCH_PPM"))) {
      pixels.resize(size_t(width) * height * 3);
      uint32_t seed = 12345;
      for (size_t i = 0; i < pixels.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        pixels[i] = uint16_t((i / 3 % width) * 16 + (seed >> 24));
      }
    }
    buffer = {width, height, width * 6, pixels.data()};
  }
  bool Load(const char* path) {
    if (!path) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    unsigned w = 0, h = 0, max = 0;
    bool ok = std::fscanf(f, "P6 %u %u %u", &w, &h, &max) == 3 && max == 65535 && std::fgetc(f) != EOF;
    if (ok) {
      std::vector<uint8_t> raw(size_t(w) * h * 6);
      ok = std::fread(raw.data(), 1, raw.size(), f) == raw.size();
      pixels.resize(size_t(w) * h * 3);
      for (size_t i = 0; ok && i < pixels.size(); ++i) pixels[i] = uint16_t(raw[2 * i] << 8 | raw[2 * i + 1]);
      width = w;
      height = h;
    }
    std::fclose(f);
    return ok;
  }
  double Pixels() const { return double(width) * height; }
};

Photo& TheBuffer() {
  static Photo p;
  return p;
}

Surface& TheSurface() {
  static Surface s = {};
  return s;
}

double g_bare_lookup = 0, g_bare_sharpen = 0;

template <class Work>
void Measure(benchmark::State& state, Work work, double* baseline_out, double baseline) {
  const double ns = bench_MeanNanoseconds(state, work);
  const double per_pixel = ns / TheBuffer().Pixels();
  if (baseline_out) *baseline_out = per_pixel;
  state.counters["ms"] = ns / 1e6;
  state.counters["ns_per_pixel"] = per_pixel;
  if (baseline > 0) state.counters["x_bare"] = per_pixel / baseline;
}

void SetThreads(int n) {
#ifdef _OPENMP
  omp_set_num_threads(n);
#else
  (void)n;
#endif
}

// The bare work: three table look-ups per pixel into the Surface's pixels, one thread.
void BareLookup(uint32_t* out, uint32_t pitch) {
  const Photo& p = TheBuffer();
  const uint8_t* r = adj_OutputTable(kAdjRed);
  const uint8_t* g = adj_OutputTable(kAdjGreen);
  const uint8_t* b = adj_OutputTable(kAdjBlue);
  for (uint32_t y = 0; y < p.height; ++y) {
    const uint16_t* s = p.pixels.data() + size_t(y) * p.width * 3;
    uint32_t* o = out + size_t(y) * pitch;
    for (uint32_t x = 0; x < p.width; ++x, s += 3) o[x] = uint32_t(r[s[0]]) << 16 | uint32_t(g[s[1]]) << 8 | b[s[2]];
  }
}

// The bare filter: neighbours read straight from the source, then the look-ups, one thread.
void BareSharpen(uint32_t* out, uint32_t pitch, int32_t k) {
  const Photo& p = TheBuffer();
  const uint8_t* t[3] = {adj_OutputTable(kAdjRed), adj_OutputTable(kAdjGreen), adj_OutputTable(kAdjBlue)};
  for (uint32_t y = 0; y < p.height; ++y) {
    const uint16_t* s = p.pixels.data() + size_t(y) * p.width * 3;
    const uint16_t* u = y ? s - size_t(p.width) * 3 : s;
    uint32_t* o = out + size_t(y) * pitch;
    for (uint32_t x = 0; x < p.width; ++x) {
      uint32_t px = 0;
      for (int c = 0; c < 3; ++c) {
        const int32_t v = s[3 * x + c], up = u[3 * x + c], lt = s[3 * (x ? x - 1 : 0) + c];
        int32_t v2 = v + (((up + lt - 2 * v) * k + 2048) >> 12);
        v2 = v2 < 0 ? 0 : (v2 > 65535 ? 65535 : v2);
        px = px << 8 | t[c][v2];
      }
      o[x] = px;
    }
  }
}

void Prepare() {
  adj_ResetTables();
  adj_SetAmount(0);
  adj_Render(&TheBuffer().buffer, &TheSurface());  // makes the Surface once
}

void BM_BareLookup(benchmark::State& state) {
  Prepare();
  uint32_t* px = surface_lock(&TheSurface());
  Measure(
      state, [&] { BareLookup(px, TheSurface().pitch); }, &g_bare_lookup, 0);
  surface_unlock(&TheSurface());
}

void BM_Render(benchmark::State& state) {
  Prepare();
  SetThreads(int(state.range(0)));
  Measure(
      state, [] { adj_Render(&TheBuffer().buffer, &TheSurface()); }, nullptr, g_bare_lookup);
  SetThreads(2);
}

void BM_BareSharpen(benchmark::State& state) {
  Prepare();
  uint32_t* px = surface_lock(&TheSurface());
  Measure(
      state, [&] { BareSharpen(px, TheSurface().pitch, adj_SharpenFactor(0.5)); }, &g_bare_sharpen, 0);
  surface_unlock(&TheSurface());
}

void BM_RenderSharpen(benchmark::State& state) {
  Prepare();
  adj_SetAmount(0.5);
  SetThreads(int(state.range(0)));
  Measure(
      state, [] { adj_Render(&TheBuffer().buffer, &TheSurface()); }, nullptr, g_bare_sharpen);
  SetThreads(2);
  adj_SetAmount(0);
}

void BM_BuildCurveTables(benchmark::State& state) {
  CurveSet* set = curve_Global();
  set->kind = kCurveKindRgb;
  curve_Reset(set);
  set->counts[1] = 4;
  set->points[1][1] = {64, 40};
  set->points[1][2] = {192, 215};
  set->points[1][3] = {255, 255};
  for (auto _ : state) {
    adj_BuildCurveTables();
    adj_BuildOutputTables();
  }
}

BENCHMARK(BM_BareLookup)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Render)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BareSharpen)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RenderSharpen)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BuildCurveTables)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
