// The plug-in host's cost under Wine, against loading one plug-in DLL in the same run:
//   load     LoadLibrary and FreeLibrary of a test plug-in (the baseline)
//   cold     plg_FindSavers for ".png" with the plug-in list filled anew (5 plug-ins, 200 other
//            files in the plugins folder and below)
//   warm     the same within the list's 30 s
//   direct   the plug-in's own save of a 1024 x 768 image: loaded, flt_SaveImage called, freed
//   known    plg_SaveImage of the same image through the plug-in the saving table remembers
// Goal: known - direct under 20 ms (what a save through a known plug-in adds to its own work).
//   plghost_bench.exe <work folder> <folder of the test plug-ins>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/benchkit.h"
#include "negora/output/hostsvc/pistore.h"
#include "negora/output/plghost/plugin_host.h"

namespace {

uint32_t g_tick = 1000;
uint32_t tick() { return g_tick; }

bool write_file(const std::wstring& path, const char* text) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  WriteFile(f, text, DWORD(strlen(text)), &n, nullptr);
  CloseHandle(f);
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: plghost_bench <work folder> <test plug-in folder>\n");
    return 2;
  }
  const std::wstring work = argv[1];
  const std::wstring dlls = argv[2];
  const std::wstring plugins = work + L"\\Plugins";
  const std::wstring data = work + L"\\data";
  CreateDirectoryW(work.c_str(), nullptr);
  CreateDirectoryW(plugins.c_str(), nullptr);
  CreateDirectoryW(data.c_str(), nullptr);

  // Five plug-ins, one of which saves ".png", and 200 other files in four folders.
  const wchar_t* const variants[] = {L"a", L"b", L"c", L"d", L"e"};
  const wchar_t* const claims[] = {L"ext=.tif score=200", L"ext=.png score=300", L"ext=.gif score=200",
                                   L"ext=.bmp score=200", L"ext=.webp score=200"};
  for (int i = 0; i < 5; ++i) {
    const std::wstring folder = plugins + (i < 2 ? L"" : L"\\more");
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring target = folder + L"\\plgtest_" + variants[i] + L".dll";
    if (!CopyFileW((dlls + L"\\plgtest_" + variants[i] + L".dll").c_str(), target.c_str(), FALSE)) {
      fprintf(stderr, "cannot copy the test plug-ins from %ls\n", dlls.c_str());
      return 1;
    }
    SetEnvironmentVariableW((std::wstring(L"PLGTEST_") + variants[i]).c_str(), claims[i]);
  }
  for (int i = 0; i < 200; ++i) {
    const std::wstring folder = plugins + L"\\data" + std::to_wstring(i % 4);
    CreateDirectoryW(folder.c_str(), nullptr);
    write_file(folder + L"\\file" + std::to_wstring(i) + (i % 2 ? L".txt" : L".dat"), "x");
  }

  pistore_SetPermFolder((data + L"\\Plugins").c_str());
  plg_SetTestFolders(plugins.c_str(), data.c_str());
  plg_SetClock(tick);
  plg_Startup();

  const std::wstring one = plugins + L"\\plgtest_b.dll";
  const double load = bench_MedianMs(41, [&] {
    HMODULE m = LoadLibraryW(one.c_str());
    FreeLibrary(m);
  });

  flt_CHECK_S check = {};
  const wchar_t png[] = L".png";
  for (int i = 0; png[i]; ++i) check.extension[i] = png[i];
  std::vector<PlgCandidate> list(kPlgMaxCandidates + 1);
  int found = 0;
  const double cold = bench_MedianMs(15, [&] {
    g_tick += 31000;
    found = plg_FindSavers(list.data(), &check);
  });
  const double warm = bench_MedianMs(15, [&] { found = plg_FindSavers(list.data(), &check); });

  // The save: a 1024 x 768 layer.
  LayerEntry layer = {};
  surface_create(&layer.surface, 1024, 768, kCreateExact);
  const std::wstring target = work + L"\\out.png";
  const double direct = bench_MedianMs(15, [&] {
    HMODULE m = LoadLibraryW(one.c_str());
    SaveRequest request = {};
    request.quiet = 1;
    flt_IMAGE_S image;
    wchar_t error[256];
    int32_t result = 0;
    // One call with the record filled: the plug-in's own work and nothing of the search.
    plg_CallSave(one.c_str(), m, target.c_str(), &image, &layer, &request, error, &result);
    FreeLibrary(m);
  });
  SaveRequest first = {};
  first.quiet = 1;
  const int saved = plg_SaveImage(&layer, &first, target.c_str());  // remembers the plug-in (score 300)
  wchar_t known_path[MAX_PATH];
  const int known_found = plg_LookupSaver(L".png", known_path);
  const double known = bench_MedianMs(15, [&] {
    SaveRequest request = {};
    request.quiet = 1;
    plg_SaveImage(&layer, &request, target.c_str());
  });

  printf("plug-ins listed for .png: %d (expected 1); first save %d; remembered %d\n", found, saved, known_found);
  printf("load    LoadLibrary + FreeLibrary   %8.2f ms\n", load);
  printf("cold    plg_FindSavers, list anew   %8.2f ms  (%.1f x load)\n", cold, cold / load);
  printf("warm    plg_FindSavers, within 30 s %8.2f ms  (%.1f x load)\n", warm, warm / load);
  printf("direct  the plug-in's own save      %8.2f ms\n", direct);
  printf("known   plg_SaveImage, known plug-in%8.2f ms  (adds %.2f ms; goal under 20 ms)\n", known, known - direct);
  surface_destroy(&layer.surface);
  plg_Shutdown();
  return found == 1 && saved == 1 && known_found == 1 ? 0 : 1;
}
