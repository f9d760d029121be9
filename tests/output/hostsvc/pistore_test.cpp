// The temporary state store (sizes, cuts, deletes, eviction of the entry used longest ago under a
// test clock) and the permanent store's name rules.
#include "negora/output/hostsvc/pistore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

uint32_t g_now;
uint32_t test_clock() { return g_now; }

class TempStore : public ::testing::Test {
 protected:
  void SetUp() override {
    pistore_TempClear();
    g_now = 1000;
    pistore_SetClock(test_clock);
  }
  void TearDown() override {
    pistore_TempClear();
    pistore_SetClock(nullptr);
  }
  static int32_t Write(const std::wstring& name, std::vector<uint8_t> bytes) {
    return pistore_TempWrite(name.c_str(), bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  // Fills all 1024 slots with "n0".."n1023", one per millisecond from g_now on.
  static void Fill() {
    for (int i = 0; i < kPiTempSlots; ++i, ++g_now) {
      ASSERT_EQ(Write(L"n" + std::to_wstring(i), {static_cast<uint8_t>(i)}), 1);
    }
  }
};

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 3);
  return v;
}

TEST_F(TempStore, WriteCutsAtTheLimitAndReadsTakeTheSmallerSize) {
  const std::vector<uint8_t> big = Pattern(70000);
  EXPECT_EQ(Write(L"big", big), kPiTempMaxBytes);
  EXPECT_EQ(pistore_TempSize(L"big"), 65536);

  std::vector<uint8_t> buf(100, 0xEE);
  EXPECT_EQ(pistore_TempRead(L"big", buf.data(), 100), 100);
  EXPECT_EQ(buf, std::vector<uint8_t>(big.begin(), big.begin() + 100));

  std::vector<uint8_t> all(80000, 0xEE);
  EXPECT_EQ(pistore_TempRead(L"big", all.data(), 80000), 65536);
  EXPECT_TRUE(std::equal(all.begin(), all.begin() + 65536, big.begin()));
  EXPECT_EQ(all[65536], 0xEE) << "nothing written past the stored size";
}

TEST_F(TempStore, ReplacingKeepsOneEntryWithTheNewData) {
  EXPECT_EQ(Write(L"k", Pattern(500)), 500);
  EXPECT_EQ(Write(L"k", {9, 8, 7}), 3);
  EXPECT_EQ(pistore_TempSize(L"k"), 3);
  uint8_t buf[8] = {};
  EXPECT_EQ(pistore_TempRead(L"k", buf, 8), 3);
  EXPECT_EQ(buf[0], 9);
  EXPECT_EQ(buf[2], 7);
}

TEST_F(TempStore, NamesCompareExactlyAndLongNamesAreRefused) {
  EXPECT_EQ(Write(L"Name", {1}), 1);
  EXPECT_EQ(pistore_TempSize(L"name"), 0);
  EXPECT_EQ(pistore_TempSize(L"Name "), 0);
  EXPECT_EQ(pistore_TempSize(L"Name"), 1);

  const std::wstring longest(31, L'x');
  EXPECT_EQ(Write(longest, {1, 2}), 2);
  EXPECT_EQ(pistore_TempSize(longest.c_str()), 2);
  // 32 characters would have to be cut to fit a slot and would then share the 31-character entry.
  const std::wstring tooLong(32, L'x');
  EXPECT_EQ(Write(tooLong, {1, 2, 3}), 0);
  EXPECT_EQ(pistore_TempSize(tooLong.c_str()), 0);
  EXPECT_EQ(pistore_TempSize(longest.c_str()), 2);
}

TEST_F(TempStore, DeleteWithSizeZeroOrLess) {
  uint8_t byte = 1;
  EXPECT_EQ(Write(L"a", {1, 2}), 2);
  EXPECT_EQ(pistore_TempWrite(L"a", &byte, 0), 1);
  EXPECT_EQ(pistore_TempSize(L"a"), 0);
  EXPECT_EQ(pistore_TempWrite(L"a", &byte, 0), 0) << "nothing left to delete";
  EXPECT_EQ(Write(L"b", {1}), 1);
  EXPECT_EQ(pistore_TempWrite(L"b", &byte, -5), 1);
  EXPECT_EQ(pistore_TempRead(L"b", &byte, 1), 0);
}

TEST_F(TempStore, NullArgumentsAndSmallSizesGiveZero) {
  uint8_t buf[4] = {5, 5, 5, 5};
  ASSERT_EQ(Write(L"a", {1, 2, 3}), 3);
  struct Row {
    const char* name;
    int32_t result;
  };
  const Row rows[] = {
      {"read null name", pistore_TempRead(nullptr, buf, 4)},
      {"read null data", pistore_TempRead(L"a", nullptr, 4)},
      {"read size 0", pistore_TempRead(L"a", buf, 0)},
      {"read size -1", pistore_TempRead(L"a", buf, -1)},
      {"read absent", pistore_TempRead(L"b", buf, 4)},
      {"write null name", pistore_TempWrite(nullptr, buf, 4)},
      {"write null data", pistore_TempWrite(L"c", nullptr, 4)},
      {"delete null data", pistore_TempWrite(L"a", nullptr, 0)},
      {"size null name", pistore_TempSize(nullptr)},
      {"size absent", pistore_TempSize(L"b")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.result, 0);
  }
  EXPECT_EQ(buf[0], 5) << "the buffer is untouched";
  EXPECT_EQ(pistore_TempSize(L"a"), 3) << "the entry survives the refused delete";
  EXPECT_EQ(pistore_TempSize(L"c"), 0);
}

TEST_F(TempStore, TheNewNameAfterAFullStoreEvictsTheEntryUsedLongestAgo) {
  Fill();
  // n0 is the oldest write, but reading it makes n1 the entry used longest ago.
  uint8_t byte = 0;
  ASSERT_EQ(pistore_TempRead(L"n0", &byte, 1), 1);
  ++g_now;
  EXPECT_EQ(Write(L"new", {42}), 1);
  EXPECT_EQ(pistore_TempSize(L"n1"), 0);
  EXPECT_EQ(pistore_TempSize(L"n0"), 1);
  EXPECT_EQ(pistore_TempSize(L"new"), 1);
  // Rewriting n2 renews it too; the next newcomer takes n3's place.
  ASSERT_EQ(Write(L"n2", {2}), 1);
  EXPECT_EQ(Write(L"newer", {43}), 1);
  EXPECT_EQ(pistore_TempSize(L"n3"), 0);
  EXPECT_EQ(pistore_TempSize(L"n2"), 1);
  // A size query is not a use.
  EXPECT_EQ(pistore_TempSize(L"n4"), 1);
  EXPECT_EQ(Write(L"newest", {44}), 1);
  EXPECT_EQ(pistore_TempSize(L"n4"), 0);
}

TEST_F(TempStore, EvictionFollowsTheClockAcrossItsWrapAround) {
  // The clock wraps while the store fills: the entries stamped before the wrap are the old ones.
  g_now = 0xFFFFFFFFu - 10;
  Fill();
  EXPECT_EQ(Write(L"late", {1}), 1);
  EXPECT_EQ(pistore_TempSize(L"n0"), 0);
  EXPECT_EQ(pistore_TempSize(L"n1"), 1);
  EXPECT_EQ(pistore_TempSize(L"n20"), 1);
}

TEST_F(TempStore, UsesInTheSameMillisecondKeepTheirOrder) {
  Fill();
  g_now += 100;
  // All read within one millisecond, from the last slot to the first, n500 last of all.
  uint8_t byte = 0;
  for (int i = kPiTempSlots - 1; i >= 0; --i) {
    if (i != 500) {
      ASSERT_EQ(pistore_TempRead((L"n" + std::to_wstring(i)).c_str(), &byte, 1), 1);
    }
  }
  pistore_TempRead(L"n500", &byte, 1);
  EXPECT_EQ(Write(L"x", {1}), 1);
  EXPECT_EQ(pistore_TempSize(L"n1023"), 0) << "the first read of the same millisecond is the oldest";
  EXPECT_EQ(pistore_TempSize(L"n0"), 1);
  EXPECT_EQ(pistore_TempSize(L"n500"), 1);
}

TEST_F(TempStore, ADeletedSlotIsTakenBeforeAnyEviction) {
  Fill();
  uint8_t byte = 0;
  ASSERT_EQ(pistore_TempWrite(L"n700", &byte, 0), 1);
  EXPECT_EQ(Write(L"x", {1}), 1);
  EXPECT_EQ(pistore_TempSize(L"n0"), 1);
  EXPECT_EQ(pistore_TempSize(L"x"), 1);
}

TEST(PermName, RefusesNamesThatLeaveTheFolderOrNameSomethingElse) {
  struct Row {
    const wchar_t* name;
    bool ok;
  };
  const Row rows[] = {
      {L"settings", true},
      {L"My Plugin v2.cfg", true},
      {L"a.b.c", true},
      {L".hidden", true},
      {L"console", true},
      {L"COM10", true},
      {L"LPT", true},
      {L"nul-device", true},
      {nullptr, false},
      {L"", false},
      {L".", false},
      {L"..", false},
      {L"..\\x", false},
      {L"../x", false},
      {L"a\\b", false},
      {L"a/b", false},
      {L"C:x", false},
      {L"x:stream", false},
      {L"x::$DATA", false},
      {L"\\\\?\\C:\\x", false},
      {L"a*", false},
      {L"a?", false},
      {L"a\"b", false},
      {L"a<b", false},
      {L"a>b", false},
      {L"a|b", false},
      {L"tab\there", false},
      {L"line\nbreak", false},
      {L"dot.", false},
      {L"blank ", false},
      {L"CON", false},
      {L"con", false},
      {L"Nul.txt", false},
      {L"nul .txt", false},
      {L"PRN", false},
      {L"aux.bin", false},
      {L"COM1", false},
      {L"com9.x", false},
      {L"LPT0", false},
      {L"lpt\u00B9", false},
      {L"COM\u00B3.cfg", false},
      {L"CONIN$", false},
      {L"conout$.log", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name ? std::string(row.name, row.name + wcslen(row.name)) : std::string("(null)"));
    EXPECT_EQ(pistore_IsPermName(row.name), row.ok);
  }
  EXPECT_TRUE(pistore_IsPermName(std::wstring(200, L'a').c_str()));
  EXPECT_FALSE(pistore_IsPermName(std::wstring(201, L'a').c_str()));
}

}  // namespace
