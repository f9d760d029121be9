// The permanent state store under Wine: files in a scratch Plugins folder (sizes, cuts, re-writes,
// deletes of read-only files, a file that cannot be made) and hostile names, which must leave every
// file inside and outside the folder as it was.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "negora/output/hostsvc/pistore.h"
#include "shared/folder.h"
#include "tests/support/testkit.h"

namespace {

std::string Pattern(size_t n) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 13 + 5);
  return s;
}

int32_t Write(const wchar_t* name, std::string bytes) {
  return pistore_PermWrite(name, bytes.data(), static_cast<int32_t>(bytes.size()));
}

// A scratch folder holding the Plugins folder under test and, beside it, a file a hostile name
// might reach.
class PermStore : public ::testing::Test {
 protected:
  void SetUp() override {
    plugins_ = scratch_.Path(L"Plugins");
    pistore_SetPermFolder(plugins_.c_str());
    scratch_.File(L"secret.bin", "secret");
  }
  void TearDown() override { pistore_SetPermFolder(nullptr); }
  std::wstring Entry(const std::wstring& name) const { return plugins_ + L"\\" + name + L".bin"; }

  testkit::ScratchFolder scratch_{L"pistore"};
  std::wstring plugins_;
};

// Entries are never written, deleted or opened up through a link: not when the Plugins folder is a
// link into another account's folder, nor when an entry's name is a link or a second name of another
// file (the entry then replaces the name).
TEST_F(PermStore, NothingGoesThroughALink) {
  testkit::ScratchFolder outside(L"pistore_outside");
  const std::wstring victim = outside.File(L"victim.bin", "precious");
  scratch_.Folder(L"Plugins");
  ASSERT_TRUE(testkit::MakeLink(Entry(L"linked"), victim));
  ASSERT_TRUE(CreateHardLinkW(Entry(L"second").c_str(), victim.c_str(), nullptr));
  EXPECT_EQ(Write(L"linked", "mine"), 4);
  EXPECT_EQ(Write(L"second", "mine"), 4);
  EXPECT_EQ(testkit::ReadFile(Entry(L"linked")), "mine");
  EXPECT_EQ(testkit::ReadFile(Entry(L"second")), "mine");
  EXPECT_EQ(testkit::ReadFile(victim), "precious");

  const std::wstring linkedFolder = scratch_.Path(L"LinkedPlugins");
  ASSERT_TRUE(testkit::MakeLink(linkedFolder, outside.Root()));
  pistore_SetPermFolder(linkedFolder.c_str());
  EXPECT_EQ(Write(L"fxmod02.settings", "mine"), 0);
  EXPECT_EQ(Write(L"victim", ""), 0) << "an empty write deletes: not through the link";
  EXPECT_EQ(testkit::ListTree(outside.Root()), std::vector<std::wstring>{L"victim.bin"});
  EXPECT_EQ(testkit::ReadFile(victim), "precious");
}

TEST_F(PermStore, WritesAreCutAndReadBack) {
  const std::string big = Pattern(300000);
  EXPECT_EQ(Write(L"big", big), kPiPermMaxBytes) << "the folder is made on the way";
  EXPECT_EQ(testkit::ReadFile(Entry(L"big")), big.substr(0, 262144));
  EXPECT_EQ(pistore_PermSize(L"big"), 262144);

  std::string buf(100, '#');
  EXPECT_EQ(pistore_PermRead(L"big", buf.data(), 100), 100);
  EXPECT_EQ(buf, big.substr(0, 100));
  std::string all(300000, '#');
  EXPECT_EQ(pistore_PermRead(L"big", all.data(), 300000), 262144);
  EXPECT_EQ(all.substr(0, 262144), big.substr(0, 262144));
  EXPECT_EQ(all[262144], '#');

  // A shorter write makes the file anew rather than overwriting its start.
  EXPECT_EQ(Write(L"big", "abc"), 3);
  EXPECT_EQ(testkit::ReadFile(Entry(L"big")), "abc");
  EXPECT_EQ(pistore_PermSize(L"big"), 3);
}

TEST_F(PermStore, SizeZeroOrLessDeletesEvenAReadOnlyFile) {
  ASSERT_EQ(Write(L"cfg", "12345"), 5);
  ASSERT_TRUE(SetFileAttributesW(Entry(L"cfg").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  char byte = 0;
  EXPECT_EQ(pistore_PermWrite(L"cfg", &byte, 0), 1);
  EXPECT_FALSE(testkit::Exists(Entry(L"cfg")));
  EXPECT_EQ(pistore_PermWrite(L"cfg", &byte, -1), 1) << "nothing to delete still answers 1";
  EXPECT_EQ(pistore_PermSize(L"cfg"), 0);
  EXPECT_EQ(pistore_PermRead(L"cfg", &byte, 1), 0);
}

TEST_F(PermStore, AFileThatCannotBeMadeGivesZero) {
  scratch_.Folder(L"Plugins\\taken.bin");
  EXPECT_EQ(Write(L"taken", "data"), 0);
  EXPECT_TRUE(testkit::IsFolder(Entry(L"taken")));
  char buf[4];
  EXPECT_EQ(pistore_PermRead(L"taken", buf, 4), 0);
}

TEST_F(PermStore, NullArgumentsAndSmallSizesGiveZero) {
  ASSERT_EQ(Write(L"a", "xyz"), 3);
  char buf[4] = "---";
  EXPECT_EQ(pistore_PermWrite(nullptr, buf, 3), 0);
  EXPECT_EQ(pistore_PermWrite(L"a", nullptr, 3), 0);
  EXPECT_EQ(pistore_PermWrite(L"a", nullptr, 0), 0);
  EXPECT_EQ(pistore_PermRead(nullptr, buf, 3), 0);
  EXPECT_EQ(pistore_PermRead(L"a", nullptr, 3), 0);
  EXPECT_EQ(pistore_PermRead(L"a", buf, 0), 0);
  EXPECT_EQ(pistore_PermSize(nullptr), 0);
  EXPECT_STREQ(buf, "---");
  EXPECT_EQ(testkit::ReadFile(Entry(L"a")), "xyz");
}

TEST_F(PermStore, HostileNamesTouchNoFile) {
  ASSERT_EQ(Write(L"keep", "kept"), 4);
  const std::wstring outside = scratch_.Path(L"secret.bin");
  const wchar_t* names[] = {L"..\\secret",  L"../secret",    L"a\\b",
                            L"a/b",         L"\\secret",     L"",
                            L".",           L"..",           L"...",
                            L"..\\..\\x",   L"C:secret",     L"keep:stream",
                            L"keep::$DATA", L"CON",          L"nul",
                            L"NUL.txt",     L"com1",         L"LPT1.cfg",
                            L"CONOUT$",     L"keep.",        L"keep ",
                            L"*",           L"kee?",         L"<x>",
                            L"a|b",         L"\\\\?\\C:\\x", L"\\\\.\\PhysicalDrive0"};
  for (const wchar_t* name : names) {
    SCOPED_TRACE(std::string(name, name + wcslen(name)));
    char buf[8] = "-------";
    EXPECT_EQ(Write(name, "evil"), 0);
    EXPECT_EQ(pistore_PermWrite(name, buf, 0), 0) << "no delete";
    EXPECT_EQ(pistore_PermRead(name, buf, 8), 0);
    EXPECT_EQ(pistore_PermSize(name), 0);
    EXPECT_STREQ(buf, "-------");
  }
  EXPECT_EQ(testkit::ListTree(scratch_.Root()),
            (std::vector<std::wstring>{L"Plugins\\", L"Plugins\\keep.bin", L"secret.bin"}));
  EXPECT_EQ(testkit::ReadFile(outside), "secret");
  EXPECT_EQ(testkit::ReadFile(Entry(L"keep")), "kept");
}

TEST(PermStoreDataFolder, EntriesLiveInThePluginsFolderOfTheDataFolder) {
  wchar_t data[MAX_PATH];
  ASSERT_TRUE(folder_Data(data));
  const std::wstring file = std::wstring(data) + L"\\Plugins\\hostsvc_test_probe.bin";
  EXPECT_EQ(Write(L"hostsvc_test_probe", "probe"), 5);
  EXPECT_EQ(testkit::ReadFile(file), "probe");
  char byte = 0;
  EXPECT_EQ(pistore_PermWrite(L"hostsvc_test_probe", &byte, 0), 1);
  EXPECT_FALSE(testkit::Exists(file));
}

}  // namespace
