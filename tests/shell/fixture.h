// Shared helpers of the shell tests: Negora's main windows made once per test process, pixel
// capture of a window, a watcher that answers the next message box (scratch folders and files come
// from tests/support/testkit.h).
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace shelltest {

// Starts the engine, loads the fonts and makes the main window with its workspace and status bar
// (once per process). The main window, or null.
HWND mainWindow();

// Dispatches waiting messages for about ms milliseconds.
void pump(int ms);

// The window's client area as it is on the screen: pixels 0x00RRGGBB, row by row.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};
Picture capture(HWND wnd);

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
