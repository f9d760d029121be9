// Shared helpers of the shell tests: Negora's main windows made once per test process and put back
// into their usual state before every test, and a watcher that answers the next message box
// (scratch folders, files, captures and waiting come from tests/support/testkit.h).
#pragma once

#include <windows.h>

#include <string>

#include "tests/support/testkit.h"

namespace shelltest {

// Starts the engine, loads the fonts and makes the main window with its workspace and status bar
// (once per process). The main window, or null.
HWND mainWindow();

// The window's client area as it has drawn it (testkit::CaptureClient); empty on failure.
testkit::Capture capture(HWND wnd);

// What a message box showed.
struct Box {
  std::wstring caption, text;
  bool seen = false;
};

// Watches for a message box of this process on another thread; the box is read and answered with
// the button id.
class BoxWatcher {
 public:
  explicit BoxWatcher(int answer = IDOK);
  ~BoxWatcher();
  Box result();

 private:
  struct State;
  State* state_;
};

std::wstring binaryPath(const wchar_t* relative);

}  // namespace shelltest
