// hatchbox.exe run end to end under the test display: the hand-over to Setup.exe with and without
// "/silent", where the installer may lie, every failure with its message box, title and exit code,
// and the extraction folder gone afterwards in every case. Each case gets its own temporary folder
// (TMP and TEMP), which must be empty again at the end except for the demo installer's log.
#include <gtest/gtest.h>

#include "hatchbox/sfx.h"
#include "tests/hatchbox/driver.h"
#include "tests/hatchbox/testing.h"
#include "tests/support/testkit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace hbtest;

namespace {

constexpr DWORD kFailure = static_cast<DWORD>(-99);

std::string narrow(const std::wstring& w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, s.data(), n, nullptr, nullptr);
  return s;
}

// One line of the demo installer's log that starts with key, without the key.
std::string logValue(const std::string& log, const std::string& key) {
  size_t at = log.find(key);
  if (at == std::string::npos) return "<missing>";
  at += key.size();
  return log.substr(at, log.find("\r\n", at) - at);
}

RunOptions silentRun() {
  RunOptions options;
  options.args = L"/silent";
  return options;
}

bool seen(const HatchboxRun& run, const wchar_t* title) {
  return std::find(run.titles.begin(), run.titles.end(), title) != run.titles.end();
}

// A program copy and a private temporary folder per case.
struct Case {
  explicit Case(const char* payloadName, bool dropSplash = false) : scratch(L"hbt_sys") {
    tmp = scratch / L"tmp";
    CreateDirectoryW(tmp.c_str(), nullptr);
    std::string bytes;
    if (payloadName) bytes = payload(payloadName);
    program = patchedProgram(scratch.Root(), payloadName ? &bytes : nullptr, dropSplash);
  }
  HatchboxRun run(const RunOptions& options = {}) { return runHatchbox(program, tmp, options); }
  std::vector<std::wstring> leftInTmp() const { return testkit::ListTree(tmp); }
  testkit::ScratchFolder scratch;
  std::wstring tmp;
  std::wstring program;
};

// The checks every failure shares: exit code, the box, and nothing left behind.
void expectFailure(const HatchboxRun& run, Case& c, const wchar_t* caption, const wchar_t* text, const wchar_t* title) {
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, kFailure);
  EXPECT_EQ(run.boxCaption, caption);
  EXPECT_EQ(run.boxText, text);
  if (title) {
    EXPECT_EQ(run.titleAtBox, title);
  }
  EXPECT_FALSE(testkit::Exists(run.folder)) << "extraction folder left behind";
  EXPECT_TRUE(c.leftInTmp().empty()) << "left in TMP: " << narrow(c.leftInTmp().empty() ? L"" : c.leftInTmp()[0]);
  EXPECT_EQ(setupLog(c.tmp), "") << "the installer ran";
}

TEST(HatchboxRun, HandsOverToSetupWithTheSilentSwitchOnlyWhenAsked) {
  struct Row {
    const wchar_t* args;
    bool silent;
  } rows[] = {
      {L"/silent", true},
      {L"x/silentx", true},
      {L"/SILENT", false},
      {L"", false},
  };
  const wchar_t* const kTitles[2] = {L"Installing Tessaro 4.49.01 (Nov  1 2017)", L"Extraction complete!!!"};
  bool seenTitle[2] = {false, false};
  for (const Row& row : rows) {
    SCOPED_TRACE(narrow(row.args));
    Case c("ok");
    ASSERT_FALSE(c.program.empty());
    RunOptions options;
    options.args = row.args;
    HatchboxRun run = c.run(options);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.boxCaption, L"");
    std::string log = setupLog(c.tmp);
    ASSERT_NE(log, "");
    std::string setupPath = narrow(run.folder) + "\\Setup.exe";
    std::string cmdLine = logValue(log, "command line: ");
    if (row.silent) {
      EXPECT_EQ(cmdLine, "/silent");
      EXPECT_EQ(run.setupBoxText, L"") << "a silent installer shows nothing";
    } else {
      // Started without a command line, the program sees only its own name.
      EXPECT_TRUE(_stricmp(cmdLine.c_str(), setupPath.c_str()) == 0 ||
                  _stricmp(cmdLine.c_str(), ("\"" + setupPath + "\"").c_str()) == 0)
          << cmdLine;
      EXPECT_EQ(narrow(run.setupBoxText), cmdLine);
      EXPECT_FALSE(run.splashVisibleAtSetupBox) << "the splash hides while the installer runs";
      EXPECT_TRUE(run.folderExistedAtSetupBox);
    }
    EXPECT_EQ(_stricmp(logValue(log, "folder: ").c_str(), (narrow(run.folder) + "\\").c_str()), 0) << log;
    // The installer found the whole payload beside it.
    EXPECT_NE(log.find("file: a\\b\\deep.txt 45\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("file: empty.txt 0\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("folder: docs\r\n"), std::string::npos) << log;
    EXPECT_FALSE(testkit::Exists(run.folder)) << "extraction folder left behind";
    EXPECT_EQ(c.leftInTmp(), std::vector<std::wstring>{L"tes_demo_setup.log"});
    for (int i = 0; i < 2; ++i) seenTitle[i] = seenTitle[i] || seen(run, kTitles[i]);
  }
  // The driver samples the splash's title every few milliseconds; on a busy machine a title that stands
  // only briefly can fall between two samples of one run, so each must show in at least one of the runs.
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(seenTitle[i]) << narrow(kTitles[i]);
}

TEST(HatchboxRun, FindsTheInstallerBesideOrOneFolderDown) {
  struct Row {
    const char* payload;
    const char* installerFolder;  // relative to the extraction folder
  } rows[] = {
      {"subfolder", "\\bin\\"},
      {"suffix", "\\"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.payload);
    Case c(row.payload);
    RunOptions options;
    options.args = L"/silent";
    HatchboxRun run = c.run(options);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    std::string log = setupLog(c.tmp);
    EXPECT_EQ(_stricmp(logValue(log, "folder: ").c_str(), (narrow(run.folder) + row.installerFolder).c_str()), 0)
        << log;
    EXPECT_EQ(logValue(log, "command line: "), "/silent");
    EXPECT_FALSE(testkit::Exists(run.folder));
  }
}

TEST(HatchboxRun, NeverTakesASetupFromTheTemporaryFolderItself) {
  Case c("nosetup");
  ASSERT_TRUE(CopyFileW(demoSetupPath().c_str(), (c.tmp + L"\\Setup.exe").c_str(), FALSE));
  HatchboxRun run = c.run(silentRun());
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, kFailure);
  EXPECT_EQ(run.boxCaption, L"Installer Not Found");
  EXPECT_EQ(run.boxText, L"Setup could not locate the installer binary 'Setup.exe'");
  EXPECT_EQ(run.titleAtBox, L"Locating the binary 'Setup.exe' ...");
  EXPECT_TRUE(run.splashVisibleAtBox);
  EXPECT_EQ(setupLog(c.tmp), "");
  EXPECT_FALSE(testkit::Exists(run.folder));
  EXPECT_EQ(c.leftInTmp(), std::vector<std::wstring>{L"Setup.exe"});
}

// Every payload the extraction refuses ends the run with -99 and the extraction message, and leaves
// nothing behind: not in the temporary folder (some fail after files, a read-only one among them, were
// written), and nothing outside it.
TEST(HatchboxRun, DamagedOrUnsafePayloadsFailWithTheExtractionMessage) {
  struct Row {
    const char* payload;
    const char* why;
  } rows[] = {
      {"short", "payload resource shorter than its header"},
      {"overlong", "header names an archive running past the payload's end"},
      {"truncated", "no central directory"},
      {"empty", "archive without entries"},
      {"badrecord", "an entry's central-directory record is unreadable"},
      {"crc", "stored entry whose CRC-32 does not match"},
      {"deflate", "damaged deflate stream"},
      {"longer", "installer's data shorter than its stated length"},
      {"shorter", "installer's data longer than its stated length"},
      {"encrypted", "encrypted entry"},
      {"patched", "entry marked as patched data"},
      {"blocked", "a file stands where an entry's folder must be created"},
      {"dotdot", "entry ../escaped.txt"},
      {"deepdotdot", "entry a/../../escaped.txt"},
      {"drive", "entry C:/escaped.txt"},
      {"rooted", "entry /escaped.txt"},
      {"tabdotdot", "entry TAB ..\\escaped.txt"},
      {"crdotdot", "entry CR ../escaped.txt"},
      {"lfdotdot", "entry LF ..\\escaped.txt"},
      {"blankdotdot", "entry blank ../escaped.txt"},
      {"tabdeep", "entry TAB TAB ..\\..\\escaped.txt"},
      {"device", "entry docs/CON.txt"},
      {"stream", "entry Readme.txt:hidden"},
      {"trailingdot", "entry docs./guide.txt"},
      {"trailingblank", "entry docs /guide.txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.payload) + ": " + row.why);
    Case c(row.payload);
    ASSERT_FALSE(c.program.empty());
    // The temporary folder's parent holds the program copy and the (empty) temporary folder.
    std::vector<std::wstring> before = testkit::ListTree(c.scratch.Root());
    HatchboxRun run = c.run(silentRun());
    EXPECT_EQ(testkit::ListTree(c.scratch.Root()), before) << "written outside the extraction folder";
    expectFailure(run, c, L"Payload Extraction Failed", L"Setup was unable to extract its payload package",
                  L"Extraction failed!!!");
    EXPECT_TRUE(run.splashVisibleAtBox);
    EXPECT_FALSE(testkit::Exists(c.scratch / L"escaped.txt"));
    EXPECT_FALSE(testkit::Exists(L"C:\\escaped.txt"));
  }
}

TEST(HatchboxRun, MissingPayloadFailsWithoutTheArchiveTitle) {
  Case c(nullptr);
  ASSERT_FALSE(c.program.empty());
  HatchboxRun run = c.run(silentRun());
  expectFailure(run, c, L"Payload Extraction Failed", L"Setup was unable to extract its payload package",
                L"Finding setup archive ...");
  EXPECT_FALSE(seen(run, L"Extraction failed!!!"));
}

TEST(HatchboxRun, MissingSplashPictureFailsBeforeAnyWindow) {
  Case c("ok", true);
  ASSERT_FALSE(c.program.empty());
  HatchboxRun run = c.run(silentRun());
  expectFailure(run, c, L"Window Creation Failed", L"Setup was unable to create a user interface", nullptr);
  EXPECT_FALSE(run.sawSplash);
}

// The run goes on after the user closed the splash; a failure is still shown.
TEST(HatchboxRun, ClosingTheSplashDoesNotStopTheRun) {
  {
    Case c("ok");
    RunOptions options;
    options.args = L"/silent";
    options.closeSplash = true;
    HatchboxRun run = c.run(options);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(logValue(setupLog(c.tmp), "command line: "), "/silent");
    EXPECT_FALSE(testkit::Exists(run.folder));
  }
  {
    Case c("nosetup");
    RunOptions options;
    options.args = L"/silent";
    options.closeSplash = true;
    HatchboxRun run = c.run(options);
    expectFailure(run, c, L"Installer Not Found", L"Setup could not locate the installer binary 'Setup.exe'", nullptr);
  }
}

// Moves the box off the splash, lets the splash repaint, and compares its client area on screen with
// the decoded artwork: at 96 DPI the picture is shown at its own size, pixel for pixel. A picture of the
// splash is kept as tests\hatchbox\splash_96dpi.bmp in the build folder.
TEST(HatchboxRun, SplashShowsThePictureAtItsSize) {
  std::string jpeg = testkit::ReadFile(sourcePath(L"hatchbox\\res\\splash.jpg")).value_or("");
  HBITMAP art = sfx_LoadPicture(jpeg.data(), static_cast<DWORD>(jpeg.size()));
  ASSERT_NE(art, nullptr);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = 400;
  bi.bmiHeader.biHeight = -300;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  std::vector<DWORD> want(400 * 300);
  testkit::Capture shot;
  HDC screen = GetDC(nullptr);
  ASSERT_EQ(GetDIBits(screen, art, 0, 300, want.data(), &bi, DIB_RGB_COLORS), 300);
  DeleteObject(art);

  auto meanDifference = [&] {
    long long diff = 0;
    for (size_t i = 0; i < want.size(); ++i)
      for (int shift : {0, 8, 16}) {
        DWORD got = shot.Pixel(int(i % 400), int(i / 400));
        diff += abs(int((want[i] >> shift) & 255) - int((got >> shift) & 255));
      }
    return double(diff) / double(want.size() * 3);
  };

  Case c("nosetup");
  RunOptions options;
  options.args = L"/silent";
  bool captured = false;
  double difference = 255;
  options.onBox = [&](HWND box, HWND splash) {
    if (!splash) return;
    SetWindowPos(box, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The uncovered part repaints when the busy machine gets round to it: look until it matches.
    testkit::WaitUntil(
        [&] {
          POINT origin = {0, 0};
          ClientToScreen(splash, &origin);
          captured = testkit::CaptureScreen({origin.x, origin.y, origin.x + 400, origin.y + 300}, &shot);
          if (captured) difference = meanDifference();
          return difference < 2.0;
        },
        3000, 50);
    // The whole window with its title bar, kept in the build folder for a person to look at.
    RECT frame;
    testkit::Capture whole;
    if (GetWindowRect(splash, &frame) && testkit::CaptureScreen(frame, &whole))
      testkit::SaveBmp(whole, binaryPath(L"tests\\hatchbox\\splash_96dpi.bmp"));
  };
  HatchboxRun run = c.run(options);
  ReleaseDC(nullptr, screen);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.splashClient.right - run.splashClient.left, 400);
  EXPECT_EQ(run.splashClient.bottom - run.splashClient.top, 300);
  ASSERT_TRUE(captured);
  EXPECT_LT(difference, 2.0) << "mean difference per channel";
}

// Both start rounds (CreateProcessW, then the shell) try 102 times, 100 ms apart.
TEST(HatchboxRun, AnInstallerThatCannotStartFailsAfterBothRounds) {
  Case c("badsetup");
  RunOptions options;
  options.args = L"/silent";
  options.timeoutMs = 150000;
  HatchboxRun run = c.run(options);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, kFailure);
  EXPECT_EQ(run.boxCaption, L"Installer Error");
  const std::wstring head =
      L"Setup was unable to run the installer binary 'Setup.exe'.\n"
      L"The following error was returned by the system:\n\n";
  EXPECT_EQ(run.boxText.substr(0, head.size()), head) << narrow(run.boxText);
  EXPECT_GT(run.boxText.size(), head.size()) << "the system's message follows";
  EXPECT_EQ(run.titleAtBox, L"Handing over to 'Setup.exe' ...");
  EXPECT_TRUE(run.splashVisibleAtBox) << "shown again for the message";
  // 203 pauses of 100 ms at least; each failed start costs Wine another 40 to 70 ms.
  std::printf("both start rounds took %.1f s\n", run.seconds);
  EXPECT_GT(run.seconds, 20.0);
  EXPECT_LT(run.seconds, 100.0);
  EXPECT_FALSE(testkit::Exists(run.folder));
  EXPECT_TRUE(c.leftInTmp().empty());
}

// A folder planted under the name the run would take (the process id is known once the process
// exists) is neither used nor deleted: the run makes a folder of its own, so a planted "*Setup.exe"
// beside a payload whose installer lies one folder down is never chosen.
TEST(HatchboxRun, APlantedExtractionFolderIsNeitherUsedNorDeleted) {
  Case c("subfolder");
  std::wstring planted;
  RunOptions options = silentRun();
  options.beforeStart = [&](DWORD pid) {
    wchar_t name[40];
    swprintf(name, 40, L"\\_tes_setup_sfx%08x", static_cast<unsigned>(pid));
    planted = c.tmp + name;
    CreateDirectoryW(planted.c_str(), nullptr);
    CopyFileW(demoSetupPath().c_str(), (planted + L"\\PlantedSetup.exe").c_str(), FALSE);
  };
  HatchboxRun run = c.run(options);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0u);
  std::string log = setupLog(c.tmp);
  std::string folder = logValue(log, "folder: ");
  EXPECT_EQ(folder.substr(folder.size() < 5 ? 0 : folder.size() - 5), "\\bin\\") << "the payload's installer ran";
  EXPECT_EQ(folder.find(narrow(planted)), std::string::npos) << log;
  EXPECT_EQ(testkit::ListTree(planted), std::vector<std::wstring>{L"PlantedSetup.exe"})
      << "the planted folder is untouched";
  // Only the planted folder and the installer's log remain: the run's own folder is gone.
  std::vector<std::wstring> left = c.leftInTmp();
  std::vector<std::wstring> want = {planted.substr(c.tmp.size() + 1) + L"\\",
                                    planted.substr(c.tmp.size() + 1) + L"\\PlantedSetup.exe", L"tes_demo_setup.log"};
  std::sort(left.begin(), left.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(left, want);
}

// While the installer runs, the unpacker keeps answering messages: an installer that sends one to
// every top-level window (the hidden splash among them) gets its answer at once instead of waiting.
// And the installer's end is taken from its process, so an exit code of 259 ends the wait as well.
TEST(HatchboxRun, TheWaitForTheInstallerAnswersMessagesAndEndsWithTheProcess) {
  {
    Case c("broadcast");
    HatchboxRun run = c.run(silentRun());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0u);
    std::string ms = logValue(setupLog(c.tmp), "broadcast ms: ");
    ASSERT_NE(ms, "<missing>");
    EXPECT_LT(std::atoi(ms.c_str()), 5000) << "the broadcast waited for the unpacker's time-out";
    EXPECT_FALSE(testkit::Exists(run.folder));
  }
  {
    Case c("exit259");
    RunOptions options = silentRun();
    options.timeoutMs = 20000;
    HatchboxRun run = c.run(options);
    ASSERT_TRUE(run.finished) << "still waiting for an installer that ended with exit code 259";
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(logValue(setupLog(c.tmp), "command line: "), "/silent");
    EXPECT_FALSE(testkit::Exists(run.folder));
    EXPECT_EQ(c.leftInTmp(), std::vector<std::wstring>{L"tes_demo_setup.log"});
  }
}

}  // namespace

// hatchbox is usually run from a downloads folder, where anyone may have left a DLL named after a
// system DLL. Wine is told to look beside the program first for these names (as Windows does for
// names that are not among its known DLLs): none of them is loaded, and the run goes as usual.
TEST(HatchboxRun, ASystemDllBesideTheProgramIsNeverLoaded) {
  Case c("ok");
  ASSERT_FALSE(c.program.empty());
  const std::wstring folder = c.program.substr(0, c.program.rfind(L'\\'));
  // (Not version.dll, uxtheme.dll or msimg32.dll: Wine's own user32 and gdi32 load them at start by
  // their own search, which Windows' do not.)
  const wchar_t* const kNames[] = {L"bcrypt.dll", L"dwmapi.dll", L"cryptbase.dll"};
  for (const wchar_t* name : kNames) {
    ASSERT_TRUE(CopyFileW(PLANTED_DLL, (folder + L"\\" + name).c_str(), FALSE));
  }
  HatchboxRun run = c.run(silentRun());
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.exitCode, 0u);
  EXPECT_NE(setupLog(c.tmp), "");
  for (const std::wstring& name : testkit::ListTree(folder, false)) {
    EXPECT_EQ(name.find(L".loaded"), std::wstring::npos) << "a planted DLL was loaded: " << narrow(name);
  }
}
