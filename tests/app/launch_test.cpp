// Launching the suite's programs: the installation folder from the registry, the boxes of a missing
// program, and a launch that waits with its owner disabled and retitled.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "negora/app/shell.h"
#include "negora/toolkit/ui.h"
#include "tests/app/fixture.h"
#include "tests/support/testkit.h"

using namespace shelltest;

namespace {

// Points Tessaro.Path at a folder for the test's life, in the machine's classes (where the installer
// writes it) or in the user's own, and removes the key afterwards.
class InstallKey {
 public:
  explicit InstallKey(const std::wstring& folder, HKEY hive = HKEY_LOCAL_MACHINE) : hive_(hive) {
    HKEY key;
    RegCreateKeyExW(hive_, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                   DWORD((folder.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    app_ForgetInstallFolder();
  }
  ~InstallKey() {
    RegDeleteKeyW(hive_, kKey);
    app_ForgetInstallFolder();
  }

 private:
  static constexpr const wchar_t* kKey = L"Software\\Classes\\Tessaro.Path";
  HKEY hive_;
};

std::wstring standIn() { return binaryPath(L"tools\\standins\\sibling_standin.exe"); }

HWND makeOwner() {
  static bool registered = [] {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"LaunchTestOwner";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  HWND wnd = CreateWindowExW(0, L"LaunchTestOwner", L"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200,
                             nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  testkit::Pump();
  return wnd;
}

HWND findTopWindow(const wchar_t* title, DWORD notPid) {
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    wchar_t text[128] = {};
    GetWindowTextW(w, text, 128);
    if (pid != notPid && wcscmp(text, title) == 0) return w;
  }
  return nullptr;
}

// The window that follows wnd in the z-order, skipping windows that are not visible.
HWND visibleBelow(HWND wnd) {
  HWND next = GetWindow(wnd, GW_HWNDNEXT);
  while (next && !IsWindowVisible(next)) next = GetWindow(next, GW_HWNDNEXT);
  return next;
}

std::wstring titleOf(HWND wnd) { return testkit::WindowText(wnd); }

}  // namespace

TEST(Launch, QuotesPathsWithBlanks) {
  struct Row {
    const wchar_t* path;
    const wchar_t* expected;
  } rows[] = {
      {L"C:\\photos\\a.cr2", L"C:\\photos\\a.cr2"},
      {L"C:\\my photos\\a.cr2", L"\"C:\\my photos\\a.cr2\""},
      {L"C:\\tab\there.cr2", L"\"C:\\tab\there.cr2\""},
      {L"", L"\"\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.path);
    wchar_t out[64];
    ASSERT_EQ(app_QuoteArgument(out, 64, row.path), 1);
    EXPECT_STREQ(out, row.expected);
  }
  wchar_t small[8];
  EXPECT_EQ(app_QuoteArgument(small, 8, L"C:\\a b.cr2"), 0);
  EXPECT_STREQ(small, L"");
}

TEST(Launch, InstallationFolderFromTheRegistryOrTheProgramFolder) {
  testkit::ScratchFolder scratch(L"shell_test");
  {
    InstallKey key(scratch.Root());
    EXPECT_EQ(app_InstallFolder(), 1);
    EXPECT_EQ(std::wstring(app_InstallFolderPath()), scratch.Root());
  }
  // Without the key the program's own folder is the installation folder.
  EXPECT_EQ(app_InstallFolder(), 1);
  wchar_t module[MAX_PATH];
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  *wcsrchr(module, L'\\') = 0;
  EXPECT_STREQ(app_InstallFolderPath(), module);
}

// The user's own classes, which any account may write without elevation, never choose the folder an
// elevated Negora starts programs from: neither beside the machine's key nor alone.
TEST(Launch, TheUsersOwnClassesAreIgnored) {
  testkit::ScratchFolder machine(L"shell_test"), planted(L"shell_test");
  wchar_t module[MAX_PATH];
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  *wcsrchr(module, L'\\') = 0;
  {
    InstallKey user(planted.Root(), HKEY_CURRENT_USER);
    EXPECT_EQ(app_InstallFolder(), 1);
    EXPECT_STREQ(app_InstallFolderPath(), module);
    InstallKey key(machine.Root());
    EXPECT_EQ(app_InstallFolder(), 1);
    EXPECT_EQ(std::wstring(app_InstallFolderPath()), machine.Root());
  }
}

TEST(Launch, MissingProgramSaysSoAndStartsNothing) {
  testkit::ScratchFolder scratch(L"shell_test");
  InstallKey key(scratch.Root());
  BoxWatcher watcher;
  EXPECT_EQ(app_Launch(nullptr, L"Update.exe", L"", 0), 0);
  Box box = watcher.result();
  EXPECT_TRUE(box.seen);
  EXPECT_EQ(box.caption, L"Missing File");
  EXPECT_EQ(box.text, L"Could not find \"Update.exe\"");
}

TEST(Launch, StartsWithoutWaitingAndPassesTheParameters) {
  testkit::ScratchFolder scratch(L"shell_test");
  ASSERT_TRUE(CopyFileW(standIn().c_str(), scratch.Path(L"Easel.exe").c_str(), FALSE));
  InstallKey key(scratch.Root());
  EXPECT_EQ(app_Launch(nullptr, L"Easel.exe", L"\"C:\\my photos\\a b.cr2\"", 0), 1);
  // The stand-in writes its command line beside itself.
  std::wstring text;
  testkit::WaitUntil([&] { return !(text = testkit::ReadWide(scratch.Path(L"Easel.exe.log"))).empty(); }, 4000, 20);
  EXPECT_NE(text.find(L"\"C:\\my photos\\a b.cr2\""), std::wstring::npos);
}

// The started tool stands directly above the owner (here maximised, as Negora's main window often
// is) for the whole wait, so that it never hides behind the window that cannot take input.
TEST(Launch, WaitingDisablesAndRetitlesTheOwnerUntilTheToolEnds) {
  testkit::ScratchFolder scratch(L"shell_test");
  ASSERT_TRUE(CopyFileW(standIn().c_str(), scratch.Path(L"tool_Language.exe").c_str(), FALSE));
  InstallKey key(scratch.Root());
  HWND owner = makeOwner();
  ASSERT_TRUE(owner);
  ShowWindow(owner, SW_MAXIMIZE);
  testkit::Pump();
  std::wstring seenTitle;
  bool seenDisabled = false;
  HWND seenBelowTool = nullptr;
  std::thread closer([&] {
    HWND tool = nullptr;
    if (!testkit::WaitUntil([&] { return (tool = findTopWindow(L"tool_Language", GetCurrentProcessId())) != nullptr; },
                            20000, 20)) {
      return;
    }
    // A dozen rounds of the wait (each round takes the messages sent to the owner).
    testkit::WaitForRounds(owner, 12, 5000);
    seenBelowTool = visibleBelow(tool);
    seenTitle = titleOf(owner);
    seenDisabled = !IsWindowEnabled(owner);
    PostMessageW(tool, WM_CLOSE, 0, 0);
  });
  const int64_t start = clock_Now();
  EXPECT_EQ(app_Launch(owner, L"tool_Language.exe", nullptr, 300000), 1);
  const int ms = clock_Millis(start, clock_Now());
  closer.join();
  EXPECT_EQ(seenTitle, L"Waiting for \"tool_Language\" to exit ...");
  EXPECT_TRUE(seenDisabled);
  EXPECT_EQ(seenBelowTool, owner) << "the tool is not directly above the owner";
  EXPECT_LT(ms, 20000);
  EXPECT_EQ(titleOf(owner), L"Owner");
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
}

TEST(Launch, WaitEndsAtTheTimeLimit) {
  testkit::ScratchFolder scratch(L"shell_test");
  ASSERT_TRUE(CopyFileW(standIn().c_str(), scratch.Path(L"tool_Other.exe").c_str(), FALSE));
  InstallKey key(scratch.Root());
  HWND owner = makeOwner();
  const int64_t start = clock_Now();
  EXPECT_EQ(app_Launch(owner, L"tool_Other.exe", nullptr, 400), 1);
  const int ms = clock_Millis(start, clock_Now());
  EXPECT_GE(ms, 400);
  EXPECT_LT(ms, 3000);
  EXPECT_TRUE(IsWindowEnabled(owner));
  HWND tool = nullptr;
  if (testkit::WaitUntil([&] { return (tool = findTopWindow(L"tool_Other", GetCurrentProcessId())) != nullptr; }, 2000,
                         20)) {
    PostMessageW(tool, WM_CLOSE, 0, 0);
  }
  DestroyWindow(owner);
}

TEST(Launch, QuitDuringTheWaitEndsItAndIsKeptForTheMainLoop) {
  testkit::ScratchFolder scratch(L"shell_test");
  ASSERT_TRUE(CopyFileW(standIn().c_str(), scratch.Path(L"tool_Files.exe").c_str(), FALSE));
  InstallKey key(scratch.Root());
  HWND owner = makeOwner();
  const DWORD thread = GetCurrentThreadId();
  HWND tool = nullptr;
  std::thread quitter([&] {
    testkit::WaitUntil([&] { return (tool = findTopWindow(L"tool_Files", GetCurrentProcessId())) != nullptr; }, 20000,
                       20);
    PostThreadMessageW(thread, WM_QUIT, 7, 0);
  });
  const int64_t start = clock_Now();
  EXPECT_EQ(app_Launch(owner, L"tool_Files.exe", nullptr, 300000), 1);
  EXPECT_LT(clock_Millis(start, clock_Now()), 20000);
  quitter.join();
  ASSERT_TRUE(tool) << "the tool never showed its window";
  EXPECT_TRUE(IsWindow(tool)) << "the tool is still running: the wait ended on the quit";
  EXPECT_EQ(titleOf(owner), L"Owner");
  EXPECT_TRUE(IsWindowEnabled(owner));
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
  PostMessageW(tool, WM_CLOSE, 0, 0);
  DestroyWindow(owner);
}
