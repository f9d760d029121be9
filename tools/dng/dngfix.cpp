// dngfix: writes a DNG fixture.   dngfix OUTPUT.dng [WIDTH HEIGHT [PATTERN [ljpeg]]]
// PATTERN is four letters of R, G, B (default RGGB); "ljpeg" stores the image as lossless JPEG; the
// rest of the file is the default recipe.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/dng/dng_writer.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dngfix OUTPUT.dng [WIDTH HEIGHT [PATTERN [ljpeg]]]\n");
    return 2;
  }
  DngRecipe recipe = dng_DefaultRecipe();
  if (argc >= 4) {
    recipe.width = uint32_t(std::strtoul(argv[2], nullptr, 10));
    recipe.height = uint32_t(std::strtoul(argv[3], nullptr, 10));
  }
  if (argc >= 5) {
    if (std::strlen(argv[4]) != 4) return 2;
    for (int i = 0; i < 4; ++i) {
      const char c = argv[4][i];
      recipe.cfa[i] = c == 'R' ? 0 : c == 'G' ? 1 : c == 'B' ? 2 : 9;
    }
  }
  if (argc >= 6) {
    if (std::strcmp(argv[5], "ljpeg") != 0) return 2;
    recipe.lossless_jpeg = true;
  }
  std::vector<uint8_t> bytes;
  if (!dng_Build(&recipe, &bytes)) {
    std::fprintf(stderr, "dngfix: unusable size or pattern\n");
    return 1;
  }
  FILE* f = std::fopen(argv[1], "wb");
  if (!f) return 1;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok ? 0 : 1;
}
