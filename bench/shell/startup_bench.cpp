// Start-up time of Negora under Wine, against the development of the sample photo alone, measured in
// the same run:
//   wine   a stand-in program started and ended (what Wine itself costs for a process)
//   develop app_Develop of the sample photo, the first development of a fresh process, with the
//           default develop settings and tables that the start-up sets before it opens a file
//           (best of 3 processes)
//   empty  Negora started without a file until its status bar says "All Systems GO!!"
//   photo  Negora started with the sample photo until "All Systems GO!!"
// Goals: empty - wine under 1 s; photo - develop no more than 0.3 s above empty - wine.
//   startup_bench.exe <folder with NegoraTest.exe and Update.exe> <photo>
#include <winsock2.h>
#include <windows.h>

#include <libraw/libraw.h>

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <cstdio>
#include <string>

#include "bench/support/benchkit.h"
#include "negora/app/develop/adjust.h"
#include "negora/app/develop/devset.h"
#include "negora/app/develop/session.h"
#include "negora/engine/surface.h"

namespace {

// Seconds from starting the program until its status bar says "All Systems GO!!"; -1 on failure.
double startup(const std::wstring& program, const std::wstring& args) {
  std::wstring cmd = L"\"" + program + L"\" " + args;
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  const double start = bench_Now();
  if (!CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    return -1;
  }
  double seconds = -1;
  if (bench_WaitNegoraReady(pi.dwProcessId, pi.hProcess, 60, nullptr, nullptr)) seconds = bench_Now() - start;
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 10000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return seconds;
}

double runAndEnd(const std::wstring& program) {
  std::wstring cmd = L"\"" + program + L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  const double start = bench_Now();
  if (!CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    return -1;
  }
  WaitForSingleObject(pi.hProcess, 30000);
  const double seconds = bench_Now() - start;
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return seconds;
}

double develop_here(const std::wstring& photo) {
  AppSession* s = app_Session();
  lstrcpynW(s->current_path, photo.c_str(), MAX_PATH);
  delete s->decoder;
  s->decoder = new LibRaw();
  const double start = bench_Now();
  const int ok = app_Develop();
  return ok ? bench_Now() - start : -1;
}

// Runs this program in its development mode and reads the seconds it prints.
double develop(const std::wstring& self, const std::wstring& photo) {
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &sa, 0)) return -1;
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  std::wstring cmd = L"\"" + self + L"\" --develop \"" + photo + L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = write;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi = {};
  const BOOL started = CreateProcessW(self.c_str(), cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  CloseHandle(write);
  if (!started) {
    CloseHandle(read);
    return -1;
  }
  std::string out;
  char buf[256];
  DWORD n = 0;
  while (ReadFile(read, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
  WaitForSingleObject(pi.hProcess, 60000);
  CloseHandle(read);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return out.empty() ? -1 : atof(out.c_str());
}

template <class F>
double best(int rounds, F f) {
  double b = 1e9;
  for (int i = 0; i < rounds; ++i) {
    const double t = f();
    if (t < 0) return -1;
    b = std::min(b, t);
  }
  return b;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && wcscmp(argv[1], L"--develop") == 0) {
    engine_startup(nullptr);
    // As the start-up does before the file on the command line is opened; zeroed settings would
    // develop another, cheaper way (bilinear demosaicing, no white balance).
    devset_Reset();
    adj_ResetTables();
    printf("%.6f\n", develop_here(argv[2]));
    return 0;
  }
  if (argc < 3) {
    fprintf(stderr, "usage: startup_bench <folder> <photo>\n");
    return 2;
  }
  const std::wstring folder = argv[1], photo = argv[2];
  const std::wstring program = folder + L"\\NegoraTest.exe";
  wchar_t self[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const double wine = best(3, [&] { return runAndEnd(folder + L"\\Update.exe"); });
  develop(self, photo);  // warm-up: file cache
  const double dev = best(3, [&] { return develop(self, photo); });
  startup(program, L"");
  const double empty = best(3, [&] { return startup(program, L""); });
  const double full = best(3, [&] { return startup(program, L"\"" + photo + L"\""); });
  if (wine < 0 || dev < 0 || empty < 0 || full < 0) {
    printf("a measurement failed: wine %.3f develop %.3f empty %.3f photo %.3f\n", wine, dev, empty, full);
    return 1;
  }
  printf("process start and end (Wine)        %7.3f s\n", wine);
  printf("app_Develop of the photo            %7.3f s\n", dev);
  printf("start-up without a photo            %7.3f s   (%.3f s after Wine, goal < 1 s)\n", empty, empty - wine);
  printf("start-up with the photo             %7.3f s   (%.3f s above development)\n", full, full - dev);
  printf("photo start-up over empty start-up  %7.3f s   (ratio to development %.2f)\n", full - empty,
         (full - empty) / dev);
  const bool ok = empty - wine < 1.0 && full - dev <= (empty - wine) + 0.3;
  printf("%s\n", ok ? "goals met" : "goals NOT met");
  return 0;
}
