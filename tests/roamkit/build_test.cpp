// Building portable copies inside the test process: the layout, the log lines in order, the closing
// messages, the adjustment of the copies, failures, and the wizard dialog around the build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>

#include "roamkit/resource.h"
#include "roamkit/wiz.h"
#include "shared/lang.h"
#include "support.h"

namespace {

const wchar_t* const kAdjusted[] = {L"Easel.exe",   L"Batcher.exe",    L"Negora.exe",        L"Update.exe",
                                    L"Gallery.exe", L"tool_Other.exe", L"tool_Language.exe", L"tool_Plugins.exe"};

// Tree copies list their files in the file system's order: sort the lines within those sections.
std::vector<std::wstring> SortTreeSections(std::vector<std::wstring> log) {
  auto isHeader = [](const std::wstring& line) { return line.rfind(L"..", 0) != 0; };
  auto start = std::find(log.begin(), log.end(), L"Copying Plugins:");
  while (start != log.end()) {
    auto end = std::find_if(start + 1, log.end(), isHeader);
    std::sort(start + 1, end);
    start = end;
  }
  return log;
}

std::vector<std::wstring> ExpectedLog(bool withResources) {
  std::vector<std::wstring> log = {L"Preparing Folder ...", L"Copying Program Files:"};
  for (const wchar_t* name :
       {L"Easel.exe", L"Batcher.exe", L"Negora.exe", L"Update.exe", L"Gallery.exe", L"Setup.exe", L"tool_Other.exe",
        L"tool_Language.exe", L"tool_Plugins.exe", L"tes_Core.dll", L"Help.chm", L"license.rtf"})
    log.push_back(std::wstring(L".. copying \"") + name + L"\" ...");
  log.push_back(L"Patching Program Files:");
  for (const wchar_t* name : kAdjusted) log.push_back(std::wstring(L".. patching \"") + name + L"\" ...");
  log.insert(log.end(), {L"Copying Plugins:", L".. copying \"Plugins/50%/d%s.txt\" ...",
                         L".. copying \"Plugins/Filters/Deep/c.8bf\" ...", L".. copying \"Plugins/Filters/b.8bf\" ...",
                         L".. copying \"Plugins/a.8bf\" ...", L"Copying Language Files:",
                         L".. copying \"Language/Deutsch.lang\" ...", L".. copying \"Language/extra/x.txt\" ...",
                         L"Copying Resource Files:"});
  if (withResources)
    log.insert(log.end(), {L".. copying \"Brushes/Sub/b2.abr\" ...", L".. copying \"Brushes/b1.abr\" ...",
                           L".. copying \"Images/Samples/s.jpg\" ...", L".. copying \"Textures/t.png\" ..."});
  return log;
}

struct Build : ::testing::Test {
  testkit::ScratchFolder scratch{L"roamkit_build"};
  void SetUp() override {
    root = scratch.Root();
    suite = Join(root, L"suite");
    dest = Join(root, L"dest");
    tessaro = Join(dest, L"Tessaro");
    MakeSuite(suite, DefaultPrograms());
    MakeContent();
    WizState* state = wiz_State();
    wcscpy(state->folder, suite.c_str());
    wcscpy(state->destination, dest.c_str());
  }
  void TearDown() override { testkit::RemoveTree(ContentFolder()); }

  void ExpectAdjusted(const wchar_t* name) {
    SCOPED_TRACE(Utf8(name));
    std::wstring copy = Join(tessaro, name);
    EXPECT_TRUE(HasPortableMark(copy));
    std::string manifest;
    ASSERT_TRUE(ResourceBytes(copy, RT_MANIFEST, MAKEINTRESOURCEW(1), 0, &manifest));
    EXPECT_NE(manifest.find("\"asInvoker\"           "), std::string::npos);
  }

  std::wstring root, suite, dest, tessaro;
};

TEST_F(Build, CopiesTheSuiteIntoThePortableLayout) {
  std::string program = testkit::ReadFile(BuildFile(L"fake_admin.exe")).value_or("");
  UiCapture ui;
  EXPECT_TRUE(wiz_BuildCopy(nullptr, true));

  ASSERT_EQ(ui.logs.size(), 1u);
  EXPECT_EQ(SortTreeSections(ui.logs[0]), ExpectedLog(true));
  EXPECT_EQ(ui.progressCaption, L"Building Portable ...");
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].caption, L"Portable Created");
  EXPECT_EQ(ui.boxes[0].text, L"Portable copy created successfully.");
  EXPECT_EQ(ui.boxes[0].icon, 'I');

  EXPECT_EQ(ListFiles(tessaro), ExpectedLayout(true));
  for (const wchar_t* name : kAdjusted) ExpectAdjusted(name);
  // The installer, the DLL and the help file are copied as they are; the installation is untouched.
  for (const wchar_t* name : {L"Portable\\Setup.exe", L"tes_Core.dll", L"Help.chm"})
    EXPECT_EQ(testkit::ReadFile(Join(tessaro, name)).value_or(""), program) << Utf8(name);
  for (const auto& [name, fixture] : DefaultPrograms())
    if (!fixture.empty()) {
      EXPECT_EQ(testkit::ReadFile(Join(suite, name)).value_or(""), program) << Utf8(name);
    }
  EXPECT_TRUE(GetFileAttributesW(Join(tessaro, L"Portable\\Extras\\Content\\Brushes\\b1.abr").c_str()) &
              FILE_ATTRIBUTE_READONLY);
}

TEST_F(Build, LeavesTheResourcesOutWhenNotAsked) {
  UiCapture ui;
  EXPECT_TRUE(wiz_BuildCopy(nullptr, false));
  ASSERT_EQ(ui.logs.size(), 1u);
  EXPECT_EQ(SortTreeSections(ui.logs[0]), ExpectedLog(false));
  EXPECT_EQ(ListFiles(tessaro), ExpectedLayout(false));
  EXPECT_FALSE(testkit::IsFolder(Join(tessaro, L"Portable\\Extras")));
}

TEST_F(Build, BuildingTwiceOverwritesEveryFile) {
  UiCapture ui;
  ASSERT_TRUE(wiz_BuildCopy(nullptr, true));
  const wchar_t* const touched[] = {L"license.rtf",
                                    L"Negora.exe",
                                    L"Portable\\Setup.exe",
                                    L"Plugins\\Filters\\b.8bf",
                                    L"Language\\extra\\x.txt",
                                    L"Portable\\Extras\\Content\\extras.ico",
                                    L"Portable\\Extras\\Content\\Brushes\\b1.abr"};
  std::vector<std::string> first;
  for (const wchar_t* name : touched) {
    first.push_back(testkit::ReadFile(Join(tessaro, name)).value_or(""));
    testkit::WriteFile(Join(tessaro, name), "scribbled over", true);
  }
  ASSERT_TRUE(wiz_BuildCopy(nullptr, true));
  for (size_t i = 0; i < first.size(); ++i)
    EXPECT_EQ(testkit::ReadFile(Join(tessaro, touched[i])).value_or(""), first[i]) << i;
  ExpectAdjusted(L"Negora.exe");
  ASSERT_EQ(ui.logs.size(), 2u);
  EXPECT_EQ(SortTreeSections(ui.logs[1]), ExpectedLog(true));
  EXPECT_EQ(ui.boxes.size(), 2u);
}

TEST_F(Build, ProgramThatCannotBeAdjustedStopsTheBuild) {
  SuitePrograms programs = DefaultPrograms();
  programs[L"Update.exe"] = L"fake_plain.exe";
  MakeSuite(suite, programs);
  UiCapture ui;
  EXPECT_FALSE(wiz_BuildCopy(nullptr, true));

  ASSERT_EQ(ui.logs.size(), 1u);
  const std::vector<std::wstring>& log = ui.logs[0];
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], L".. patching \"Update.exe\" ...");
  EXPECT_EQ(log.back(), L".. .. Patching Failed!!!");
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].caption, L"Patching Failed");
  EXPECT_EQ(ui.boxes[0].text, L"Patching failed. Please check permissions.");
  EXPECT_EQ(ui.boxes[0].icon, 'E');
  // What was done stays: earlier programs adjusted, later ones copied only, nothing after the stop.
  ExpectAdjusted(L"Negora.exe");
  EXPECT_TRUE(HasPortableMark(Join(tessaro, L"Update.exe")));
  EXPECT_FALSE(HasPortableMark(Join(tessaro, L"Gallery.exe")));
  EXPECT_FALSE(testkit::IsFolder(Join(tessaro, L"Plugins")));
}

TEST_F(Build, FilesThatCannotBeCopiedTurnSuccessIntoFailure) {
  testkit::WriteFile(Join(tessaro, L"Plugins"), "a file where the plug-in folder goes", true);
  UiCapture ui;
  EXPECT_FALSE(wiz_BuildCopy(nullptr, true));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].caption, L"Copying Failed");
  EXPECT_EQ(ui.boxes[0].icon, 'E');
  ASSERT_EQ(ui.logs.size(), 1u);
  EXPECT_EQ(std::count(ui.logs[0].begin(), ui.logs[0].end(), L".. .. Copying Failed!!!"), 4);
  // The rest of the copy is still made.
  EXPECT_TRUE(testkit::IsFile(Join(tessaro, L"Language\\extra\\x.txt")));
  EXPECT_TRUE(testkit::IsFile(Join(tessaro, L"Portable\\Extras\\Content\\Textures\\t.png")));
}

TEST_F(Build, BlankDestinationIsRefused) {
  for (const wchar_t* blank : {L"", L"  \t"}) {
    wcscpy(wiz_State()->destination, blank);
    UiCapture ui;
    EXPECT_FALSE(wiz_BuildCopy(nullptr, true));
    EXPECT_TRUE(ui.logs.empty());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, L"Please enter the location for the portable copy.");
    EXPECT_EQ(ui.boxes[0].icon, 'W');
  }
}

// A hidden system file of an earlier copy (Desktop.ini of the content folder, a hidden plug-in file)
// is replaced like any other, and the copy keeps the source's marks.
TEST_F(Build, BuildingTwiceRefreshesHiddenAndSystemFiles) {
  const DWORD kMarks = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  std::wstring ini = Join(ContentFolder(), L"Desktop.ini");
  std::wstring plugin = Join(suite, L"Plugins\\Filters\\b.8bf");
  ASSERT_TRUE(testkit::WriteFile(ini, "[.ShellClassInfo]\r\n", true));
  ASSERT_TRUE(SetFileAttributesW(ini.c_str(), kMarks));
  ASSERT_TRUE(SetFileAttributesW(plugin.c_str(), FILE_ATTRIBUTE_HIDDEN));
  UiCapture ui;
  ASSERT_TRUE(wiz_BuildCopy(nullptr, true));
  struct Row {
    const wchar_t* copy;
    std::wstring source;
    const char* newer;
  } rows[] = {
      {L"Portable\\Extras\\Content\\Desktop.ini", ini, "[.ShellClassInfo]\r\nIconResource=extras.ico\r\n"},
      {L"Plugins\\Filters\\b.8bf", plugin, "a newer plug-in"},
  };
  for (const Row& row : rows) {
    DWORD marks = GetFileAttributesW(row.source.c_str());
    SetFileAttributesW(row.source.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(testkit::WriteFile(row.source, row.newer, true));
    SetFileAttributesW(row.source.c_str(), marks);
  }
  ASSERT_TRUE(wiz_BuildCopy(nullptr, true));
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[1].caption, L"Portable Created");
  ASSERT_EQ(ui.logs.size(), 2u);
  EXPECT_EQ(std::count(ui.logs[1].begin(), ui.logs[1].end(), L".. .. Copying Failed!!!"), 0);
  for (const Row& row : rows) {
    SCOPED_TRACE(Utf8(row.copy));
    std::wstring copy = Join(tessaro, row.copy);
    EXPECT_EQ(testkit::ReadFile(copy).value_or(""), row.newer);
    EXPECT_EQ(GetFileAttributesW(copy.c_str()) & kMarks, GetFileAttributesW(row.source.c_str()) & kMarks);
  }
}

// A copy whose Tessaro folder would be the installation itself, lie inside it or hold it would copy
// files onto themselves and mark the installed programs as portable copies; a destination that is
// no full path lands wherever the current folder happens to be. Both are refused before anything is
// written.
TEST_F(Build, DestinationsInsideTheSuiteOrWithoutADriveAreRefused) {
  // An installation in a folder named Tessaro, as installed suites are.
  std::wstring installed = Join(root, L"Programs\\Tessaro");
  MakeSuite(installed, DefaultPrograms());
  // And one installed below a folder named Tessaro.
  std::wstring nested = Join(root, L"Outer\\Tessaro\\Apps");
  MakeSuite(nested, DefaultPrograms());
  std::string program = testkit::ReadFile(BuildFile(L"fake_admin.exe")).value_or("");
  const wchar_t* const kOverlap =
      L"The portable copy cannot be built in the installed suite's own folder. Please choose another location.";
  const wchar_t* const kRelative = L"Please enter the full location for the portable copy, including its drive.";
  struct Row {
    const char* why;
    std::wstring destination;
    const wchar_t* text;
    std::wstring suite = {};  // the installation, when not the one in Programs
  } rows[] = {
      {"the installation's parent: its Tessaro folder is the installation", Join(root, L"Programs"), kOverlap},
      {"the same through dots and doubled separators", Join(root, L"Programs\\x\\..\\.\\\\"), kOverlap},
      {"the parent in other letter case", Join(root, L"PROGRAMS"), kOverlap},
      {"the installation itself", installed, kOverlap},
      {"a folder inside the installation", Join(installed, L"Plugins"), kOverlap},
      {"a folder inside it through dots", Join(installed, L"..\\..\\Programs\\Tessaro\\Language"), kOverlap},
      {"a copy whose Tessaro folder would hold the installation", Join(root, L"Outer"), kOverlap, nested},
      {"a bare name", L"Portable Apps", kRelative},
      {"a name on the current drive's root", L"\\Portable Apps", kRelative},
      {"a name on a drive's current folder", L"C:Portable Apps", kRelative},
      {"a dot name", L".\\Portable Apps", kRelative},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const std::wstring& suiteFolder = row.suite.empty() ? installed : row.suite;
    wcscpy(wiz_State()->folder, suiteFolder.c_str());
    wcscpy(wiz_State()->destination, row.destination.c_str());
    std::vector<std::wstring> before = ListFiles(suiteFolder);
    UiCapture ui;
    EXPECT_FALSE(wiz_BuildCopy(nullptr, true));
    EXPECT_TRUE(ui.logs.empty()) << "the build started";
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].caption, L"Portable Wizard");
    EXPECT_EQ(ui.boxes[0].text, row.text);
    EXPECT_EQ(ui.boxes[0].icon, 'W');
    EXPECT_EQ(ListFiles(suiteFolder), before);
    for (const wchar_t* name : kAdjusted) {
      EXPECT_FALSE(HasPortableMark(Join(suiteFolder, name))) << Utf8(name);
      EXPECT_EQ(testkit::ReadFile(Join(suiteFolder, name)).value_or(""), program) << Utf8(name);
    }
    EXPECT_FALSE(testkit::IsFolder(Join(installed, L"Tessaro")));
    EXPECT_FALSE(testkit::IsFolder(Join(installed, L"Plugins\\Tessaro")));
  }
  // Beside the installation is fine.
  wcscpy(wiz_State()->folder, installed.c_str());
  wcscpy(wiz_State()->destination, Join(root, L"Programs\\Portable").c_str());
  UiCapture ui;
  EXPECT_TRUE(wiz_BuildCopy(nullptr, true));
  EXPECT_TRUE(HasPortableMark(Join(root, L"Programs\\Portable\\Tessaro\\Negora.exe")));
}

// ---- the wizard dialog around the build ----------------------------------------------------------

HWND wizard = nullptr;
bool stillOpenAfterFailure = false;

// The wizard is activated before its modal loop first shows it; show it as a user would see it, so
// that its end (EndDialog hides it) can be told apart.
void ClickBuild(HWND dlg) {
  wizard = dlg;
  ShowWindow(dlg, SW_SHOWNORMAL);
  PostMessageW(dlg, WM_COMMAND, IDOK, 0);
}

// A second click while the build runs (the log pumps messages).
void ClickBuildAgain(HWND) { PostMessageW(wizard, WM_COMMAND, IDOK, 0); }

// Once the failed build has returned, note whether the wizard is still there and leave it.
void CALLBACK LeaveAfterFailure(HWND, UINT, UINT_PTR timer, DWORD) {
  if (wiz_State()->busy || !wizard) return;
  KillTimer(nullptr, timer);
  stillOpenAfterFailure = IsWindow(wizard) && IsWindowVisible(wizard);
  PostMessageW(wizard, WM_COMMAND, IDCANCEL, 0);
}

INT_PTR RunWizard() {
  return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_WIZARD), nullptr, wiz_WizardProc, 0);
}

TEST_F(Build, WizardBuildsOnceAndEndsWithSuccess) {
  UiCapture ui;
  ui.onWizard = ClickBuild;
  ui.onProgress = ClickBuildAgain;
  EXPECT_EQ(RunWizard(), IDOK);
  ASSERT_FALSE(ui.wizardTexts.empty());
  EXPECT_EQ(ui.wizardTexts[0], L"Tessaro | Portable Wizard");
  EXPECT_NE(std::find(ui.wizardTexts.begin(), ui.wizardTexts.end(), dest), ui.wizardTexts.end());
  EXPECT_TRUE(wiz_State()->copyResources);  // checked at start
  EXPECT_EQ(ui.logs.size(), 1u);
  EXPECT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ListFiles(tessaro), ExpectedLayout(true));
}

TEST_F(Build, WizardStaysOpenAfterAFailedBuild) {
  SuitePrograms programs = DefaultPrograms();
  programs[L"Negora.exe"] = L"fake_plain.exe";
  MakeSuite(suite, programs);
  stillOpenAfterFailure = false;
  UiCapture ui;
  ui.onWizard = ClickBuild;
  UINT_PTR timer = SetTimer(nullptr, 0, 50, LeaveAfterFailure);
  EXPECT_EQ(RunWizard(), 0);
  KillTimer(nullptr, timer);
  EXPECT_TRUE(stillOpenAfterFailure);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].caption, L"Patching Failed");
}

TEST_F(Build, EveryTextIsTranslated) {
  std::wstring langFile = WriteLanguageFile(
      Join(root, L"test.lang"), {
                                    L"Portable Wizard=Portabel-Assistent",
                                    L"Location=Speicherort",
                                    L"Options=Optionen",
                                    L"Build=Erstellen",
                                    L"Cancel=Abbrechen",
                                    L"Browse=Durchsuchen",
                                    L"Copy resources=Ressourcen kopieren",
                                    L"Building Portable=Portabel wird erstellt",
                                    L"Preparing Folder=Ordner wird vorbereitet",
                                    L"Copying Program Files=Programmdateien werden kopiert",
                                    L"Patching Program Files=Programmdateien werden angepasst",
                                    L"Copying Plugins=Zusatzmodule werden kopiert",
                                    L"Copying Language Files=Sprachdateien werden kopiert",
                                    L"Copying Resource Files=Ressourcen werden kopiert",
                                    L"copying=kopiere",
                                    L"patching=passe an",
                                    L"Portable copy created successfully=Portable Kopie erfolgreich erstellt",
                                    L"Portable Created=Portabel erstellt",
                                    // Names are never translated, even when the language knows them.
                                    L"Plugins=Zusatzmodule",
                                    L"Brushes=Pinsel",
                                    L"Samples=Beispiele",
                                    L"Easel=Staffelei",
                                });
  LanguageGuard language(langFile);
  ASSERT_EQ(lang_Load(), 1);
  UiCapture ui;
  ui.onWizard = ClickBuild;
  INT_PTR result = RunWizard();
  lang_Unload();
  EXPECT_EQ(result, IDOK);

  for (const wchar_t* text : {L"Tessaro | Portabel-Assistent", L"Speicherort", L"Optionen", L"Erstellen", L"Abbrechen",
                              L"Durchsuchen", L"Ressourcen kopieren"})
    EXPECT_NE(std::find(ui.wizardTexts.begin(), ui.wizardTexts.end(), text), ui.wizardTexts.end()) << Utf8(text);
  EXPECT_EQ(ui.progressCaption, L"Portabel wird erstellt ...");
  ASSERT_EQ(ui.logs.size(), 1u);
  const std::vector<std::wstring>& log = ui.logs[0];
  for (const wchar_t* line :
       {L"Ordner wird vorbereitet ...", L"Programmdateien werden kopiert:", L".. kopiere \"Easel.exe\" ...",
        L"Programmdateien werden angepasst:", L".. passe an \"Easel.exe\" ...", L"Zusatzmodule werden kopiert:",
        L".. kopiere \"Plugins/Filters/Deep/c.8bf\" ...", L"Sprachdateien werden kopiert:",
        L"Ressourcen werden kopiert:", L".. kopiere \"Brushes/Sub/b2.abr\" ...",
        L".. kopiere \"Images/Samples/s.jpg\" ..."})
    EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << Utf8(line);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].caption, L"Portabel erstellt");
  EXPECT_EQ(ui.boxes[0].text, L"Portable Kopie erfolgreich erstellt.");
}

}  // namespace
