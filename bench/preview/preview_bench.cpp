// The camera preview and the memory of a shown photo, measured in the test build of Negora
// (NegoraTest.exe) under Wine:
//   preview_bench.exe open <folder with NegoraTest.exe> <photo> [rounds]
//     From the open command to the first paint of the photo's camera preview, and the whole open,
//     against the development of the same photo alone (app_Develop of the unchanged file, which
//     shows no preview), best of the rounds in one process. Goals: preview at most 0.15 of the
//     development, and (with --absolute-goal) under 150 ms.
//   preview_bench.exe memory <folder> [photo]
//     Negora started with the photo (or without one) until "All Systems GO!!": its peak working set
//     and its working set and private bytes once the photo is shown, in bytes, one "name value" line
//     each, for run.sh to set against LibRaw's sample program. While a file "hold" is in the folder,
//     Negora stays up showing the photo after the figures are printed (at most 120 s), so that
//     memory.sh can read what the process has allocated from outside; removing the file ends it.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <string>

#include "bench/support/benchkit.h"
#include "tests/system/hook_commands.h"

namespace {

struct Program {
  PROCESS_INFORMATION pi = {};
  HWND main = nullptr, bar = nullptr;
  std::wstring state;
};

std::string read_file(const std::wstring& path) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return "";
  std::string out;
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(f, buf, sizeof buf, &n, nullptr) && n) out.append(buf, n);
  CloseHandle(f);
  return out;
}

bool write_file(const std::wstring& path, const std::string& bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD n = 0;
  const bool ok = WriteFile(f, bytes.data(), DWORD(bytes.size()), &n, nullptr) && n == bytes.size();
  CloseHandle(f);
  return ok;
}

// Starts the program with the test build's state file and waits for "All Systems GO!!".
bool start(const std::wstring& folder, const std::wstring& args, Program* p) {
  p->state = folder + L"\\bench_state.txt";
  SetEnvironmentVariableW(L"TESSARO_TEST_STATE", p->state.c_str());
  const std::wstring program = folder + L"\\NegoraTest.exe";
  std::wstring cmd = L"\"" + program + L"\" " + args;
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  if (!CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &p->pi)) {
    return false;
  }
  return bench_WaitNegoraReady(p->pi.dwProcessId, p->pi.hProcess, 120, &p->main, &p->bar);
}

void end(Program* p) {
  if (!p->pi.hProcess) return;
  TerminateProcess(p->pi.hProcess, 0);
  WaitForSingleObject(p->pi.hProcess, 10000);
  CloseHandle(p->pi.hProcess);
  CloseHandle(p->pi.hThread);
  p->pi = PROCESS_INFORMATION{};
}

// Posts the command, then the state command behind it, and waits for the state file: the command
// has been carried out when it appears.
bool command(Program* p, int id, double seconds = 300) {
  DeleteFileW(p->state.c_str());
  PostMessageW(p->main, WM_COMMAND, WPARAM(id), 0);
  PostMessageW(p->main, WM_COMMAND, kHookWriteState, 0);
  const double begin = bench_Now();
  while (bench_Now() - begin < seconds) {
    if (!read_file(p->state).empty()) return true;
    Sleep(5);
  }
  return false;
}

// The "name<TAB>value" lines of the times file, the last of each name.
std::map<std::string, double> times(const Program* p) {
  std::map<std::string, double> out;
  const std::string bytes = read_file(p->state + L".times");
  std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
  size_t at = 0;
  while (at < text.size()) {
    size_t line_end = text.find(L"\r\n", at);
    if (line_end == std::wstring::npos) line_end = text.size();
    const std::wstring line = text.substr(at, line_end - at);
    const size_t tab = line.find(L'\t');
    if (tab != std::wstring::npos) {
      out[std::string(line.begin(), line.begin() + ptrdiff_t(tab))] = _wtof(line.c_str() + tab + 1);
    }
    at = line_end + 2;
  }
  return out;
}

int open_mode(const std::wstring& folder, const std::wstring& photo, int rounds, bool absolute_goal) {
  Program p;
  if (!start(folder, L"", &p)) {
    std::printf("Negora did not start\n");
    end(&p);
    return 1;
  }
  const std::string path(reinterpret_cast<const char*>(photo.data()), photo.size() * 2);
  write_file(p.state + L".open", path);
  double preview = 1e9, open = 1e9, develop = 1e9;
  bool shown = true;
  for (int i = 0; i < rounds; ++i) {
    DeleteFileW((p.state + L".times").c_str());
    if (!command(&p, kHookTimeOpen)) break;
    // The state may be written from inside the open (the first open's tool windows pump messages
    // while they dock): the open's own line says it has ended.
    auto t = times(&p);
    for (const double begin = bench_Now(); !t.count("open") && bench_Now() - begin < 300;) {
      Sleep(5);
      t = times(&p);
    }
    if (!t.count("preview")) shown = false;
    if (t.count("preview")) preview = std::min(preview, t.at("preview"));
    if (t.count("open")) open = std::min(open, t.at("open"));
    DeleteFileW((p.state + L".times").c_str());
    if (!command(&p, kHookTimeDevelop)) break;
    const auto d = times(&p);
    if (d.count("develop")) develop = std::min(develop, d.at("develop"));
  }
  end(&p);
  if (develop >= 1e9 || open >= 1e9) {
    std::printf("a measurement failed\n");
    return 1;
  }
  std::printf("development alone (app_Develop)         %8.1f ms\n", develop);
  std::printf("open until the developed photo shows    %8.1f ms   (%.2f of the development)\n", open, open / develop);
  if (!shown) {
    std::printf("no camera preview was shown: first pixels come with the developed photo (1.00)\n");
    std::printf("goal NOT met\n");
    return 0;
  }
  const double ratio = preview / develop;
  std::printf("open until the preview's first paint    %8.1f ms   (%.3f of the development, goal <= 0.15)\n", preview,
              ratio);
  std::printf("%s\n", ratio <= 0.15 ? "goal met: first pixels" : "goal NOT met: first pixels");
  if (absolute_goal) {
    std::printf("%s\n", preview < 150 ? "goal met: under 150 ms" : "goal NOT met: under 150 ms");
  }
  return 0;
}

int memory_mode(const std::wstring& folder, const std::wstring& photo) {
  Program p;
  const std::wstring args = photo.empty() ? L"" : L"\"" + photo + L"\"";
  if (!start(folder, args, &p)) {
    std::printf("Negora did not start\n");
    end(&p);
    return 1;
  }
  DeleteFileW((p.state + L".times").c_str());
  const bool ok = command(&p, kHookMemory);
  const auto t = times(&p);
  if (!ok || !t.count("peak")) {
    end(&p);
    std::printf("a measurement failed\n");
    return 1;
  }
  std::printf("peak %.0f\nshown %.0f\nprivate %.0f\n", t.at("peak"), t.at("shown"), t.at("private"));
  std::fflush(stdout);
  const std::wstring hold = folder + L"\\hold";
  const double begin = bench_Now();
  while (GetFileAttributesW(hold.c_str()) != INVALID_FILE_ATTRIBUTES && bench_Now() - begin < 120) Sleep(50);
  end(&p);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 4 && wcscmp(argv[1], L"open") == 0) {
    const int rounds = argc >= 5 ? std::max(1, _wtoi(argv[4])) : 5;
    const bool absolute = argc >= 6 && wcscmp(argv[5], L"--absolute-goal") == 0;
    return open_mode(argv[2], argv[3], rounds, absolute);
  }
  if (argc >= 3 && wcscmp(argv[1], L"memory") == 0) return memory_mode(argv[2], argc >= 4 ? argv[3] : L"");
  std::fprintf(stderr,
               "usage: preview_bench open <folder> <photo> [rounds [--absolute-goal]]\n"
               "       preview_bench memory <folder> [photo]\n");
  return 2;
}
