// hatchbox_bench: times hatchbox's extraction of one payload under Wine, for bench/hatchbox/run.sh.
//   hatchbox_bench prepare <payload.bin> <work folder>
//     puts the payload into a copy of the built hatchbox.exe in the work folder (as the tests do);
//   hatchbox_bench extract <work folder> [rounds]
//     extracts it in this process with the program's own sfx_ExtractPayload, reading the payload
//     resource of that copy loaded as a data file, with a titled window taking the progress texts;
//     prints the best round and this process's working set before and at its peak (a fresh process, so
//     the peak is the extraction's);
//   hatchbox_bench run <work folder>
//     runs the copy itself with "/silent" and a private temporary folder, end to end (splash,
//     extraction, the installer of the payload, clean-up), sampling its peak working set while it runs.
// Results are printed as one line of key=value pairs; exit code 0 when all went well.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>

#include "bench/support/benchkit.h"
#include "hatchbox/sfx.h"
#include "shared/path.h"
#include "tests/hatchbox/driver.h"
#include "tests/hatchbox/testing.h"
#include "tests/support/testkit.h"

namespace {

double Mb(SIZE_T bytes) { return static_cast<double>(bytes) / 1048576.0; }

// Sum of the sizes of the files below root.
ULONGLONG TreeBytes(const std::wstring& root, int* files) {
  ULONGLONG total = 0;
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW((root + L"\\*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return 0;
  do {
    std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      total += TreeBytes(root + L"\\" + name, files);
    } else {
      total += (static_cast<ULONGLONG>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
      ++*files;
    }
  } while (FindNextFileW(find, &fd));
  FindClose(find);
  return total;
}

void RemoveTree(const std::wstring& folder) {
  wchar_t path[MAX_PATH] = {};
  wcsncpy(path, folder.c_str(), MAX_PATH - 1);
  path_DeleteTree(path);
}

// Runs program "/silent" with its own temporary folder; false when it did not end with 0 in time.
bool RunProgram(const std::wstring& program, const std::wstring& tmp, double* seconds, SIZE_T* peak) {
  std::wstring cmd = L"\"" + program + L"\" /silent";
  std::wstring env = hbtest::environmentWithTemp(tmp);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  const double start = bench_Now();
  if (!CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, env.data(),
                      nullptr, &si, &pi))
    return false;
  CloseHandle(pi.hThread);
  *peak = 0;
  DWORD waited = 0;
  bool ended = false;
  while (!ended && waited < 120000) {
    ended = WaitForSingleObject(pi.hProcess, 5) == WAIT_OBJECT_0;
    waited += 5;
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof pmc;
    if (!ended && GetProcessMemoryInfo(pi.hProcess, &pmc, sizeof pmc) && pmc.PeakWorkingSetSize > *peak)
      *peak = pmc.PeakWorkingSetSize;
  }
  *seconds = bench_Now() - start;
  DWORD code = 1;
  if (!ended)
    TerminateProcess(pi.hProcess, 1);
  else
    GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  return ended && code == 0;
}

int Usage() {
  fwprintf(stderr,
           L"usage: hatchbox_bench prepare <payload.bin> <work folder>\n"
           L"       hatchbox_bench extract <work folder> [rounds]\n"
           L"       hatchbox_bench run <work folder>\n");
  return 2;
}

// A copy of the built hatchbox.exe in work with the payload from payloadPath.
int Prepare(const wchar_t* payloadPath, const std::wstring& work) {
  CreateDirectoryW(work.c_str(), nullptr);
  std::string bytes = testkit::ReadFile(payloadPath).value_or("");
  if (bytes.size() < 16) {
    fwprintf(stderr, L"cannot read the payload %ls\n", payloadPath);
    return 2;
  }
  if (hbtest::patchedProgram(work, &bytes).empty()) {
    fwprintf(stderr, L"cannot put the payload into a copy of hatchbox.exe\n");
    return 2;
  }
  return 0;
}

// The extraction alone, in this process, on the copy's own payload resource.
int Extract(const std::wstring& work, int rounds) {
  SfxState* sfx = sfx_State();
  std::wstring program = work + L"\\hatchbox.exe";
  HMODULE module = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) {
    fwprintf(stderr, L"cannot load %ls as data\n", program.c_str());
    return 2;
  }
  HWND title = CreateWindowExW(0, L"STATIC", L"bench", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  sfx->instance = module;
  sfx->splash = title;
  PROCESS_MEMORY_COUNTERS before = {};
  before.cb = sizeof before;
  GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before);
  std::wstring folder = work + L"\\_tes_setup_sfx00000001";
  double best = 0;
  ULONGLONG written = 0;
  int files = 0;
  for (int round = 1; round <= rounds; ++round) {
    RemoveTree(folder);
    const double start = bench_Now();
    bool ok = sfx_ExtractPayload(folder.c_str());
    const double s = bench_Now() - start;
    if (!ok) {
      fwprintf(stderr, L"extraction failed in round %d\n", round);
      return 1;
    }
    files = 0;
    written = TreeBytes(folder, &files);
    if (round == 1 || s < best) best = s;
  }
  PROCESS_MEMORY_COUNTERS after = {};
  after.cb = sizeof after;
  GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after);
  sfx->splash = nullptr;
  sfx->instance = nullptr;
  DestroyWindow(title);
  FreeLibrary(module);
  RemoveTree(folder);
  wprintf(L"extract: seconds=%.3f files=%d bytes=%llu ws_before_mb=%.1f peak_ws_mb=%.1f\n", best, files, written,
          Mb(before.WorkingSetSize), Mb(after.PeakWorkingSetSize));
  return 0;
}

// The program itself, end to end.
int Run(const std::wstring& work) {
  std::wstring tmp = work + L"\\tmp";
  CreateDirectoryW(tmp.c_str(), nullptr);
  double seconds = 0;
  SIZE_T peak = 0;
  bool ran = RunProgram(work + L"\\hatchbox.exe", tmp, &seconds, &peak);
  RemoveTree(tmp);
  wprintf(L"run: seconds=%.3f peak_ws_mb=%.1f exit_ok=%d\n", seconds, Mb(peak), ran ? 1 : 0);
  return ran ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return Usage();
  std::wstring mode = argv[1];
  int code = 2;
  if (mode == L"prepare" && argc >= 4)
    code = Prepare(argv[2], argv[3]);
  else if (mode == L"extract")
    code = Extract(argv[2], argc > 3 && _wtoi(argv[3]) > 0 ? _wtoi(argv[3]) : 1);
  else if (mode == L"run")
    code = Run(argv[2]);
  else
    return Usage();
  fflush(stdout);
  return code;
}
