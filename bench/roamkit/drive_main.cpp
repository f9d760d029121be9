// roamkit_drive: builds one portable copy with the real wizard and reports how long it took and how
// long the wizard kept the test waiting for an answer while it worked. Used by the benchmark.
//   roamkit_drive <path of roamkit.exe> <destination> [resources 0|1]
// Prints "build_seconds=... longest_wait_ms=... answers=... exit=..."; exit code 0 when a copy was
// built.
#include <windows.h>

#include <cstdio>
#include <string>

#include "bench/support/benchkit.h"
#include "tests/roamkit/drive.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    fwprintf(stderr, L"usage: roamkit_drive <roamkit.exe> <destination> [resources 0|1]\n");
    return 2;
  }
  bool resources = argc < 4 || argv[3][0] != L'0';
  Program program;
  if (!StartProgram(argv[1], L"", &program)) {
    fwprintf(stderr, L"cannot start %ls\n", argv[1]);
    return 2;
  }
  HWND wizard = WaitWindow(program.pid, IsWizard, 30000);
  if (!wizard) {
    testkit::EndProgram(&program);
    fwprintf(stderr, L"no wizard window\n");
    return 2;
  }
  SetTextOf(GetDlgItem(wizard, 1003), argv[2]);
  SendMessageTimeoutW(GetDlgItem(wizard, 1001), BM_SETCHECK, resources ? BST_CHECKED : BST_UNCHECKED, 0,
                      SMTO_ABORTIFHUNG, 5000, nullptr);

  const double start = bench_Now();
  Press(wizard, IDOK);
  // While the build runs, ask the wizard for an answer again and again: how long it keeps us waiting
  // shows whether the log's pumping keeps it responsive.
  double longest = 0;
  int answers = 0;
  HWND box = nullptr;
  while (!box) {
    const double asked = bench_Now();
    DWORD_PTR result = 0;
    SendMessageTimeoutW(wizard, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result);
    const double waited = bench_Now() - asked;
    if (waited > longest) longest = waited;
    ++answers;
    box = WaitWindow(program.pid, IsMessageBox, 0);
    if (!box) {
      if (bench_Now() - start > 600) break;
      Sleep(5);
    }
  }
  const double seconds = bench_Now() - start;
  std::wstring caption = box ? TextOf(box) : L"(none)";
  if (box) Press(box, IDOK);
  DWORD code = WaitExit(&program, 30000);
  if (code == STILL_ACTIVE) testkit::EndProgram(&program);
  wprintf(L"build_seconds=%.3f longest_wait_ms=%.0f answers=%d message=\"%ls\" exit=%lu\n", seconds, longest * 1000,
          answers, caption.c_str(), code);
  return code == 1 ? 0 : 1;
}
