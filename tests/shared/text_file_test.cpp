#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/testkit.h"
#include "shared/text.h"

namespace {

// Literals with their zero characters: the whole array but its terminator.
template <size_t N>
std::string Raw(const char (&bytes)[N]) {
  return std::string(bytes, N - 1);
}
template <size_t N>
std::wstring WideRaw(const wchar_t (&text)[N]) {
  return std::wstring(text, N - 1);
}

// The text over its reported length, which must end at the terminator.
std::wstring Read(const std::wstring& path) {
  size_t len = 12345;
  wchar_t* text = text_ReadFile(path.c_str(), &len);
  if (!text) return L"<null>";
  std::wstring out(text, len);
  EXPECT_EQ(text[len], 0);
  GlobalFree(text);
  return out;
}

}  // namespace

TEST(TextFile, ReadsEveryEncodingWithCrLfBreaks) {
  testkit::ScratchFolder s(L"tes_shared");
  struct Row {
    const char* name;
    std::string bytes;
    std::wstring text;
  };
  const Row rows[] = {
      {"UTF-16LE mark, two letters",
       std::string("\xFF\xFE"
                   "A\0B\0",
                   6),
       L"AB"},
      {"ASCII unchanged", "plain ASCII, 123", L"plain ASCII, 123"},
      {"UTF-16LE without mark", std::string("L\0i\0n\0e\0\n\0", 10), L"Line\r\n"},
      {"LF breaks of a UTF-8 file", "one\ntwo\r\nthree\n", L"one\r\ntwo\r\nthree\r\n"},
      {"empty file", "", L""},
      // A zero in the middle ends nothing: the rest is read, and its line breaks are made CR LF too.
      {"UTF-8 with a zero inside", Raw("first\nline\0second\nline \xC3\xA9"),
       WideRaw(L"first\r\nline\0second\r\nline \u00E9")},
      {"UTF-16LE mark with a zero inside",
       Raw("\xFF\xFE"
           "a\0\n\0\0\0b\0\n\0\xAC\x20"),
       WideRaw(L"a\r\n\0b\r\n\u20AC")},
      {"8-bit with a zero inside", Raw("plain ASCII 123\0\nand more"), WideRaw(L"plain ASCII 123\0\r\nand more")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::wstring path = s.File(L"in.txt", r.bytes);
    EXPECT_EQ(Read(path), r.text);
  }
  EXPECT_EQ(Read(s.Path(L"missing.txt")), L"<null>");
  EXPECT_EQ(Read(s.Root()), L"<null>");  // a folder is not a text file
}

TEST(TextFile, ManyLoneLineFeedsAllGainCarriageReturns) {
  testkit::ScratchFolder s(L"tes_shared");
  std::string bytes;
  std::wstring expected;
  for (int i = 0; i < 5000; ++i) {
    bytes += "x\n";
    expected += L"x\r\n";
  }
  EXPECT_EQ(Read(s.File(L"lf.txt", bytes)), expected);
}

TEST(TextFile, WritesLatin1AsUtf8AndOtherTextAsUtf16) {
  testkit::ScratchFolder s(L"tes_shared");
  struct Row {
    const char* name;
    const wchar_t* text;
    std::string bytes;
  };
  const Row rows[] = {
      {"e acute: UTF-8, two bytes", L"caf\u00E9", "caf\xC3\xA9"},
      {"euro: UTF-16LE with mark", L"5\u20AC",
       std::string("\xFF\xFE"
                   "5\0\xAC\x20",
                   6)},
      {"empty text: empty file", L"", ""},
      {"line breaks kept as given", L"a\r\nb\n", "a\r\nb\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::wstring path = s.Path(L"out.txt");
    ASSERT_TRUE(text_WriteFile(path.c_str(), r.text));
    EXPECT_EQ(testkit::ReadFile(path).value_or("<missing>"), r.bytes);
  }
}

TEST(TextFile, WrittenTextReadsBack) {
  testkit::ScratchFolder s(L"tes_shared");
  std::wstring path = s.Path(L"round.txt");
  const wchar_t* texts[] = {L"Gr\u00FC\u00DFe\r\n", L"\u65E5\u672C\u8A9E\r\nline two", L"x"};
  for (const wchar_t* t : texts) {
    ASSERT_TRUE(text_WriteFile(path.c_str(), t));
    EXPECT_EQ(Read(path), t);
  }
}

TEST(TextFile, WriteFailuresReportFalse) {
  testkit::ScratchFolder s(L"tes_shared");
  EXPECT_FALSE(text_WriteFile(s.Path(L"no\\such\\folder\\x.txt").c_str(), L"x"));
  EXPECT_FALSE(text_WriteFile(s.Root().c_str(), L"x"));  // a folder
  EXPECT_FALSE(text_WriteFile(nullptr, L"x"));
  EXPECT_FALSE(text_WriteFile(s.Path(L"x.txt").c_str(), nullptr));
}
