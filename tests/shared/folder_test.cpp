#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/testkit.h"
#include "shared/folder.h"
#include "shared/path.h"
#include "shared/portable.h"
#include "shared/suite_config.h"
#include "shared/text.h"

namespace {

std::wstring CommonFolder(int csidl) {
  wchar_t path[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return L"";
  return path;
}

std::wstring SystemTemp() {
  wchar_t path[MAX_PATH];
  GetTempPathW(MAX_PATH, path);
  return path;
}

std::wstring Temp() {
  wchar_t path[MAX_PATH] = L"";
  if (!folder_Temp(path)) return L"<false>";
  return path;
}

SuiteConfig MakeConfig(const wchar_t* tempFolder) {
  SuiteConfig c{};
  c.tag = kSuiteConfigTag;
  c.size = kSuiteConfigSize;
  c.thoroughCompress = 1;
  wcsncpy(c.tempFolder, tempFolder, 63);
  c.moreOptions[127] = 0x5A;
  return c;
}

// suite_config.bin in the data folder for the life of one test; the data folder itself is removed
// afterwards when the test made it.
class ConfigFile {
 public:
  ConfigFile() {
    wchar_t data[MAX_PATH];
    std::wstring expected = CommonFolder(CSIDL_COMMON_APPDATA) + L"\\Tessaro";
    madeFolder_ = !testkit::Exists(expected);
    folder_Data(data);
    folder_ = data;
    path_ = folder_ + L"\\suite_config.bin";
  }
  ~ConfigFile() {
    DeleteFileW(path_.c_str());
    if (madeFolder_) RemoveDirectoryW(folder_.c_str());
    suite_ForgetConfig();
  }
  void Write(const std::string& bytes) {
    testkit::WriteFile(path_, bytes);
    suite_ForgetConfig();
  }
  void Write(const SuiteConfig& c) { Write(std::string(reinterpret_cast<const char*>(&c), sizeof c)); }

 private:
  std::wstring folder_, path_;
  bool madeFolder_ = false;
};

}  // namespace

TEST(FolderLayout, InstalledProgramUsesTheMachineWideFolders) {
  EXPECT_FALSE(folder_IsPortable());
  wchar_t data[MAX_PATH], content[MAX_PATH];
  ASSERT_TRUE(folder_Data(data));
  ASSERT_TRUE(folder_Content(content));
  EXPECT_STREQ(data, (CommonFolder(CSIDL_COMMON_APPDATA) + L"\\Tessaro").c_str());
  EXPECT_STREQ(content, (CommonFolder(CSIDL_COMMON_DOCUMENTS) + L"\\Tessaro").c_str());
  EXPECT_TRUE(path_IsFolder(data));
  EXPECT_TRUE(path_IsFolder(content));

  // The suite folder is the running program's folder.
  wchar_t exe[MAX_PATH], suite[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  *wcsrchr(exe, L'\\') = 0;
  ASSERT_TRUE(folder_Suite(suite));
  EXPECT_STREQ(suite, exe);
}

// The test file is new and goes again; what already stands in the folder is never opened or deleted,
// and no folder is made.
TEST(FolderIsWritable, LeavesTheFolderAsItWas) {
  testkit::ScratchFolder s(L"tes_shared");
  const std::wstring old = s.File(L"_tst$54321.tmp", "someone else's");
  EXPECT_TRUE(folder_IsWritable(s.Root().c_str()));
  EXPECT_EQ(testkit::ListTree(s.Root()), std::vector<std::wstring>{L"_tst$54321.tmp"});
  EXPECT_EQ(testkit::ReadFile(old), "someone else's");

  const std::wstring refused[] = {L"Q:\\nowhere", L"", L"C:\\" + std::wstring(300, L'x'), s.Path(L"new\\deeper")};
  for (const std::wstring& f : refused) {
    SCOPED_TRACE(::testing::Message() << "length " << f.size());
    EXPECT_FALSE(folder_IsWritable(f.c_str()));
  }
  EXPECT_FALSE(testkit::Exists(s.Path(L"new")));
}

TEST(SuiteConfig, ReadsAGoodRecordAndRefusesBadOnes) {
  ConfigFile file;
  EXPECT_EQ(suite_ReadConfig(), 0);  // no file yet

  SuiteConfig good = MakeConfig(L"C:\\cfg");
  file.Write(good);
  ASSERT_EQ(suite_ReadConfig(), 1);
  EXPECT_EQ(memcmp(suite_Config(), &good, sizeof good), 0);

  SuiteConfig badTag = good;
  badTag.tag = 0x00010004;
  SuiteConfig badSize = good;
  badSize.size = 271;
  std::string goodBytes(reinterpret_cast<const char*>(&good), sizeof good);
  struct Row {
    const char* name;
    std::string bytes;
  };
  const Row rows[] = {
      {"wrong tag", std::string(reinterpret_cast<const char*>(&badTag), sizeof badTag)},
      {"wrong size field", std::string(reinterpret_cast<const char*>(&badSize), sizeof badSize)},
      {"short file", goodBytes.substr(0, 200)},
      {"header only", goodBytes.substr(0, 8)},
      {"empty", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    file.Write(r.bytes);
    EXPECT_EQ(suite_ReadConfig(), 0);
    SuiteConfig zero{};
    EXPECT_EQ(memcmp(suite_Config(), &zero, sizeof zero), 0) << "the live record must be all zero";
  }

  // A longer file: the first 272 bytes count.
  file.Write(goodBytes + "trailing");
  EXPECT_EQ(suite_ReadConfig(), 1);
}

TEST(SuiteConfig, UnterminatedFolderTextIsCut) {
  ConfigFile file;
  SuiteConfig c = MakeConfig(L"");
  for (wchar_t& ch : c.tempFolder) ch = L'x';
  file.Write(c);
  ASSERT_EQ(suite_ReadConfig(), 1);
  EXPECT_EQ(wcslen(suite_Config()->tempFolder), 63u);
}

TEST(SuiteConfig, AChangedFileShowsWithinTwoSeconds) {
  ConfigFile file;
  file.Write(MakeConfig(L"C:\\first"));
  ASSERT_EQ(suite_ReadConfig(), 1);
  // Another program rewrites the file: the copy read a moment ago still serves.
  SuiteConfig second = MakeConfig(L"C:\\second");
  testkit::WriteFile(CommonFolder(CSIDL_COMMON_APPDATA) + L"\\Tessaro\\suite_config.bin",
                     std::string(reinterpret_cast<const char*>(&second), sizeof second));
  ASSERT_EQ(suite_ReadConfig(), 1);
  EXPECT_STREQ(suite_Config()->tempFolder, L"C:\\first");
  testkit::WaitUntil([] { return suite_ReadConfig() && wcscmp(suite_Config()->tempFolder, L"C:\\second") == 0; }, 2100,
                     20);
  ASSERT_EQ(suite_ReadConfig(), 1);
  EXPECT_STREQ(suite_Config()->tempFolder, L"C:\\second");
}

TEST(FolderTemp, ConfiguredFolderWhenUsableElseTheSystemOne) {
  testkit::ScratchFolder s(L"tes_shared");
  ConfigFile file;
  const std::wstring system = SystemTemp();
  EXPECT_EQ(Temp(), system);  // nothing configured

  std::wstring configured = s.Folder(L"cfg\\temp");
  struct Row {
    const char* name;
    std::wstring folder;
    std::wstring expected;
  };
  const Row rows[] = {
      {"existing and writable", configured, configured + L"\\"},
      {"trimmed, ending kept", L"  " + configured + L"\\\t", configured + L"\\"},
      {"ending in a slash", configured + L"/", configured + L"/"},
      {"shorter than 2 characters", L" x ", system},
      {"not there", L"Q:\\nowhere", system},
      {"writable again", s.Folder(L"other"), s.Path(L"other") + L"\\"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    file.Write(MakeConfig(r.folder.c_str()));
    EXPECT_EQ(Temp(), r.expected);
  }

  SuiteConfig bad = MakeConfig(configured.c_str());
  bad.tag = 0;
  file.Write(bad);
  EXPECT_EQ(Temp(), system);
}

// The configuration file is one that any account may write: a folder it names is used only when it is
// an existing folder on a local drive, named by an absolute path and reached without a link. Nothing is
// made on the way, and nothing appears where a link points.
TEST(FolderTemp, AConfiguredFolderThatIsALinkRelativeOrMissingIsNotUsed) {
  testkit::ScratchFolder s(L"tes_shared");
  testkit::ScratchFolder outside(L"tes_outside");
  ConfigFile file;
  const std::wstring system = SystemTemp();
  ASSERT_TRUE(testkit::MakeLink(s.Path(L"linked"), outside.Root()));
  s.Folder(L"real");
  ASSERT_TRUE(testkit::MakeLink(s.Path(L"real\\inner"), outside.Root()));
  wchar_t current[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, current);
  SetCurrentDirectoryW(s.Root().c_str());
  struct Row {
    const char* name;
    std::wstring folder;
  };
  const Row rows[] = {
      {"a link", s.Path(L"linked")},
      {"a link on the way", s.Path(L"real\\inner")},
      {"below a link", s.Path(L"linked\\sub")},
      {"relative", L"real"},
      {"relative up", L"..\\real"},
      {"drive-relative", s.Root().substr(0, 2) + L"real"},
      {"missing", s.Path(L"missing\\deeper")},
      {"network path", L"\\\\server\\share\\temp"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    file.Write(MakeConfig(r.folder.c_str()));
    EXPECT_EQ(Temp(), system);
  }
  SetCurrentDirectoryW(current);
  EXPECT_EQ(testkit::ListTree(outside.Root()), std::vector<std::wstring>{});
  EXPECT_FALSE(testkit::Exists(s.Path(L"missing")));
}

TEST(FolderTemp, WritabilityIsRememberedForAMinute) {
  testkit::ScratchFolder s(L"tes_shared");
  ConfigFile file;
  std::wstring configured = s.Folder(L"remembered");
  file.Write(MakeConfig(configured.c_str()));
  ASSERT_EQ(Temp(), configured + L"\\");
  // The folder goes away; the remembered answer still holds within the minute.
  ASSERT_TRUE(RemoveDirectoryW(configured.c_str()));
  EXPECT_EQ(Temp(), configured + L"\\");
  EXPECT_FALSE(testkit::Exists(configured));
}

namespace {

bool RunProbe(const std::wstring& exe, const std::wstring& report) {
  std::wstring cmd = L"\"" + exe + L"\" \"" + report + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  bool ended = WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0;
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return ended && code == 0;
}

std::wstring Field(const std::wstring& report, const std::wstring& key) {
  size_t at = report.find(key + L"=");
  if (at == std::wstring::npos) return L"<missing>";
  at += key.size() + 1;
  return report.substr(at, report.find(L"\r\n", at) - at);
}

std::wstring ReadReport(const std::wstring& path) {
  wchar_t* text = text_ReadFile(path.c_str(), nullptr);
  if (!text) return L"";
  std::wstring out = text;
  GlobalFree(text);
  return out;
}

}  // namespace

TEST(PortableMark, MarkedCopyUsesThePortableLayout) {
  testkit::ScratchFolder s(L"tes_shared");
  ConfigFile file;
  std::wstring configuredTemp = s.Folder(L"cfgtemp");
  file.Write(MakeConfig(configuredTemp.c_str()));

  const std::wstring probe = std::wstring(L"" SHARED_PROBE_DIR) + L"\\shared_probe.exe";
  std::wstring plain = s.Folder(L"plain") + L"\\probe.exe";
  std::wstring marked = s.Folder(L"copy") + L"\\probe.exe";
  ASSERT_TRUE(CopyFileW(probe.c_str(), plain.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW(probe.c_str(), marked.c_str(), FALSE));

  static const char kMark[] = "portable copy";
  HANDLE update = BeginUpdateResourceW(marked.c_str(), FALSE);
  ASSERT_NE(update, nullptr);
  ASSERT_TRUE(UpdateResourceW(update, kPortableMarkType, kPortableMarkName, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                              const_cast<char*>(kMark), sizeof kMark));
  ASSERT_TRUE(EndUpdateResourceW(update, FALSE));

  // The mark is seen on the module without running it, too.
  HMODULE asData = LoadLibraryExW(marked.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(asData, nullptr);
  EXPECT_TRUE(portable_HasMark(asData));
  FreeLibrary(asData);
  EXPECT_FALSE(portable_HasMark(nullptr));  // this test program carries none

  ASSERT_TRUE(RunProbe(plain, s.Path(L"plain.txt")));
  std::wstring report = ReadReport(s.Path(L"plain.txt"));
  EXPECT_EQ(Field(report, L"portable"), L"0");
  EXPECT_EQ(Field(report, L"data"), CommonFolder(CSIDL_COMMON_APPDATA) + L"\\Tessaro");
  EXPECT_EQ(Field(report, L"content"), CommonFolder(CSIDL_COMMON_DOCUMENTS) + L"\\Tessaro");
  EXPECT_EQ(Field(report, L"temp"), configuredTemp + L"\\");

  ASSERT_TRUE(RunProbe(marked, s.Path(L"marked.txt")));
  report = ReadReport(s.Path(L"marked.txt"));
  EXPECT_EQ(Field(report, L"portable"), L"1");
  EXPECT_EQ(Field(report, L"data"), s.Path(L"copy\\Portable\\Sys\\AppData"));
  EXPECT_EQ(Field(report, L"content"), s.Path(L"copy\\Portable\\Extras\\Content"));
  EXPECT_EQ(Field(report, L"temp"), SystemTemp());  // a portable copy ignores the configured folder
  EXPECT_TRUE(path_IsFolder(s.Path(L"copy\\Portable\\Sys\\AppData").c_str()));
  EXPECT_TRUE(path_IsFolder(s.Path(L"copy\\Portable\\Extras\\Content").c_str()));
}
