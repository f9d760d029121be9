// Negora end to end under Wine: start-up with and without a photo, the start-up order and the two
// fatal outcomes, faults in a command, the status bar, launches, sizing, Exit and closing, the save
// dialog, and screenshots of what the user sees.
#include <gtest/gtest.h>

#include <algorithm>

#include "negora/res/resource.h"
#include "tests/support/sample.h"
#include "tests/system/driver.h"
#include "tests/system/hook_commands.h"
#include "tools/dng/dng_writer.h"

using namespace systest;

namespace {

constexpr int kStatusText = 1;

std::wstring quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

std::wstring suiteLog() { return testkit::ReadWide(dataFolder() + L"\\suite_error.log"); }

std::vector<std::wstring> lines(const std::wstring& text) {
  std::vector<std::wstring> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L"\r\n", start);
    if (end == std::wstring::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return out;
}

// Pixels of the left half of the status bar whose colour leans to red.
int reddishPixels(HWND bar) {
  const testkit::Capture px = clientPixels(bar);
  int n = 0;
  for (int y = 0; y < px.height; ++y) {
    for (int x = 0; x < px.width / 2; ++x) {
      const uint32_t v = px.Pixel(x, y);
      const int r = (v >> 16) & 255, g = (v >> 8) & 255, b = v & 255;
      if (r > g + 40 && r > b + 40) ++n;
    }
  }
  return n;
}

}  // namespace

TEST(StartUp, OpensThePhotoOnTheCommandLineBeforeAllSystemsGo) {
  TESTKIT_REQUIRE_SAMPLE(samplePhoto());
  Options o;
  o.args = quoted(samplePhoto());
  Negora n(o);
  ASSERT_TRUE(n.main()) << "no main window";
  EXPECT_EQ(n.title(), L"IMG_5952.CR2 | Tessaro Negora");
  EXPECT_NE(n.statusText().find(L"All Systems GO!!"), std::wstring::npos);
  const std::vector<std::wstring> texts = n.announcements(kStatusText);
  const std::vector<std::wstring> expected = {
      L"START-UP\\nTessaro 4.49.01 (Nov  1 2017)\\n\\nStarting services and rest of the GUI...",
      L"LOADER\\nLoading file...",
      L"RAW\\nLoading RAW file...",
      L"RAW\\nUnpacking image...",
      L"RAW\\nUnpacking data...",
      L"RAW\\nProcessing 48-bit image...",
      L"RAW\\nGenerating final image...",
      L"RAW\\nRefreshing buffers...",
      L"RAW\\nRAW file loaded successfully...",
      L"OPEN\\nFile loaded successfully...",
      L"START-UP\\nTessaro 4.49.01 (Nov  1 2017)\\n\\nAll Systems GO!!",
  };
  EXPECT_EQ(texts, expected);
  screenshot(n.main(), L"main_with_photo");
  EXPECT_EQ(n.close(), 0);
}

TEST(StartUp, WithoutAFileOrWithAMissingOneTheWorkspaceIsEmpty) {
  const wchar_t* args[] = {L"", L"\"C:\\no such folder\\nothing.CR2\""};
  for (const wchar_t* a : args) {
    SCOPED_TRACE(testing::Message() << a);
    Options o;
    o.args = a;
    Negora n(o);
    ASSERT_TRUE(n.main());
    EXPECT_EQ(n.title(), L"Tessaro Negora");
    const std::vector<std::wstring> texts = n.announcements(kStatusText);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts.back().find(L"All Systems GO!!"), std::wstring::npos);
    // The workspace shows its background (away from the rulers, the histogram and the information
    // strip) and the "No Image To Display" box.
    const testkit::Capture px = clientPixels(n.workspace());
    ASSERT_FALSE(px.bgr.empty());
    EXPECT_EQ(px.Pixel(px.width * 3 / 4, px.height / 3), 0x485460u);
    EXPECT_NE(px.Pixel(px.width / 2, px.height / 2), 0x485460u);
    if (!*a) screenshot(n.main(), L"main_empty");
    EXPECT_EQ(n.close(), 0);
  }
}

// The Plugins folder is made beside the program at start: the driver makes none (without the shipped
// formats), and with its start-up step skipped there is none.
TEST(StartUp, MakesThePluginsFolderBesideTheProgram) {
  for (const bool skipped : {false, true}) {
    SCOPED_TRACE(skipped ? "step skipped" : "normal start");
    Options o;
    o.failStep = skipped ? 2 : 0;  // the plug-in folder step
    Negora n(o);
    ASSERT_TRUE(n.main());
    EXPECT_EQ(testkit::IsFolder(n.folder() + L"\\Plugins"), !skipped);
    EXPECT_EQ(n.close(), 0);
  }
}

// A shortcut chosen in the Open dialog opens the photo it points to, not the shortcut file.
TEST(OpenDialog, AShortcutOpensThePhotoItPointsTo) {
  testkit::ScratchFolder scratch(L"open_lnk");
  std::vector<uint8_t> dng;
  const DngRecipe recipe = dng_DefaultRecipe();
  ASSERT_EQ(dng_Build(&recipe, &dng), 1);
  const std::wstring photo = scratch.File(L"photos\\target.dng", std::string(dng.begin(), dng.end()));
  const std::wstring lnk = scratch.Folder(L"links") + L"\\shortcut to photo.lnk";
  ASSERT_TRUE(testkit::MakeShortcut(lnk, photo));
  Negora n(Options{});
  ASSERT_TRUE(n.main());
  PostMessageW(n.main(), WM_COMMAND, CMD_OPEN, 0);
  HWND dlg = testkit::WaitForDialog(n.pid(), L"Load RAW camera file", 10000);
  ASSERT_TRUE(dlg);
  HWND edit = findDescendant(dlg, L"Edit");
  ASSERT_TRUE(edit);
  DWORD_PTR r = 0;
  SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lnk.c_str()), SMTO_NORMAL, 5000, &r);
  PostMessageW(dlg, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(testkit::WaitUntil([&] { return !IsWindow(dlg); }, 10000, 20));
  EXPECT_TRUE(testkit::WaitUntil([&] { return n.title() == L"target.dng | Tessaro Negora"; }, 20000, 50))
      << "title: " << testing::PrintToString(n.title());
  EXPECT_EQ(n.close(), 0);
}

TEST(StartUp, StepsRunInOrderAndShutdownWritesTheSettings) {
  Negora n(Options{});
  ASSERT_TRUE(n.main());
  const std::wstring settings = dataFolder() + L"\\Negora\\settings.bin";
  EXPECT_FALSE(testkit::Exists(settings));
  EXPECT_EQ(n.close(), 0);
  std::vector<std::wstring> steps = lines(testkit::ReadWide(n.trace()));
  std::vector<std::wstring> expected;
  for (int i = 1; i <= 20; ++i) expected.push_back(std::to_wstring(i));
  EXPECT_EQ(steps, expected);
  EXPECT_EQ(testkit::ReadFile(settings).value_or("").size(), 10u);
}

TEST(StartUp, FatalOutcomesShowTheirBoxLogTheLineAndEnd) {
  struct Row {
    int step;
    const wchar_t* caption;
    const wchar_t* text;
    const wchar_t* logged;
  } rows[] = {
      {3, L"Fatal Error - System Failure", L"Critical file-system data could not be loaded",
       L"Tessaro NegoraCritical file-system data failure\r\n"},
      {8, L"Fatal Error - Engine Failure", L"A critical engine failed initialization",
       L"Tessaro NegoraCritical engine initialization failure\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.step);
    Options o;
    o.failStep = row.step;
    o.waitReady = false;
    Negora n(o);
    ASSERT_TRUE(n.started());
    ASSERT_TRUE(testkit::WaitUntil([&] { return n.answerBoxes(); }, 30000, 20)) << "no box";
    EXPECT_EQ(n.waitExit(20000), 0);
    ASSERT_EQ(n.boxes().size(), 1u);
    EXPECT_EQ(n.boxes()[0].caption, row.caption);
    EXPECT_EQ(n.boxes()[0].text, row.text);
    EXPECT_EQ(suiteLog(), row.logged);
    // Nothing after the failed step ran, not even the shutdown.
    std::vector<std::wstring> steps = lines(testkit::ReadWide(n.trace()));
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), std::to_wstring(row.step));
    EXPECT_FALSE(testkit::Exists(dataFolder() + L"\\Negora\\settings.bin"));
  }
}

TEST(Faults, ACommandThatFaultsIsLoggedAndTheProgramGoesOn) {
  Negora n(Options{});
  ASSERT_TRUE(n.main());
  struct Row {
    int command;
    const wchar_t* description;
  } rows[] = {
      {kHookWriteNull, L"Access Violation Writing at 0x00000000"},
      {kHookDivideInteger, L"Integer Divide By Zero"},
      {kHookDivideFloat, L"Floating-point"},
      {kHookStackOverflow, L"Stack Overflow"},
      {kHookWriteNull, L"Access Violation Writing at 0x00000000"},
  };
  size_t seen = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    n.command(row.command);
    ASSERT_TRUE(n.responsive()) << "the program stopped answering";
    std::vector<std::wstring> logged = lines(suiteLog());
    ASSERT_EQ(logged.size(), seen + 1);
    const std::wstring& line = logged.back();
    ++seen;
    EXPECT_EQ(line.find(L"Tessaro Negora: "), 0u) << line;
    EXPECT_TRUE(line.find(L" Continuable Error at 0x") != std::wstring::npos ||
                line.find(L" Fatal Error at 0x") != std::wstring::npos)
        << line;
    if (row.command == kHookDivideFloat) {
      EXPECT_TRUE(line.find(L"Floating-point") != std::wstring::npos ||
                  line.find(L"Unknown Exception (0xC00002B5)") != std::wstring::npos)
          << line;
    } else {
      EXPECT_NE(line.find(row.description), std::wstring::npos) << line;
    }
  }
  // The program still does its work.
  n.setStatusText(L"Still here\nafter the faults");
  EXPECT_EQ(n.statusText(), L"Still here\nafter the faults");
  EXPECT_EQ(n.close(), 0);
}

TEST(StatusBar, FailInAnyCaseTurnsTheWarningColoursOn) {
  Negora n(Options{});
  ASSERT_TRUE(n.main());
  n.setStatusText(L"SAVE\nImage saved successfully...");
  EXPECT_EQ(n.stateValue(L"warning"), L"0");
  EXPECT_EQ(reddishPixels(n.statusBar()), 0);
  n.setStatusText(L"UPLOAD\nTransfer fAiLeD for now");
  EXPECT_EQ(n.stateValue(L"warning"), L"1");
  EXPECT_GT(reddishPixels(n.statusBar()), 20);
  screenshot(n.statusBar(), L"statusbar_warning");
  EXPECT_EQ(n.close(), 0);
}

TEST(StatusBar, ZoomIndicatorButtonsZoomInAndOut) {
  Negora n(Options{});
  ASSERT_TRUE(n.main());
  EXPECT_EQ(n.stateValue(L"zoom"), L"1.0000");
  RECT r;
  GetClientRect(n.statusBar(), &r);
  const int dpi = 96;  // Xvfb's resolution in the test prefix
  const int x = r.right - 141 * dpi / 96 + 60 * dpi / 96 - 6;
  PostMessageW(n.statusBar(), WM_LBUTTONUP, 0, MAKELPARAM(x, 2 + 4));
  EXPECT_EQ(n.stateValue(L"zoom"), L"2.0000");
  PostMessageW(n.statusBar(), WM_LBUTTONUP, 0, MAKELPARAM(x, 2 + 20));
  PostMessageW(n.statusBar(), WM_LBUTTONUP, 0, MAKELPARAM(x, 2 + 20));
  EXPECT_EQ(n.stateValue(L"zoom"), L"0.7000");
  EXPECT_EQ(n.close(), 0);
}

TEST(StatusBar, ProgressShowsAndIsClearedAfterTwoSeconds) {
  Negora n(Options{});
  ASSERT_TRUE(n.main());
  // The bar's timer looks once a second and clears a progress older than two seconds: between 2 and
  // 3 s, later only on a busy machine, never sooner (timed from before the progress was set).
  const ULONGLONG shown = GetTickCount64();
  n.command(kHookProgressHalf);
  EXPECT_EQ(n.stateValue(L"progress"), L"5000");
  screenshot(n.statusBar(), L"statusbar_progress");
  EXPECT_TRUE(testkit::WaitUntil([&] { return n.stateValue(L"progress") == L"0"; }, 6000, 20));
  const ULONGLONG clearedMs = GetTickCount64() - shown;
  EXPECT_GE(clearedMs, 1950u) << "cleared too soon";
  EXPECT_LE(clearedMs, 4500u);
  EXPECT_EQ(n.close(), 0);
}

TEST(Launch, AMissingUpdaterIsReportedAtStart) {
  Options o;
  o.siblings = {};
  Negora n(o);
  ASSERT_TRUE(n.main());
  ASSERT_EQ(n.boxes().size(), 1u);
  EXPECT_EQ(n.boxes()[0].caption, L"Missing File");
  EXPECT_EQ(n.boxes()[0].text, L"Could not find \"Update.exe\"");
  EXPECT_EQ(n.close(), 0);
}

namespace {

HWND toolWindow(const wchar_t* title, DWORD notPid) {
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != notPid && IsWindowVisible(w) && testkit::WindowText(w) == title) return w;
  }
  return nullptr;
}

// The visible window that follows wnd in the z-order, passing over the windows that owner owns (they
// always stand on their owner).
HWND visibleBelow(HWND wnd, HWND owner) {
  HWND next = GetWindow(wnd, GW_HWNDNEXT);
  while (next && (!IsWindowVisible(next) || GetWindow(next, GW_OWNER) == owner)) next = GetWindow(next, GW_HWNDNEXT);
  return next;
}

// Starts the language tool from the Configure menu and waits until Negora waits for it (its main
// window disabled). The tool's window, or null.
HWND awaitLanguageTool(const Negora& n) {
  PostMessageW(n.main(), WM_COMMAND, CMD_LANGUAGE, 0);
  HWND tool = nullptr;
  if (!testkit::WaitUntil([&] { return (tool = toolWindow(L"tool_Language", n.pid())) != nullptr; }, 20000, 20)) {
    return nullptr;
  }
  return testkit::WaitUntil([&] { return !IsWindowEnabled(n.main()); }, 5000, 20) ? tool : nullptr;
}

}  // namespace

// The awaited tool stands directly above Negora's main window (maximised here) and its tool windows
// for the whole wait: it never hides behind the window that cannot take input.
TEST(Launch, WaitingForAToolDisablesAndRetitlesTheMainWindow) {
  Negora n(Options{});
  ASSERT_TRUE(n.main());
  EXPECT_TRUE(n.boxes().empty());
  ShowWindow(n.main(), SW_MAXIMIZE);
  ASSERT_TRUE(testkit::WaitUntil([&] { return IsZoomed(n.main()) != 0; }, 5000, 20));
  HWND tool = awaitLanguageTool(n);
  ASSERT_TRUE(tool);
  ASSERT_TRUE(testkit::WaitUntil([&] { return n.title() == L"Waiting for \"tool_Language\" to exit ..."; }, 5000, 20))
      << "title: " << testing::PrintToString(n.title());
  // A dozen rounds of the wait (each round takes the messages sent to the main window).
  testkit::WaitForRounds(n.main(), 12, 5000);
  EXPECT_EQ(visibleBelow(tool, n.main()), n.main())
      << "the tool is not directly above the main window and its tool windows";
  EXPECT_TRUE(n.responsive()) << "the main window keeps answering while it waits";
  PostMessageW(tool, WM_CLOSE, 0, 0);
  EXPECT_TRUE(testkit::WaitUntil([&] { return n.title() == L"Tessaro Negora"; }, 10000, 20));
  EXPECT_TRUE(IsWindowEnabled(n.main()));
  // The tool got no arguments.
  EXPECT_EQ(testkit::ReadWide(n.folder() + L"\\tool_Language.exe.log"), L"\r\n");
  EXPECT_EQ(n.close(), 0);
}

// Messages handled during the wait are guarded like those of the main loop: a fault is logged and
// the wait goes on, and afterwards the main window is enabled and titled as before.
TEST(Launch, AFaultDuringTheWaitIsLoggedAndTheMainWindowComesBack) {
  Negora n(Options{});
  ASSERT_TRUE(n.main());
  HWND tool = awaitLanguageTool(n);
  ASSERT_TRUE(tool);
  PostMessageW(n.main(), WM_COMMAND, kHookWriteNull, 0);
  ASSERT_TRUE(testkit::WaitUntil([&] { return lines(suiteLog()).size() == 1; }, 5000, 20))
      << "the fault was not logged";
  EXPECT_NE(suiteLog().find(L"Access Violation Writing at 0x00000000"), std::wstring::npos);
  EXPECT_TRUE(n.responsive());
  testkit::WaitForRounds(n.main(), 6, 5000);
  EXPECT_EQ(n.title(), L"Waiting for \"tool_Language\" to exit ...") << "the wait goes on";
  EXPECT_FALSE(IsWindowEnabled(n.main()));
  PostMessageW(tool, WM_CLOSE, 0, 0);
  EXPECT_TRUE(testkit::WaitUntil([&] { return n.title() == L"Tessaro Negora"; }, 10000, 20))
      << "title: " << testing::PrintToString(n.title());
  EXPECT_TRUE(IsWindowEnabled(n.main()));
  EXPECT_EQ(n.close(), 0);
}

TEST(Launch, QuitDuringTheWaitEndsNegora) {
  Negora n(Options{});
  ASSERT_TRUE(n.main());
  HWND tool = awaitLanguageTool(n);
  ASSERT_TRUE(tool);
  PostThreadMessageW(n.threadId(), WM_QUIT, 0, 0);
  EXPECT_EQ(n.waitExit(20000), 0);
  EXPECT_TRUE(IsWindow(tool)) << "the tool itself is not ended";
  EXPECT_EQ(testkit::ReadFile(dataFolder() + L"\\Negora\\settings.bin").value_or("").size(), 10u)
      << "a normal shutdown";
  PostMessageW(tool, WM_CLOSE, 0, 0);
}

TEST(Launch, EaselGetsTheCurrentPathWhole) {
  TESTKIT_REQUIRE_SAMPLE(samplePhoto());
  Options o;
  o.args = quoted(samplePhoto());
  Negora n(o);
  ASSERT_TRUE(n.main());
  n.command(CMD_LAUNCH_EASEL);
  std::wstring log;
  testkit::WaitUntil([&] { return !(log = testkit::ReadWide(n.folder() + L"\\Easel.exe.log")).empty(); }, 10000, 20);
  EXPECT_EQ(log, samplePhoto() + L"\r\n");
  EXPECT_EQ(n.close(), 0);
}

TEST(MainWindow, MinimumSizeExitMinimisesAndCloseEnds) {
  Negora n(Options{});
  ASSERT_TRUE(n.main());
  ShowWindow(n.main(), SW_RESTORE);
  n.sync();
  RECT window, client;
  GetWindowRect(n.main(), &window);
  GetClientRect(n.main(), &client);
  RECT asked = {window.left, window.top, window.left + 100, window.top + 100};
  DWORD_PTR r = 0;
  SendMessageTimeoutW(n.main(), WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&asked), SMTO_NORMAL, 5000, &r);
  EXPECT_EQ(asked.right - asked.left, (window.right - window.left) - client.right + 600);
  EXPECT_EQ(asked.bottom - asked.top, (window.bottom - window.top) - client.bottom + 600);

  n.command(CMD_EXIT);
  EXPECT_TRUE(IsIconic(n.main()));
  EXPECT_TRUE(n.responsive());
  EXPECT_EQ(n.close(), 0);
  EXPECT_EQ(testkit::ReadFile(dataFolder() + L"\\Negora\\settings.bin").value_or("").size(), 10u);
}

TEST(Screens, MenusAndAboutBox) {
  TESTKIT_REQUIRE_SAMPLE(samplePhoto());
  Options o;
  o.args = quoted(samplePhoto());
  Negora n(o);
  ASSERT_TRUE(n.main());
  // The File menu, opened as the keyboard would.
  ASSERT_TRUE(n.openMenu(L'f')) << "no menu opened";
  EXPECT_TRUE(testkit::WaitForRounds(n.main(), 3, 5000));  // the menu drawn
  screenshot(nullptr, L"menu_file");
  // The menu is cancelled; Escape only when that did not close it: a key left in the queue would
  // reach the About box, as input comes after the posted command that opens it.
  PostMessageW(n.main(), WM_CANCELMODE, 0, 0);
  if (!testkit::WaitUntil([&] { return testkit::OpenMenus(n.pid()) == 0; }, 2000, 20)) {
    keybd_event(VK_ESCAPE, 0, 0, 0);
    keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
    keybd_event(VK_ESCAPE, 0, 0, 0);
    keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
    ASSERT_TRUE(testkit::WaitUntil([&] { return testkit::OpenMenus(n.pid()) == 0; }, 5000, 20)) << "the menu stays";
  }
  PostMessageW(n.main(), WM_COMMAND, CMD_ABOUT, 0);
  HWND about = testkit::WaitForDialog(n.pid(), L"About Tessaro Negora", 10000);
  ASSERT_TRUE(about);
  // The credits scroll in from the bottom: wait until their first lines show for the screenshot.
  const bool credits = testkit::WaitUntil(
      [&] {
        const testkit::Capture c = clientPixels(about);
        int dark = 0;
        for (int y = c.height * 3 / 4; y < c.height; ++y) {
          for (int x = c.width / 4; x < c.width * 3 / 4; ++x) {
            const DWORD v = c.Pixel(x, y);
            dark += ((v >> 16) & 255) + ((v >> 8) & 255) + (v & 255) < 3 * 0x90;
          }
        }
        return dark > 20;
      },
      5000, 50);
  EXPECT_TRUE(credits) << "no credits scrolled into the lower quarter";
  RECT r;
  GetClientRect(about, &r);
  EXPECT_GT(r.bottom, 300);
  screenshot(about, L"about");
  PostMessageW(about, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(testkit::WaitUntil([&] { return !IsWindow(about); }, 5000, 20));
  EXPECT_EQ(n.close(), 0);
}
