// The tool windows' fader: the fade rule, and real layered windows driven by a test clock.
#include <gtest/gtest.h>

#include <windows.h>

#include "negora/toolkit/fader.h"

TEST(FaderStep, FullThenSlideThenLow) {
  struct Row {
    int64_t elapsed;
    int opacity, interval;
    bool hide;
  } rows[] = {
      {0, 255, 249, false},  {1999, 255, 249, false}, {2000, 255, 25, false},  {3000, 160, 25, false},
      {3999, 64, 25, false}, {4000, 64, 999, false},  {90000, 64, 999, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.elapsed);
    const FaderStep step = fader_Step(row.elapsed, 64, 255);
    EXPECT_EQ(row.opacity, step.opacity);
    EXPECT_EQ(row.interval, step.interval);
    EXPECT_EQ(row.hide, step.hide);
  }
  EXPECT_EQ(255, fader_Step(0, 0, 400).opacity);  // high is clamped
  EXPECT_TRUE(fader_Step(4000, 0, 255).hide);
  EXPECT_FALSE(fader_Step(3999, 0, 255).hide);
}

namespace {

uint32_t g_now;
uint32_t test_clock() { return g_now; }

class FaderWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    fader_SetClock(test_clock);
    g_now = 1000;
    // The pointer far from the window, which sits at the far side of the screen.
    SetCursorPos(0, 0);
    window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"STATIC", L"tool", WS_POPUP | WS_VISIBLE, 300, 300,
                             120, 80, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    fader = Fader{window, 7, 0, 0, 64, 255, false, false};
  }
  void TearDown() override {
    DestroyWindow(window);
    fader_SetClock(nullptr);
  }
  int opacity() {
    if (!(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_LAYERED)) return 256;
    BYTE alpha = 0;
    DWORD flags = 0;
    if (!GetLayeredWindowAttributes(window, nullptr, &alpha, &flags)) return -1;
    return alpha;
  }
  int at(uint32_t elapsed) {
    g_now = 1000 + elapsed;
    fader_Tick(&fader);
    return opacity();
  }
  HWND window = nullptr;
  Fader fader = {};
};

}  // namespace

TEST_F(FaderWindow, FadesOnTheClockAndWakesToFull) {
  fader_Start(&fader);
  EXPECT_EQ(255, opacity());
  EXPECT_EQ(25, fader.interval);
  EXPECT_EQ(255, at(0));
  EXPECT_EQ(249, fader.interval);
  EXPECT_EQ(255, at(1999));
  EXPECT_EQ(255, at(2000));
  EXPECT_EQ(25, fader.interval);
  EXPECT_EQ(160, at(3000));
  EXPECT_EQ(64, at(3999));
  EXPECT_EQ(64, at(4000));
  EXPECT_EQ(999, fader.interval);
  EXPECT_TRUE(IsWindowVisible(window));
  fader_Wake(&fader);
  EXPECT_EQ(255, opacity());
  EXPECT_EQ(249, fader.interval);
  EXPECT_EQ(255, at(4000 + 1999));  // the wake counts as activity
}

TEST_F(FaderWindow, ThePointerOnTheWindowKeepsItFull) {
  fader_Start(&fader);
  SetCursorPos(350, 330);
  POINT pt;
  GetCursorPos(&pt);
  if (pt.x != 350 || pt.y != 330) GTEST_SKIP() << "the pointer cannot be moved here";
  EXPECT_EQ(255, at(3000));
  EXPECT_EQ(255, at(5000));
  SetCursorPos(0, 0);
  EXPECT_EQ(255, at(5000 + 1999));
  EXPECT_EQ(64, at(5000 + 4000));
}

TEST_F(FaderWindow, LowZeroHidesAndWakeShowsAgain) {
  fader.low = 0;
  fader_Start(&fader);
  at(4000);
  EXPECT_FALSE(IsWindowVisible(window));
  fader_Wake(&fader);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(255, opacity());
}

TEST_F(FaderWindow, APinnedWindowStaysOpaque) {
  fader_Start(&fader);
  fader.pinned = true;
  EXPECT_EQ(256, at(6000));  // no layering at all
  EXPECT_EQ(999, fader.interval);
  fader_Wake(&fader);
  EXPECT_EQ(256, opacity());
  fader.pinned = false;
  EXPECT_EQ(64, at(6000 + 4000));
}
