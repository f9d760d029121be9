// A stand-in for the shell's taskbar list, registered for this test process before Negora's windows
// exist: the status bar's taskbar progress reaches it instead of the system's, which records each call.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace shelltest {

// Registers the stand-in as the taskbar list class of this thread's apartment (once; COM is started
// on the thread). False when COM refused it.
bool RegisterTaskbarFake();
// The calls since the last clear, oldest first: "state N" (SetProgressState) and "value D/T"
// (SetProgressValue), each for the window it named.
struct TaskbarCall {
  HWND window;
  std::wstring call;
};
const std::vector<TaskbarCall>& TaskbarCalls();
void ClearTaskbarCalls();

}  // namespace shelltest
