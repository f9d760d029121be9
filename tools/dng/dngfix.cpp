// dngfix: writes a DNG fixture.   dngfix OUTPUT.dng [WIDTH HEIGHT [PATTERN [ljpeg|plain [preview]]]]
// PATTERN is four letters of R, G, B (default RGGB); "ljpeg" stores the image as lossless JPEG,
// "plain" uncompressed; "preview" adds an RGB preview of a quarter of the size on each side (colour
// ramps like the scene's); the rest of the file is the default recipe.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/dng/dng_writer.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dngfix OUTPUT.dng [WIDTH HEIGHT [PATTERN [ljpeg|plain [preview]]]]\n");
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
    if (std::strcmp(argv[5], "ljpeg") != 0 && std::strcmp(argv[5], "plain") != 0) return 2;
    recipe.lossless_jpeg = std::strcmp(argv[5], "ljpeg") == 0;
  }
  std::vector<uint8_t> preview;
  if (argc >= 7) {
    if (std::strcmp(argv[6], "preview") != 0) return 2;
    recipe.preview_width = recipe.width / 4 ? recipe.width / 4 : 1;
    recipe.preview_height = recipe.height / 4 ? recipe.height / 4 : 1;
    preview.resize(size_t(recipe.preview_width) * recipe.preview_height * 3);
    for (uint32_t y = 0; y < recipe.preview_height; ++y)
      for (uint32_t x = 0; x < recipe.preview_width; ++x) {
        uint8_t* p = &preview[(size_t(y) * recipe.preview_width + x) * 3];
        p[0] = uint8_t(x * 255 / recipe.preview_width);
        p[1] = uint8_t(64 + y * 127 / recipe.preview_height);
        p[2] = uint8_t(255 - x * y * 200 / (uint64_t(recipe.preview_width) * recipe.preview_height));
      }
    recipe.preview = preview.data();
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
