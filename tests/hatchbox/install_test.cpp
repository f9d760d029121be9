// Finding the installer in the extraction folder, starting it, and the texts of a failed start.
#include <gtest/gtest.h>

#include "hatchbox/sfx.h"
#include "tests/hatchbox/testing.h"
#include "tests/support/testkit.h"
#include "shared/path.h"

#include <algorithm>
#include <cstdio>

#include <string>
#include <vector>

using namespace hbtest;

namespace {

TEST(Silent, OnlyTheExactLowerCaseTextCounts) {
  struct Row {
    const wchar_t* cmdLine;
    bool silent;
  } rows[] = {
      {L"/silent", true},  {L"-x /silent -y", true}, {L"x/silentx", true}, {L"/SILENT", false},
      {L"/Silent", false}, {L"silent", false},       {L"", false},         {nullptr, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cmdLine ? std::string(row.cmdLine, row.cmdLine + wcslen(row.cmdLine)) : "null");
    EXPECT_EQ(sfx_IsSilent(row.cmdLine), row.silent);
  }
}

TEST(FindInstaller, SearchesTheFolderThenSuffixesThenOneFolderDown) {
  struct Row {
    const char* why;
    std::vector<const wchar_t*> files;  // below the extraction folder x; "..\" lies beside it
    const wchar_t* found;               // relative to x, null for none
  } rows[] = {
      {"top level", {L"Setup.exe", L"Readme.txt"}, L"Setup.exe"},
      {"letter case ignored", {L"setup.EXE"}, L"setup.EXE"},
      {"name ending in Setup.exe", {L"TessaroSetup.exe"}, L"TessaroSetup.exe"},
      {"one folder down", {L"bin\\Setup.exe"}, L"bin\\Setup.exe"},
      {"top level before sub-folder", {L"bin\\Setup.exe", L"Setup.exe"}, L"Setup.exe"},
      {"two folders down is too deep", {L"bin\\sub\\Setup.exe"}, nullptr},
      {"other programs only", {L"Tool.exe", L"bin\\Tool.exe", L"Setup.exe.txt"}, nullptr},
      {"beside the folder never counts", {L"..\\Setup.exe", L"Readme.txt"}, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    testkit::ScratchFolder scratch(L"hbt_find");
    std::wstring folder = scratch / L"x";
    CreateDirectoryW(folder.c_str(), nullptr);
    for (const wchar_t* rel : row.files) {
      std::wstring path = folder + L"\\" + rel;
      std::wstring parent = path.substr(0, path.find_last_of(L'\\'));
      CreateDirectoryW(parent.substr(0, parent.find_last_of(L'\\')).c_str(), nullptr);
      CreateDirectoryW(parent.c_str(), nullptr);
      ASSERT_TRUE(testkit::WriteFile(path, "MZ"));
    }
    wchar_t path[260] = L"junk";
    bool found = sfx_FindInstaller(folder.c_str(), path);
    if (!row.found) {
      EXPECT_FALSE(found) << std::string(path, path + wcslen(path));
      continue;
    }
    ASSERT_TRUE(found);
    std::wstring want = folder + L"\\" + row.found;
    EXPECT_EQ(CompareStringOrdinal(path, -1, want.c_str(), -1, TRUE), CSTR_EQUAL)
        << std::string(path, path + wcslen(path));
  }
}

TEST(InstallerErrorText, NamesTheCauseByWhetherTheFileStillExists) {
  testkit::ScratchFolder scratch(L"hbt_err");
  std::wstring present = scratch / L"Setup.exe";
  ASSERT_TRUE(testkit::WriteFile(present, "not a program"));
  wchar_t text[260];

  sfx_InstallerErrorText(present.c_str(), L"Bad EXE format.\r\n", text);
  EXPECT_STREQ(text,
               L"Setup was unable to run the installer binary 'Setup.exe'.\n"
               L"The following error was returned by the system:\n\nBad EXE format.\r\n");

  sfx_InstallerErrorText((scratch / L"gone.exe").c_str(), L"File not found.", text);
  EXPECT_STREQ(text,
               L"Setup was unable to find the installer binary 'Setup.exe'.\n"
               L"It may have been deleted by background software services.\n"
               L"The following error was returned by the system:\n\nFile not found.");

  std::wstring longError(300, L'e');
  sfx_InstallerErrorText(present.c_str(), longError.c_str(), text);
  EXPECT_EQ(wcslen(text), 259u);
}

// The demo installer records its command line in the temporary folder it inherits.
TEST(RunInstaller, StartsTheProgramWithExactlyItsCommandLineAndWaits) {
  testkit::ScratchFolder scratch(L"hbt_run");
  wchar_t savedTmp[MAX_PATH + 1] = {};
  DWORD hadTmp = GetEnvironmentVariableW(L"TMP", savedTmp, MAX_PATH);
  SetEnvironmentVariableW(L"TMP", scratch.Root().c_str());
  wchar_t error[260] = L"untouched";
  bool ok = sfx_RunInstaller(demoSetupPath().c_str(), L"/silent", error);
  SetEnvironmentVariableW(L"TMP", hadTmp ? savedTmp : nullptr);
  ASSERT_TRUE(ok);
  // Waited for: the log is complete as soon as the call returns.
  std::string log = testkit::ReadFile(scratch / L"tes_demo_setup.log").value_or("");
  EXPECT_EQ(log.rfind("command line: /silent\r\n", 0), 0u) << log;
}

// TMP (and TEMP) pointed at a folder for the life of the object, as GetTempPathW reads them.
struct TempOverride {
  explicit TempOverride(const std::wstring& folder) {
    for (int i = 0; i < 2; ++i) {
      had[i] = GetEnvironmentVariableW(kNames[i], saved[i], MAX_PATH) > 0;
      SetEnvironmentVariableW(kNames[i], folder.c_str());
    }
  }
  ~TempOverride() {
    for (int i = 0; i < 2; ++i) SetEnvironmentVariableW(kNames[i], had[i] ? saved[i] : nullptr);
  }
  static constexpr const wchar_t* kNames[2] = {L"TMP", L"TEMP"};
  wchar_t saved[2][MAX_PATH + 1] = {};
  bool had[2] = {};
};

// The extraction folder is made by the run itself: whatever already stands under the process id's
// name (a folder with planted files, a file, a link to another folder) is left alone and another name
// is taken, so that nothing planted sits beside the installer and nothing foreign is deleted.
TEST(ExtractionFolder, IsAlwaysANewFolderOfItsOwn) {
  testkit::ScratchFolder scratch(L"hbt_fresh");
  std::wstring victim = scratch / L"victim";
  ASSERT_TRUE(CreateDirectoryW(victim.c_str(), nullptr));
  ASSERT_TRUE(testkit::WriteFile(victim + L"\\keep.txt", "kept"));
  wchar_t pidName[40];
  swprintf(pidName, 40, L"_tes_setup_sfx%08x", static_cast<unsigned>(GetCurrentProcessId()));

  enum Planted { kNothing, kFolder, kFile, kLink };
  struct Row {
    const char* why;
    Planted planted;
  } rows[] = {
      {"nothing there: the process id's name", kNothing},
      {"a folder with a planted installer", kFolder},
      {"a file of that name", kFile},
      {"a link to another folder", kLink},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    std::wstring tmp = scratch / L"tmp";
    CreateDirectoryW(tmp.c_str(), nullptr);
    std::wstring planted = tmp + L"\\" + pidName;
    std::vector<std::wstring> before;
    if (row.planted == kFolder) {
      ASSERT_TRUE(CreateDirectoryW(planted.c_str(), nullptr));
      ASSERT_TRUE(testkit::WriteFile(planted + L"\\PlantedSetup.exe", "MZ planted"));
    } else if (row.planted == kFile) {
      ASSERT_TRUE(testkit::WriteFile(planted, "a file"));
    } else if (row.planted == kLink && !makeLink(planted, victim, true)) {
      std::printf("skipped: this system makes no folder links\n");
      continue;
    }
    before = testkit::ListTree(tmp);

    wchar_t folder[MAX_PATH] = L"junk";
    {
      TempOverride temp(tmp);
      ASSERT_TRUE(sfx_MakeExtractionFolder(folder));
    }
    std::wstring made = folder;
    wchar_t full[MAX_PATH];
    GetFullPathNameW(planted.c_str(), MAX_PATH, full, nullptr);
    if (row.planted == kNothing)
      EXPECT_EQ(_wcsicmp(made.c_str(), full), 0);
    else
      EXPECT_NE(_wcsicmp(made.c_str(), full), 0);
    std::wstring name = made.substr(made.find_last_of(L'\\') + 1);
    EXPECT_EQ(name.size(), 22u);
    EXPECT_EQ(name.rfind(L"_tes_setup_sfx", 0), 0u);
    DWORD attr = GetFileAttributesW(folder);
    ASSERT_NE(attr, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attr & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(attr & FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_TRUE(testkit::ListTree(made).empty());
    // What was there before is still there, and only the new folder was added.
    std::vector<std::wstring> after = testkit::ListTree(tmp);
    before.push_back(name + L"\\");
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
    EXPECT_EQ(testkit::ListTree(victim), std::vector<std::wstring>{L"keep.txt"});
    if (row.planted == kLink) RemoveDirectoryW(planted.c_str());
    path_DeleteTree(tmp.c_str());
  }
}

}  // namespace
