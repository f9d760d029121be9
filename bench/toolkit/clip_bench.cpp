// Copies the developed sample photo to the clipboard (the layer record and the bitmap copy) under
// Wine and compares the copy with
//   - a plain memcpy of the picture's pixel bytes into a buffer in use (the goal's baseline);
//   - the same memcpy into a fresh block each time, twice: what the two blocks cost to fill when
//     their memory is new, as it is for every block handed to the clipboard;
//   - the system's floor: two blocks of the same bytes filled by memcpy and placed on the clipboard
//     with nothing converted.
// Each figure is the median of the runs, the methods taking turns. The photo is developed here by
// the decoder (8 bits, camera white balance); without it a synthetic picture of the same size is
// used, and the program says so.
// Usage: clip_bench.exe [PHOTO] [RUNS]     (bench/toolkit/run.sh passes the sample photo)
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <libraw/libraw.h>

#include "bench/support/benchkit.h"
#include "negora/engine/surface.h"
#include "negora/toolkit/clip.h"

namespace {

// The photo developed into the Surface; false when it cannot be.
bool develop(const wchar_t* photo, Surface* s) {
  LibRaw raw;
  raw.imgdata.params.use_camera_wb = 1;
  if (raw.open_file(photo) != LIBRAW_SUCCESS || raw.unpack() != LIBRAW_SUCCESS || raw.dcraw_process() != LIBRAW_SUCCESS)
    return false;
  int error = 0;
  libraw_processed_image_t* image = raw.dcraw_make_mem_image(&error);
  if (!image || image->colors != 3 || image->bits != 8) return false;
  bool ok = surface_create(s, image->width, image->height, kCreateExact) == kCreated;
  uint32_t* pixels = ok ? surface_lock(s) : nullptr;
  if (pixels) {
    for (int y = 0; y < image->height; ++y) {
      const uint8_t* in = image->data + size_t(y) * image->width * 3;
      uint32_t* out = pixels + size_t(y) * s->pitch;
      for (int x = 0; x < image->width; ++x, in += 3) out[x] = uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
    }
    surface_unlock(s);
  }
  LibRaw::dcraw_clear_mem(image);
  return pixels != nullptr;
}

void synthetic(Surface* s) {
  surface_create(s, 3516, 2328, kCreateExact);
  uint32_t* pixels = surface_lock(s);
  uint32_t seed = 1;
  for (int y = 0; y < s->height; ++y)
    for (int x = 0; x < s->width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      pixels[size_t(y) * s->pitch + x] =
          (uint32_t(x * 255 / s->width) << 16 | uint32_t(y * 255 / s->height) << 8 | (seed >> 24)) & 0x00FFFFFF;
    }
  surface_unlock(s);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int runs = argc > 2 ? std::max(3, _wtoi(argv[2])) : 15;
  Surface picture = {};
  const bool photo = argc > 1 && develop(argv[1], &picture);
  if (!photo) synthetic(&picture);
  printf("picture: %s, %d x %d (%.1f megapixels)\n", photo ? "the developed sample photo" : "synthetic (no photo)",
         picture.width, picture.height, picture.width * double(picture.height) / 1e6);

  HWND owner = CreateWindowExW(0, L"STATIC", L"clip bench", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  const size_t bytes = size_t(picture.width) * picture.height * 4;
  std::vector<uint8_t> target(bytes);
  const uint32_t* pixels = surface_lock(&picture);
  std::vector<double> copy, plain, fresh, floor;
  for (int i = 0; i < runs; ++i) {
    double t = bench_Now();
    if (!clip_CopyImage(owner, &picture, L"IMG_5952.CR2", nullptr, 0)) {
      printf("clip_CopyImage failed\n");
      return 1;
    }
    copy.push_back(bench_Now() - t);

    t = bench_Now();
    memcpy(target.data(), pixels, bytes);
    plain.push_back(bench_Now() - t);

    t = bench_Now();
    for (int k = 0; k < 2; ++k) {
      void* block = VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
      if (block) memcpy(block, pixels, bytes);
      if (block) VirtualFree(block, 0, MEM_RELEASE);
    }
    fresh.push_back(bench_Now() - t);

    t = bench_Now();
    if (OpenClipboard(owner)) {
      EmptyClipboard();
      const UINT formats[2] = {RegisterClipboardFormatW(L"Tessaro.Bench"), CF_DIB};
      for (UINT format : formats) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes + 52);
        void* data = block ? GlobalLock(block) : nullptr;
        if (!data) continue;
        memcpy(static_cast<uint8_t*>(data) + 52, pixels, bytes);
        BITMAPINFOHEADER header = {sizeof header, picture.width, picture.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        memcpy(data, &header, sizeof header);
        GlobalUnlock(block);
        if (!SetClipboardData(format, block)) GlobalFree(block);
      }
      CloseClipboard();
    }
    floor.push_back(bench_Now() - t);
  }
  surface_unlock(&picture);
  const double c = bench_Median(copy) * 1000, m = bench_Median(plain) * 1000, f = bench_Median(fresh) * 1000,
               w = bench_Median(floor) * 1000;
  printf("memcpy of the %.1f MB of pixels                  %8.1f ms  (baseline)\n", bytes / 1e6, m);
  printf("memcpy into two fresh blocks                     %8.1f ms  %7.2fx baseline\n", f, f / m);
  printf("two blocks placed on the clipboard, unconverted  %8.1f ms  %7.2fx baseline\n", w, w / m);
  printf(
      "clip_CopyImage (layer record and bitmap copy)    %8.1f ms  %7.2fx baseline, %.2fx the placing of two "
      "blocks\n",
      c, c / m, c / w);
  printf("goal: within 4x the baseline: %s; under 150 ms: %s\n", c / m <= 4 ? "met" : "NOT met",
         c < 150 ? "met" : "NOT met");
  DestroyWindow(owner);
  surface_destroy(&picture);
  return 0;
}
