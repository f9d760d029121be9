// Saving the developed sample photo through the shipped format plug-ins under Wine, the way Negora's
// Save does (app_SaveImage: the save pipeline, the host, the plug-in and its EXIF through tes_Core.dll).
// Writes the shown pixels as <work>\photo.ppm for the native tools that run.sh times against it, and
// prints one line per format: the median time of 5 saves and the file's size.
//   formats_bench.exe <work folder> <photo> <folder of Negora's build: bin, with Plugins and tes_Core.dll>
#include <winsock2.h>
#include <windows.h>

#include <libraw/libraw.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/benchkit.h"
#include "negora/app/develop/adjust.h"
#include "negora/app/develop/devset.h"
#include "negora/app/develop/session.h"
#include "negora/engine/surface.h"
#include "negora/output/hostsvc/pistore.h"
#include "negora/output/hostsvc/pisvc.h"
#include "negora/output/plghost/plugin_host.h"

namespace {

bool write_ppm(const std::wstring& path, Surface* s) {
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) return false;
  fprintf(f, "P6\n%d %d\n255\n", s->width, s->height);
  const uint32_t* px = surface_lock(s);
  std::vector<unsigned char> row(size_t(s->width) * 3);
  for (int y = 0; y < s->height; ++y) {
    const uint32_t* src = px + size_t(y) * s->pitch;
    for (int x = 0; x < s->width; ++x) {
      row[x * 3] = uint8_t(src[x] >> 16);
      row[x * 3 + 1] = uint8_t(src[x] >> 8);
      row[x * 3 + 2] = uint8_t(src[x]);
    }
    fwrite(row.data(), 1, row.size(), f);
  }
  surface_unlock(s);
  return fclose(f) == 0;
}

long long file_size(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: formats_bench <work folder> <photo> <bin folder>\n");
    return 2;
  }
  const std::wstring work = argv[1], photo = argv[2], bin = argv[3];
  const std::wstring data = work + L"\\data";
  CreateDirectoryW(data.c_str(), nullptr);
  pistore_SetPermFolder((data + L"\\Plugins").c_str());  // the plug-ins' default settings
  plg_SetTestFolders((bin + L"\\Plugins").c_str(), data.c_str());
  pisvc_SetCoreFolder(bin.c_str());
  plg_Startup();
  devset_Reset();
  adj_ResetTables();

  AppSession* s = app_Session();
  lstrcpynW(s->current_path, photo.c_str(), MAX_PATH);
  s->decoder = new LibRaw();
  if (!app_Develop() || !write_ppm(work + L"\\photo.ppm", &s->display)) {
    fprintf(stderr, "the photo could not be developed\n");
    return 1;
  }
  printf("photo %dx%d\n", s->display.width, s->display.height);
  int failed = 0;
  for (const wchar_t* ext : {L"jpg", L"png", L"tif", L"webp", L"bmp"}) {
    const std::wstring target = work + L"\\negora." + ext;
    std::vector<double> t;
    for (int i = 0; i < 5; ++i) {
      DeleteFileW(target.c_str());
      const double start = bench_Now();
      const int ok = app_SaveImage(target.c_str(), 1);
      t.push_back(bench_Now() - start);
      if (!ok) ++failed;
    }
    printf("negora %-4ls %9.1f ms %12lld bytes\n", ext, bench_Median(t) * 1000.0, file_size(target));
  }
  plg_Shutdown();
  return failed ? 1 : 0;
}
