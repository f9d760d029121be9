#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/testkit.h"
#include "shared/text.h"

namespace {

std::wstring Read(const std::wstring& path) {
  wchar_t* text = text_ReadFile(path.c_str());
  if (!text) return L"<null>";
  std::wstring out = text;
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
