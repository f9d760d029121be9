// Language files on disk: language.bin in the data folder (C:\ProgramData\Tessaro of the test prefix),
// the encodings a language file may use, malformed files, the open-file record copy, and the two
// language files the build ships.
#include "shared/folder.h"
#include "shared/lang.h"
#include "shared/lang_internal.h"
#include "shared/path.h"
#include "shared/text.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/testkit.h"

namespace {

using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;

std::wstring DataFolder() {
  wchar_t path[520] = {};
  EXPECT_TRUE(folder_Data(path));
  return path;
}

// The whole text, zero characters included.
std::string Utf8(const std::wstring& text) {
  if (text.empty()) return "";
  const int len = static_cast<int>(text.size());
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), len, nullptr, 0, nullptr, nullptr);
  std::string out(n, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), len, out.data(), n, nullptr, nullptr);
  return out;
}

std::string Utf16(const std::wstring& text, bool bigEndian) {
  std::string out;
  for (wchar_t c : text) {
    char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
    out += bigEndian ? hi : lo;
    out += bigEndian ? lo : hi;
  }
  return out;
}

Pairs TablePairs() {
  Pairs out;
  const LangTable* t = lang_Table();
  if (!t) return out;
  for (int i = 0; i < t->count; i++) out.emplace_back(t->sources[i], t->targets[i]);
  return out;
}

std::wstring Tr(const std::wstring& text) {
  std::vector<wchar_t> dst(kLangDestChars);
  lang_Translate(dst.data(), text.c_str());
  return dst.data();
}

const wchar_t kGerman[] =
    L"#LANG\r\n#VER=1.7\r\n#CODE=de-DE\r\n#TYPE=Human\r\n#APP_NAME=Tessaro\r\n#APP_VERSION=4.36.01\r\n"
    L"#DESC=Test\r\n\r\n#XLAT_BEGIN\r\n"
    L"colour=Farbe\r\nOpen file=Datei \u00f6ffnen\r\nAll Files=Alle Dateien\r\n"
    L"Load RAW camera file=RAW-Kameradatei laden\r\n\u00d6l=oil\r\n#XLAT_END\r\n";

// Works in a folder of its own below the data folder and removes it and language.bin afterwards.
class LangFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = DataFolder();
    scratch_ = std::make_unique<testkit::ScratchFolder>(data_, L"lang_test");
    dir_ = scratch_->Root();
    bin_ = data_ + L"\\language.bin";
    DeleteFileW(bin_.c_str());
  }
  void TearDown() override {
    lang_Unload();
    SetCurrentDirectoryW(data_.c_str());
    DeleteFileW(bin_.c_str());
    scratch_.reset();
  }
  std::wstring File(const std::wstring& name, const std::string& bytes) {
    std::wstring path = dir_ + L"\\" + name;
    EXPECT_TRUE(testkit::WriteFile(path, bytes));
    return path;
  }
  void Choose(const std::string& binBytes) { ASSERT_TRUE(testkit::WriteFile(bin_, binBytes)); }

  std::unique_ptr<testkit::ScratchFolder> scratch_;
  std::wstring data_, dir_, bin_;
};

TEST_F(LangFiles, LoadsTheFileThatLanguageBinNames) {
  std::wstring path = File(L"de.lang", Utf8(kGerman));
  Choose(Utf8(path));
  ASSERT_EQ(lang_Load(), 1);
  EXPECT_STREQ(lang_Table()->path, path.c_str());
  EXPECT_STREQ(lang_Table()->code, L"de-DE");
  EXPECT_EQ(Tr(L"Open file."), L"Datei \u00f6ffnen.");
  EXPECT_EQ(Tr(L"Colour"), L"Farbe");
  // Loading again switches: the new file replaces the table.
  std::wstring other = File(L"us.lang", Utf8(L"#CODE=en-US\r\n#XLAT_BEGIN\r\ncolour=color\r\n"));
  Choose(Utf8(other));
  ASSERT_EQ(lang_Load(), 1);
  EXPECT_EQ(Tr(L"Colour"), L"Color");
  EXPECT_EQ(Tr(L"Open file"), L"Open file");
  // language.bin written as UTF-16 works as well.
  Choose("\xFF\xFE" + Utf16(path, false));
  ASSERT_EQ(lang_Load(), 1);
  EXPECT_EQ(Tr(L"Colour"), L"Farbe");
}

TEST_F(LangFiles, EveryEncodingGivesTheSameTable) {
  std::wstring text = kGerman;
  std::string ansi;
  for (wchar_t c : text) ansi += static_cast<char>(c);  // the text is Latin-1, as code page 1252 shows it
  struct Row {
    const char* name;
    std::string bytes;
  } rows[] = {
      {"UTF-8", Utf8(text)},
      {"UTF-8 with mark", "\xEF\xBB\xBF" + Utf8(text)},
      {"UTF-16LE with mark", "\xFF\xFE" + Utf16(text, false)},
      {"UTF-16BE with mark", "\xFE\xFF" + Utf16(text, true)},
      {"UTF-16LE without mark", Utf16(text, false)},
      {"8-bit code page", ansi},
      {"lone LF line breaks", Utf8(L"#CODE=de-DE\n#XLAT_BEGIN\ncolour=Farbe\nOpen file=Datei \u00f6ffnen\n"
                                   L"All Files=Alle Dateien\nLoad RAW camera file=RAW-Kameradatei laden\n"
                                   L"\u00d6l=oil\n")},
  };
  Pairs expected;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::wstring path = File(L"enc.lang", row.bytes);
    ASSERT_EQ(lang_LoadFile(path.c_str()), 1);
    EXPECT_STREQ(lang_Table()->code, L"de-DE");
    if (expected.empty()) expected = TablePairs();
    EXPECT_EQ(TablePairs(), expected);
    EXPECT_EQ(Tr(L"\u00d6L"), L"OIL");
  }
  EXPECT_EQ(expected.size(), 5u);
}

// A zero character in a language file, in each encoding it may have: pairs after it still load; a
// zero at a line's end is trimmed like a blank; a line with one inside a phrase is no pair, since
// the stored phrase would end early ("sat" would become a source of its own).
TEST_F(LangFiles, AZeroCharacterEndsNothing) {
  const std::wstring text = std::wstring(L"#CODE=de-DE\r\n#XLAT_BEGIN\r\ncolour=Farbe\r\n") + L'\0' +
                            L"\r\nOpen file=Datei \u00f6ffnen\r\nsat" + L'\0' + L"uration=S\u00e4ttigung\r\ngrey=Grau" +
                            L'\0' + L"\r\n\u00d6l=oil\r\n#XLAT_END\r\n";
  std::string ansi;
  for (wchar_t c : text) ansi += static_cast<char>(c);  // Latin-1, as code page 1252 shows it
  struct Row {
    const char* name;
    std::string bytes;
  } rows[] = {
      {"UTF-8", Utf8(text)},
      {"UTF-16LE with mark", "\xFF\xFE" + Utf16(text, false)},
      {"8-bit code page", ansi},
  };
  const Pairs expected = {
      {L"colour", L"Farbe"}, {L"Open file", L"Datei \u00f6ffnen"}, {L"grey", L"Grau"}, {L"\u00d6l", L"oil"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(lang_LoadFile(File(L"zero.lang", row.bytes).c_str()), 1);
    EXPECT_STREQ(lang_Table()->code, L"de-DE");
    EXPECT_EQ(TablePairs(), expected);
    EXPECT_EQ(Tr(L"Open file."), L"Datei \u00f6ffnen.");
    EXPECT_EQ(Tr(L"sat"), L"sat");
  }
  // A zero inside the language code leaves the code empty; the pairs still load.
  ASSERT_EQ(lang_LoadFile(
                File(L"code.lang", Utf8(std::wstring(L"#CODE=de\0DE\r\n#XLAT_BEGIN\r\ncolour=Farbe\r\n", 40))).c_str()),
            1);
  EXPECT_STREQ(lang_Table()->code, L"");
  EXPECT_EQ(Tr(L"colour"), L"Farbe");
}

TEST_F(LangFiles, RefusesBadChoices) {
  std::wstring good = File(L"de.lang", Utf8(kGerman));
  std::wstring noBlock = File(L"noblock.lang", Utf8(L"#LANG\r\n#CODE=de-DE\r\ncolour=Farbe\r\n"));
  File(L"dl", Utf8(kGerman));
  File(L"d.l", Utf8(kGerman));
  // Paths of exactly 259 and 260 characters, made long with ".\" steps, both naming existing files.
  std::wstring base = dir_;
  while (base.size() + 2 + 1 + 12 <= 259) base += L"\\.";
  std::wstring name259 = std::wstring(259 - base.size() - 1 - 5, L'n') + L".lang";
  std::wstring p259 = base + L"\\" + name259;
  std::wstring p260 = base + L"\\n" + name259;
  File(name259, Utf8(kGerman));
  File(L"n" + name259, Utf8(kGerman));
  ASSERT_EQ(p259.size(), 259u);
  ASSERT_EQ(p260.size(), 260u);
  ASSERT_TRUE(path_IsFile(p259.c_str()));
  SetCurrentDirectoryW(dir_.c_str());
  struct Row {
    const char* name;
    std::string bin;  // null: no language.bin at all
    bool present;
    int loaded;
  } rows[] = {
      {"no language.bin", "", false, 0},
      {"empty language.bin", "", true, 0},
      {"names a folder", Utf8(dir_), true, 0},
      {"names a missing file", Utf8(dir_ + L"\\missing.lang"), true, 0},
      {"2 characters", "dl", true, 0},
      {"3 characters", "d.l", true, 1},
      {"259 characters", Utf8(p259), true, 1},
      {"260 characters", Utf8(p260), true, 0},
      {"path with line break (nothing is trimmed)", Utf8(good) + "\r\n", true, 0},
      {"path and its terminator", Utf8(good) + std::string(1, '\0'), true, 1},
      {"UTF-16 path and its terminator", "\xFF\xFE" + Utf16(good + std::wstring(2, L'\0'), false), true, 1},
      {"path, a zero and more", Utf8(good) + std::string("\0.bak", 5), true, 0},
      {"file without #XLAT_BEGIN", Utf8(noBlock), true, 0},
      {"the good file", Utf8(good), true, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A table loaded before must not survive a failed load.
    ASSERT_EQ(lang_LoadFile(good.c_str()), 1);
    DeleteFileW(bin_.c_str());
    if (row.present) Choose(row.bin);
    EXPECT_EQ(lang_Load(), row.loaded);
    EXPECT_EQ(lang_IsLoaded(), row.loaded);
    EXPECT_EQ(Tr(L"colour"), row.loaded ? L"Farbe" : L"colour");
  }
}

TEST_F(LangFiles, MalformedFilesGiveAClearResult) {
  std::mt19937 rng(3);
  std::string junk;
  for (int i = 0; i < 200000; i++) junk += static_cast<char>(rng());
  std::string header = "#LANG\r\n#CODE=de-DE\r\n#XLAT_BEGIN\r\n";
  std::string hugeLine = header + std::string(3000000, 'h') + "=x\r\ncolour=Farbe\r\n";
  std::string manyPairs = header;
  for (int i = 0; i < 40000; i++) {
    std::string n = std::to_string(i);
    manyPairs.append("s").append(n).append("x=t").append(n).append("\r\n");
  }
  struct Row {
    const char* name;
    std::string bytes;
    int loaded;
    int pairs;  // -1: any
  } rows[] = {
      {"binary junk", junk, 0, 0},
      {"junk after the block starts", header + junk, 1, -1},
      {"UTF-16 junk", "\xFF\xFE" + junk, 0, 0},
      {"empty file", "", 0, 0},
      {"only the header", "#LANG\r\n#VER=1.7\r\n#CODE=de-DE\r\n", 0, 0},
      {"huge line", hugeLine, 1, 1},
      {"40,000 pairs", manyPairs, 1, kLangMaxPairs},
      {"sides of 5,000 characters", header + std::string(5000, 'a') + "=b\r\nc=" + std::string(5000, 'd') + "\r\n", 1,
       0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::wstring path = File(L"bad.lang", row.bytes);
    EXPECT_EQ(lang_LoadFile(path.c_str()), row.loaded);
    EXPECT_EQ(lang_IsLoaded(), row.loaded);
    if (row.pairs >= 0) {
      EXPECT_EQ(TablePairs().size(), static_cast<size_t>(row.pairs));
    }
    std::wstring text(junk.begin(), junk.begin() + 2000);
    for (auto& c : text) c = c ? static_cast<wchar_t>(static_cast<unsigned char>(c) | 0x100) : L'a';
    Tr(text);
  }
  EXPECT_EQ(lang_LoadFile(dir_.c_str()), 0);
  EXPECT_EQ(lang_LoadFile((dir_ + L"\\missing.lang").c_str()), 0);
  EXPECT_EQ(lang_LoadFile(nullptr), 0);
}

// The filter list of a record: name and pattern pairs up to the empty name.
Pairs FilterPairs(const wchar_t* list) {
  Pairs out;
  while (list && *list) {
    std::wstring name = list;
    list += name.size() + 1;
    std::wstring pattern = list;
    list += pattern.size() + 1;
    out.emplace_back(name, pattern);
  }
  return out;
}

TEST_F(LangFiles, FileDialogCopyIsTranslated) {
  const wchar_t filter[] = L"All Files\0*.*\0Colour pictures\0*.col;*.clr\0Unknown\0*.u\0\0";
  wchar_t fileName[260] = L"";
  OPENFILENAMEW record{};
  record.lStructSize = sizeof(record);
  record.lpstrTitle = L"Load RAW camera file";
  record.lpstrFilter = filter;
  record.lpstrFile = fileName;
  record.nMaxFile = 260;
  record.lpstrDefExt = L"raw";
  record.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  EXPECT_EQ(lang_TranslateFileDialog(&record), nullptr);  // no table

  ASSERT_EQ(lang_LoadFile(File(L"de.lang", Utf8(kGerman)).c_str()), 1);
  OPENFILENAMEW* copy = lang_TranslateFileDialog(&record);
  ASSERT_NE(copy, nullptr);
  auto* block = reinterpret_cast<const char*>(copy);
  EXPECT_EQ(GlobalSize(copy), 128u * 1024u);
  EXPECT_STREQ(copy->lpstrTitle, L"RAW-Kameradatei laden");
  EXPECT_EQ(FilterPairs(copy->lpstrFilter),
            (Pairs{{L"Alle Dateien", L"*.*"}, {L"Farbe pictures", L"*.col;*.clr"}, {L"Unknown", L"*.u"}}));
  // Both texts live inside the block; the list ends with four terminators.
  for (const wchar_t* p : {copy->lpstrTitle, copy->lpstrFilter})
    EXPECT_TRUE(reinterpret_cast<const char*>(p) > block && reinterpret_cast<const char*>(p) < block + 128 * 1024);
  const wchar_t* end = copy->lpstrFilter;
  for (int i = 0; i < 6; i++) end += wcslen(end) + 1;
  EXPECT_EQ(std::wstring(end, end + 4), std::wstring(4, L'\0'));
  // Everything else is the caller's record; the caller's own texts are untouched.
  EXPECT_EQ(copy->lpstrFile, fileName);
  EXPECT_EQ(copy->nMaxFile, 260u);
  EXPECT_EQ(copy->Flags, record.Flags);
  EXPECT_EQ(copy->lpstrDefExt, record.lpstrDefExt);
  EXPECT_STREQ(record.lpstrTitle, L"Load RAW camera file");
  EXPECT_EQ(record.lpstrFilter, filter);
  GlobalFree(copy);

  // Without title and filter the copy keeps none; a record too small to be one gives none.
  record.lpstrTitle = nullptr;
  record.lpstrFilter = nullptr;
  copy = lang_TranslateFileDialog(&record);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->lpstrTitle, nullptr);
  EXPECT_EQ(copy->lpstrFilter, nullptr);
  GlobalFree(copy);
  record.lStructSize = 12;
  EXPECT_EQ(lang_TranslateFileDialog(&record), nullptr);
  EXPECT_EQ(lang_TranslateFileDialog(nullptr), nullptr);
}

TEST_F(LangFiles, FileDialogFilterListStaysInItsArea) {
  ASSERT_EQ(lang_LoadFile(File(L"de.lang", Utf8(kGerman)).c_str()), 1);
  std::wstring list;
  for (int i = 0; i < 5000; i++) list += L"All Files" + std::wstring(1, L'\0') + L"*.pattern" + std::wstring(1, L'\0');
  list += std::wstring(1, L'\0');
  OPENFILENAMEW record{};
  record.lStructSize = sizeof(record);
  record.lpstrFilter = list.c_str();
  OPENFILENAMEW* copy = lang_TranslateFileDialog(&record);
  ASSERT_NE(copy, nullptr);
  Pairs pairs = FilterPairs(copy->lpstrFilter);
  size_t bytes = 0;
  for (const auto& p : pairs) {
    ASSERT_EQ(p, (std::pair<std::wstring, std::wstring>{L"Alle Dateien", L"*.pattern"}));
    bytes += (p.first.size() + p.second.size() + 2) * sizeof(wchar_t);
  }
  EXPECT_LT(bytes, 98176u);
  EXPECT_GT(bytes + 2 * (12 + 9 + 2), 98176u);  // it stopped only when the next pair would not fit
  // A name without a pattern ends the list.
  record.lpstrFilter = L"All Files\0*.*\0Broken\0\0";
  GlobalFree(copy);
  copy = lang_TranslateFileDialog(&record);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(FilterPairs(copy->lpstrFilter), (Pairs{{L"Alle Dateien", L"*.*"}}));
  GlobalFree(copy);
}

// The shipped files, as the build installs them beside the programs.
std::wstring Shipped(const wchar_t* name) { return std::wstring(TESSARO_BINARY_DIR L"\\bin\\Language\\") + name; }

// Every pair of a shipped file must be reachable: its source, translated on its own, gives its
// target. A source that starts or ends with a non-letter, holds ". " or a line break, repeats an
// earlier source or names a kept product would never take effect.
void ExpectEveryPairReachable() {
  const LangTable* t = lang_Table();
  ASSERT_NE(t, nullptr);
  for (int i = 0; i < t->count; i++) {
    SCOPED_TRACE(testing::Message() << "pair " << i + 1);
    std::wstring source = t->sources[i];
    EXPECT_EQ(Tr(source), std::wstring(t->targets[i])) << "source: " << testing::PrintToString(source);
  }
}

TEST(LangShipped, UsEnglishTurnsBritishSpellingsAmerican) {
  ASSERT_EQ(lang_LoadFile(Shipped(L"English-US.lang").c_str()), 1);
  EXPECT_STREQ(lang_Table()->code, L"en-US");
  EXPECT_GE(lang_Table()->count, 20);
  ExpectEveryPairReachable();
  struct Row {
    const wchar_t* text;
    const wchar_t* expected;
  } rows[] = {
      {L"Colour", L"Color"},
      {L"Colour Dialogue", L"Color Dialog"},
      {L"Centre the grey colours", L"Center the gray colors"},
      {L"Normalise", L"Normalize"},
      {L"Tessaro Negora", L"Tessaro Negora"},
  };
  for (const Row& row : rows) EXPECT_EQ(Tr(row.text), row.expected);
  lang_Unload();
}

TEST(LangShipped, GermanTranslatesTheInterface) {
  ASSERT_EQ(lang_LoadFile(Shipped(L"German.lang").c_str()), 1);
  EXPECT_STREQ(lang_Table()->code, L"de-DE");
  EXPECT_GE(lang_Table()->count, 200);
  ExpectEveryPairReachable();
  struct Row {
    const wchar_t* text;
    const wchar_t* expected;
  } rows[] = {
      {L"Load RAW camera file", L"RAW-Kameradatei laden"},
      {L"All Files", L"Alle Dateien"},
      {L"Portable copy created successfully.", L"Portable Kopie erfolgreich erstellt."},
      {L"About Tessaro Negora", L"\u00dcber Tessaro Negora"},
  };
  for (const Row& row : rows) EXPECT_EQ(Tr(row.text), row.expected);
  lang_Unload();
}

}  // namespace
