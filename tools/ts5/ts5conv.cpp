// ts5conv: converts a layer of a TS5 file to PNG or PPM, and prints what the file holds.
//   ts5conv [--info] [--layer N] [--meta FILE] INPUT.ts5 [OUTPUT.png|OUTPUT.ppm]
// The output kind follows the output's extension. --meta writes the layer's metadata block as it
// is stored. Exit code 0 on success, 1 on a damaged file or any other failure, 2 on bad usage.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/ts5/ts5_image.h"
#include "tools/ts5/ts5_reader.h"

#ifdef _WIN32
#include <windows.h>
typedef std::wstring PathText;
#define PATH_LIT(s) L##s
static FILE* open_file(const PathText& path, const wchar_t* mode) { return _wfopen(path.c_str(), mode); }
static std::string shown(const PathText& path) {
  std::string out;
  for (wchar_t c : path) out += c < 128 ? char(c) : '?';
  return out;
}
#else
typedef std::string PathText;
#define PATH_LIT(s) s
static FILE* open_file(const PathText& path, const char* mode) { return fopen(path.c_str(), mode); }
static std::string shown(const PathText& path) { return path; }
#endif

namespace {

bool read_all(const PathText& path, std::vector<uint8_t>* data) {
  FILE* f = open_file(path, PATH_LIT("rb"));
  if (!f) return false;
  uint8_t chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) data->insert(data->end(), chunk, chunk + n);
  const bool ok = !ferror(f);
  fclose(f);
  return ok;
}

bool write_all(const PathText& path, const std::vector<uint8_t>& data) {
  FILE* f = open_file(path, PATH_LIT("wb"));
  if (!f) return false;
  bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
  if (fclose(f) != 0) ok = false;
  return ok;
}

bool ends_with(const PathText& text, const PathText& tail) {
  if (text.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    auto a = text[text.size() - tail.size() + i];
    auto b = tail[i];
    if (a >= 'A' && a <= 'Z') a = a - 'A' + 'a';
    if (a != b) return false;
  }
  return true;
}

void print_info(const Ts5ReadImage& image) {
  printf("version 0x%08X, kind %u, subtype %u, %zu layer(s)\n", image.version, image.kind, image.subtype,
         image.layers.size());
  std::string creator;
  for (char c : image.creator) creator += (c == '\r' || c == '\n') ? ' ' : c;
  printf("creator:%s\n", creator.c_str());
  for (size_t i = 0; i < image.layers.size(); ++i) {
    const Ts5ReadLayer& l = image.layers[i];
    std::string name;
    for (int k = 0; k < 32 && l.name[k]; ++k) name += l.name[k] < 128 ? char(l.name[k]) : '?';
    printf(
        "layer %zu: %ux%u at (%d,%d), coding %u, %u channel(s), reference %u/%u, options 0x%04X, "
        "%u block(s), metadata %u bytes, name \"%s\"\n",
        i, l.width, l.height, l.x, l.y, l.coding, l.channels, l.reference_kind, l.reference_distance, l.options,
        l.blocks, l.meta_size, name.c_str());
  }
}

int usage() {
  fprintf(stderr, "usage: ts5conv [--info] [--layer N] [--meta FILE] INPUT.ts5 [OUTPUT.png|OUTPUT.ppm]\n");
  return 2;
}

template <typename Char>
int run(int argc, Char** argv) {
  bool info = false;
  long layerIndex = 0;
  PathText metaPath, input, output;
  for (int i = 1; i < argc; ++i) {
    const PathText arg = argv[i];
    if (arg == PATH_LIT("--info")) {
      info = true;
    } else if (arg == PATH_LIT("--layer") && i + 1 < argc) {
      const PathText v = argv[++i];
      std::string n(v.begin(), v.end());
      char* end = nullptr;
      layerIndex = strtol(n.c_str(), &end, 10);
      if (!end || *end || layerIndex < 0) return usage();
    } else if (arg == PATH_LIT("--meta") && i + 1 < argc) {
      metaPath = argv[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      return usage();
    } else if (input.empty()) {
      input = arg;
    } else if (output.empty()) {
      output = arg;
    } else {
      return usage();
    }
  }
  if (input.empty() || (output.empty() && !info && metaPath.empty())) return usage();

  std::vector<uint8_t> data;
  if (!read_all(input, &data)) {
    fprintf(stderr, "ts5conv: cannot read %s\n", shown(input).c_str());
    return 1;
  }
  Ts5ReadImage image;
  std::string error;
  if (!ts5read_Parse(data.data(), data.size(), &image, &error)) {
    fprintf(stderr, "ts5conv: %s: damaged TS5 file: %s\n", shown(input).c_str(), error.c_str());
    return 1;
  }
  if (info) print_info(image);
  if (output.empty() && metaPath.empty()) return 0;
  if (size_t(layerIndex) >= image.layers.size()) {
    fprintf(stderr, "ts5conv: %s has no layer %ld\n", shown(input).c_str(), layerIndex);
    return 1;
  }
  const Ts5ReadLayer& layer = image.layers[size_t(layerIndex)];
  if (!metaPath.empty() && !write_all(metaPath, layer.metadata)) {
    fprintf(stderr, "ts5conv: cannot write %s\n", shown(metaPath).c_str());
    return 1;
  }
  if (output.empty()) return 0;
  std::vector<uint8_t> encoded;
  int ok;
  if (ends_with(output, PATH_LIT(".png"))) {
    ok = ts5img_EncodePng(layer.pixels.data(), layer.width, layer.height, 6, &encoded, &error);
  } else if (ends_with(output, PATH_LIT(".ppm"))) {
    ok = ts5img_EncodePpm(layer.pixels.data(), layer.width, layer.height, &encoded, &error);
  } else {
    fprintf(stderr, "ts5conv: the output name must end in .png or .ppm\n");
    return 2;
  }
  if (!ok) {
    fprintf(stderr, "ts5conv: %s\n", error.c_str());
    return 1;
  }
  if (!write_all(output, encoded)) {
    fprintf(stderr, "ts5conv: cannot write %s\n", shown(output).c_str());
    return 1;
  }
  return 0;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) { return run(argc, argv); }
#else
int main(int argc, char** argv) { return run(argc, argv); }
#endif
