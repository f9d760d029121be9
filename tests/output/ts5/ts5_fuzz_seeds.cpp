// Writes the starting corpus of the TS5 reader's fuzz target into the folder named on the command
// line: files from the writer in each coding (quick and thorough compression, with metadata) and
// a few codec inputs.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "negora/engine/surface.h"
#include "negora/output/ts5/metadata.h"
#include "negora/output/ts5/ts5_write.h"

namespace {

bool writeSeed(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen((folder + "/" + name).c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

bool writeTs5(const std::string& folder, const std::string& name, uint32_t width, uint32_t height,
              std::vector<uint32_t> pixels, int thorough, bool withMeta) {
  std::vector<uint8_t> meta(16, 0);
  memcpy(meta.data(), "META", 4);
  const std::string markup = "exif.make=Maker;\r\nexif.model=Model;\r\n";
  const uint32_t entry = uint32_t(markup.size() + 1), size = 8 + entry;
  memcpy(meta.data() + 12, &size, 4);
  meta.insert(meta.end(), {'M', 'A', 'R', 'K'});
  for (int i = 0; i < 4; ++i) meta.push_back(uint8_t(entry >> (8 * i)));
  meta.insert(meta.end(), markup.begin(), markup.end());
  meta.push_back(0);

  LayerEntry layer{};
  surface_virtualize(&layer.surface, int32_t(width), int32_t(height), width, pixels.data());
  if (withMeta) {
    layer.meta_data = meta.data();
    layer.meta_size = int32_t(meta_BlockSize(meta.data()));
  }
  SaveRequest request{};
  const std::string path = folder + "/" + name;
  const std::wstring wide(path.begin(), path.end());
  return ts5_WriteFile(&layer, &request, wide.c_str(), thorough) == 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: ts5_fuzz_seeds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  std::vector<uint32_t> gradient(24 * 16), palette(40 * 20), grey(30 * 10);
  for (size_t i = 0; i < gradient.size(); ++i)
    gradient[i] =
        uint32_t(i % 24 * 10) << 16 | uint32_t(i / 24 * 15) << 8 | uint32_t(i % 7) | (i % 24 < 3 ? 0x40000000u : 0);
  for (size_t i = 0; i < palette.size(); ++i)
    palette[i] = (i / 8 % 3 == 0) ? 0x00FF0000 : (i % 5 ? 0x0000FF00 : 0x00123456);
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = 0x010101u * uint32_t(i / 10) | (i % 31 == 0 ? 0x80000000u : 0);
  bool ok = true;
  for (int thorough = 0; thorough < 2; ++thorough) {
    const std::string t = thorough ? "_thorough" : "";
    ok = ok && writeTs5(folder, "planar" + t + ".ts5", 24, 16, gradient, thorough, true);
    ok = ok && writeTs5(folder, "palette" + t + ".ts5", 40, 20, palette, thorough, false);
    ok = ok && writeTs5(folder, "grey" + t + ".ts5", 30, 10, grey, thorough, true);
  }
  std::vector<uint8_t> roundTrip = {'R'};
  for (int i = 0; i < 600; ++i) roundTrip.push_back(uint8_t(i / 20 * 3 + (i % 3)));
  ok = ok && writeSeed(folder, "roundtrip.bin", roundTrip);
  // A block of byte runs with raw size 300: one long run.
  ok = ok && writeSeed(folder, "block.bin", {0x00, 0x00, 0x2B, 0x01, 0x80, 0x2C, 0x01, 0, 0, 7, 0});
  if (!ok) {
    fprintf(stderr, "ts5_fuzz_seeds: cannot write the seeds into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
