// The real roamkit.exe under Wine, driven from outside: a build of a fake installed suite with the
// closing message and exit code, the copies starting as portable programs, a failed adjustment that
// keeps the wizard open, the proposed destination on a removable drive, the folder picker, the help
// (its message without a help file, its viewer with one), and a screenshot of the translated wizard.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <algorithm>
#include <cwchar>

#include "drive.h"
#include "roamkit/resource.h"
#include "support.h"
#include "tests/support/testkit.h"

namespace {

const DWORD kStartMs = 20000;
const DWORD kBuildMs = 60000;

std::wstring Roamkit() { return TESSARO_BINARY_DIR L"\\bin\\roamkit.exe"; }

std::wstring ProgramData() {
  wchar_t folder[MAX_PATH] = L"";
  SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder);
  return Join(folder, L"Tessaro");
}

// A suite folder with the wizard in it.
std::wstring SuiteWithWizard(const std::wstring& root, const SuitePrograms& programs) {
  std::wstring suite = Join(root, L"suite");
  MakeSuite(suite, programs);
  CopyFileW(Roamkit().c_str(), Join(suite, L"roamkit.exe").c_str(), FALSE);
  return suite;
}

// One run of the wizard; the program is ended when the test leaves it behind.
struct Wizard {
  explicit Wizard(const std::wstring& suite) {
    if (StartProgram(Join(suite, L"roamkit.exe"), L"", &program)) window = WaitWindow(program.pid, IsWizard, kStartMs);
  }
  ~Wizard() { testkit::EndProgram(&program); }
  HWND Edit() const { return GetDlgItem(window, IDC_DESTINATION); }
  // Presses Build with the destination and waits for the closing message box.
  HWND Build(const std::wstring& destination) {
    SetTextOf(Edit(), destination);
    Press(window, IDOK);
    return WaitWindow(program.pid, IsMessageBox, kBuildMs);
  }
  Program program;
  HWND window = nullptr;
};

// Runs a program of the suite with a report file; gives its exit code and the report.
DWORD RunReporting(const std::wstring& exe, const std::wstring& report, std::string* text) {
  DeleteFileW(report.c_str());
  Program program;
  if (!StartProgram(exe, L"/report:\"" + report + L"\"", &program)) return 0;
  DWORD code = WaitExit(&program, kStartMs);
  *text = testkit::ReadFile(report).value_or("");
  return code;
}

struct System : ::testing::Test {
  testkit::ScratchFolder scratch{L"roamkit_system"};
  void SetUp() override {
    root = scratch.Root();
    dest = Join(root, L"dest");
    tessaro = Join(dest, L"Tessaro");
  }
  void TearDown() override { testkit::RemoveTree(ContentFolder()); }
  std::wstring root, dest, tessaro;
};

TEST_F(System, BuildsAPortableCopyThatStartsInPortableMode) {
  std::wstring suite = SuiteWithWizard(root, DefaultPrograms());
  MakeContent();
  std::string program = testkit::ReadFile(BuildFile(L"fake_admin.exe")).value_or("");
  {
    Wizard wizard(suite);
    ASSERT_TRUE(wizard.window);
    HWND box = wizard.Build(dest);
    ASSERT_TRUE(box);
    EXPECT_EQ(TextOf(box), L"Portable Created");
    EXPECT_EQ(testkit::ReadMessageBox(box).text, L"Portable copy created successfully.");
    Press(box, IDOK);
    EXPECT_EQ(WaitExit(&wizard.program, kStartMs), 1u);
  }
  EXPECT_EQ(ListFiles(tessaro), ExpectedLayout(true));
  for (const auto& [name, fixture] : DefaultPrograms()) {
    if (!fixture.empty()) {
      EXPECT_EQ(testkit::ReadFile(Join(suite, name)).value_or(""), program) << Utf8(name);
    }
  }

  // The copy starts as a portable program and keeps its data beside itself; the installed one does not.
  std::string report;
  EXPECT_EQ(RunReporting(Join(tessaro, L"Negora.exe"), Join(root, L"copy.txt"), &report), 2u);
  EXPECT_EQ(report, "portable=1\r\ndata=" + Utf8(Join(tessaro, L"Portable\\Sys\\AppData")) +
                        "\r\ncontent=" + Utf8(Join(tessaro, L"Portable\\Extras\\Content")) + "\r\n");
  EXPECT_TRUE(testkit::IsFolder(Join(tessaro, L"Portable\\Sys\\AppData")));
  EXPECT_EQ(RunReporting(Join(suite, L"Negora.exe"), Join(root, L"installed.txt"), &report), 1u);
  EXPECT_EQ(report.rfind("portable=0\r\ndata=" + Utf8(ProgramData()) + "\r\n", 0), 0u) << report;

  // A second build into the same place overwrites what is there.
  testkit::WriteFile(Join(tessaro, L"Plugins\\a.8bf"), "scribbled over", true);
  testkit::WriteFile(Join(tessaro, L"Gallery.exe"), "scribbled over", true);
  {
    Wizard wizard(suite);
    ASSERT_TRUE(wizard.window);
    EXPECT_EQ(TextOf(wizard.Edit()), L"");
    HWND box = wizard.Build(dest);
    ASSERT_TRUE(box);
    EXPECT_EQ(TextOf(box), L"Portable Created");
    Press(box, IDOK);
    EXPECT_EQ(WaitExit(&wizard.program, kStartMs), 1u);
  }
  EXPECT_EQ(testkit::ReadFile(Join(tessaro, L"Plugins\\a.8bf")).value_or(""), "plug-in a");
  EXPECT_TRUE(HasPortableMark(Join(tessaro, L"Gallery.exe")));
}

// The build's own bin folder: the real programs beside the stand-ins of the suite's other programs,
// which carry the suite's manifest as the real ones do, so every copied program is adjusted.
TEST_F(System, BuildsAPortableCopyOfTheBuildTree) {
  Wizard wizard(TESSARO_BINARY_DIR L"\\bin");
  ASSERT_TRUE(wizard.window);
  HWND box = wizard.Build(dest);
  ASSERT_TRUE(box);
  EXPECT_EQ(testkit::ReadMessageBox(box).text, L"Portable copy created successfully.");
  Press(box, IDOK);
  EXPECT_EQ(WaitExit(&wizard.program, kStartMs), 1u);
  for (const wchar_t* name : {L"Easel.exe", L"Batcher.exe", L"Negora.exe", L"Update.exe", L"Gallery.exe",
                              L"tool_Other.exe", L"tool_Language.exe", L"tool_Plugins.exe"}) {
    SCOPED_TRACE(Utf8(name));
    EXPECT_TRUE(HasPortableMark(Join(tessaro, name)));
    std::string manifest;
    EXPECT_TRUE(ResourceBytes(Join(tessaro, name), RT_MANIFEST, MAKEINTRESOURCEW(1), 1033, &manifest));
    EXPECT_NE(manifest.find("\"asInvoker\""), std::string::npos);
  }
  EXPECT_TRUE(testkit::IsFile(Join(tessaro, L"Plugins\\fxmod02.dll")));
}

TEST_F(System, FailedAdjustmentKeepsTheWizardOpen) {
  SuitePrograms programs = DefaultPrograms();
  programs[L"Update.exe"] = L"fake_plain.exe";
  std::wstring suite = SuiteWithWizard(root, programs);
  Wizard wizard(suite);
  ASSERT_TRUE(wizard.window);
  HWND box = wizard.Build(dest);
  ASSERT_TRUE(box);
  EXPECT_EQ(TextOf(box), L"Patching Failed");
  EXPECT_EQ(testkit::ReadMessageBox(box).text, L"Patching failed. Please check permissions.");
  Press(box, IDOK);

  // The wizard is still there with its destination, ready for another try; Cancel ends it with 0.
  ASSERT_TRUE(WaitWindow(wizard.program.pid, IsWizard, kStartMs));
  testkit::WaitUntil([&] { return !IsWindow(box); }, kStartMs);
  testkit::WaitForRounds(wizard.window, 4, kStartMs);
  EXPECT_TRUE(IsWindowVisible(wizard.window));
  EXPECT_EQ(TextOf(wizard.Edit()), dest);
  EXPECT_TRUE(HasPortableMark(Join(tessaro, L"Negora.exe")));
  Press(wizard.window, IDCANCEL);
  EXPECT_EQ(WaitExit(&wizard.program, kStartMs), 0u);
}

TEST_F(System, ProposesTheFirstRemovableDrive) {
  for (wchar_t letter = L'D'; letter <= L'Z'; ++letter) {
    wchar_t drive[] = {letter, L':', L'\\', 0};
    if (GetDriveTypeW(drive) == DRIVE_REMOVABLE ||
        ((letter == L'D' || letter == L'E') && GetDriveTypeW(drive) != DRIVE_NO_ROOT_DIR))
      GTEST_SKIP() << "the prefix has drives of its own at D: or E:, or removable ones";
  }
  // A suite folder with nothing but the wizard.
  std::wstring suite = Join(root, L"bare");
  testkit::WriteFile(Join(suite, L"roamkit.exe"), testkit::ReadFile(Roamkit()).value_or(""), true);

  struct Row {
    const char* name;
    UINT typeD, typeE;  // DRIVE_NO_ROOT_DIR: not defined
    const wchar_t* proposed;
  };
  const Row rows[] = {
      {"no removable drive", DRIVE_NO_ROOT_DIR, DRIVE_NO_ROOT_DIR, L""},
      {"a fixed D: and a removable E:", DRIVE_FIXED, DRIVE_REMOVABLE, L"E:\\Portable Apps"},
      {"removable D: and E:", DRIVE_REMOVABLE, DRIVE_REMOVABLE, L"D:\\Portable Apps"},
  };
  CreateDirectoryW(L"Z:\\tmp\\roamkit_drive_d", nullptr);
  CreateDirectoryW(L"Z:\\tmp\\roamkit_drive_e", nullptr);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.typeD != DRIVE_NO_ROOT_DIR && !DefineDrive(L'D', row.typeD, "/tmp/roamkit_drive_d"))
      GTEST_SKIP() << "no mount manager to define drives with (not Wine)";
    if (row.typeE != DRIVE_NO_ROOT_DIR) DefineDrive(L'E', row.typeE, "/tmp/roamkit_drive_e");
    {
      Wizard wizard(suite);
      ASSERT_TRUE(wizard.window);
      EXPECT_EQ(TextOf(wizard.Edit()), row.proposed);
      Press(wizard.window, IDCANCEL);
      EXPECT_EQ(WaitExit(&wizard.program, kStartMs), 0u);
    }
    DefineDrive(L'D', 0, nullptr);
    DefineDrive(L'E', 0, nullptr);
  }
  // The entry makes the plug-in folder beside itself.
  EXPECT_TRUE(testkit::IsFolder(Join(suite, L"Plugins")));
}

bool IsNegoraMain(HWND wnd) {
  wchar_t cls[32] = L"";
  GetClassNameW(wnd, cls, 32);
  return wcscmp(cls, L"TessGlass_Main") == 0;
}

// Negora itself, copied and adjusted, runs as a portable copy: its title says so and its settings land
// beside it, not in the installed suite's data folder.
TEST_F(System, NegoraCopyRunsAsPortableCopy) {
  std::wstring negora = TESSARO_BINARY_DIR L"\\bin\\Negora.exe";
  ASSERT_TRUE(testkit::IsFile(negora)) << "Negora.exe is not built";
  std::wstring suite = SuiteWithWizard(root, DefaultPrograms());
  testkit::WriteFile(Join(suite, L"Negora.exe"), testkit::ReadFile(negora).value_or(""), true);
  {
    Wizard wizard(suite);
    ASSERT_TRUE(wizard.window);
    HWND box = wizard.Build(dest);
    ASSERT_TRUE(box);
    EXPECT_EQ(testkit::ReadMessageBox(box).text, L"Portable copy created successfully.");
    Press(box, IDOK);
    EXPECT_EQ(WaitExit(&wizard.program, kStartMs), 1u);
  }
  std::wstring data = Join(tessaro, L"Portable\\Sys\\AppData\\Negora");
  std::wstring installed = Join(ProgramData(), L"Negora\\settings.bin");
  DeleteFileW(installed.c_str());
  Program program;
  ASSERT_TRUE(
      StartProgram(Join(tessaro, L"Negora.exe"), L"\"" + std::wstring(testkit::kSamplePhoto) + L"\"", &program));
  HWND main = WaitWindow(program.pid, IsNegoraMain, kBuildMs);
  if (!main) testkit::EndProgram(&program);
  ASSERT_TRUE(main);
  // The title names the photo once it is open.
  std::wstring title;
  testkit::WaitUntil(
      [&] {
        title = TextOf(main);
        return title.find(L"IMG_5952") != std::wstring::npos;
      },
      30000, 20);
  EXPECT_NE(title.find(L"IMG_5952"), std::wstring::npos) << Utf8(title);
  EXPECT_TRUE(title.size() >= 11 && title.compare(title.size() - 11, 11, L" (Portable)") == 0) << Utf8(title);
  PostMessageW(main, WM_CLOSE, 0, 0);
  if (WaitExit(&program, kStartMs) == STILL_ACTIVE) testkit::EndProgram(&program);
  EXPECT_TRUE(testkit::IsFile(Join(data, L"settings.bin")));
  EXPECT_FALSE(testkit::IsFile(installed));
}

bool IsPicker(HWND wnd) { return testkit::IsDialog(wnd) && !IsWizard(wnd) && !IsMessageBox(wnd); }

TEST_F(System, BrowseShowsTheTitleAndKeepsTheDestinationWhenCancelled) {
  std::wstring suite = SuiteWithWizard(root, {});
  Wizard wizard(suite);
  ASSERT_TRUE(wizard.window);
  SetTextOf(wizard.Edit(), L"Q:\\typed but not built");
  Press(wizard.window, IDC_BROWSE);
  HWND picker = WaitWindow(wizard.program.pid, IsPicker, kStartMs);
  ASSERT_TRUE(picker);
  std::vector<std::wstring> texts;
  for (HWND child = GetWindow(picker, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    texts.push_back(TextOf(child));
  EXPECT_NE(std::find(texts.begin(), texts.end(), L"Location for Portable copy"), texts.end());
  Press(picker, IDCANCEL);
  // The kept destination (still empty) replaces the typed text.
  testkit::WaitUntil([&] { return TextOf(wizard.Edit()).empty(); }, 2000, 20);
  EXPECT_EQ(TextOf(wizard.Edit()), L"");
  Press(wizard.window, IDCANCEL);
  EXPECT_EQ(WaitExit(&wizard.program, kStartMs), 0u);
}

TEST_F(System, HelpWithoutHelpFileSaysSo) {
  std::wstring suite = SuiteWithWizard(root, {});
  Wizard wizard(suite);
  ASSERT_TRUE(wizard.window);
  // F1 reaches a window as WM_KEYF1, which the default handling turns into WM_HELP (posting WM_HELP
  // itself to another process is refused: it carries a pointer).
  PostMessageW(wizard.window, 0x004D /* WM_KEYF1 */, 0, 0);
  HWND box = WaitWindow(wizard.program.pid, IsMessageBox, kStartMs);
  ASSERT_TRUE(box);
  EXPECT_EQ(TextOf(box), L"File not found!!");
  EXPECT_EQ(testkit::ReadMessageBox(box).text, L"Tessaro could not find \"Help.chm\"");
  Press(box, IDOK);
  Press(wizard.window, IDCANCEL);
  EXPECT_EQ(WaitExit(&wizard.program, kStartMs), 0u);
}

// With Help.chm on the search path (beside the wizard), the help viewer found there (a stand-in that
// logs its command line) opens the file's portable page, and no box is shown.
TEST_F(System, HelpOpensThePortablePageOfTheHelpFile) {
  std::wstring suite = SuiteWithWizard(root, {});
  const std::wstring help = Join(suite, L"Help.chm");
  ASSERT_TRUE(testkit::WriteFile(help, "help file"));
  ASSERT_TRUE(
      CopyFileW(TESSARO_BINARY_DIR L"\\tools\\standins\\sibling_standin.exe", Join(suite, L"hh.exe").c_str(), FALSE));
  Wizard wizard(suite);
  ASSERT_TRUE(wizard.window);
  PostMessageW(wizard.window, 0x004D /* WM_KEYF1 */, 0, 0);
  std::wstring log;
  EXPECT_TRUE(
      testkit::WaitUntil([&] { return !(log = testkit::ReadWide(Join(suite, L"hh.exe.log"))).empty(); }, kStartMs, 20))
      << "the viewer was not started";
  EXPECT_EQ(log, help + L"::/portable.htm\r\n");
  EXPECT_EQ(testkit::FindMessageBox(wizard.program.pid), nullptr);
  Press(wizard.window, IDCANCEL);
  EXPECT_EQ(WaitExit(&wizard.program, kStartMs), 0u);
}

// The shipped German language file translates the wizard; a picture of it is kept beside the test
// (tests\roamkit\wizard_de.bmp) for a person to look at. Only the texts decide the outcome.
TEST_F(System, ShippedGermanFileTranslatesTheWizard) {
  std::wstring german = TESSARO_BINARY_DIR L"\\bin\\Language\\German.lang";
  ASSERT_TRUE(testkit::IsFile(german)) << "the build copies the shipped German language file beside the programs";
  LanguageGuard language(german);
  std::wstring suite = SuiteWithWizard(root, {});
  Wizard wizard(suite);
  ASSERT_TRUE(wizard.window);
  EXPECT_EQ(TextOf(wizard.window), L"Tessaro | Portable-Assistent");
  EXPECT_EQ(TextOf(GetDlgItem(wizard.window, IDOK)), L"Erstellen");
  EXPECT_EQ(TextOf(GetDlgItem(wizard.window, IDC_BROWSE)), L"Durchsuchen");
  EXPECT_EQ(TextOf(GetDlgItem(wizard.window, IDC_COPY_RESOURCES)), L"Ressourcen kopieren");
  SetTextOf(wizard.Edit(), L"E:\\Programme");
  testkit::WaitForRounds(wizard.window, 3, kStartMs);  // the new text drawn
  testkit::Capture shot;
  if (testkit::CaptureWindow(wizard.window, &shot)) testkit::SaveBmp(shot, BuildFile(L"wizard_de.bmp"));
  Press(wizard.window, IDCANCEL);
  EXPECT_EQ(WaitExit(&wizard.program, kStartMs), 0u);
}

}  // namespace
