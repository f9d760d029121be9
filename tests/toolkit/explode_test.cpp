// The explode flash: its growth curve, and the real window it opens and closes again.
#include <gtest/gtest.h>

#include <windows.h>

#include "negora/toolkit/explode.h"
#include "tests/support/testkit.h"

TEST(Explode, StrengthFollowsTheFifthPower) {
  struct Row {
    int64_t elapsed;
    double strength;
  } rows[] = {{-5, 0.0}, {0, 0.0}, {75, 1.0 / 32}, {120, 0.32768}, {150, 1.0}, {1000, 1.0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.elapsed);
    EXPECT_NEAR(row.strength, fx_ExplodeStrength(row.elapsed), 1e-12);
  }
}

TEST(Explode, AWindowCentredOnThePointThatGoesAwayByItself) {
  HWND owner =
      CreateWindowW(L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, owner);
  const POINT at = {50, 60};
  HWND flash = fx_Explode(owner, &at);
  ASSERT_NE(nullptr, flash);
  wchar_t name[32];
  GetClassNameW(flash, name, 32);
  EXPECT_STREQ(L"guifx_Explode", name);
  RECT r;
  GetWindowRect(flash, &r);
  EXPECT_EQ(150 - 128, r.left);
  EXPECT_EQ(160 - 128, r.top);
  EXPECT_EQ(256, r.right - r.left);
  EXPECT_EQ(256, r.bottom - r.top);
  const LONG ex = GetWindowLongW(flash, GWL_EXSTYLE);
  EXPECT_TRUE(ex & WS_EX_TOPMOST);
  EXPECT_TRUE(ex & WS_EX_NOACTIVATE);
  EXPECT_EQ(HTTRANSPARENT, SendMessageW(flash, WM_NCHITTEST, 0, MAKELPARAM(150, 160)));
  EXPECT_NE(flash, GetActiveWindow());
  EXPECT_TRUE(testkit::WaitUntil([&] { return !IsWindow(flash); }, 3000, 5, true));

  // Without a point: the window's centre.
  flash = fx_Explode(owner, nullptr);
  ASSERT_NE(nullptr, flash);
  GetWindowRect(flash, &r);
  EXPECT_EQ(100 + 200 - 128, r.left);
  EXPECT_EQ(100 + 150 - 128, r.top);
  EXPECT_TRUE(testkit::WaitUntil([&] { return !IsWindow(flash); }, 3000, 5, true));
  DestroyWindow(owner);
  EXPECT_EQ(nullptr, fx_Explode(nullptr, nullptr));
}
