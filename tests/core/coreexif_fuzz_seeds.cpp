// Writes the starting corpus of the EXIF reader's fuzz target into the folder named on the command
// line: blocks built from a few mark-up texts (with and without the "Exif\0\0" prefix), a big-endian
// block and the mark-up texts themselves.
#include <cstdio>
#include <string>
#include <vector>

#include "negora/core/core_exif.h"

namespace {

bool writeSeed(const std::string& folder, const std::string& name, const void* bytes, size_t size) {
  FILE* f = fopen((folder + "/" + name).c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(bytes, 1, size, f) == size;
  return fclose(f) == 0 && ok;
}

const char* const kMarkups[] = {
    "exif.make=Canon;\r\nexif.model=EOS 30D;\r\nexif.artist=Jane Roe;\r\n"
    "exif.date_time=2008:05:17 14:31:21;\r\nexif.date_time_original=2008:05:17 14:31:21;\r\n"
    "exif.date_time_digitized=2008:05:17 14:31:21;\r\nexif.exposure_time=1/400 sec;\r\n"
    "exif.aperture=f/22;\r\nexif.ISO_speed=ISO-640;\r\nexif.focal_length=70 mm;\r\n"
    "exif.color_space=1 (sRGB);\r\n",
    "exif.make=X;\r\nexif.aperture=f/5.6;\r\nexif.focal_length=17.5 mm;\r\n",
    "exif.model=M;\r\nexif.exposure_time=0.5 sec;\r\nexif.color_space=65535 (Uncalibrated);\r\n",
};

// "MM": Make "Nikon" and the Exif IFD with FNumber 8/1.
const unsigned char kBigEndian[] = {
    'M',  'M',  0,   42,  0,   0, 0, 8,               // header
    0,    2,                                          // IFD0: 2 entries
    0x01, 0x0F, 0,   2,   0,   0, 0, 6, 0, 0, 0, 38,  // Make, ASCII 6 at 38
    0x87, 0x69, 0,   4,   0,   0, 0, 1, 0, 0, 0, 44,  // Exif IFD at 44
    0,    0,    0,   0,                               // no next IFD
    'N',  'i',  'k', 'o', 'n', 0,                     // 38
    0,    1,                                          // 44: 1 entry
    0x82, 0x9D, 0,   5,   0,   0, 0, 1, 0, 0, 0, 62,  // FNumber at 62
    0,    0,    0,   0,                               // no next IFD
    0,    0,    0,   8,   0,   0, 0, 1,               // 62: 8/1
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: coreexif_fuzz_seeds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  bool ok = true;
  int i = 0;
  for (const char* markup : kMarkups) {
    std::vector<unsigned char> block(8192);
    const int32_t n = coreexif_FromMarkup(markup, block.data(), int32_t(block.size()));
    const std::string name = "block" + std::to_string(i++);
    ok = ok && n > 6 && writeSeed(folder, name + ".exif", block.data(), size_t(n)) &&
         writeSeed(folder, name + ".tiff", block.data() + 6, size_t(n) - 6) &&
         writeSeed(folder, name + ".txt", markup, std::string(markup).size());
  }
  ok = ok && writeSeed(folder, "big_endian.tiff", kBigEndian, sizeof kBigEndian);
  if (!ok) {
    fprintf(stderr, "coreexif_fuzz_seeds: cannot write the seeds into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
