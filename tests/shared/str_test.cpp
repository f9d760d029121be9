#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shared/str.h"

TEST(StrTrim, RemovesOnlyCharactersOfTheSetAtBothEnds) {
  struct Row {
    const wchar_t* in;
    const wchar_t* set;
    const wchar_t* out;
  };
  const Row rows[] = {
      {L"  a b  ", L" ", L"a b"},
      {L"\t\r\n x \n", L" \t\r\n", L"x"},
      {L"\"C:\\x\"", L"\"", L"C:\\x"},
      {L"    ", L" ", L""},
      {L"", L" ", L""},
      {L"abc", L"", L"abc"},
      {L"xxaxx", L"x", L"a"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "'" << std::wstring(r.in).size() << "' chars");
    wchar_t buf[32];
    wcscpy(buf, r.in);
    EXPECT_EQ(str_Trim(buf, r.set), buf);
    EXPECT_STREQ(buf, r.out);
  }
}

TEST(StrTrim, NarrowVariantTrimsBlankTabCrLf) {
  char buf[32];
  strcpy(buf, " \t\r\nkey = value \r\n");
  EXPECT_STREQ(str_TrimA(buf), "key = value");
  strcpy(buf, "\r\n");
  EXPECT_STREQ(str_TrimA(buf), "");
}

TEST(StrFindNoCase, FindsFirstOccurrenceIgnoringCase) {
  struct Row {
    const wchar_t* text;
    const wchar_t* part;
    int at;
  };  // at -1: none
  const Row rows[] = {
      {L"Hello World", L"WORLD", 6},
      {L"abcABC", L"Bc", 1},
      {L"Caf\u00C9 menu", L"caf\u00E9", 0},  // letters beyond ASCII fold too
      {L"abc", L"abcd", -1},
      {L"abc", L"x", -1},
      {L"abc", L"", 0},  // an empty part gives the start
      {L"", L"", -1},    // an empty text gives none
      {L"", L"a", -1},
      {L"aab", L"ab", 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "row at " << r.at);
    const wchar_t* found = str_FindNoCase(r.text, r.part);
    if (r.at < 0) {
      EXPECT_EQ(found, nullptr);
    } else {
      EXPECT_EQ(found, r.text + r.at);
    }
  }
  EXPECT_EQ(str_FindNoCase(nullptr, L"a"), nullptr);
}

TEST(StrReplaceAll, ReplacesLeftToRightWithoutRescanning) {
  struct Row {
    const wchar_t* src;
    const wchar_t* oldText;
    const wchar_t* newText;
    const wchar_t* out;
  };
  const Row rows[] = {
      {L"a-b-c", L"-", L"--", L"a--b--c"},
      {L"aaa", L"a", L"aa", L"aaaaaa"},  // replaced text is not scanned again
      {L"aaaa", L"aa", L"b", L"bb"},
      {L"%s and %s", L"%s", L"", L" and "},
      {L"none here", L"xyz", L"q", L"none here"},
      {L"abc", L"", L"q", L"abc"},  // an empty old text changes nothing
      {L"", L"a", L"b", L""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "expect length " << wcslen(r.out));
    wchar_t buf[64];
    EXPECT_EQ(str_ReplaceAll(buf, 64, r.src, r.oldText, r.newText), buf);
    EXPECT_STREQ(buf, r.out);
  }
}

TEST(StrReplaceAll, NeverWritesPastCapacityAndReportsCutResults) {
  struct Row {
    size_t capacity;
    const wchar_t* src;
    const wchar_t* out;
    bool fits;
  };
  // "x" becomes "XYZ": "axb" -> "aXYZb" (5 characters).
  const Row rows[] = {
      {6, L"axb", L"aXYZb", true},  // exactly fills capacity - 1
      {5, L"axb", L"aXYZ", false},  // would reach the capacity: cut to capacity - 1
      {3, L"axb", L"aX", false},    // cut inside the replacement
      {2, L"axb", L"a", false},    {1, L"axb", L"", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "capacity " << r.capacity);
    wchar_t buf[16];
    for (wchar_t& c : buf) c = L'#';
    wchar_t* result = str_ReplaceAll(buf, r.capacity, r.src, L"x", L"XYZ");
    EXPECT_EQ(result != nullptr, r.fits);
    EXPECT_STREQ(buf, r.out);
    for (size_t i = r.capacity; i < 16; ++i) EXPECT_EQ(buf[i], L'#') << "guard overwritten at " << i;
  }
  wchar_t guard = L'#';
  EXPECT_EQ(str_ReplaceAll(&guard, 0, L"a", L"a", L"b"), nullptr);
  EXPECT_EQ(guard, L'#');
}

// Bounded copies never write past the buffer; a text that does not fit is refused whole (a cut path
// would name another file): the copy leaves an empty text, the append leaves the old one.
TEST(StrCopy, CopiesWhatFitsAndRefusesTheRestWhole) {
  struct Row {
    const char* name;
    const wchar_t* start;  // dst before (for the append)
    const wchar_t* src;
    size_t capacity;
    bool copied, appended;
    const wchar_t* afterCopy;
    const wchar_t* afterAppend;
  } rows[] = {
      {"fits", L"ab", L"cd", 8, true, true, L"cd", L"abcd"},
      {"exactly fits", L"ab", L"cdef", 7, true, true, L"cdef", L"abcdef"},
      {"append one too many", L"ab", L"cdefg", 7, true, false, L"cdefg", L"ab"},
      {"copy one too many", L"", L"abcdefg", 7, false, false, L"", L""},
      {"null source", L"ab", nullptr, 8, true, true, L"", L"ab"},
      {"empty source", L"ab", L"", 3, true, true, L"", L"ab"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::wstring buffer(row.capacity + 4, L'#');
    EXPECT_EQ(str_Copy(buffer.data(), row.capacity, row.src), row.copied);
    EXPECT_STREQ(buffer.c_str(), row.afterCopy);
    EXPECT_EQ(buffer.substr(row.capacity), L"####") << "written past the buffer";

    std::wstring appended(row.capacity + 4, L'#');
    wcscpy(appended.data(), row.start);
    EXPECT_EQ(str_Append(appended.data(), row.capacity, row.src), row.appended);
    EXPECT_STREQ(appended.c_str(), row.afterAppend);
    EXPECT_EQ(appended.substr(row.capacity), L"####") << "written past the buffer";
  }
  wchar_t array[4];
  EXPECT_TRUE(str_Copy(array, L"abc"));
  EXPECT_FALSE(str_Append(array, L"d"));
  EXPECT_STREQ(array, L"abc");
  wchar_t unterminated[3] = {L'a', L'b', L'c'};
  EXPECT_FALSE(str_Append(unterminated, L"")) << "a buffer without its terminator is left alone";
  EXPECT_FALSE(str_Copy(nullptr, 4, L"a"));
  EXPECT_FALSE(str_Copy(array, 0, L"a"));
}
