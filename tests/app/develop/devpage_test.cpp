// The camera setup pages as conversions between the develop settings and control texts.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <string>

#include "negora/app/develop/devpage.h"
#include "negora/app/develop/devset.h"

namespace {

DevelopSettings Defaults() {
  DevelopSettings s;
  devset_Defaults(&s);
  return s;
}

void SetText(PageControls* page, int32_t id, const wchar_t* text) {
  PageControl* c = devpage_Find(page, id);
  ASSERT_NE(nullptr, c) << id;
  std::wcsncpy(c->text, text, kPageTextChars - 1);
}

void SetChecked(PageControls* page, int32_t id, int checked) {
  PageControl* c = devpage_Find(page, id);
  ASSERT_NE(nullptr, c) << id;
  c->checked = checked;
}

std::wstring Text(PageControls* page, int32_t id) {
  PageControl* c = devpage_Find(page, id);
  return c ? c->text : L"<missing>";
}

TEST(Devset, ResetStoresTheDefaults) {
  DevelopSettings* s = devset_Settings();
  std::memset(s, 0x5A, sizeof *s);
  ASSERT_EQ(1, devset_Reset());
  EXPECT_EQ(1, s->white_balance);
  for (float m : s->custom_multipliers) EXPECT_EQ(1.0f, m);
  EXPECT_EQ(0, s->grey_box[0]);
  EXPECT_EQ(0, s->grey_box[1]);
  EXPECT_EQ(9999, s->grey_box[2]);
  EXPECT_EQ(9999, s->grey_box[3]);
  EXPECT_EQ(0, s->highlight_mode);
  EXPECT_EQ(3, s->quality);
  EXPECT_EQ(0, s->four_color_rgb + s->no_auto_bright + s->no_stretch_rotate + s->use_embedded_matrix);
  EXPECT_EQ(1, s->auto_thresholds);
  EXPECT_EQ(4096, s->saturation);
  EXPECT_EQ(64, s->denoise);
  EXPECT_EQ(0, s->median_filter);
  EXPECT_EQ(0, s->median_passes);
  EXPECT_EQ(0, s->correct_aberration);
  EXPECT_EQ(1.0001, s->aberration_red);
  EXPECT_EQ(0.9999, s->aberration_blue);
  EXPECT_EQ(1, s->srgb_gamma);
  EXPECT_EQ(2.222, s->gamma_power);
  EXPECT_EQ(4.5, s->gamma_toe);
  EXPECT_EQ(0, s->dead_pixel_file[0]);
  EXPECT_EQ(0, s->dark_frame_file[0]);
  // Padding and unused characters are zero as well: the record was filled with zeros first.
  DevelopSettings d = Defaults();
  EXPECT_EQ(0, std::memcmp(&d, s, sizeof d));
}

TEST(DevPage, NumberReading) {
  struct U {
    const wchar_t* text;
    uint32_t value;
  } unsigned_rows[] = {{L"42", 42},        {L"   42", 42}, {L"-5", 0},
                       {L"12.7", 12},      {L"12abc", 12}, {L"abc", 0},
                       {L"", 0},           {L"+3", 0},     {L"4294967295", 4294967295u},
                       {L"4294967296", 0}, {L"\t7", 0}};
  for (const U& row : unsigned_rows) EXPECT_EQ(row.value, devpage_ReadUnsigned(row.text)) << row.text;
  struct S {
    const wchar_t* text;
    int32_t value;
  } signed_rows[] = {{L"-5", -5},        {L"  -12x", -12},          {L"-", 0},  {L"17", 17}, {L"2147483647", INT_MAX},
                     {L"2147483648", 0}, {L"-2147483648", INT_MIN}, {L"- 3", 0}};
  for (const S& row : signed_rows) EXPECT_EQ(row.value, devpage_ReadSigned(row.text)) << row.text;
  EXPECT_EQ(2.4, devpage_ReadDouble(L"2.4"));
  EXPECT_EQ(12.7, devpage_ReadDouble(L" 12.7abc"));
  EXPECT_EQ(0.0, devpage_ReadDouble(L"x1"));
  EXPECT_EQ(0.0, devpage_ReadDouble(nullptr));
  wchar_t text[32];
  devpage_FormatDouble(text, 32, 2.222);
  EXPECT_STREQ(L"2.222", text);
  devpage_FormatDouble(text, 32, 1.0 / 3);
  EXPECT_STREQ(L"0.33333", text);
  devpage_FormatDouble(text, 32, 123456789.0);
  EXPECT_STREQ(L"1.2346e+08", text);
}

TEST(DevPage, AberrationShownInHundredthsOfAPercent) {
  struct Row {
    double factor;
    int32_t shown;
  } rows[] = {{1.0001, 1}, {0.9999, -1}, {1.0, 0},     {1.00127, 13}, {1.00125, 13},  {0.99875, -13},
              {1.5, 5000}, {2.0, 9999},  {0.0, -9999}, {1e300, 9999}, {-1e300, -9999}};
  for (const Row& row : rows) EXPECT_EQ(row.shown, devpage_AberrationShown(row.factor)) << row.factor;
  EXPECT_EQ(0, devpage_AberrationShown(std::nan("")));
  EXPECT_DOUBLE_EQ(1.00127, devpage_AberrationFactor(L"12.7"));
  EXPECT_DOUBLE_EQ(0.9999, devpage_AberrationFactor(L"-1"));
  EXPECT_DOUBLE_EQ(1.0, devpage_AberrationFactor(L"junk"));
}

TEST(DevPage, DefaultsAsTheGammaPageShowsThem) {
  const DevelopSettings s = Defaults();
  PageControls page;
  ASSERT_EQ(1, devpage_Load(kPageGamma, &s, &page));
  EXPECT_EQ(1, devpage_Find(&page, 1011)->checked);
  EXPECT_EQ(L"2.222", Text(&page, 1041));
  EXPECT_EQ(L"4.5", Text(&page, 1042));
  EXPECT_EQ(0, devpage_Find(&page, 1041)->enabled);
  EXPECT_EQ(0, devpage_Find(&page, 1042)->enabled);
  EXPECT_EQ(1, devpage_Find(&page, 1012)->checked);
  EXPECT_EQ(L"4096", Text(&page, 1043));
  EXPECT_EQ(L"64", Text(&page, 1044));
  EXPECT_EQ(0, devpage_Find(&page, 1043)->enabled);
  EXPECT_EQ(0, devpage_Find(&page, 1044)->enabled);

  DevelopSettings manual = s;
  manual.srgb_gamma = 0;
  manual.auto_thresholds = 0;
  ASSERT_EQ(1, devpage_Load(kPageGamma, &manual, &page));
  EXPECT_EQ(1, devpage_Find(&page, 1041)->enabled);
  EXPECT_EQ(1, devpage_Find(&page, 1044)->enabled);
  SetText(&page, 1043, L"-5");
  SetText(&page, 1044, L"  300 ");
  SetText(&page, 1041, L"2.4");
  SetText(&page, 1042, L"nonsense");
  ASSERT_EQ(1, devpage_Store(&page, &manual));
  EXPECT_EQ(0, manual.saturation);
  EXPECT_EQ(300, manual.denoise);
  EXPECT_EQ(2.4, manual.gamma_power);
  EXPECT_EQ(0.0, manual.gamma_toe);
}

TEST(DevPage, RadioGroups) {
  struct Row {
    int32_t page, value, checked_id;
  } loads[] = {{kPageWhiteBalance, 0, 1021},  {kPageWhiteBalance, 1, 1022},  {kPageWhiteBalance, 3, 1024},
               {kPageWhiteBalance, 4, 1025},  {kPageWhiteBalance, 7, 1021},  {kPageWhiteBalance, -1, 1021},
               {kPageInterpolation, 0, 1021}, {kPageInterpolation, 2, 1023}, {kPageInterpolation, 3, 1024},
               {kPageInterpolation, 9, 1021}};
  for (const Row& row : loads) {
    SCOPED_TRACE(::testing::Message() << row.page << " value " << row.value);
    DevelopSettings s = Defaults();
    (row.page == kPageWhiteBalance ? s.white_balance : s.quality) = row.value;
    PageControls page;
    ASSERT_EQ(1, devpage_Load(row.page, &s, &page));
    for (int id = 1021; id <= 1025; ++id) {
      const PageControl* c = devpage_Find(&page, id);
      if (c) {
        EXPECT_EQ(id == row.checked_id ? 1 : 0, c->checked) << id;
      }
    }
  }
  // Store: the highest checked button wins; none checked gives 0.
  DevelopSettings s = Defaults();
  PageControls page;
  devpage_Load(kPageWhiteBalance, &s, &page);
  SetChecked(&page, 1022, 0);
  ASSERT_EQ(1, devpage_Store(&page, &s));
  EXPECT_EQ(0, s.white_balance);
  SetChecked(&page, 1023, 1);
  SetChecked(&page, 1025, 1);
  devpage_Store(&page, &s);
  EXPECT_EQ(4, s.white_balance);
}

TEST(DevPage, HighlightListStoresTheLeadingNumber) {
  DevelopSettings s = Defaults();
  s.highlight_mode = 7;
  PageControls page;
  ASSERT_EQ(1, devpage_Load(kPageInterpolation, &s, &page));
  EXPECT_EQ(7, devpage_Find(&page, 1050)->list_index);
  s.highlight_mode = 0;
  SetText(&page, 1050, L"7 - Rebuild, H/7");
  devpage_Store(&page, &s);
  EXPECT_EQ(7, s.highlight_mode);
  SetText(&page, 1050, L"2 - Mezcla");  // a translated tail keeps its number
  devpage_Store(&page, &s);
  EXPECT_EQ(2, s.highlight_mode);
  SetText(&page, 1050, L"");  // nothing selected
  devpage_Store(&page, &s);
  EXPECT_EQ(0, s.highlight_mode);
  EXPECT_STREQ(L"0 - Clip", devpage_HighlightSource(0));
  EXPECT_STREQ(L"9 - Rebuild, H/9", devpage_HighlightSource(9));
  EXPECT_EQ(nullptr, devpage_HighlightSource(10));
}

TEST(DevPage, ProcessingPageEnablesAndTheAberrationRoundTrip) {
  DevelopSettings s = Defaults();
  PageControls page;
  ASSERT_EQ(1, devpage_Load(kPageProcessing, &s, &page));
  EXPECT_EQ(L"1", Text(&page, 1041));
  EXPECT_EQ(L"-1", Text(&page, 1042));
  EXPECT_EQ(0, devpage_Find(&page, 1041)->enabled);
  EXPECT_EQ(0, devpage_Find(&page, 1043)->enabled);
  SetChecked(&page, 1015, 1);
  SetChecked(&page, 1016, 1);
  SetText(&page, 1043, L"-3");
  SetText(&page, 1041, L"12.7");
  ASSERT_EQ(1, devpage_Store(&page, &s));
  EXPECT_EQ(1, s.median_filter);
  EXPECT_EQ(-3, s.median_passes);
  EXPECT_EQ(1, s.correct_aberration);
  EXPECT_DOUBLE_EQ(1.00127, s.aberration_red);
  EXPECT_DOUBLE_EQ(0.9999, s.aberration_blue);
  ASSERT_EQ(1, devpage_Load(kPageProcessing, &s, &page));
  EXPECT_EQ(L"13", Text(&page, 1041));
  EXPECT_EQ(1, devpage_Find(&page, 1041)->enabled);
  EXPECT_EQ(1, devpage_Find(&page, 1043)->enabled);
}

TEST(DevPage, FilePathsAreCutTo259Characters) {
  DevelopSettings s = Defaults();
  PageControls page;
  ASSERT_EQ(1, devpage_Load(kPageDeadPixels, &s, &page));
  const std::wstring long_path(kPageTextChars - 1, L'x');
  SetText(&page, 1041, long_path.c_str());
  SetText(&page, 1042, L"C:\\frames\\dark.dat");
  ASSERT_EQ(1, devpage_Store(&page, &s));
  EXPECT_EQ(259u, std::wcslen(s.dead_pixel_file));
  EXPECT_STREQ(L"C:\\frames\\dark.dat", s.dark_frame_file);
}

TEST(DevPage, EveryPageGivesBackWhatItShowed) {
  DevelopSettings other = Defaults();
  other.white_balance = 3;
  other.custom_multipliers[0] = 2.5f;
  other.custom_multipliers[3] = 0.75f;
  other.grey_box[0] = 10;
  other.grey_box[3] = 400;
  other.highlight_mode = 5;
  other.quality = 2;
  other.four_color_rgb = 1;
  other.no_stretch_rotate = 1;
  other.use_embedded_matrix = 1;
  other.auto_thresholds = 0;
  other.saturation = 3000;
  other.denoise = 100;
  other.median_filter = 1;
  other.median_passes = 3;
  other.correct_aberration = 1;
  other.aberration_red = 1.0025;
  other.aberration_blue = 0.998;
  other.srgb_gamma = 0;
  other.gamma_power = 2.4;
  other.gamma_toe = 12.92;
  std::wcscpy(other.dead_pixel_file, L"C:\\dead.txt");
  std::wcscpy(other.dark_frame_file, L"C:\\dark.pgm");
  for (const DevelopSettings& original : {Defaults(), other}) {
    DevelopSettings back = Defaults();
    std::memset(&back, 0, sizeof back);
    for (int32_t id : {kPageWhiteBalance, kPageInterpolation, kPageGamma, kPageProcessing, kPageDeadPixels}) {
      PageControls page;
      ASSERT_EQ(1, devpage_Load(id, &original, &page));
      EXPECT_EQ(id, page.dialog_id);
      ASSERT_EQ(1, devpage_Store(&page, &back));
    }
    // The list shows the entry of the mode; the window hands its text back on store.
    EXPECT_EQ(original.highlight_mode, back.highlight_mode);
    EXPECT_EQ(0, std::memcmp(&original, &back, sizeof back));
  }
  PageControls page;
  DevelopSettings s = Defaults();
  EXPECT_EQ(0, devpage_Load(130, &s, &page));
  page.dialog_id = 136;
  EXPECT_EQ(0, devpage_Store(&page, &s));
}

}  // namespace
