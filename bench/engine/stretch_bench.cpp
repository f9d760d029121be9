// Stretch speed: the reduced views of a photo (fast four-sample path and the high-quality box
// average), a bicubic enlargement, and the workspace's case of a 24-megapixel photo fitted into a
// 1920 x 1080 window. Each figure is the median of repeated runs, in ms per call and ns per
// destination pixel, with the ratio to a plain nearest-neighbour loop over the same rectangles
// measured in the same run. Plain main without a benchmark library, so the same program runs
// natively and under Wine:  stretch_bench [repetitions]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/support/benchkit.h"
#include "negora/engine/pixel.h"
#include "negora/engine/stretch.h"

namespace {

struct Picture {
  Surface s = {};
  Picture(int32_t w, int32_t h) {
    surface_create(&s, w, h, kCreateExact);
    uint32_t* p = surface_lock(&s);
    // A smooth gradient with fine noise: neighbouring pixels differ, as in a photo.
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t noise = uint32_t(x * 2654435761u ^ y * 40503u) & 0x070707u;
        p[size_t(y) * s.pitch + x] =
            ((uint32_t(x * 255 / w) << 16) | (uint32_t(y * 255 / h) << 8) | uint32_t((x + y) & 255)) ^ noise;
      }
    }
    surface_unlock(&s);
  }
  ~Picture() { surface_destroy(&s); }
};

template <class Work>
double MedianMs(int repetitions, Work work) {
  work();  // warm-up: first touches of the destination and the coordinate tables
  return bench_MedianMs(repetitions, work);
}

// Nearest neighbour by plain loops over precomputed source columns.
void NearestLoop(Surface* dst, int32_t dw, int32_t dh, Surface* src, int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
  static std::vector<int32_t> columns;
  columns.resize(size_t(dw));
  for (int32_t x = 0; x < dw; ++x) columns[size_t(x)] = sx + int32_t(int64_t(x) * sw / dw);
  uint32_t* d = surface_lock(dst);
  const uint32_t* s = surface_lock(src);
  for (int32_t y = 0; y < dh; ++y) {
    const uint32_t* row = s + size_t(sy + int64_t(y) * sh / dh) * src->pitch;
    uint32_t* out = d + size_t(y) * dst->pitch;
    for (int32_t x = 0; x < dw; ++x) out[x] = row[columns[size_t(x)]];
  }
  surface_unlock(src);
  surface_unlock(dst);
}

struct Case {
  const char* name;
  Picture* source;
  int32_t sx, sy, sw, sh;  // source rectangle
  int32_t dw, dh;          // destination size
  int32_t flags;
};

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  engine_startup(nullptr);
  Picture photo(3522, 2348);
  Picture large(6000, 4000);
  const Case cases[] = {
      {"3522x2348 to 1/10 (352x234), four-sample", &photo, 0, 0, 3522, 2348, 352, 234, 0},
      {"3522x2348 to 1/10 (352x234), 0x200 box average", &photo, 0, 0, 3522, 2348, 352, 234, kFlagHighQuality},
      {"480x270 of the photo x4 (1920x1080), 0x200 bicubic", &photo, 1000, 800, 480, 270, 1920, 1080, kFlagHighQuality},
      {"480x270 of the photo x4 (1920x1080), bilinear", &photo, 1000, 800, 480, 270, 1920, 1080, 0},
      {"6000x4000 into 1920x1080 (1620x1080), four-sample", &large, 0, 0, 6000, 4000, 1620, 1080, 0},
      {"6000x4000 into 1920x1080 (1620x1080), 0x200 box average", &large, 0, 0, 6000, 4000, 1620, 1080,
       kFlagHighQuality},
  };
  std::printf("%-58s %9s %9s %9s %9s\n", "stretch_copy", "ms", "ns/px", "nearest", "ratio");
  for (const Case& c : cases) {
    Surface dst = {};
    surface_create(&dst, c.dw, c.dh, kCreateExact);
    const double nearest =
        MedianMs(repetitions, [&] { NearestLoop(&dst, c.dw, c.dh, &c.source->s, c.sx, c.sy, c.sw, c.sh); });
    const double ms = MedianMs(repetitions, [&] {
      stretch_copy(&dst, 0, 0, c.dw - 1, c.dh - 1, &c.source->s, c.sx, c.sy, c.sx + c.sw - 1, c.sy + c.sh - 1, c.flags);
    });
    const double pixels = double(c.dw) * c.dh;
    std::printf("%-58s %9.2f %9.2f %9.2f %9.2f\n", c.name, ms, ms * 1e6 / pixels, nearest, ms / nearest);
    surface_destroy(&dst);
  }
  std::printf(
      "(median of %d runs; nearest = plain nearest-neighbour loop in ms; ratio = stretch / "
      "nearest)\n",
      repetitions);
  engine_shutdown();
  return 0;
}
