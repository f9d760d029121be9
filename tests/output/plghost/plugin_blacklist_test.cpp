// The blacklist file: substring tests, the 15-second reload under a clock the test drives, the
// append rules checked byte for byte (trimming, CR LF, the two encodings, deleting an emptied file),
// the access grant of each new file, and files that are not text at all.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "negora/output/plghost/plugin_list.h"
#include "tests/support/grant_recorder.h"
#include "tests/support/testkit.h"

namespace {

using testkit::ScratchFolder;

// A blacklist on a scratch file that frees itself.
struct Blacklist : PlgBlacklist {
  ScratchFolder folder{L"plgban"};
  std::wstring file = folder.Path(L"plugin_blacklist.txt");
  Blacklist() : PlgBlacklist{} { plg_BlacklistInit(this, file.c_str()); }
  ~Blacklist() { plg_BlacklistFree(this); }
  bool Has(const wchar_t* path, uint32_t now) { return plg_BlacklistHas(this, path, now); }
  std::optional<std::string> Bytes() const { return testkit::ReadFile(file); }
};

TEST(PlgBlacklist, MissingFileBansNothing) {
  Blacklist list;
  EXPECT_FALSE(list.Has(L"C:\\p\\a.dll", 1000));
  EXPECT_EQ(list.text, nullptr);
  EXPECT_FALSE(list.Has(L"", 1000));
}

TEST(PlgBlacklist, APathIsBannedWhereverItOccursInTheTextWithItsCase) {
  Blacklist list;
  testkit::WriteFile(list.file, "C:\\Tools\\Plugins\\Evil.dll\r\nD:\\Other\\x.dll\r\n");
  struct Row {
    const wchar_t* path;
    bool banned;
  } rows[] = {
      {L"C:\\Tools\\Plugins\\Evil.dll", true},
      {L"D:\\Other\\x.dll", true},
      {L"Plugins\\Evil", true},          // any part of the text
      {L"Evil.dll\r\nD:\\Other", true},  // even across a line break
      {L"c:\\tools\\plugins\\evil.dll", false},
      {L"C:\\Tools\\Plugins\\EVIL.DLL", false},
      {L"C:\\Tools\\Plugins\\Good.dll", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(row.path)));
    EXPECT_EQ(list.Has(row.path, 1000), row.banned);
  }
}

TEST(PlgBlacklist, TheFileIsReadAgainOnlyAfterFifteenSeconds) {
  Blacklist list;
  const uint32_t t0 = 50000;
  EXPECT_FALSE(list.Has(L"a.dll", t0));
  testkit::WriteFile(list.file, "C:\\p\\a.dll");
  EXPECT_FALSE(list.Has(L"a.dll", t0 + 15000));  // edited within 15 s: not seen yet
  EXPECT_TRUE(list.Has(L"a.dll", t0 + 15001));
  DeleteFileW(list.file.c_str());
  EXPECT_TRUE(list.Has(L"a.dll", t0 + 30001));
  EXPECT_FALSE(list.Has(L"a.dll", t0 + 30002));

  // Across the tick count's wrap: read at 0xFFFFFF00, 512 ms later is no reason to read again.
  Blacklist wrap;
  EXPECT_FALSE(wrap.Has(L"a.dll", 0xFFFFFF00u));
  testkit::WriteFile(wrap.file, "a.dll");
  EXPECT_FALSE(wrap.Has(L"a.dll", 0x100u));
  EXPECT_TRUE(wrap.Has(L"a.dll", 0xFFFFFF00u + 15001u));
}

TEST(PlgBlacklist, AppendingFollowsTheTrimAndEncodingRules) {
  const std::string kBom = "\xFF\xFE";
  auto utf16 = [](const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
  };
  struct Row {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file
    std::wstring path;
    std::optional<std::string> after;  // nullopt: no file
    int result;
  } rows[] = {
      {"no file: the path alone", std::nullopt, L"C:\\p\\a.dll", "C:\\p\\a.dll", 1},
      {"empty file: the path alone", "", L"C:\\p\\a.dll", "C:\\p\\a.dll", 1},
      {"blanks only: the path alone", " \t\r\n\r\n ", L"C:\\p\\a.dll", "C:\\p\\a.dll", 1},
      {"CR LF before the new path", "C:\\p\\a.dll", L"C:\\p\\b.dll", "C:\\p\\a.dll\r\nC:\\p\\b.dll", 1},
      {"both ends trimmed", "\r\n\t C:\\p\\a.dll \r\n\r\n\t", L"C:\\p\\b.dll", "C:\\p\\a.dll\r\nC:\\p\\b.dll", 1},
      // Written, but what the file holds is the trimmed path, not the one asked for.
      {"the path's trailing blanks trimmed", "C:\\p\\a.dll", L"C:\\p\\b.dll \t", "C:\\p\\a.dll\r\nC:\\p\\b.dll", 0},
      {"bare LF made CR LF", "C:\\p\\a.dll\nC:\\p\\c.dll\n", L"C:\\p\\b.dll",
       "C:\\p\\a.dll\r\nC:\\p\\c.dll\r\nC:\\p\\b.dll", 1},
      {"already there: not touched", "x C:\\p\\a.dll y\n \n", L"C:\\p\\a.dll", "x C:\\p\\a.dll y\n \n", 1},
      {"Latin-1: UTF-8 without a mark", std::nullopt, L"C:\\p\\\u00E4.dll", "C:\\p\\\xC3\xA4.dll", 1},
      {"above 255: UTF-16LE with a mark", "C:\\p\\a.dll", L"C:\\p\\\u20AC.dll",
       kBom + utf16(L"C:\\p\\a.dll\r\nC:\\p\\\u20AC.dll"), 1},
      {"UTF-16 file, Latin-1 text: back to UTF-8", kBom + utf16(L"C:\\p\\\u00E4.dll"), L"C:\\p\\b.dll",
       "C:\\p\\\xC3\xA4.dll\r\nC:\\p\\b.dll", 1},
      {"nothing left: the file is deleted", " \r\n ", L" \t ", std::nullopt, 0},
      {"blanks on no file: no file", std::nullopt, L"\r\n", std::nullopt, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Blacklist list;
    if (row.before) {
      ASSERT_TRUE(testkit::WriteFile(list.file, *row.before));
    }
    EXPECT_EQ(plg_BlacklistAdd(&list, row.path.c_str(), 1000), row.result);
    EXPECT_EQ(list.Bytes(), row.after);
    if (row.result) {
      EXPECT_TRUE(list.Has(row.path.c_str(), 1001));
    }
  }
}

// Zero characters in the file, as a careless editor or a tool that writes terminated strings leaves
// them: each run parts two entries as a line break does, the entries after it are banned, and the
// next ban's rewrite keeps every one of them, in each encoding the file may have.
TEST(PlgBlacklist, AZeroCharacterPartsEntriesAndTheNextBanKeepsThemAll) {
  const std::string kBom = "\xFF\xFE";
  auto utf16 = [](const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
  };
  struct Row {
    const char* name;
    std::string before;
    std::vector<std::wstring> entries;
    std::string after;
  } rows[] = {
      {"UTF-8",
       std::string("C:\\p\\a.dll\0C:\\p\\b.dll\r\nC:\\p\\\xC3\xA9.dll", 34),
       {L"C:\\p\\a.dll", L"C:\\p\\b.dll", L"C:\\p\\\u00E9.dll"},
       "C:\\p\\a.dll\r\nC:\\p\\b.dll\r\nC:\\p\\\xC3\xA9.dll\r\nC:\\p\\new.dll"},
      {"UTF-16LE with a mark",
       kBom + utf16(std::wstring(L"C:\\p\\a.dll\0C:\\p\\\u20AC.dll", 21)),
       {L"C:\\p\\a.dll", L"C:\\p\\\u20AC.dll"},
       kBom + utf16(L"C:\\p\\a.dll\r\nC:\\p\\\u20AC.dll\r\nC:\\p\\new.dll")},
      {"8-bit system code page, a run of zeros",
       std::string("C:\\Plugins\\caf\xE9.dll\0\0C:\\Plugins\\b.dll", 37),
       {L"C:\\Plugins\\caf\u00E9.dll", L"C:\\Plugins\\b.dll"},
       "C:\\Plugins\\caf\xC3\xA9.dll\r\nC:\\Plugins\\b.dll\r\nC:\\p\\new.dll"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The last row: its byte E9 is e acute in the usual Western code page only.
    if (row.name[0] == '8' && GetACP() != 1252) GTEST_SKIP() << "system code page " << GetACP() << " is not 1252";
    Blacklist list;
    ASSERT_TRUE(testkit::WriteFile(list.file, row.before));
    for (const std::wstring& entry : row.entries) {
      EXPECT_TRUE(list.Has(entry.c_str(), 1)) << testing::PrintToString(entry);
    }
    EXPECT_EQ(plg_BlacklistAdd(&list, L"C:\\p\\new.dll", 2), 1);
    EXPECT_EQ(list.Bytes(), row.after);
    PlgBlacklist again = {};
    plg_BlacklistInit(&again, list.file.c_str());
    for (const std::wstring& entry : row.entries) {
      EXPECT_TRUE(plg_BlacklistHas(&again, entry.c_str(), 3)) << testing::PrintToString(entry);
    }
    EXPECT_TRUE(plg_BlacklistHas(&again, L"C:\\p\\new.dll", 3));
    plg_BlacklistFree(&again);
  }
}

TEST(PlgBlacklist, AnAddedBanIsSeenAtOnceAndKeepsTheUsersRecentEdits) {
  Blacklist list;
  const uint32_t t0 = 90000;
  EXPECT_FALSE(list.Has(L"C:\\p\\a.dll", t0));
  // Edited by the user a moment after the last read: appending must not write over it.
  testkit::WriteFile(list.file, "C:\\user\\edit.dll");
  ASSERT_EQ(plg_BlacklistAdd(&list, L"C:\\p\\a.dll", t0 + 1), 1);
  EXPECT_EQ(list.Bytes(), "C:\\user\\edit.dll\r\nC:\\p\\a.dll");
  EXPECT_EQ(list.read_tick, t0 + 1);
  EXPECT_TRUE(list.Has(L"C:\\p\\a.dll", t0 + 2));

  // The reload time is the append's: the file's own removal shows only 15 s after it.
  DeleteFileW(list.file.c_str());
  EXPECT_TRUE(list.Has(L"C:\\p\\a.dll", t0 + 1 + 15000));
  EXPECT_FALSE(list.Has(L"C:\\p\\a.dll", t0 + 1 + 15001));
}

// The new file is opened up to every user while it already holds the whole text and before it takes
// the list's name; an append that finds the path already there writes and grants nothing.
// A list that cannot be read right now (another program holds it) is never replaced by the one new
// path: the ban holds for this run, and the user's entries stay in the file.
TEST(PlgBlacklist, AListThatCannotBeReadIsNotOverwritten) {
  Blacklist list;
  ASSERT_TRUE(testkit::WriteFile(list.file, "C:\\p\\old.dll\r\nC:\\p\\older.dll"));
  HANDLE held = CreateFileW(list.file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(plg_BlacklistAdd(&list, L"C:\\p\\new.dll", 10), 0);
  EXPECT_TRUE(list.Has(L"C:\\p\\new.dll", 11));
  CloseHandle(held);
  EXPECT_EQ(list.Bytes(), "C:\\p\\old.dll\r\nC:\\p\\older.dll");
  // Once it can be read again, the next ban keeps every entry.
  EXPECT_EQ(plg_BlacklistAdd(&list, L"C:\\p\\new.dll", 20000), 1);
  EXPECT_EQ(list.Bytes(), "C:\\p\\old.dll\r\nC:\\p\\older.dll\r\nC:\\p\\new.dll");
}

TEST(PlgBlacklist, TheFileIsOpenedUpToEveryUserWithItsText) {
  testkit::GrantRecorder recorder;
  Blacklist list;
  EXPECT_EQ(plg_BlacklistAdd(&list, L"C:\\p\\a.dll", 10), 1);
  EXPECT_EQ(plg_BlacklistAdd(&list, L"C:\\p\\a.dll", 11), 1);  // already there: nothing written
  ASSERT_EQ(recorder.writes.size(), 2u);
  EXPECT_TRUE(testkit::IsSharedGrant(recorder, 0));
  for (const auto& w : recorder.writes) {
    EXPECT_EQ(w.fileBytes, LONGLONG(strlen("C:\\p\\a.dll")));
    EXPECT_NE(w.file, testkit::FinalPath(list.file)) << "granted under the list's own name, not a new file";
    EXPECT_EQ(w.file.substr(0, w.file.rfind(L'\\')), testkit::FinalPath(list.folder.Root()));
  }
  EXPECT_EQ(list.Bytes(), "C:\\p\\a.dll");
  EXPECT_EQ(testkit::ListTree(list.folder.Root()), std::vector<std::wstring>{L"plugin_blacklist.txt"});
}

TEST(PlgBlacklist, FilesThatAreNotTextNeverBreakTheTestOrTheAppend) {
  std::string garbage;
  uint32_t seed = 12345;
  for (int i = 0; i < 4099; ++i) {
    seed = seed * 1103515245 + 12345;
    garbage.push_back(char(seed >> 16));
  }
  struct Row {
    const char* name;
    std::string bytes;
  } rows[] = {
      {"binary garbage", garbage},
      {"garbage with zero bytes", std::string("\x00\x01\xFF\x00\xD8\x00\xDC", 7) + garbage.substr(0, 301)},
      {"UTF-16LE of odd length", std::string("\xFF\xFE"
                                             "A\0B\0C",
                                             7)},
      {"UTF-16BE of odd length", std::string("\xFE\xFF\0A\0", 5)},
      {"a lone UTF-16 mark", "\xFF\xFE"},
      {"a lone UTF-8 mark", "\xEF\xBB\xBF"},
      {"broken UTF-8", "\xC3\x28\xA0\xA1\xF0\x28\x8C"},
      {"lone surrogates", std::string("\xFF\xFE\x00\xD8\x41\x00", 6)},
      {"empty", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Blacklist list;
    ASSERT_TRUE(testkit::WriteFile(list.file, row.bytes));
    EXPECT_FALSE(list.Has(L"C:\\p\\plugin.dll", 1));
    EXPECT_EQ(plg_BlacklistAdd(&list, L"C:\\p\\plugin.dll", 2), 1);
    // A fresh reader finds the ban in what was written.
    PlgBlacklist again = {};
    plg_BlacklistInit(&again, list.file.c_str());
    EXPECT_TRUE(plg_BlacklistHas(&again, L"C:\\p\\plugin.dll", 3));
    plg_BlacklistFree(&again);
  }
}

}  // namespace
