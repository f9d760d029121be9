// The plug-in host's result messages and its extension tables.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "negora/output/plghost/plugin_table.h"

namespace {

std::wstring message(int32_t code, const wchar_t* module, const wchar_t* hint) {
  wchar_t text[kPlgMessageChars];
  const int n = plg_ResultMessage(code, module, hint, text);
  EXPECT_EQ(n, int(std::wcslen(text)));
  return text;
}

TEST(PluginMessage, EachCodeWithModuleAndHint) {
  const struct {
    int32_t code;
    const wchar_t *module, *hint;
    std::wstring text;
  } cases[] = {
      {1, nullptr, nullptr, L"Success: The operation completed successfully"},
      {3, L"", L"", L"Success: Operation completed successfully for 3 items"},
      {-1, nullptr, nullptr, L"Error: The file format is not supported; the required plug-in is missing"},
      {-1, L"System", nullptr,
       L"Error: The file format is not supported; the required plug-in is missing\n\nReporting Module: System"},
      {-23, L"C:\\Tessaro\\Plugins\\png\\fxmod04.dll", L"disk full",
       L"Error: Cannot write data to the file, check disk space\n\nReporting Module: fxmod04.dll\n\nHint: \ndisk full"},
      {-15, L"ab", nullptr, L"Error: This plug-in requires flattened single-layer images"},  // two characters: no line
      {-99, nullptr, nullptr, L"Cancelled: The operation was cancelled by the user"},
      {-4, nullptr, nullptr, L"Error: An unknown error occurred"},
      {0, nullptr, nullptr, L"Error: An unknown error occurred"},
      {-1000, nullptr, nullptr, L"Error: An unknown error occurred"},
      {-7, nullptr, nullptr, L"Error: A I/O device error occurred"},
  };
  for (const auto& c : cases) EXPECT_EQ(message(c.code, c.module, c.hint), c.text) << c.code;

  // A long hint is cut at 255 characters.
  const std::wstring hint(400, L'h');
  const std::wstring cut = message(-2, L"x.dll", hint.c_str());
  EXPECT_EQ(cut.size(), 255u);
  EXPECT_EQ(cut.substr(0, 33), L"Error: An internal error occurred");
}

// A finder that knows a few of the built-in files.
void find(const wchar_t* file, wchar_t* path, void*) {
  if (std::wcscmp(file, L"fxmod04.dll") == 0) std::wcscpy(path, L"C:\\Plugins\\png\\fxmod04.dll");
  if (std::wcscmp(file, L"fxmod07.dll") == 0) std::wcscpy(path, L"C:\\Plugins\\fxmod07.dll");
}

std::wstring lookup(const PlgTable& t, const wchar_t* extension) {
  wchar_t path[kPlgPathChars];
  const int found = plg_TableLookup(&t, extension, path);
  EXPECT_EQ(found, path[0] ? 1 : 0);
  return path;
}

TEST(PluginTable, BuiltFromTheRowsLookedUpWithoutCaseAndCurrentOnlyInItsHour) {
  PlgTable t;
  plg_TableBuild(&t, find, nullptr);
  EXPECT_EQ(t.magic, kPlgTableMagic);
  EXPECT_EQ(lookup(t, L".png"), L"C:\\Plugins\\png\\fxmod04.dll");
  EXPECT_EQ(lookup(t, L".PNG"), L"C:\\Plugins\\png\\fxmod04.dll");
  EXPECT_EQ(lookup(t, L".jp2"), L"C:\\Plugins\\fxmod07.dll");
  EXPECT_EQ(lookup(t, L".j2k"), L"C:\\Plugins\\fxmod07.dll");
  EXPECT_EQ(lookup(t, L".bmp"), L"");  // a row whose file was not found
  EXPECT_EQ(lookup(t, L".pn"), L"");
  EXPECT_EQ(lookup(t, L".pngx"), L"");
  int rows = 0;
  while (plg_BuiltInRow(rows)) ++rows;
  EXPECT_EQ(rows, 18);
  EXPECT_EQ(t.entries[17].extension[1], uint16_t('c'));  // ".cur", the last row
  EXPECT_EQ(t.entries[18].extension[0], 0);

  // The first moment of an hour, its last one and the next hour.
  const uint64_t ten = 133789032000000000ull;
  const uint32_t hour = plg_HourOf(ten);
  EXPECT_EQ(plg_HourOf(ten + 35999999999ull), hour);
  EXPECT_EQ(plg_HourOf(ten + 36000000000ull), hour + 1);
  t.hour = hour;
  EXPECT_TRUE(plg_TableCurrent(&t, hour));
  EXPECT_FALSE(plg_TableCurrent(&t, hour + 1));
  t.magic = 0;
  EXPECT_FALSE(plg_TableCurrent(&t, hour));
  EXPECT_EQ(lookup(t, L".png"), L"") << "an unbuilt table answers nothing";
}

TEST(PluginTable, RememberingRenewsOrPushesInButNeverTheJpegRow) {
  PlgTable t;
  plg_TableBuild(&t, find, nullptr);
  const PlgTable before = t;
  EXPECT_EQ(plg_TableRemember(&t, L".JPG", L"C:\\Plugins\\other.dll", 7), 0);
  EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0) << ".jpg is never remembered";

  // An extension with a row: its path changes, the rest stays; the stamp is renewed.
  EXPECT_EQ(plg_TableRemember(&t, L".png", L"C:\\Plugins\\better.dll", 9), 1);
  EXPECT_EQ(lookup(t, L".png"), L"C:\\Plugins\\better.dll");
  EXPECT_EQ(t.hour, 9u);
  EXPECT_EQ(std::memcmp(&t.entries[0], &before.entries[0], sizeof t.entries[0]), 0);

  // A new one goes first, lower-cased and cut to nine characters; the others move down one place.
  EXPECT_EQ(plg_TableRemember(&t, L".QOIEXTRA12", L"C:\\Plugins\\qoi.dll", 9), 1);
  wchar_t ext[kPlgExtensionChars];
  for (int i = 0; i < kPlgExtensionChars; ++i) ext[i] = wchar_t(t.entries[0].extension[i]);
  EXPECT_STREQ(ext, L".qoiextra");
  EXPECT_EQ(lookup(t, L".qoiextra"), L"C:\\Plugins\\qoi.dll");
  EXPECT_EQ(std::memcmp(&t.entries[1], &before.entries[0], sizeof t.entries[0]), 0);

  // A full table drops its last entry.
  for (int i = 0; i < kPlgTableEntries; ++i) {
    const std::wstring e = L".e" + std::to_wstring(i);
    plg_TableRemember(&t, e.c_str(), L"C:\\Plugins\\x.dll", 9);
  }
  EXPECT_EQ(lookup(t, L".e0"), L"C:\\Plugins\\x.dll");
  EXPECT_EQ(lookup(t, L".qoiextra"), L"") << "pushed out";
}

}  // namespace
