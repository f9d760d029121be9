// Drives the test build of Negora (NegoraTest.exe) end to end: makes an installation folder with
// the program and the chosen stand-ins of the suite's other programs, starts it with the test hooks'
// environment, finds its windows, sends commands, reads texts and state, answers its message boxes
// and drives its file dialogs.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/testkit.h"

namespace systest {

// A message box the program showed.
struct Box {
  std::wstring caption, text;
};

struct Options {
  std::wstring args;  // command line after the program name
  std::vector<std::wstring> siblings = {L"Update.exe", L"tool_Language.exe", L"Easel.exe"};
  int failStep = 0;       // start-up step that fails (test hook)
  bool waitReady = true;  // wait for "All Systems GO!!"
  bool formats = false;   // install the shipped format plug-ins (bin\Plugins) and tes_Core.dll beside it
  // DLL names under which the planted test DLL is put beside the program (it leaves "<name>.loaded"
  // beside itself if anything loads it).
  std::vector<std::wstring> plantedDlls;
};

class Negora {
 public:
  explicit Negora(const Options& options);
  ~Negora();  // ends the program if it still runs and removes the folder

  bool started() const { return process_ != nullptr; }
  DWORD pid() const { return pid_; }
  DWORD threadId() const { return tid_; }
  HWND main() const { return main_; }
  HWND statusBar() const { return bar_; }
  HWND workspace() const { return workspace_; }
  const std::wstring& folder() const { return folder_; }
  const std::wstring& trace() const { return trace_; }

  // Waits up to ms for the main window (and, when asked, for "All Systems GO!!"), answering boxes.
  bool waitReady(int ms, bool untilGo);
  // The boxes answered so far.
  const std::vector<Box>& boxes() const { return boxes_; }
  // Answers any box that is up (OK); true when one was.
  bool answerBoxes();

  std::wstring title() const;
  std::wstring statusText() const;
  // Posts a command and waits until the program has handled it (or ms passed).
  void command(int id, int ms = 10000);
  // Waits until every message posted so far has been handled. False when ms passed first.
  bool sync(int ms = 10000);
  // The state the test build writes: announcements and status bar ("announce", "status", ...).
  std::vector<std::pair<std::wstring, std::wstring>> state();
  std::wstring stateValue(const wchar_t* key);
  std::vector<std::wstring> announcements(int kind);
  // Sets the status text through the test build.
  void setStatusText(const std::wstring& text);
  // Opens the menu bar's menu of the given access key as the keyboard does (Alt and the key) on the
  // main window brought to the front; true once a menu is open.
  bool openMenu(wchar_t key);
  // True when the program answers a message within ms.
  bool responsive(int ms = 3000) const;
  // Closes the main window and waits for the process. The exit code, or -1 when it did not end.
  int close(int ms = 20000);
  // The same, answering (and recording in boxes()) the boxes shown on the way out.
  int closeAnsweringBoxes(int ms = 20000);
  // Waits for the process to end by itself. The exit code, or -1.
  int waitExit(int ms);

 private:
  testkit::ScratchFolder scratch_{L"negora_sys"};
  std::wstring folder_, trace_, stateFile_;
  HANDLE process_ = nullptr;
  DWORD pid_ = 0, tid_ = 0;
  HWND main_ = nullptr, bar_ = nullptr, workspace_ = nullptr;
  std::vector<Box> boxes_;
};

// Types path into the Save As dialog and saves; false when no dialog came.
bool saveAs(Negora& n, const std::wstring& path);

// The first descendant of the class (case-insensitive).
HWND findDescendant(HWND parent, const wchar_t* cls);

// The suite's data folder in the prefix.
std::wstring dataFolder();

// Saves the window's screen area (the whole screen for null) as a 24-bit BMP under
// <build>\tests\system\shots; the path.
std::wstring screenshot(HWND wnd, const wchar_t* name);
// The screen pixels of the window's client area.
testkit::Capture clientPixels(HWND wnd);

std::wstring samplePhoto();
std::wstring binaryPath(const wchar_t* relative);

// The mark-up window's edit box: its text, and setting it.
std::wstring editText(HWND markup);
void setEditText(HWND markup, const std::wstring& text);
// text with the value of key (given with its "=") replaced up to its ";"; text itself without the key.
std::wstring replaceValue(const std::wstring& text, const std::wstring& key, const std::wstring& value);

}  // namespace systest
