// The tests' own kit: scratch folders, file bytes and trees, screen captures as 24-bit BMP files,
// message boxes of other windows or processes, programs started, waited for and ended, the paths of
// the build and the sample photo, and waiting for a condition with a deadline. It uses the Windows
// API only, never the code under test.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testkit {

// ---- files ---------------------------------------------------------------------------------------

// A fresh, empty folder below the temporary folder (named after tag, the process and a counter),
// removed with everything in it by the destructor.
class ScratchFolder {
 public:
  explicit ScratchFolder(const wchar_t* tag = L"tes");
  // The same below parent instead of the temporary folder (parent must exist).
  ScratchFolder(const std::wstring& parent, const wchar_t* tag);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::wstring& Root() const { return root_; }  // no trailing backslash
  std::wstring Path(const std::wstring& rel) const { return root_ + L"\\" + rel; }
  std::wstring operator/(const std::wstring& rel) const { return Path(rel); }
  // Writes bytes to rel (folders created), returns the full path.
  std::wstring File(const std::wstring& rel, const std::string& bytes = "x") const;
  // Makes the folder rel (with its parents), returns the full path.
  std::wstring Folder(const std::wstring& rel) const;

 private:
  std::wstring root_;
};

// The whole file, or its first limitBytes; nullopt when it cannot be opened or read.
std::optional<std::string> ReadFile(const std::wstring& path, size_t limitBytes = SIZE_MAX);
// A UTF-16 file's characters as they are (a BOM kept); "" when it cannot be read.
std::wstring ReadWide(const std::wstring& path);
// Replaces the file with bytes; with makeFolders its missing parent folders are made first.
bool WriteFile(const std::wstring& path, const std::string& bytes, bool makeFolders = false);
// Adds bytes at the end of the file (made when missing); others may read and write it meanwhile.
bool AppendFile(const std::wstring& path, const std::string& bytes);
bool Exists(const std::wstring& path);
bool IsFile(const std::wstring& path);
bool IsFolder(const std::wstring& path);
// Makes every missing folder of path (path itself included).
bool MakeFolders(const std::wstring& path);
// Removes path with everything below it (read-only entries too), links as names: never what they
// point to. True when nothing is left.
bool RemoveTree(const std::wstring& path);

// Every entry below root, relative with backslashes, sorted; folders end in "\" and are left out
// when withFolders is false. Linked folders are listed through.
std::vector<std::wstring> ListTree(const std::wstring& root, bool withFolders = true);

// ---- links ---------------------------------------------------------------------------------------

// Whether this process runs under Wine.
bool UnderWine();
// Makes linkPath a symbolic link to target (a file or folder; it need not exist), as another account
// would plant one. On Windows through CreateSymbolicLinkW; under Wine, whose CreateSymbolicLinkW
// makes nothing, as a Unix symbolic link made with the system's ln: Wine follows such links, a linked
// folder shows FILE_ATTRIBUTE_REPARSE_POINT, and a handle opened through a link names the target as
// its final path. An existing linkPath that is a link is replaced. True when the link is there.
bool MakeLink(const std::wstring& linkPath, const std::wstring& target);
// Removes the link at linkPath as a name, never what it points to (Wine's own DeleteFileW and
// RemoveDirectoryW on a Unix link remove the target). True when a link was removed.
bool RemoveLink(const std::wstring& linkPath);
// Makes lnk a shell shortcut (.lnk) to target through the system's shell link object. True when saved.
bool MakeShortcut(const std::wstring& lnk, const std::wstring& target);
// Runs a script with the Unix shell under Wine and waits until it is done (10 s at most). True when it
// ended with status 0; always false outside Wine.
bool UnixShell(const std::string& script);
// The final path of what path opens (every link resolved), without the "\\?\" prefix; "" when it
// cannot be opened.
std::wstring FinalPath(const std::wstring& path);

// ---- GDI objects ---------------------------------------------------------------------------------

// The number of GDI objects this process holds. Where the system counts them (GetGuiResources) that
// count; Wine answers 0 there, and its handle table takes a handle's index alone (the low 16 bits), so
// every index is asked for its object type and the live ones are counted.
int GdiObjects();

// ---- pictures ------------------------------------------------------------------------------------

// Pixels as 24-bit BGR rows, top row first, each row exactly width * 3 bytes.
struct Capture {
  int width = 0;
  int height = 0;
  std::string bgr;
  // The pixel at x, y as 0xRRGGBB.
  DWORD Pixel(int x, int y) const;
};

// The screen's pixels inside rect (screen coordinates); false for an empty rect or a failure.
bool CaptureScreen(const RECT& rect, Capture* out);
// The pixels of the window (its whole rect) as the screen shows them; the window should be on top.
bool CaptureWindow(HWND window, Capture* out);
// The window's client area as the window has drawn it, read through its own device context (this
// process's windows; covering windows do not matter).
bool CaptureClient(HWND window, Capture* out);
// The capture as a 24-bit bottom-up BMP file.
std::string BmpBytes(const Capture& capture);
bool SaveBmp(const Capture& capture, const std::wstring& path);

// ---- dialogs and message boxes ------------------------------------------------------------------

struct MessageBoxView {
  HWND box = nullptr;
  std::wstring caption;
  std::wstring text;                  // the message (else the texts of the static controls, by "\n")
  std::vector<std::wstring> buttons;  // button texts in window order, '&' kept
};

// A window of the dialog class (#32770): dialogs, message boxes, the common file dialogs.
bool IsDialog(HWND window);
// A visible top-level dialog of process pid (any when 0) whose caption is title (any when null) and
// that has a control with id controlId (any when 0); nullptr when there is none.
HWND FindDialog(DWORD pid, const wchar_t* title = nullptr, int controlId = 0);
// Waits up to timeoutMs for such a dialog; nullptr on timeout.
HWND WaitForDialog(DWORD pid, const wchar_t* title, DWORD timeoutMs, int controlId = 0);
// A dialog of class #32770 with a message box's text control (id 0xFFFF): other dialogs do not count.
bool IsMessageBox(HWND window);
// A visible message box owned by owner (when given) and belonging to process pid (when not 0);
// nullptr when there is none.
HWND FindMessageBox(DWORD pid, HWND owner = nullptr);
// The window's text, read with WM_GETTEXT so that it works across processes ("" when the window does
// not answer within a second).
std::wstring WindowText(HWND window);
// Reads caption, text and buttons (works across processes).
MessageBoxView ReadMessageBox(HWND box);
// Waits up to timeoutMs for such a box and reads it; box is nullptr on timeout.
MessageBoxView WaitForMessageBox(DWORD pid, HWND owner, DWORD timeoutMs);
// Presses the button with this control id (IDOK, IDYES ...) by posting its command; false when the
// window has no such button (the command is posted all the same).
bool PressButton(HWND box, int id);
// Presses the button whose text, without '&', equals text; false when there is none.
bool PressButton(HWND box, const std::wstring& text);

// The number of visible popup menus (class #32768) of process pid (any when 0).
int OpenMenus(DWORD pid);

// ---- clipboard -----------------------------------------------------------------------------------

// The block the clipboard holds under the format, as this process receives it (its whole allocated
// size); "" when there is none or the clipboard stays busy for a second.
std::string ClipboardBlock(UINT format);

// Holds the clipboard open from another thread of this process, with a window of its own, from
// construction until destruction: to other windows the clipboard is busy meanwhile.
class ClipboardHolder {
 public:
  ClipboardHolder();
  ~ClipboardHolder();
  ClipboardHolder(const ClipboardHolder&) = delete;
  ClipboardHolder& operator=(const ClipboardHolder&) = delete;
  // Whether the thread got the clipboard.
  bool held() const { return held_; }

 private:
  static DWORD WINAPI run(void* self);
  HANDLE opened_, release_, thread_ = nullptr;
  bool held_ = false;
};

// ---- waiting -------------------------------------------------------------------------------------

// Calls done every stepMs until it returns true (true) or timeoutMs have passed (false; done is
// asked once more at the deadline). With pump set, the thread's messages are dispatched meanwhile.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs, DWORD stepMs = 5, bool pump = false);
// Dispatches every message waiting for this thread, the paints they cause included; never waits.
void Pump();
// Waits until the thread of window (in any process) has taken rounds messages from its queue, one
// after the other: each is sent and handled before the next goes. False when one took longer than
// timeoutMs or the window went away.
bool WaitForRounds(HWND window, int rounds, DWORD timeoutMs);

// ---- programs ------------------------------------------------------------------------------------

// A program a test started. The destructor ends it (exit code 99) when it still runs.
struct Program {
  HANDLE process = nullptr;
  DWORD pid = 0;
  Program() = default;
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
};
// Starts exe with the arguments ("exe" quoted first on the command line), in the test's own folder
// and environment. False when it cannot be started.
bool StartProgram(const std::wstring& exe, const std::wstring& arguments, Program* program);
// The exit code once the program has ended, or STILL_ACTIVE when it has not within timeoutMs (it
// then keeps running).
DWORD WaitExit(Program* program, DWORD timeoutMs);
// Ends the program (exit code 99) when it still runs, and lets it go.
void EndProgram(Program* program);
// Runs the program to its end: the exit code; STILL_ACTIVE when it did not end within timeoutMs (it
// is ended), -2 when it could not be started.
long RunProgram(const std::wstring& exe, const std::wstring& arguments, DWORD timeoutMs);

// ---- the build and the sample photo --------------------------------------------------------------

// The sample photo that make test installs (a Canon raw file of Debian's rawtran-doc).
inline constexpr wchar_t kSamplePhoto[] = L"Z:\\usr\\share\\doc\\rawtran\\IMG_5952.CR2";

#ifdef TESSARO_BINARY_DIR
// A path in the build folder of this build (tests get TESSARO_BINARY_DIR from their target).
inline std::wstring BuildPath(const std::wstring& relative) {
  return std::wstring(L"" TESSARO_BINARY_DIR) + L"\\" + relative;
}
#endif

}  // namespace testkit
