// Drives hatchbox.exe end to end: makes copies of the built program with other payloads, runs one
// with a private temporary folder, watches its splash window, reads and answers its message box and
// the demo installer's, and reports what it saw.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace hbtest {

// What a run showed. Texts are empty when the thing never appeared.
struct HatchboxRun {
  bool finished = false;  // ended on its own within the time limit
  DWORD pid = 0;
  DWORD exitCode = 0;
  double seconds = 0;
  std::wstring folder;               // the extraction folder the run should use
  std::vector<std::wstring> titles;  // splash titles in the order seen (each once)
  bool sawSplash = false;
  RECT splashClient = {};   // last client rectangle seen
  std::wstring boxCaption;  // hatchbox's own message box
  std::wstring boxText;
  std::wstring titleAtBox;  // splash title while that box was up
  bool splashVisibleAtBox = false;
  std::wstring setupBoxText;  // the demo installer's box (non-silent runs)
  bool splashVisibleAtSetupBox = true;
  bool folderExistedAtSetupBox = false;
};

struct RunOptions {
  std::wstring args;         // hatchbox's command line after the program name
  bool closeSplash = false;  // close the splash with its close box as soon as it shows
  DWORD timeoutMs = 60000;
  // Called with hatchbox's message box and the splash (may be null) before the box is answered.
  std::function<void(HWND box, HWND splash)> onBox;
  // Called with the new process's id before it runs its first instruction (it starts suspended).
  std::function<void(DWORD pid)> beforeStart;
};

// A copy of bin\hatchbox.exe in folder with its payload replaced (payload null: removed) and, when
// dropSplash, without its splash picture. Empty on failure.
std::wstring patchedProgram(const std::wstring& folder, const std::string* payload, bool dropSplash = false);

// Runs program with TMP and TEMP pointing at tmp.
HatchboxRun runHatchbox(const std::wstring& program, const std::wstring& tmp, const RunOptions& options);

// The demo installer's log in tmp, empty when it never ran.
std::string setupLog(const std::wstring& tmp);

// The current environment with TMP and TEMP replaced, as a block for CreateProcessW.
std::wstring environmentWithTemp(const std::wstring& tmp);

}  // namespace hbtest
