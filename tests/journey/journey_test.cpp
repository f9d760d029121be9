// The suite the way a user gets it, in a fresh Wine prefix (tests/journey/run.sh makes it): the
// release package installs silently, the installed Negora opens the sample photo and saves a JPEG
// through the installed plug-ins, setup run again replaces the programs and keeps the user's data,
// the installed portable wizard makes a portable copy whose Negora saves a PNG, the uninstaller removes
// what setup made while the portable copy keeps working; and the hostile cases: a damaged package, a
// folder that cannot be written, Negora running from the folder. The cases run in this order and
// build on each other. The pictures go to <build>\tests\journey\out, where judge.py reads them.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "negora/res/resource.h"
#include "roamkit/resource.h"
#include "tests/support/testkit.h"

#ifndef RRF_SUBKEY_WOW6464KEY
#define RRF_SUBKEY_WOW6464KEY 0x00010000
#endif

namespace {

const DWORD kSetupMs = 180000;
const DWORD kStartMs = 60000;
const DWORD kSaveMs = 60000;

const wchar_t kInstallDir[] = L"C:\\Program Files\\Tessaro";
const wchar_t kPortableRoot[] = L"C:\\PortableDest";
const wchar_t kPortableDir[] = L"C:\\PortableDest\\Tessaro";
const wchar_t kDataDir[] = L"C:\\ProgramData\\Tessaro";
const wchar_t kMenuDir[] = L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Tessaro";
const wchar_t kPathKey[] = L"Software\\Classes\\Tessaro.Path";
const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tessaro";
const wchar_t kProgId[] = L"Software\\Classes\\Tessaro.Negora.Raw";
const wchar_t kAppKey[] = L"Software\\Classes\\Applications\\Negora.exe";
// Another program's claim on ".cr2", set before setup: "Open with" must not take it over.
const wchar_t kOtherProgram[] = L"OtherViewer.Raw";

std::wstring Build(const std::wstring& rel) { return std::wstring(L"" TESSARO_BINARY_DIR) + L"\\" + rel; }
std::wstring Package() { return Build(L"dist\\" JOURNEY_PACKAGE L".exe"); }
std::wstring StandaloneSetup() { return Build(L"installer\\tessaro_installer.exe"); }
std::wstring OutFolder() { return Build(L"tests\\journey\\out"); }

std::wstring TempFolder() {
  wchar_t temp[MAX_PATH] = L"";
  GetTempPathW(MAX_PATH, temp);
  std::wstring t = temp;
  if (!t.empty() && t.back() == L'\\') t.pop_back();
  return t;
}
std::wstring SetupLog() { return TempFolder() + L"\\Tessaro-Setup.log"; }

// A window of the class: visible, top-level and of the process (pid) or any descendant (pid 0).
struct FindWindowOf {
  DWORD pid;
  const wchar_t* cls;
  HWND found;
};

BOOL CALLBACK MatchWindow(HWND w, LPARAM lp) {
  auto* f = reinterpret_cast<FindWindowOf*>(lp);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  wchar_t name[64] = L"";
  GetClassNameW(w, name, 64);
  if (_wcsicmp(name, f->cls) != 0 || (f->pid && (owner != f->pid || !IsWindowVisible(w)))) return TRUE;
  f->found = w;
  return FALSE;
}

HWND TopWindow(DWORD pid, const wchar_t* cls) {
  FindWindowOf f = {pid, cls, nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&f));
  return f.found;
}

HWND Descendant(HWND parent, const wchar_t* cls) {
  FindWindowOf f = {0, cls, nullptr};
  EnumChildWindows(parent, MatchWindow, reinterpret_cast<LPARAM>(&f));
  return f.found;
}

void SetText(HWND control, const std::wstring& text) {
  DWORD_PTR r = 0;
  SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL, 5000, &r);
}

// ---- Negora from outside --------------------------------------------------------------------------

// A Negora started on the sample photo, as a user starts it: the program file and the photo's path.
// Message boxes it shows on the way are answered and kept.
struct Negora {
  explicit Negora(const std::wstring& program) {
    if (!testkit::StartProgram(program, L"\"" + std::wstring(testkit::kSamplePhoto) + L"\"", &process)) return;
    testkit::WaitUntil(
        [&] {
          if (HWND box = testkit::FindMessageBox(process.pid)) {
            const testkit::MessageBoxView view = testkit::ReadMessageBox(box);
            boxes.push_back(view.caption + L": " + view.text);
            testkit::PressButton(box, IDOK);
            testkit::WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 5000);
          }
          if (!main) main = TopWindow(process.pid, L"TessGlass_Main");
          if (main && !bar) bar = FindWindowExW(main, nullptr, L"TessGlass_StatusBar", nullptr);
          return (bar && Status().find(L"All Systems GO!!") != std::wstring::npos) ||
                 WaitForSingleObject(process.process, 0) == WAIT_OBJECT_0;
        },
        kStartMs, 50);
  }
  std::wstring Title() const { return main ? testkit::WindowText(main) : L""; }
  std::wstring Status() const { return bar ? testkit::WindowText(bar) : L""; }
  // Save As through the save dialog; true when the status bar reports the file saved.
  bool SaveAs(const std::wstring& path) {
    PostMessageW(main, WM_COMMAND, CMD_SAVE_AS, 0);
    HWND dialog = testkit::WaitForDialog(process.pid, L"Save to File", 10000);
    HWND edit = dialog ? Descendant(dialog, L"Edit") : nullptr;
    if (!edit) return false;
    SetText(edit, path);
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    return testkit::WaitUntil([&] { return Status().find(L"Image saved successfully") != std::wstring::npos; }, kSaveMs,
                              50);
  }
  // Closes the main window; the exit code, or STILL_ACTIVE.
  long Close() {
    PostMessageW(main, WM_CLOSE, 0, 0);
    return long(testkit::WaitExit(&process, 20000));
  }
  // The workspace's pixels as shown on the screen, with the window on top.
  testkit::Capture Shown() const {
    testkit::Capture c;
    HWND workspace = FindWindowExW(main, nullptr, L"TessGlass_Workspace", nullptr);
    SetForegroundWindow(main);
    testkit::CaptureWindow(workspace, &c);
    return c;
  }
  // The boxes shown while starting, other than the one about the updater: Update.exe is a program of
  // the suite that this package does not carry, so Negora cannot start it at start-up.
  std::vector<std::wstring> UnexpectedBoxes() const {
    std::vector<std::wstring> out;
    for (const std::wstring& b : boxes) {
      if (b != L"Missing File: Could not find \"Update.exe\"") out.push_back(b);
    }
    return out;
  }
  testkit::Program process;
  HWND main = nullptr, bar = nullptr;
  std::vector<std::wstring> boxes;
};

size_t DistinctColours(const testkit::Capture& c) {
  std::vector<DWORD> seen;
  for (int y = 0; y < c.height; y += 4) {
    for (int x = 0; x < c.width; x += 4) seen.push_back(c.Pixel(x, y));
  }
  std::sort(seen.begin(), seen.end());
  return size_t(std::unique(seen.begin(), seen.end()) - seen.begin());
}

// ---- registry, 64-bit view ------------------------------------------------------------------------

bool KeyExists(HKEY root, const wchar_t* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path, 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// The value as text ("" for the default value's name), or "<missing>".
std::wstring RegText(const wchar_t* path, const wchar_t* name) {
  wchar_t data[1024] = L"";
  DWORD size = sizeof data - sizeof(wchar_t);
  if (RegGetValueW(HKEY_LOCAL_MACHINE, path, name, RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, data, &size) !=
      ERROR_SUCCESS) {
    return L"<missing>";
  }
  return data;
}

bool ValueExists(const wchar_t* path, const wchar_t* name) {
  return RegGetValueW(HKEY_LOCAL_MACHINE, path, name, RRF_RT_ANY | RRF_SUBKEY_WOW6464KEY, nullptr, nullptr, nullptr) ==
         ERROR_SUCCESS;
}

std::vector<std::wstring> ExpectedInstallation() {
  std::vector<std::wstring> files = {L"Language\\",           L"Negora.exe",           L"Plugins\\",
                                     L"Plugins\\fxmod01.dll", L"Plugins\\fxmod02.dll", L"Plugins\\fxmod04.dll",
                                     L"Plugins\\fxmod05.dll", L"Plugins\\fxmod08.dll", L"Uninstall.exe",
                                     L"roamkit.exe",          L"tes_Core.dll"};
  for (const std::wstring& lang : testkit::ListTree(Build(L"bin\\Language"), false)) {
    files.push_back(L"Language\\" + lang);
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::wstring> Extractions() {
  std::vector<std::wstring> found;
  for (const std::wstring& e : testkit::ListTree(TempFolder())) {
    if (e.rfind(L"_tes_setup_sfx", 0) == 0) found.push_back(e);
  }
  return found;
}

// Whether the journey so far got far enough for the case; set by the cases in order.
bool g_installed = false;
bool g_portable = false;

}  // namespace

TEST(Journey, SilentSetupInstallsTheSuite) {
  ASSERT_TRUE(testkit::IsFile(Package())) << "no release package: run make dist first";
  ASSERT_FALSE(testkit::Exists(kInstallDir)) << "the prefix is not fresh";
  HKEY cr2 = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.cr2", 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY,
                            nullptr, &cr2, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(cr2, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(kOtherProgram), sizeof kOtherProgram);
  RegCloseKey(cr2);

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(testkit::RunProgram(Package(), L"/silent", kSetupMs), 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("install time: %.1f s\n", seconds);

  EXPECT_EQ(testkit::ListTree(kInstallDir), ExpectedInstallation());
  EXPECT_EQ(RegText(kPathKey, L""), kInstallDir);
  EXPECT_EQ(RegText(kUninstallKey, L"DisplayName"), L"Tessaro 4.49.01");
  EXPECT_EQ(RegText(kUninstallKey, L"DisplayVersion"), L"4.49.01");
  EXPECT_EQ(RegText(kUninstallKey, L"Publisher"), L"Tessaro");
  EXPECT_EQ(RegText(kUninstallKey, L"UninstallString"), L"\"C:\\Program Files\\Tessaro\\Uninstall.exe\"");
  EXPECT_EQ(RegText(kUninstallKey, L"QuietUninstallString"), L"\"C:\\Program Files\\Tessaro\\Uninstall.exe\" /S");
  DWORD sizeKb = 0, bytes = sizeof sizeKb;
  EXPECT_EQ(RegGetValueW(HKEY_LOCAL_MACHINE, kUninstallKey, L"EstimatedSize", RRF_RT_REG_DWORD | RRF_SUBKEY_WOW6464KEY,
                         nullptr, &sizeKb, &bytes),
            ERROR_SUCCESS);
  EXPECT_GT(sizeKb, 1000u);
  EXPECT_EQ(testkit::ListTree(kMenuDir), (std::vector<std::wstring>{L"Negora.lnk", L"Portable Wizard.lnk"}));
  // "Open with" lists Negora for the raw extensions; the extension's own program stays.
  EXPECT_TRUE(ValueExists(L"Software\\Classes\\.cr2\\OpenWithProgids", L"Tessaro.Negora.Raw"));
  EXPECT_TRUE(ValueExists(L"Software\\Classes\\.nef\\OpenWithProgids", L"Tessaro.Negora.Raw"));
  EXPECT_EQ(RegText(L"Software\\Classes\\.cr2", L""), kOtherProgram);
  EXPECT_EQ(RegText(L"Software\\Classes\\Tessaro.Negora.Raw\\shell\\open\\command", L""),
            L"\"C:\\Program Files\\Tessaro\\Negora.exe\" \"%1\"");
  // The 64-bit package writes the 64-bit view only.
  HKEY wow = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPathKey, 0, KEY_READ | KEY_WOW64_32KEY, &wow), ERROR_SUCCESS);
  EXPECT_EQ(Extractions(), std::vector<std::wstring>{});
  g_installed = testkit::IsFile(std::wstring(kInstallDir) + L"\\Negora.exe");
}

TEST(Journey, InstalledNegoraSavesTheSamplePhotoAsJpeg) {
  ASSERT_TRUE(g_installed);
  ASSERT_TRUE(testkit::IsFile(std::wstring(testkit::kSamplePhoto))) << "sample photo missing (rawtran-doc)";
  testkit::RemoveTree(OutFolder());
  ASSERT_TRUE(testkit::MakeFolders(OutFolder()));
  Negora n(std::wstring(kInstallDir) + L"\\Negora.exe");
  ASSERT_TRUE(n.main) << "the installed Negora showed no window";
  EXPECT_EQ(n.UnexpectedBoxes(), std::vector<std::wstring>{});
  for (const std::wstring& b : n.boxes) std::printf("box at start: %ls\n", b.c_str());
  EXPECT_NE(n.Status().find(L"All Systems GO!!"), std::wstring::npos)
      << "status: " << testing::PrintToString(n.Status());
  EXPECT_NE(n.Title().find(L"IMG_5952"), std::wstring::npos);
  EXPECT_GT(DistinctColours(n.Shown()), 500u) << "the workspace does not show the photo";
  const std::wstring jpeg = OutFolder() + L"\\installed.jpg";
  EXPECT_TRUE(n.SaveAs(jpeg)) << "status: " << testing::PrintToString(n.Status());
  EXPECT_TRUE(testkit::IsFile(jpeg));
  EXPECT_EQ(n.Close(), 0);
  // Negora keeps its data in the machine-wide data folder, not beside the programs.
  EXPECT_TRUE(testkit::IsFile(std::wstring(kDataDir) + L"\\Negora\\settings.bin"));
  EXPECT_FALSE(testkit::Exists(std::wstring(kInstallDir) + L"\\Portable"));
}

TEST(Journey, SetupAgainReplacesTheProgramsAndKeepsTheUsersData) {
  ASSERT_TRUE(g_installed);
  const std::wstring negora = std::wstring(kInstallDir) + L"\\Negora.exe";
  const std::string shipped = testkit::ReadFile(negora).value_or("");
  const std::wstring settings = std::wstring(kDataDir) + L"\\Negora\\settings.bin";
  const std::wstring recent = std::wstring(kDataDir) + L"\\Negora\\mru_list.bin";
  const auto settingsBefore = testkit::ReadFile(settings);
  const auto recentBefore = testkit::ReadFile(recent);
  ASSERT_TRUE(testkit::WriteFile(negora, "damaged program"));

  EXPECT_EQ(testkit::RunProgram(Package(), L"/silent", kSetupMs), 0);
  EXPECT_EQ(testkit::ReadFile(negora).value_or(""), shipped);
  EXPECT_EQ(testkit::ListTree(kInstallDir), ExpectedInstallation());
  EXPECT_EQ(testkit::ListTree(kMenuDir), (std::vector<std::wstring>{L"Negora.lnk", L"Portable Wizard.lnk"}));
  EXPECT_EQ(testkit::ReadFile(settings), settingsBefore);
  EXPECT_EQ(testkit::ReadFile(recent), recentBefore);
  EXPECT_EQ(RegText(kPathKey, L""), kInstallDir);
}

TEST(Journey, InstalledWizardMakesAPortableCopyThatSavesAPng) {
  ASSERT_TRUE(g_installed);
  testkit::Program wizard;
  ASSERT_TRUE(testkit::StartProgram(std::wstring(kInstallDir) + L"\\roamkit.exe", L"", &wizard));
  HWND dialog = testkit::WaitForDialog(wizard.pid, nullptr, kStartMs, IDC_DESTINATION);
  ASSERT_TRUE(dialog);
  SetText(GetDlgItem(dialog, IDC_DESTINATION), kPortableRoot);
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  const testkit::MessageBoxView done = testkit::WaitForMessageBox(wizard.pid, nullptr, kSetupMs);
  ASSERT_TRUE(done.box);
  EXPECT_EQ(done.text, L"Portable copy created successfully.");
  testkit::PressButton(done.box, IDOK);
  EXPECT_EQ(long(testkit::WaitExit(&wizard, 20000)), 1);

  const std::wstring copy = std::wstring(kPortableDir) + L"\\Negora.exe";
  ASSERT_TRUE(testkit::IsFile(copy));
  for (const wchar_t* rel : {L"tes_Core.dll", L"Plugins\\fxmod02.dll", L"Plugins\\fxmod04.dll"}) {
    EXPECT_TRUE(testkit::IsFile(std::wstring(kPortableDir) + L"\\" + rel)) << testing::PrintToString(rel);
  }
  Negora n(copy);
  ASSERT_TRUE(n.main) << "the portable Negora showed no window";
  EXPECT_EQ(n.UnexpectedBoxes(), std::vector<std::wstring>{});
  EXPECT_NE(n.Title().find(L"IMG_5952"), std::wstring::npos);
  const std::wstring png = OutFolder() + L"\\portable.png";
  EXPECT_TRUE(n.SaveAs(png)) << "status: " << testing::PrintToString(n.Status());
  EXPECT_TRUE(testkit::IsFile(png));
  EXPECT_EQ(n.Close(), 0);
  // The copy keeps its data beside itself.
  EXPECT_TRUE(testkit::IsFile(std::wstring(kPortableDir) + L"\\Portable\\Sys\\AppData\\Negora\\settings.bin"));
  g_portable = true;
}

TEST(Journey, SetupRefusesWhileNegoraRunsFromTheFolder) {
  ASSERT_TRUE(g_installed);
  testkit::ScratchFolder scratch(L"journey_setup");
  const std::wstring setup = scratch / L"Setup.exe";
  ASSERT_TRUE(CopyFileW(StandaloneSetup().c_str(), setup.c_str(), FALSE));
  const std::wstring negora = std::wstring(kInstallDir) + L"\\Negora.exe";
  const std::string before = testkit::ReadFile(negora).value_or("");
  DeleteFileW(SetupLog().c_str());
  Negora n(negora);
  ASSERT_TRUE(n.main);
  EXPECT_EQ(testkit::RunProgram(setup, L"/silent", kSetupMs), 3);
  EXPECT_NE(testkit::ReadWide(SetupLog()).find(L"Negora.exe is running from C:\\Program Files\\Tessaro"),
            std::wstring::npos)
      << testing::PrintToString(testkit::ReadWide(SetupLog()));
  EXPECT_EQ(WaitForSingleObject(n.process.process, 0), DWORD(WAIT_TIMEOUT)) << "Negora was ended";
  EXPECT_EQ(n.Close(), 0);
  EXPECT_EQ(testkit::ReadFile(negora).value_or(""), before);
}

TEST(Journey, UninstallRemovesWhatSetupMadeAndKeepsThePortableCopy) {
  ASSERT_TRUE(g_installed);
  const std::wstring settings = std::wstring(kDataDir) + L"\\Negora\\settings.bin";
  EXPECT_EQ(testkit::RunProgram(std::wstring(kInstallDir) + L"\\Uninstall.exe", L"/S", kSetupMs), 0);
  // The uninstaller goes on from a copy of itself in the temporary folder.
  EXPECT_TRUE(testkit::WaitUntil([] { return !testkit::Exists(kInstallDir); }, 60000, 100))
      << testing::PrintToString(testkit::ListTree(kInstallDir));
  for (const wchar_t* key : {kPathKey, kUninstallKey, kProgId, kAppKey}) {
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, key)) << testing::PrintToString(key);
  }
  EXPECT_FALSE(ValueExists(L"Software\\Classes\\.cr2\\OpenWithProgids", L"Tessaro.Negora.Raw"));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, L"Software\\Classes\\.nef"));
  EXPECT_EQ(RegText(L"Software\\Classes\\.cr2", L""), kOtherProgram);
  EXPECT_FALSE(testkit::Exists(kMenuDir));
  EXPECT_TRUE(testkit::IsFile(settings)) << "the user's settings went with the programs";

  ASSERT_TRUE(g_portable);
  Negora n(std::wstring(kPortableDir) + L"\\Negora.exe");
  ASSERT_TRUE(n.main);
  EXPECT_NE(n.Title().find(L"IMG_5952"), std::wstring::npos);
  EXPECT_EQ(n.Close(), 0);
}

TEST(Journey, ADamagedPackageInstallsNothing) {
  std::string bytes = testkit::ReadFile(Package()).value_or("");
  // A byte changed inside the data of the payload's Setup.exe entry fails its extraction (inflating or
  // the CRC-32). The entry is the local header whose name is Setup.exe: the program's code may hold the
  // signature's bytes too.
  const std::string header = std::string("PK\x03\x04", 4);
  size_t entry = bytes.find(header);
  while (entry != std::string::npos && bytes.compare(entry + 30, 9, "Setup.exe") != 0) {
    entry = bytes.find(header, entry + 1);
  }
  ASSERT_NE(entry, std::string::npos);
  ASSERT_GT(bytes.size(), entry + 30 + 9 + 8192);
  bytes[entry + 30 + 9 + 4096] ^= 0x5A;
  const std::vector<std::wstring> extractedBefore = Extractions();
  testkit::ScratchFolder scratch(L"journey_damaged");
  const std::wstring damaged = scratch / L"Damaged-Setup.exe";
  ASSERT_TRUE(testkit::WriteFile(damaged, bytes));

  testkit::Program p;
  ASSERT_TRUE(testkit::StartProgram(damaged, L"/silent", &p));
  const testkit::MessageBoxView box = testkit::WaitForMessageBox(p.pid, nullptr, kSetupMs);
  ASSERT_TRUE(box.box);
  EXPECT_EQ(box.caption, L"Payload Extraction Failed");
  EXPECT_EQ(box.text, L"Setup was unable to extract its payload package");
  testkit::PressButton(box.box, IDOK);
  EXPECT_EQ(long(testkit::WaitExit(&p, 20000)), -99);
  EXPECT_FALSE(testkit::Exists(kInstallDir));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kPathKey));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
  EXPECT_EQ(Extractions(), extractedBefore);
}

TEST(Journey, SetupIntoAFolderThatCannotBeWrittenLeavesNothing) {
  testkit::ScratchFolder scratch(L"journey_setup");
  const std::wstring setup = scratch / L"Setup.exe";
  ASSERT_TRUE(CopyFileW(StandaloneSetup().c_str(), setup.c_str(), FALSE));
  // Nobody, not even the system's administrator, makes a folder or a file in the kernel's process table.
  struct Row {
    const wchar_t* folder;
    const wchar_t* message;
  };
  const Row rows[] = {
      {L"Z:\\proc\\Tessaro", L"Setup cannot create the folder Z:\\proc\\Tessaro."},
      {L"Z:\\proc", L"Setup cannot write to the folder Z:\\proc."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.folder));
    DeleteFileW(SetupLog().c_str());
    EXPECT_EQ(testkit::RunProgram(setup, std::wstring(L"/silent /D=") + row.folder, kSetupMs), 3);
    EXPECT_NE(testkit::ReadWide(SetupLog()).find(row.message), std::wstring::npos)
        << testing::PrintToString(testkit::ReadWide(SetupLog()));
    EXPECT_FALSE(testkit::Exists(L"Z:\\proc\\Tessaro"));
    EXPECT_FALSE(testkit::Exists(L"Z:\\proc\\_tes_setup_probe.tmp"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kPathKey));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_FALSE(testkit::Exists(kMenuDir));
  }
}

TEST(Journey, RemovingTheDataAtUninstallNeverFollowsALink) {
  ASSERT_FALSE(testkit::Exists(kInstallDir));
  const std::wstring kept = Build(L"tests\\journey\\elsewhere\\kept.txt");
  ASSERT_TRUE(testkit::IsFile(std::wstring(kDataDir) + L"\\Elsewhere\\kept.txt")) << "run.sh made no link";
  testkit::ScratchFolder scratch(L"journey_setup");
  const std::wstring setup = scratch / L"Setup.exe";
  ASSERT_TRUE(CopyFileW(StandaloneSetup().c_str(), setup.c_str(), FALSE));
  ASSERT_EQ(testkit::RunProgram(setup, L"/S", kSetupMs), 0);
  ASSERT_TRUE(testkit::IsFile(std::wstring(kInstallDir) + L"\\Uninstall.exe"));
  EXPECT_EQ(testkit::RunProgram(std::wstring(kInstallDir) + L"\\Uninstall.exe", L"/S /removedata", kSetupMs), 0);
  EXPECT_TRUE(testkit::WaitUntil([] { return !testkit::Exists(kInstallDir); }, 60000, 100));
  EXPECT_FALSE(testkit::Exists(std::wstring(kDataDir) + L"\\Negora")) << "the data stayed";
  EXPECT_TRUE(testkit::IsFile(kept)) << "the uninstaller went through the link";
}
