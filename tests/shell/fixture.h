// Shared helpers of the shell tests: Negora's main windows made once per test process, pixel
// capture of a window, a watcher that answers the next message box, scratch folders.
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

// A fresh scratch folder (deleted with its contents at the end of the test).
class Scratch {
 public:
  Scratch();
  ~Scratch();
  const std::wstring& path() const { return path_; }
  std::wstring file(const wchar_t* name) const { return path_ + L"\\" + name; }

 private:
  std::wstring path_;
};

std::wstring binaryPath(const wchar_t* relative);
std::string readBytes(const std::wstring& path);
void writeBytes(const std::wstring& path, const std::string& bytes);

}  // namespace shelltest
