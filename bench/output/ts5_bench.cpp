// Writes one 8.3-megapixel picture as TS5 (quick and thorough compression), as PNG (zlib level 6,
// adaptive row filters) and as zstd level 3 of the same pixel bytes, each into a file, and prints
// time, speed and size of each beside the ratio of PNG's time to TS5's. Speeds count the picture's
// 32-bit pixel bytes (width x height x 4) per second; every figure is the best of five rounds in
// which the methods take turns.
//
// The picture is the sample raw photo developed by LibRaw's dcraw_emu (8-bit, camera white
// balance) when that tool and the photo are there, else a synthetic gradient with noise; the
// program says which. A PPM given as the only argument is used instead.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#ifdef TS5_BENCH_ZSTD
#include <zstd.h>
#endif
#ifdef TS5_BENCH_LIBPNG
#include <png.h>
#endif

#include "bench/support/benchkit.h"
#include "negora/engine/surface.h"
#include "negora/output/ts5/ts5_write.h"
#include "tools/ts5/ts5_image.h"
#include "tools/ts5/ts5_reader.h"

namespace {

constexpr int kRuns = 5;
const char kPhoto[] = "/usr/share/doc/rawtran/IMG_5952.CR2";

struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;
  std::string source;
};

bool loadPpm(const std::string& path, Picture* picture) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  unsigned w = 0, h = 0, maxValue = 0;
  bool ok = fscanf(f, "P6 %u %u %u", &w, &h, &maxValue) == 3 && maxValue == 255 && fgetc(f) != EOF && w && h;
  std::vector<uint8_t> rgb;
  if (ok) {
    rgb.resize(size_t(w) * h * 3);
    ok = fread(rgb.data(), 1, rgb.size(), f) == rgb.size();
  }
  fclose(f);
  if (!ok) return false;
  picture->width = w;
  picture->height = h;
  picture->pixels.resize(size_t(w) * h);
  for (size_t i = 0; i < picture->pixels.size(); ++i)
    picture->pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
  return true;
}

void synthetic(Picture* picture) {
  picture->width = 3522;
  picture->height = 2348;
  picture->pixels.resize(size_t(picture->width) * picture->height);
  std::mt19937 rng(1);
  for (uint32_t y = 0; y < picture->height; ++y)
    for (uint32_t x = 0; x < picture->width; ++x) {
      const uint32_t n = rng();
      const uint32_t r = std::min<uint32_t>(255, x * 200 / picture->width + (n & 15));
      const uint32_t g = std::min<uint32_t>(255, y * 180 / picture->height + (n >> 4 & 15));
      const uint32_t b =
          std::min<uint32_t>(255, (x + y) * 120 / (picture->width + picture->height) + 60 + (n >> 8 & 15));
      picture->pixels[size_t(y) * picture->width + x] = r << 16 | g << 8 | b;
    }
  picture->source = "synthetic gradient with noise, 3522 x 2348";
}

void loadPicture(int argc, char** argv, const std::string& folder, Picture* picture) {
  if (argc > 1) {
    if (!loadPpm(argv[1], picture)) {
      fprintf(stderr, "cannot read %s as an 8-bit PPM\n", argv[1]);
      exit(1);
    }
    picture->source = std::string("PPM ") + argv[1];
    return;
  }
  const std::string developed = folder + "/ts5_bench_photo.ppm";
  if (!loadPpm(developed, picture)) {
    const std::string command = "dcraw_emu -w -Z '" + developed + "' " + kPhoto + " >/dev/null 2>&1";
    if (system(command.c_str()) != 0 || !loadPpm(developed, picture)) {
      synthetic(picture);
      return;
    }
  }
  picture->source = std::string("sample photo developed by dcraw_emu -w (") + kPhoto + ")";
}

long fileSize(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return -1;
  fseek(f, 0, SEEK_END);
  const long size = ftell(f);
  fclose(f);
  return size;
}

bool writeFile(const std::string& path, const void* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(data, 1, size, f) == size;
  return fclose(f) == 0 && ok;
}

#ifdef TS5_BENCH_LIBPNG
// The system's PNG library at zlib level 6 with its default (adaptive) filtering, RGB rows.
bool writeLibpng(const std::string& path, const Picture& picture, std::vector<uint8_t>* row) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_compression_level(png, 6);
  png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  row->resize(size_t(picture.width) * 3);
  for (uint32_t y = 0; y < picture.height; ++y) {
    const uint32_t* src = picture.pixels.data() + size_t(y) * picture.width;
    for (uint32_t x = 0; x < picture.width; ++x) {
      (*row)[3 * x] = uint8_t(src[x] >> 16);
      (*row)[3 * x + 1] = uint8_t(src[x] >> 8);
      (*row)[3 * x + 2] = uint8_t(src[x]);
    }
    png_write_row(png, row->data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return fclose(f) == 0;
}
#endif

struct Result {
  const char* name;
  double best = 1e9;
  long size = 0;
};

void report(const Result& r, double rawBytes, double ts5Quick) {
  printf("%-28s %8.1f ms %8.1f MB/s %10ld bytes %6.1f %%   %5.2fx TS5 quick time\n", r.name, r.best * 1000,
         rawBytes / r.best / 1e6, r.size, 100.0 * r.size / rawBytes, r.best / ts5Quick);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = TS5_BENCH_FOLDER;
  Picture picture;
  loadPicture(argc, argv, folder, &picture);
  const double rawBytes = double(picture.pixels.size()) * 4;
  printf("picture: %s, %u x %u = %.2f MP, %.1f MB of 32-bit pixels\n", picture.source.c_str(), picture.width,
         picture.height, picture.pixels.size() / 1e6, rawBytes / 1e6);

  LayerEntry layer{};
  surface_virtualize(&layer.surface, int32_t(picture.width), int32_t(picture.height), picture.width,
                     picture.pixels.data());
  const std::string ts5Path[2] = {folder + "/ts5_bench_quick.ts5", folder + "/ts5_bench_thorough.ts5"};
  const std::string pngPath = folder + "/ts5_bench.png";
  const std::string zstdPath = folder + "/ts5_bench.zst";
  std::vector<Result> results = {
      {"TS5, quick compression"}, {"TS5, thorough compression"}, {"PNG (ts5conv's), zlib 6"}};
#ifdef TS5_BENCH_LIBPNG
  const std::string libpngPath = folder + "/ts5_bench_libpng.png";
  results.push_back({"PNG (libpng), zlib 6"});
  std::vector<uint8_t> row;
#endif
#ifdef TS5_BENCH_ZSTD
  const size_t zstdAt = results.size();
  results.push_back({"zstd level 3 of the pixels"});
  std::vector<uint8_t> packed(ZSTD_compressBound(size_t(rawBytes)));
#endif
  // The methods take turns within each round, so that a busy machine slows them alike.
  for (int run = 0; run < kRuns; ++run) {
    for (int thorough = 0; thorough < 2; ++thorough) {
      const std::wstring wide(ts5Path[thorough].begin(), ts5Path[thorough].end());
      SaveRequest request{};
      const double start = bench_Now();
      if (ts5_WriteFile(&layer, &request, wide.c_str(), thorough) != 1) {
        fprintf(stderr, "TS5 write failed\n");
        return 1;
      }
      results[size_t(thorough)].best = std::min(results[size_t(thorough)].best, bench_Now() - start);
    }
    {
      const double start = bench_Now();
      std::vector<uint8_t> png;
      std::string error;
      if (!ts5img_EncodePng(picture.pixels.data(), picture.width, picture.height, 6, &png, &error) ||
          !writeFile(pngPath, png.data(), png.size())) {
        fprintf(stderr, "PNG failed: %s\n", error.c_str());
        return 1;
      }
      results[2].best = std::min(results[2].best, bench_Now() - start);
    }
#ifdef TS5_BENCH_LIBPNG
    {
      const double start = bench_Now();
      if (!writeLibpng(libpngPath, picture, &row)) {
        fprintf(stderr, "libpng failed\n");
        return 1;
      }
      results[3].best = std::min(results[3].best, bench_Now() - start);
    }
#endif
#ifdef TS5_BENCH_ZSTD
    {
      const double start = bench_Now();
      const size_t n = ZSTD_compress(packed.data(), packed.size(), picture.pixels.data(), size_t(rawBytes), 3);
      if (ZSTD_isError(n) || !writeFile(zstdPath, packed.data(), n)) {
        fprintf(stderr, "zstd failed\n");
        return 1;
      }
      results[zstdAt].best = std::min(results[zstdAt].best, bench_Now() - start);
    }
#endif
  }
  for (int thorough = 0; thorough < 2; ++thorough) {
    results[size_t(thorough)].size = fileSize(ts5Path[thorough]);
    // The file must hold the picture.
    const long size = results[size_t(thorough)].size;
    FILE* f = fopen(ts5Path[thorough].c_str(), "rb");
    std::vector<uint8_t> bytes(size > 0 ? size_t(size) : 0);
    const bool read = f && fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f) fclose(f);
    Ts5ReadImage image;
    std::string error;
    if (!read || !ts5read_Parse(bytes.data(), bytes.size(), &image, &error) || image.layers.size() != 1 ||
        image.layers[0].pixels != picture.pixels) {
      fprintf(stderr, "TS5 file does not read back: %s\n", error.c_str());
      return 1;
    }
  }
  results[2].size = fileSize(pngPath);
#ifdef TS5_BENCH_LIBPNG
  results[3].size = fileSize(libpngPath);
#endif
#ifdef TS5_BENCH_ZSTD
  results[zstdAt].size = fileSize(zstdPath);
#endif

  printf("best of %d runs, each writing its file:\n", kRuns);
  for (const Result& r : results) report(r, rawBytes, results[0].best);
#ifdef TS5_BENCH_LIBPNG
  const Result& png = results[3];
#else
  const Result& png = results[2];
#endif
  printf("%s time / TS5 quick time: %.2f (goal: at least 3)\n", png.name, png.best / results[0].best);
  return 0;
}
