#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "shared/text.h"

namespace {

// The decoded text over its reported length, which must end at the terminator.
std::wstring Decode(const std::string& bytes) {
  size_t len = 12345;
  wchar_t* text = text_Decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &len);
  if (!text) return L"<null>";
  std::wstring out(text, len);
  EXPECT_EQ(text[len], 0);
  GlobalFree(text);
  return out;
}

// Literals with their zero characters: the whole array but its terminator.
template <size_t N>
std::string Raw(const char (&bytes)[N]) {
  return std::string(bytes, N - 1);
}
template <size_t N>
std::wstring Wide(const wchar_t (&text)[N]) {
  return std::wstring(text, N - 1);
}

std::wstring BigEndianPairs(const std::string& bytes) {
  std::wstring out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    wchar_t c =
        static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) << 8 | static_cast<unsigned char>(bytes[i + 1]));
    if (!c) break;
    out += c;
  }
  return out;
}

std::string Bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s += static_cast<char>(b);
  return s;
}

}  // namespace

TEST(TextDecode, RecognisesMarksAndZeroByteCounts) {
  struct Row {
    const char* name;
    std::string bytes;
    std::wstring text;
  };
  const std::string twoZeros = std::string("ABCDEFGH") + '\0' + "IJKLMNO" + '\0' + "P";  // zeros at 8 and 16
  const Row rows[] = {
      {"empty", "", L""},
      {"lone ASCII byte", "A", L"A"},
      {"lone zero byte is UTF-16 without a full pair", std::string(1, '\0'), L""},
      {"UTF-16LE mark and two letters", Bytes({0xFF, 0xFE, 'A', 0, 'B', 0}), L"AB"},
      {"UTF-16LE mark only", Bytes({0xFF, 0xFE}), L""},
      {"UTF-16LE odd length drops the last byte", Bytes({0xFF, 0xFE, 'A', 0, 'B'}), L"A"},
      {"UTF-32LE uses the low 16 bits", Bytes({0xFF, 0xFE, 0, 0, 'A', 0, 0, 0, 'B', 0, 1, 0, 'C'}), L"AB"},
      {"UTF-16BE mark swaps pairs", Bytes({0xFE, 0xFF, 0, 'A', 0x20, 0xAC}), L"A\u20AC"},
      {"FE FF 00 00 takes each group's first two bytes", Bytes({0xFE, 0xFF, 0, 0, 0, 'A', 9, 9, 0x20, 0xAC, 0, 0}),
       L"A\u20AC"},
      {"UTF-8 mark", Bytes({0xEF, 0xBB, 0xBF, 'h', 0xC3, 0xA9}), L"h\u00E9"},
      {"UTF-8 mark, invalid: bytes as characters, no code page", Bytes({0xEF, 0xBB, 0xBF, 0xC3, '(', 0x80}),
       L"\u00C3(\u0080"},
      {"unmarked ASCII unchanged", "plain text\r\n", L"plain text\r\n"},
      {"unmarked UTF-8", Bytes({'h', 0xC3, 0xA9, 'l', 'l', 'o'}), L"h\u00E9llo"},
      {"unmarked UTF-16LE", Bytes({'H', 0, 'e', 0, 'l', 0, 'l', 0, 'o', 0}), L"Hello"},
      {"unmarked UTF-16BE", Bytes({0, 'H', 0, 'e', 0, 'l', 0, 'l', 0, 'o'}), L"Hello"},
      {"unmarked UTF-16LE starting with y-diaeresis keeps it", Bytes({0xFF, 0, 'a', 0, 'b', 0}), L"\u00FFab"},
      {"unmarked UTF-16LE starting with U+01FF keeps it",
       Bytes({0xFF, 0x01, 'a', 0, 'b', 0, 'c', 0, 'd', 0, 'e', 0, 'f', 0}), L"\u01FFabcdef"},
      {"unmarked UTF-16 odd length", Bytes({'H', 0, 'e', 0, 'l', 0, 'l', 0, 'o', 0, ',', 0, ' ', 0, 'W', 0, 'X'}),
       L"Hello, W"},
      {"one zero among 16 letters is 8-bit", std::string("ABCDEFGHIJKLMNOP") + '\0', Wide(L"ABCDEFGHIJKLMNOP\0")},
      {"two zeros among 16 letters is UTF-16 (even zeros: big-endian)", twoZeros, BigEndianPairs(twoZeros)},
      {"fewer than 8 letters, fewer zeros: 8-bit", std::string("abc") + '\0', Wide(L"abc\0")},
      {"as many zeros as letters: UTF-16", Bytes({'a', 'b', 0, 0}), Wide(L"\u6261\0")},
      {"only the first 256 bytes count", std::string(256, 'a') + std::string(300, '\0'),
       std::wstring(256, L'a') + std::wstring(300, L'\0')},
      // A zero inside the text is a character: what follows it is decoded too, in every encoding.
      {"UTF-8 with a zero inside", Raw("first line\0second line, \xC3\xA9"), Wide(L"first line\0second line, \u00E9")},
      {"UTF-8 mark and a zero inside",
       Raw("\xEF\xBB\xBF"
           "a\0b"),
       Wide(L"a\0b")},
      {"UTF-16LE mark and a zero inside", Bytes({0xFF, 0xFE, 'a', 0, 0, 0, 0xAC, 0x20}), Wide(L"a\0\u20AC")},
      {"UTF-16BE mark and a zero inside", Bytes({0xFE, 0xFF, 0, 'a', 0, 0, 0, 'b'}), Wide(L"a\0b")},
      {"invalid UTF-8 with a zero inside: bytes as characters after the mark",
       Raw("\xEF\xBB\xBF"
           "\xC3(\0z"),
       Wide(L"\u00C3(\0z")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(Decode(r.bytes), r.text);
  }
}

TEST(TextDecode, UnmarkedInvalidUtf8FallsBackToTheCodePage) {
  // 0x80 is not UTF-8 on its own; in the usual Western code page it is the euro sign.
  if (GetACP() != 1252) GTEST_SKIP() << "system code page " << GetACP() << " is not 1252";
  EXPECT_EQ(Decode("A\x80"
                   "B"),
            L"A\u20AC"
            L"B");
}

TEST(TextDecode, UnmarkedInvalidUtf8WithAZeroInsideFallsBackToTheCodePage) {
  if (GetACP() != 1252) GTEST_SKIP() << "system code page " << GetACP() << " is not 1252";
  EXPECT_EQ(Decode(Raw("caf\xE9\0th\xE9")), Wide(L"caf\u00E9\0th\u00E9"));
}

TEST(TextDecode, NullBytesGiveEmptyText) {
  size_t len = 99;
  wchar_t* text = text_Decode(nullptr, 5, &len);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, L"");
  EXPECT_EQ(len, 0u);
  GlobalFree(text);
  text = text_Decode(reinterpret_cast<const unsigned char*>("ab"), 2, nullptr);  // the length is optional
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, L"ab");
  GlobalFree(text);
}

TEST(TextConvert, Utf8ToWideCountsConvertsAndFallsBack) {
  const char* valid = "h\xC3\xA9llo";  // 5 characters
  EXPECT_EQ(text_Utf8ToWide(nullptr, 0, valid), 6);
  wchar_t buf[16];
  EXPECT_EQ(text_Utf8ToWide(buf, 0, valid), 6);

  EXPECT_EQ(text_Utf8ToWide(buf, 16, valid), 6);
  EXPECT_STREQ(buf, L"h\u00E9llo");

  // Invalid UTF-8: every byte becomes its own character; the result marks the fallback.
  EXPECT_EQ(text_Utf8ToWide(nullptr, 0, "\xC3("), 3);
  EXPECT_EQ(text_Utf8ToWide(buf, 16, "\xC3("), ~2);
  EXPECT_STREQ(buf, L"\u00C3(");

  // Too small: the fallback copies capacity - 1 bytes and never touches what follows.
  for (wchar_t& c : buf) c = L'#';
  EXPECT_EQ(text_Utf8ToWide(buf, 3, valid), ~2);
  EXPECT_STREQ(buf, L"h\u00C3");
  for (int i = 3; i < 16; ++i) EXPECT_EQ(buf[i], L'#') << i;
}

TEST(TextConvert, AnsiToWideUsesTheSystemCodePage) {
  wchar_t buf[8];
  EXPECT_EQ(text_AnsiToWide(buf, 8, "abc"), 4);
  EXPECT_STREQ(buf, L"abc");
  if (GetACP() == 1252) {
    EXPECT_EQ(text_AnsiToWide(buf, 8, "\x80\xE9"), 3);
    EXPECT_STREQ(buf, L"\u20AC\u00E9");
  }
}

TEST(TextConvert, WideToUtf8CountsConvertsAndFallsBack) {
  char buf[16];
  EXPECT_EQ(text_WideToUtf8(nullptr, 0, L"\u00E9\u20AC"), 6);
  EXPECT_EQ(text_WideToUtf8(buf, 16, L"\u00E9\u20AC"), 6);
  EXPECT_STREQ(buf, "\xC3\xA9\xE2\x82\xAC");

  // Too small: low bytes of the first capacity - 1 characters.
  memset(buf, '#', sizeof buf);
  EXPECT_EQ(text_WideToUtf8(buf, 3, L"a\u00E9b"), ~2);
  EXPECT_EQ(std::string(buf, 3), std::string("a\xE9\0", 3));
  for (int i = 3; i < 16; ++i) EXPECT_EQ(buf[i], '#') << i;
}

TEST(TextLineBreaks, EveryBreakBecomesCrLf) {
  struct Row {
    const wchar_t* in;
    const wchar_t* out;
  };
  const Row rows[] = {
      {L"a\nb", L"a\r\nb"},   {L"a\r\nb", L"a\r\nb"},           {L"a\rb", L"a\rb"},  // a lone CR stays
      {L"\n\n", L"\r\n\r\n"}, {L"a\r\r\nb\n", L"a\r\r\nb\r\n"}, {L"", L""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "out length " << wcslen(r.out));
    wchar_t buf[32];
    wcscpy(buf, r.in);
    EXPECT_EQ(text_NormaliseLineBreaks(buf, 32), buf);
    EXPECT_STREQ(buf, r.out);
  }
}

TEST(TextLineBreaks, TooSmallLeavesTheTextUnchanged) {
  wchar_t buf[8] = L"a\nb\n";  // needs 6 characters plus terminator
  EXPECT_EQ(text_NormaliseLineBreaks(buf, 6), nullptr);
  EXPECT_STREQ(buf, L"a\nb\n");
  EXPECT_EQ(text_NormaliseLineBreaks(buf, 7), buf);
  EXPECT_STREQ(buf, L"a\r\nb\r\n");
  wchar_t unterminated[3] = {L'a', L'\n', L'b'};
  EXPECT_EQ(text_NormaliseLineBreaks(unterminated, 3), nullptr);
  EXPECT_EQ(unterminated[2], L'b');
}
