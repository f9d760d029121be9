// The theme functions taken at run time: all five or none, once per run.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "negora/toolkit/theme.h"

class Theme : public ::testing::Test {
 protected:
  void TearDown() override { theme_ResetForTest(nullptr); }
};

TEST_F(Theme, TheSystemLibraryGivesAllFive) {
  theme_ResetForTest(nullptr);
  ASSERT_TRUE(theme_Available());
  const ThemeFunctions* f = theme_Functions();
  ASSERT_NE(nullptr, f);
  EXPECT_NE(nullptr, f->open_theme_data);
  EXPECT_NE(nullptr, f->close_theme_data);
  EXPECT_NE(nullptr, f->draw_theme_background);
  EXPECT_NE(nullptr, f->draw_theme_parent_background);
  EXPECT_NE(nullptr, f->is_theme_background_partially_transparent);
}

TEST_F(Theme, AMissingLibraryMeansNoThemesForTheRestOfTheRun) {
  theme_ResetForTest(L"tes_no_such_theme_library.dll");
  EXPECT_FALSE(theme_Available());
  EXPECT_EQ(nullptr, theme_Functions());
  EXPECT_FALSE(theme_Available());  // not tried again
}

// A library that is there but lacks the functions is let go again; nothing half-loaded stays.
TEST_F(Theme, ALibraryWithoutTheFunctionsIsReleased) {
  // A system library that this process has not loaded yet, so that its release shows.
  const wchar_t* name = nullptr;
  for (const wchar_t* candidate : {L"mpr.dll", L"wtsapi32.dll", L"dwmapi.dll", L"version.dll", L"msimg32.dll"}) {
    if (!GetModuleHandleW(candidate)) {
      name = candidate;
      break;
    }
  }
  if (!name) GTEST_SKIP() << "every candidate library is loaded in this process already";
  theme_ResetForTest(name);
  EXPECT_FALSE(theme_Available());
  EXPECT_EQ(nullptr, theme_Functions());
  EXPECT_EQ(nullptr, GetModuleHandleW(name));
}

// Only the system folder is searched: a working copy of the theme library beside the program, under
// a name the system folder lacks, is not taken.
TEST_F(Theme, OnlyTheSystemFolderIsSearched) {
  wchar_t exe[MAX_PATH], system[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, exe, MAX_PATH), 0u);
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  std::wstring planted = exe;
  planted = planted.substr(0, planted.rfind(L'\\') + 1) + L"tes_planted_theme.dll";
  ASSERT_TRUE(CopyFileW((std::wstring(system) + L"\\uxtheme.dll").c_str(), planted.c_str(), FALSE));
  theme_ResetForTest(L"tes_planted_theme.dll");
  EXPECT_FALSE(theme_Available());
  theme_ResetForTest(nullptr);
  DeleteFileW(planted.c_str());
}
