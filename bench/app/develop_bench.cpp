// Develops the sample photo under Wine and compares:
//   - the decoder alone in this process (open, unpack, process, make the image), "LibRaw's own time",
//     with its own file reader and with the file mapped into memory as the session reads it;
//   - app_OpenFile (new decoder, first buffers) and app_Develop (reload: buffers reused), which add
//     the buffer copy, the mark-up text and the render;
//   - the decoder's sample program (dcraw_emu.exe of the same build) started as a process, writing
//     its image to a temporary file.
// Usage: develop_bench.exe PHOTO DCRAW_EMU [RUNS]     (bench/app/run.sh passes everything)
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <libraw/libraw.h>

#include "bench/support/benchkit.h"
#include "negora/app/develop/adjust.h"
#include "negora/app/develop/develop.h"
#include "negora/app/develop/devset.h"
#include "negora/app/develop/rawfile.h"
#include "negora/app/develop/session.h"
#include "negora/output/save/save.h"

// The develop session calls the save pipeline's recent-files list after an open; a benchmark keeps
// no list and saves nothing.
int mru_Add(const wchar_t*, Surface*) { return 1; }
int save_Image(const wchar_t*, LayerEntry*, SaveRequest*) { return 0; }

namespace {

struct Stats {
  std::vector<double> ms;
  double Min() const { return *std::min_element(ms.begin(), ms.end()); }
  double Median() const { return bench_Median(ms); }
};

// The decoder alone, reading the file with its own Windows file reader (mapped: false) or as the
// session does, from the file mapped into memory (mapped: true).
bool BareDecoder(const wchar_t* photo, bool mapped) {
  LibRaw* raw = new LibRaw();
  char dark[MAX_PATH * 2], bad[MAX_PATH * 2];
  develop_SetParams(&raw->imgdata.params, devset_Settings(), dark, bad);
  RawFile file = {};
  bool ok = mapped ? rawfile_Open(photo, &file) == 0 && raw->open_buffer(file.data, file.size) == 0
                   : raw->open_file(photo) == 0;
  ok = ok && raw->unpack() == 0 && raw->dcraw_process() == 0;
  int code = 0;
  libraw_processed_image_t* img = ok ? raw->dcraw_make_mem_image(&code) : nullptr;
  ok = img != nullptr;
  LibRaw::dcraw_clear_mem(img);
  delete raw;
  rawfile_Close(&file);
  return ok;
}

// The sample program writes its image to a file, as it normally does (writing 50 MB through its
// standard output costs far more under Wine).
bool SampleProgram(const std::wstring& exe, const std::wstring& photo) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring image = std::wstring(temp) + L"develop_bench.ppm";
  std::wstring line =
      L"\"" + exe + L"\" -6 -w -g 2.2222 4.5 -r 1 1 1 1 -A 0 0 9999 9999 -q 3 -Z \"" + image + L"\" \"" + photo + L"\"";
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = nul;
  si.hStdError = nul;
  si.hStdInput = nullptr;
  PROCESS_INFORMATION pi = {};
  const bool started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  DWORD code = 1;
  if (started) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  CloseHandle(nul);
  DeleteFileW(image.c_str());
  return code == 0;
}

template <class Work>
Stats Time(int runs, Work work) {
  Stats s;
  for (int i = 0; i < runs; ++i) {
    const double t = bench_Now();
    if (!work()) {
      std::printf("  a run failed\n");
      return s;
    }
    s.ms.push_back((bench_Now() - t) * 1000);
  }
  return s;
}

void Print(const char* name, const Stats& s, const Stats* base) {
  if (s.ms.empty()) return;
  std::printf("%-44s min %8.1f ms  median %8.1f ms", name, s.Min(), s.Median());
  if (base && !base->ms.empty()) std::printf("  x_decoder %.3f", s.Min() / base->Min());
  std::printf("\n");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::printf("usage: develop_bench PHOTO DCRAW_EMU [RUNS]\n");
    return 2;
  }
  const std::wstring photo = argv[1], exe = argv[2];
  const int runs = argc > 3 ? std::max(1, _wtoi(argv[3])) : 5;
  devset_Reset();
  adj_ResetTables();

  const Stats bare = Time(runs, [&] { return BareDecoder(photo.c_str(), false); });
  const Stats mapped = Time(runs, [&] { return BareDecoder(photo.c_str(), true); });
  const Stats open = Time(1, [&] { return app_OpenFile(photo.c_str()) == 1; });
  const Stats reload = Time(runs, [] { return app_Develop() == 1; });
  const Stats reopen = Time(runs, [&] { return app_OpenFile(photo.c_str()) == 1; });
  const Stats sample = Time(runs, [&] { return SampleProgram(exe, photo); });

  const DevelopedBuffer& d = app_Session()->developed;
  std::printf("photo %u x %u, %d runs each (first open: 1)\n", d.width, d.height, runs);
  Print("decoder alone (in process)", bare, nullptr);
  Print("decoder alone, file mapped (as the session)", mapped, &bare);
  Print("app_OpenFile, first (fresh buffers)", open, &bare);
  Print("app_Develop, reload (buffers reused)", reload, &bare);
  Print("app_OpenFile, again (new decoder)", reopen, &bare);
  Print("dcraw_emu.exe process (image to a file)", sample, &bare);
  if (!bare.ms.empty() && !reload.ms.empty())
    std::printf("develop overhead over the decoder: %.1f ms = %.1f %% (reload, min)\n", reload.Min() - bare.Min(),
                (reload.Min() - bare.Min()) * 100 / bare.Min());
  app_FreeSession();
  return 0;
}
