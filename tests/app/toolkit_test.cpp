// The toolkit parts of the shell: scaling and clock, the UI font set, the shield bitmap, the help
// launcher and the about text.
#include <gtest/gtest.h>

#include "negora/toolkit/about.h"
#include "negora/toolkit/fonts.h"
#include "negora/toolkit/help.h"
#include "negora/toolkit/shield.h"
#include "negora/toolkit/ui.h"
#include "shared/dpi.h"
#include "tests/app/fixture.h"

using namespace shelltest;

TEST(Scaling, ResolutionRoundsDownToMultiplesOf24AndNeverBelow96) {
  struct Row {
    int reading, dpi;
  } rows[] = {{72, 96}, {96, 96}, {119, 96}, {120, 120}, {143, 120}, {144, 144}, {192, 192}, {200, 192}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reading);
    EXPECT_EQ(dpi_FromReading(row.reading), row.dpi);
  }
  EXPECT_EQ(dpi_Scale(28, 96), 28);
  EXPECT_EQ(dpi_Scale(28, 144), 42);
  EXPECT_EQ(dpi_Scale(5, 120), 6);    // 6.25
  EXPECT_EQ(dpi_Scale(10, 120), 13);  // 12.5 rounds to nearest, away from zero
  EXPECT_EQ(dpi_Scale(-2, 120), -3);  // -2.5
  EXPECT_GE(ui_Dpi(), 96);
  EXPECT_EQ(ui_Dpi() % 24, 0);
}

TEST(Clock, MillisecondsRoundAndOverflowGivesMinusOne) {
  EXPECT_EQ(clock_MillisOf(0.0014), 1);
  EXPECT_EQ(clock_MillisOf(0.0015), 2);
  EXPECT_EQ(clock_MillisOf(2147483.6465), 2147483646);
  EXPECT_EQ(clock_MillisOf(3e6), -1);
  // Against the system's tick count: 30 ms of it pass between the two readings.
  const int64_t a = clock_Now();
  const ULONGLONG ticks = GetTickCount64();
  testkit::WaitUntil([ticks] { return GetTickCount64() - ticks >= 30; }, 1000, 1);
  const int64_t b = clock_Now();
  EXPECT_GE(clock_Millis(a, b), 25);
  EXPECT_LT(clock_Millis(a, b), 1000);
  EXPECT_NEAR(clock_Seconds(a, b) * 1000, clock_Millis(a, b), 1.0);
}

TEST(Fonts, ChoiceFollowsTheInstalledFaces) {
  struct Row {
    int font;
    bool segoe, calibri;
    const wchar_t* face;
    int height;
    int bold;
  } rows[] = {
      {kFontNormal, true, true, L"Segoe UI", 13, 0},       {kFontNormal, false, true, L"Calibri", 14, 0},
      {kFontNormal, false, false, L"Arial", 12, 0},        {kFontBoldHeading, true, true, L"Calibri", 16, 1},
      {kFontBoldHeading, true, false, L"Arial", 14, 1},    {kFontLargeText, false, false, L"Comic Sans MS", 16, 0},
      {kFontLargeHeading, false, true, L"Calibri", 21, 1}, {kFontSmallBold, false, false, L"Arial", 10, 1},
      {kFontMediumBold, false, true, L"Calibri", 12, 1},   {kFontSmallText, false, false, L"Arial", 10, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.font);
    const FontChoice c = font_Choose(row.font, row.segoe, row.calibri);
    EXPECT_STREQ(c.face, row.face);
    EXPECT_EQ(c.height96, row.height);
    EXPECT_EQ(c.bold, row.bold);
  }
}

TEST(Fonts, InstalledFacesAndTheFirstOfAList) {
  EXPECT_TRUE(font_IsInstalled(L"Tahoma"));
  EXPECT_FALSE(font_IsInstalled(L"No Such Face Anywhere"));
  EXPECT_FALSE(font_IsInstalled(L""));
  wchar_t face[LF_FACESIZE];
  HFONT font = font_FirstInstalled(L"No Such Face;Tahoma;Arial", 16, face);
  ASSERT_TRUE(font);
  EXPECT_STREQ(face, L"Tahoma");
  DeleteObject(font);
  EXPECT_EQ(font_LoadAll(), 1);
  for (int i = 0; i < kFontCount; ++i) EXPECT_TRUE(font_Get(i)) << i;
  EXPECT_FALSE(font_Get(kFontCount));
}

TEST(Shield, SmallIconSizedWithTransparentCorners) {
  HBITMAP shield = shield_CreateBitmap();
  if (!shield) GTEST_SKIP() << "the system has no shield icon";
  DIBSECTION dib = {};
  ASSERT_EQ(GetObjectW(shield, sizeof dib, &dib), int(sizeof dib));
  EXPECT_EQ(dib.dsBm.bmWidth, GetSystemMetrics(SM_CXSMICON));
  EXPECT_EQ(dib.dsBm.bmBitsPixel, 32);
  const auto* px = static_cast<const uint32_t*>(dib.dsBm.bmBits);
  const int side = dib.dsBm.bmWidth;
  EXPECT_EQ(px[0] >> 24, 0u) << "corner transparent";
  EXPECT_GT(px[(side / 2) * side + side / 2] >> 24, 128u) << "centre drawn";
  DeleteObject(shield);
}

TEST(Help, TopicPages) {
  struct Row {
    int topic;
    const wchar_t* page;
  } rows[] = {{16385, L"negora_intro.htm"},
              {16386, L"negora_camsetup.htm"},
              {16387, L"negora_adjustments.htm"},
              {6275, L"easel_objects_meta_mark.htm"},
              {0, L"index.htm"},
              {12345, L"index.htm"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.topic);
    EXPECT_STREQ(help_TopicPage(row.topic), row.page);
  }
}

// The help viewer takes the help file and the page as one argument: quoted when the path has blanks,
// so that a suite installed under "Program Files" opens its help.
TEST(Help, ViewerArgument) {
  struct Row {
    const char* name;
    const wchar_t* file;
    int capacity;
    int result;
    const wchar_t* parameter;
  } rows[] = {
      {"plain path", L"C:\\Suite\\Help.chm", 64, 1, L"C:\\Suite\\Help.chm::/negora_camsetup.htm"},
      {"folder with blanks", L"C:\\Program Files\\Tessaro Suite\\Help.chm", 80, 1,
       L"\"C:\\Program Files\\Tessaro Suite\\Help.chm::/negora_camsetup.htm\""},
      {"tab in the path", L"C:\\a\tb\\Help.chm", 64, 1, L"\"C:\\a\tb\\Help.chm::/negora_camsetup.htm\""},
      {"too small", L"C:\\Suite\\Help.chm", 20, 0, L""},
      {"room without the quotes only", L"C:\\S p\\Help.chm", 39, 0, L""},
      {"room with the quotes", L"C:\\S p\\Help.chm", 40, 1, L"\"C:\\S p\\Help.chm::/negora_camsetup.htm\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    wchar_t parameter[80];
    ASSERT_LE(row.capacity, 80);
    EXPECT_EQ(help_Parameter(parameter, row.capacity, row.file, kHelpCameraSetup), row.result);
    EXPECT_STREQ(parameter, row.parameter);
  }
}

TEST(Help, MissingHelpFileIsNamedAndNothingStarts) {
  BoxWatcher watcher;
  EXPECT_EQ(help_Show(nullptr, kHelpContents), 0);
  Box box = watcher.result();
  EXPECT_EQ(box.caption, L"File not found!!");
  EXPECT_EQ(box.text, L"Tessaro could not find \"Help.chm\"");
}

TEST(About, SupersamplingFactor) {
  struct Row {
    int dpi, r;
  } rows[] = {{96, 5}, {120, 5}, {144, 4}, {192, 3}, {288, 2}, {576, 1}, {1200, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.dpi);
    EXPECT_EQ(about_Supersampling(row.dpi), row.r);
  }
}

TEST(About, TextIsMeasuredWithGapsAndEmptyLinesKeepTheirHeight) {
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = font_FirstInstalled(L"Tahoma", 20, nullptr);
  SelectObject(dc, font);
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  const int h = tm.tmHeight;
  SIZE one = {}, three = {};
  about_SetText(L"Wide line of text");
  const int n1 = about_RenderText(dc, 0, 0, 0, &one, 0);
  EXPECT_EQ(n1, 17);
  EXPECT_EQ(one.cy, h);
  about_SetText(L"A\n\nB\tC\r\n");
  const int n3 = about_RenderText(dc, 0, 0, 0, &three, 50);
  // "A", " ", "B    C", "" : the empty second line keeps a blank, the tab is four blanks, no CR.
  EXPECT_EQ(n3, int(wcslen(L"A\n \nB    C\n")));
  const int gap = (50 * h + 50) / 100;
  EXPECT_EQ(three.cy, 4 * (h + gap));
  SIZE wide = {};
  GetTextExtentPoint32W(dc, L"B    C", 6, &wide);
  EXPECT_GE(three.cx, wide.cx);
  EXPECT_LE(three.cx, wide.cx + 4);
  DeleteDC(dc);
  DeleteObject(font);
}
