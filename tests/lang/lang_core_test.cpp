// The translation table and the translation steps, without windows or files: tables are made from
// texts in memory (lang_Install), as lang_Load makes them from a file's text.
#include "shared/lang.h"
#include "shared/lang_internal.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

#ifndef _WIN32
// The host's wide-character classes know letters beyond ASCII only in a Unicode locale.
const bool g_locale = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
#endif

using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;

int Install(const std::wstring& text) {
  auto* buf = static_cast<wchar_t*>(lang_MemAlloc((text.size() + 1) * sizeof(wchar_t)));
  wmemcpy(buf, text.c_str(), text.size() + 1);
  return lang_Install(L"C:\\test.lang", buf, text.size());
}

std::wstring File(const std::wstring& pairs) {
  return L"#LANG\r\n#VER=1.7\r\n#CODE=de-DE\r\n#TYPE=Human\r\n\r\n#XLAT_BEGIN\r\n" + pairs + L"#XLAT_END\r\n";
}

Pairs TablePairs() {
  Pairs out;
  const LangTable* t = lang_Table();
  if (!t) return out;
  for (int i = 0; i < t->count; i++) out.emplace_back(t->sources[i], t->targets[i]);
  EXPECT_EQ(t->sources[t->count], nullptr);
  EXPECT_EQ(t->targets[t->count], nullptr);
  return out;
}

std::wstring Tr(const std::wstring& text) {
  std::vector<wchar_t> dst(kLangDestChars);
  lang_Translate(dst.data(), text.c_str());
  return dst.data();
}

class LangCore : public ::testing::Test {
 protected:
  void TearDown() override { lang_Unload(); }
};

const wchar_t kPairs[] =
    L"colour=color\r\n"
    L"grey=Gray\r\n"
    L"dialogue=dialog\r\n"
    L"centre=center\r\n"
    L"Tessaro=Foo\r\n"
    L"Negora=Bar\r\n"
    L"Open file=Datei \u00f6ffnen\r\n"
    L"Save=Speichern\r\n"
    L"x=y\r\n"
    L"c=see\r\n"
    L"\u00f6l=oil\r\n";

TEST_F(LangCore, TranslatesTheDocumentedCases) {
  ASSERT_EQ(Install(File(kPairs)), 1);
  struct Row {
    const char* name;
    const wchar_t* text;
    const wchar_t* expected;
  } rows[] = {
      {"exact", L"colour", L"color"},
      {"capital first", L"Colour", L"Color"},
      {"all capitals", L"COLOUR", L"COLOR"},
      {"lower after upper start", L"CoLOUR", L"Color"},
      {"starts lower, rest upper", L"cOLOUR", L"color"},
      {"target brings capitals", L"grey", L"Gray"},
      {"target capitals kept for capitals", L"GREY", L"Gray"},
      {"one capital letter phrase", L"C and more", L"SEE and more"},
      {"letter beyond ASCII folds", L"\u00d6l", L"Oil"},
      {"keep list beats a pair", L"Tessaro", L"Tessaro"},
      {"keep list entry with blank", L"Tessaro Negora", L"Tessaro Negora"},
      {"kept inside a text", L"Negora colour", L"Negora color"},
      {"longest phrase at each position", L"Open the Colour dialogue", L"Open the Color dialog"},
      {"period stays", L"Open file.", L"Datei \u00f6ffnen."},
      {"lone letter untouched", L"x", L"x"},
      {"only letter is last", L"... x", L"... x"},
      {"two letters translated", L"x x", L"y y"},
      {"ampersand and dots kept", L"&Save ...", L"&Speichern ..."},
      {"no letters", L"12:30 (--)", L"12:30 (--)"},
      {"empty", L"", L""},
      {"phrase only ends at delimiters", L"colourful greyish", L"colourful greyish"},
      {"underscore is no delimiter", L"colour_grey", L"colour_grey"},
      {"apostrophe is no delimiter", L"colour's", L"colour's"},
      {"unknown word then known", L"zzz colour", L"zzz color"},
      {"digits inside a word", L"colour2 grey", L"colour2 Gray"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Tr(row.text), row.expected);
  }
}

TEST_F(LangCore, KeepListNamesNeverChange) {
  // The built-in names and the maker's names set for this build (empty ones are not entries).
  std::vector<std::wstring> names = {L"Tessaro",
                                     L"Tessaro Easel",
                                     L"Tessaro Batcher",
                                     L"Tessaro Negora",
                                     L"Tessaro Gallery",
                                     L"Negora",
                                     L"TS5",
                                     L"" TESSARO_KEEP_COMPANY,
                                     L"" TESSARO_KEEP_FULL_NAME,
                                     L"" TESSARO_KEEP_SURNAME,
                                     L"" TESSARO_KEEP_BRAND};
  std::wstring pairs = L"Easel=Staffelei\r\nGallery=Galerie\r\n";
  for (const std::wstring& n : names)
    if (!n.empty()) pairs += n + L"=changed\r\n";
  ASSERT_EQ(Install(File(pairs)), 1);
  for (const std::wstring& n : names) {
    if (n.empty()) continue;
    SCOPED_TRACE(testing::PrintToString(n));
    EXPECT_EQ(Tr(n), n);
    EXPECT_EQ(Tr(L"about " + n + L" now"), L"about " + n + L" now");
  }
  // Only the exact name is kept: other capitals and parts of it are ordinary phrases.
  EXPECT_EQ(Tr(L"TESSARO"), L"CHANGED");
  EXPECT_EQ(Tr(L"Easel"), L"Staffelei");
  EXPECT_EQ(Tr(L"Tessaro Easel"), L"Tessaro Easel");
}

TEST_F(LangCore, CutsPhrasesAtEveryDelimiter) {
  ASSERT_EQ(Install(File(L"colour=color\r\n")), 1);
  const std::wstring delimiters = L" .,:;|*?!=-()<>{}[]&^/\\\r\n\t";
  for (wchar_t d : delimiters) {
    SCOPED_TRACE(static_cast<int>(d));
    std::wstring text = std::wstring(L"colour") + d + L"zz";
    std::wstring expected = std::wstring(L"color") + d + L"zz";
    EXPECT_EQ(Tr(text), expected);
  }
  for (wchar_t d : std::wstring(L"_'\"#%@~+0")) {
    SCOPED_TRACE(static_cast<int>(d));
    std::wstring text = std::wstring(L"colour") + d + L"zz";
    EXPECT_EQ(Tr(text), text);
  }
}

TEST_F(LangCore, LongestKnownPhraseWins) {
  ASSERT_EQ(Install(File(L"open=\u00f6ffnen\r\nfile=Datei\r\nopen file=Datei \u00f6ffnen\r\n"
                         L"open file now=sofort \u00f6ffnen\r\n")),
            1);
  EXPECT_EQ(Tr(L"open file"), L"Datei \u00f6ffnen");
  EXPECT_EQ(Tr(L"open file now"), L"sofort \u00f6ffnen");
  EXPECT_EQ(Tr(L"open file later"), L"Datei \u00f6ffnen later");
  EXPECT_EQ(Tr(L"open the file"), L"\u00f6ffnen the Datei");
  EXPECT_EQ(Tr(L"Open File"), L"Datei \u00f6ffnen");
}

TEST_F(LangCore, SegmentsAreTranslatedSeparately) {
  // A pair that spans a segment boundary can never match; the parts on each side still do.
  ASSERT_EQ(Install(File(L"colour. grey=joined\r\ncolour\tgrey=joined\r\ncolour=color\r\ngrey=gray\r\n"
                         L"Mr. Smith=Herr Schmidt\r\n")),
            1);
  struct Row {
    const char* name;
    const wchar_t* text;
    const wchar_t* expected;
  } rows[] = {
      {"period blank", L"colour. grey", L"color. gray"},
      {"period without blank is inside", L"colour.grey", L"color.gray"},
      {"blank run copied", L"colour.   grey", L"color.   gray"},
      {"tab", L"colour\tgrey", L"color\tgray"},
      {"cr lf", L"colour\r\ngrey", L"color\r\ngray"},
      {"lf", L"colour\ngrey", L"color\ngray"},
      {"cr", L"colour\rgrey", L"color\rgray"},
      {"pair with period never matches", L"Mr. Smith", L"Mr. Smith"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Tr(row.text), row.expected);
  }
}

TEST_F(LangCore, LongSegmentsAreCutEvery4094Characters) {
  ASSERT_EQ(Install(File(L"colour=color\r\n")), 1);
  std::vector<wchar_t> buf(3 * kLangDestChars);
  struct Row {
    int fill;
    bool translated;
  } rows[] = {{4094, true}, {4093, false}, {4095, false}, {2 * 4094, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fill);
    // Without the cut the text is one unknown word; with it "colour" starts a segment of its own
    // exactly when the filler is a multiple of 4094 characters.
    std::wstring text = std::wstring(row.fill, L'q') + L"colour";
    LangOut out;
    lang_OutInit(&out, buf.data(), static_cast<int>(buf.size()));
    ASSERT_EQ(lang_TranslateText(text.c_str(), static_cast<int>(text.size()), &out), 1);
    std::wstring expected = std::wstring(row.fill, L'q') + (row.translated ? L"color" : L"colour");
    EXPECT_EQ(std::wstring(buf.data()), expected);
  }
}

TEST_F(LangCore, NeverWritesPastTheDestination) {
  std::wstring longTarget(4000, L'W');
  ASSERT_EQ(Install(File(L"grey=" + longTarget + L"\r\n")), 1);
  const size_t lens[] = {4094, 4095, 4096, 4097, 10000};
  for (int loaded = 1; loaded >= 0; loaded--) {
    if (!loaded) lang_Unload();
    for (size_t n : lens) {
      for (const wchar_t* unit : {L"grey ", L"a"}) {
        SCOPED_TRACE(testing::Message() << "loaded " << loaded << " length " << n);
        std::wstring text;
        while (text.size() < n) text += unit;
        text.resize(n);
        // Exactly the documented capacity, so the sanitizer sees any overrun; a guard tail for Windows.
        std::vector<wchar_t> dst(kLangDestChars + 4, L'#');
        int r = lang_Translate(dst.data(), text.c_str());
        EXPECT_EQ(r, loaded);
        EXPECT_EQ(dst[kLangDestChars], L'#');
        size_t got = wcsnlen(dst.data(), kLangDestChars);
        ASSERT_LT(got, static_cast<size_t>(kLangDestChars));
        if (!loaded || unit[0] == L'a') {
          EXPECT_EQ(std::wstring(dst.data()), text.substr(0, kLangDestChars - 1));
        } else {
          EXPECT_EQ(got, static_cast<size_t>(kLangDestChars - 1));
          EXPECT_EQ(std::wstring(dst.data(), 4000), longTarget);
        }
      }
    }
  }
}

TEST_F(LangCore, TranslatesInPlace) {
  std::vector<wchar_t> buf(kLangDestChars);
  wcscpy(buf.data(), L"Open the Colour dialogue");
  EXPECT_EQ(lang_Translate(buf.data(), buf.data()), 0);
  EXPECT_STREQ(buf.data(), L"Open the Colour dialogue");
  ASSERT_EQ(Install(File(kPairs)), 1);
  EXPECT_EQ(lang_Translate(buf.data(), buf.data()), 1);
  EXPECT_STREQ(buf.data(), L"Open the Color dialog");
  wcscpy(buf.data(), L"... x");
  EXPECT_EQ(lang_Translate(buf.data(), buf.data()), 1);
  EXPECT_STREQ(buf.data(), L"... x");
}

TEST_F(LangCore, WithoutTableTextsPassUnchanged) {
  EXPECT_EQ(lang_IsLoaded(), 0);
  std::vector<wchar_t> dst(kLangDestChars);
  EXPECT_EQ(lang_Translate(dst.data(), L"colour"), 0);
  EXPECT_STREQ(dst.data(), L"colour");
  EXPECT_EQ(lang_Translate(dst.data(), nullptr), 0);
  EXPECT_STREQ(dst.data(), L"");
  ASSERT_EQ(Install(File(L"colour=color\r\n")), 1);
  EXPECT_EQ(lang_Translate(dst.data(), L"colour"), 1);
  EXPECT_STREQ(dst.data(), L"color");
  EXPECT_EQ(lang_Translate(dst.data(), L"nothing known"), 1);
  lang_Unload();
  EXPECT_EQ(lang_Table(), nullptr);
  EXPECT_EQ(lang_Translate(dst.data(), L"colour"), 0);
  EXPECT_STREQ(dst.data(), L"colour");
}

TEST_F(LangCore, ParsesPairLines) {
  std::wstring long4095(4095, L'L');
  std::wstring long4096(4096, L'M');
  struct Row {
    const char* name;
    std::wstring pairs;
    Pairs expected;
  } rows[] = {
      {"plain", L"a=b\r\n", {{L"a", L"b"}}},
      {"third part ignored", L"a=b=c\r\n", {{L"a", L"b"}}},
      {"leading separators skipped", L"==a=b\r\n", {{L"a", L"b"}}},
      {"separator run", L"a==b\r\n", {{L"a", L"b"}}},
      {"sides trimmed", L" \t a b \t= c d \t\r\n", {{L"a b", L"c d"}}},
      {"no separator", L"ab\r\nc=d\r\n", {{L"c", L"d"}}},
      {"empty target", L"a=\r\na= \t\r\nc=d\r\n", {{L"c", L"d"}}},
      {"empty source", L"=b\r\n \t=b\r\nc=d\r\n", {{L"c", L"d"}}},
      {"empty lines", L"\r\n\r\na=b\r\n\r\n", {{L"a", L"b"}}},
      {"file order and duplicates", L"a=1\r\nA=2\r\na=3\r\n", {{L"a", L"1"}, {L"A", L"2"}, {L"a", L"3"}}},
      {"4095-character sides kept", long4095 + L"=" + long4095 + L"\r\n", {{long4095, long4095}}},
      {"4096-character source skipped", long4096 + L"=x\r\na=b\r\n", {{L"a", L"b"}}},
      {"4096-character target skipped", L"x=" + long4096 + L"\r\na=b\r\n", {{L"a", L"b"}}},
      {"end marker anywhere in a line", L"a=b\r\nsome #XLAT_END text=c\r\nd=e\r\n", {{L"a", L"b"}}},
      {"lone LF line breaks", L"a=b\nc=d\n", {{L"a", L"b"}, {L"c", L"d"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(Install(File(row.pairs)), 1);
    EXPECT_EQ(TablePairs(), row.expected);
    EXPECT_STREQ(lang_Table()->path, L"C:\\test.lang");
  }
}

TEST_F(LangCore, FindsTheBlockAndItsEnd) {
  struct Row {
    const char* name;
    std::wstring text;
    int loaded;
    Pairs expected;
  } rows[] = {
      {"no begin marker", L"#LANG\r\n#CODE=de\r\na=b\r\n#XLAT_END\r\n", 0, {}},
      {"begin marker without line break", L"#XLAT_BEGIN", 1, {}},
      {"no end marker: pairs to the end", L"#XLAT_BEGIN\r\na=b\r\nab=c", 1, {{L"a", L"b"}, {L"ab", L"c"}}},
      {"final line of 3 characters ignored", L"#XLAT_BEGIN\r\nab=c\r\na=b", 1, {{L"ab", L"c"}}},
      {"final 3 characters with line break read", L"#XLAT_BEGIN\r\na=b\r\n", 1, {{L"a", L"b"}}},
      {"lines before the block ignored", L"p=q\r\n#XLAT_BEGIN\r\na=b\r\n#XLAT_END\r\nr=s\r\n", 1, {{L"a", L"b"}}},
      {"empty file", L"", 0, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Install(row.text), row.loaded);
    EXPECT_EQ(lang_IsLoaded(), row.loaded);
    EXPECT_EQ(TablePairs(), row.expected);
  }
}

TEST_F(LangCore, ReadsTheLanguageCode) {
  struct Row {
    const wchar_t* header;
    const wchar_t* code;
  } rows[] = {
      {L"#CODE=en-US\r\n", L"en-US"},
      {L"#CODE = de \t\r\n", L"de"},
      {L"#CODE==fr==\r\n", L"fr"},
      {L"#CODE=x\r\n", L""},
      {L"#CODE=abcdefg\r\n", L"abcdefg"},
      {L"#CODE=abcdefgh\r\n", L""},
      {L"#CODE\r\n", L""},
      {L"#LANG\r\n", L""},
      {L"#CODE=de\r\n#CODE=fr\r\n", L"de"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.header);
    ASSERT_EQ(Install(std::wstring(row.header) + L"#XLAT_BEGIN\r\na=b\r\n"), 1);
    EXPECT_STREQ(lang_Table()->code, row.code);
  }
}

TEST_F(LangCore, StopsAt32768Pairs) {
  std::wstring pairs;
  for (int i = 0; i < 40000; i++) pairs += L"s" + std::to_wstring(i) + L"x=t" + std::to_wstring(i) + L"\r\n";
  ASSERT_EQ(Install(File(pairs)), 1);
  const LangTable* t = lang_Table();
  ASSERT_EQ(t->count, kLangMaxPairs);
  EXPECT_STREQ(t->sources[kLangMaxPairs - 1], L"s32767x");
  EXPECT_STREQ(t->targets[kLangMaxPairs - 1], L"t32767");
  EXPECT_EQ(t->sources[kLangMaxPairs], nullptr);
  EXPECT_EQ(Tr(L"s32767x"), L"t32767");
  EXPECT_EQ(Tr(L"s32768x"), L"s32768x");
}

TEST_F(LangCore, SurvivesJunk) {
  std::mt19937 rng(7);
  for (int round = 0; round < 20; round++) {
    SCOPED_TRACE(round);
    std::wstring junk;
    for (int i = 0; i < 20000; i++) {
      wchar_t c = static_cast<wchar_t>(rng() % 0xFFFF + 1);
      if (rng() % 8 == 0) c = L"=\r\n \t.#"[rng() % 7];
      junk += c;
    }
    // As read from a file: junk alone, and junk inside the block.
    EXPECT_EQ(Install(junk), 0);
    ASSERT_EQ(Install(L"#XLAT_BEGIN\r\n" + junk), 1);
    const LangTable* t = lang_Table();
    for (int i = 0; i < t->count; i++) {
      ASSERT_GT(wcslen(t->sources[i]), 0u);
      ASSERT_LE(wcslen(t->targets[i]), static_cast<size_t>(kLangMaxSide));
    }
    Tr(junk);
    Tr(junk.substr(0, 300));
  }
  // One huge line: its sides are too long, the next line still counts.
  ASSERT_EQ(Install(L"#XLAT_BEGIN\r\n" + std::wstring(1000000, L'k') + L"=v\r\na=b\r\n"), 1);
  EXPECT_EQ(TablePairs(), (Pairs{{L"a", L"b"}}));
}

TEST_F(LangCore, LookupMatchesAScanInFileOrder) {
  // The index must give exactly what a plain scan of the pairs in file order gives.
  std::mt19937 rng(11);
  const wchar_t* words[] = {L"open", L"Open", L"OPEN", L"file", L"File", L"\u00f6l", L"\u00d6L", L"a", L"A", L"b"};
  std::wstring pairs;
  std::vector<std::wstring> phrases;
  for (int i = 0; i < 3000; i++) {
    std::wstring s = words[rng() % 10];
    if (rng() % 2) s += std::wstring(L" ") + words[rng() % 10];
    pairs += s + L"=t" + std::to_wstring(i) + L"\r\n";
    phrases.push_back(s);
  }
  ASSERT_EQ(Install(File(pairs)), 1);
  const LangTable* t = lang_Table();
  auto fold = [](std::wstring s) {
    for (auto& c : s) c = lang_Lower(c);
    return s;
  };
  std::vector<wchar_t> got(kLangMaxSide + 1);
  for (const std::wstring& p : phrases) {
    for (bool ignoreCase : {false, true}) {
      const wchar_t* expected = nullptr;
      for (int i = 0; i < t->count && !expected; i++)
        if (ignoreCase ? fold(t->sources[i]) == fold(p) : p == t->sources[i]) expected = t->targets[i];
      ASSERT_NE(expected, nullptr);
      ASSERT_EQ(lang_Lookup(p.c_str(), static_cast<int>(p.size()), ignoreCase, got.data()), 1);
      EXPECT_STREQ(got.data(), expected) << (ignoreCase ? "ignoring case: " : "exact: ") << p.size();
    }
  }
  EXPECT_EQ(lang_Lookup(L"", 0, true, got.data()), 0);
  EXPECT_EQ(lang_Lookup(L"open fil", 8, true, got.data()), 0);
  EXPECT_EQ(lang_Lookup(L"open filex", 9, false, got.data()), 1);  // only the first 9 characters count
}

TEST_F(LangCore, NumbersAreMaskedOnlyWhenThatKnowsMore) {
  // Numbers before the first or after the last letter lie outside the translated part anyway, so
  // masked pairs are about numbers between words.
  ASSERT_EQ(Install(File(L"file 10 of 11 done=Datei 10 von 11 fertig\r\n"
                         L"from 10 to 11 now=bis 11 ab 10 jetzt\r\n"
                         L"items: 10 left=Elemente: 10 \u00fcbrig\r\n"
                         L"code A10 ok=Kode A10 ok\r\n"
                         L"page 3 of the guide=Seite 3 des Handbuchs\r\n"
                         L"item 12 left=Posten zw\u00f6lf \u00fcbrig\r\n"
                         L"item 10 left=Posten 10 \u00fcbrig\r\n"
                         L"colour=color\r\n")),
            1);
  struct Row {
    const char* name;
    const wchar_t* text;
    const wchar_t* expected;
  } rows[] = {
      {"two numbers", L"file 3 of 7 done", L"Datei 3 von 7 fertig"},
      {"placeholder values themselves", L"file 11 of 10 done", L"Datei 11 von 10 fertig"},
      {"numbers reordered", L"from 2 to 5000 now", L"bis 5000 ab 2 jetzt"},
      {"number forms", L"items: -2.5e+3 left", L"Elemente: -2.5e+3 \u00fcbrig"},
      {"literal number pair still wins", L"page 3 of the guide", L"Seite 3 des Handbuchs"},
      {"equal cover keeps the literal pair", L"item 12 left", L"Posten zw\u00f6lf \u00fcbrig"},
      {"other numbers take the masked pair", L"item 13 left", L"Posten 13 \u00fcbrig"},
      {"number after a letter is not masked", L"code A3 ok", L"code A3 ok"},
      {"numbers outside the letters", L"3 colour 4", L"3 color 4"},
      {"number between plain words", L"colour 5 colour", L"color 5 color"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Tr(row.text), row.expected);
  }
}

TEST_F(LangCore, WithoutNumberPairsNumbersStayPlain) {
  ASSERT_EQ(Install(File(L"file=Datei\r\nof=von\r\n")), 1);
  EXPECT_FALSE(lang_Table()->digitSources);
  EXPECT_EQ(Tr(L"file 3 of 7 x"), L"Datei 3 von 7 x");
}

TEST_F(LangCore, MaskingPutsEveryNumberBack) {
  ASSERT_EQ(Install(File(L"zz 10=yy 10\r\n")), 1);
  // More numbers than placeholders: the first 1024 are masked, the rest stay as they are; nothing
  // translates, so the text must come back unchanged.
  std::wstring text;
  for (int i = 0; i < 1100; i++) text += std::to_wstring(i * 7) + L" ";
  text += L"end";
  std::vector<wchar_t> buf(3 * kLangDestChars);
  LangOut out;
  lang_OutInit(&out, buf.data(), static_cast<int>(buf.size()));
  int known = -1;
  ASSERT_EQ(lang_TranslatePhraseMasked(text.c_str(), static_cast<int>(text.size()), &out, &known), 1);
  EXPECT_EQ(std::wstring(buf.data()), text);
  EXPECT_EQ(known, 0);
  lang_OutInit(&out, buf.data(), static_cast<int>(buf.size()));
  std::wstring one = L"zz 1234.5";
  ASSERT_EQ(lang_TranslatePhraseMasked(one.c_str(), static_cast<int>(one.size()), &out, &known), 1);
  EXPECT_STREQ(buf.data(), L"yy 1234.5");
  EXPECT_EQ(known, 5);
}

TEST_F(LangCore, OutputIsCutAtItsCapacity) {
  wchar_t buf[6];
  LangOut out;
  lang_OutInit(&out, buf, 6);
  lang_OutAppend(&out, L"abc", 3);
  EXPECT_FALSE(out.cut);
  lang_OutAppend(&out, L"defg", 4);
  EXPECT_TRUE(out.cut);
  EXPECT_STREQ(buf, L"abcde");
  lang_OutAppend(&out, L"h", 1);
  EXPECT_STREQ(buf, L"abcde");
}

}  // namespace
