// The panel's timing arithmetic: slide-out length, the slide offset along the way, the repeat rule.
#include "negora/app/view/panel_calc.h"

#include <gtest/gtest.h>

namespace {

TEST(PanelCalc, SlideOutTime) {
  struct Row {
    const char* name;
    int width, margin;
    uint32_t ms;
  } rows[] = {
      {"300 wide panel", 300, 20, 2133},
      {"narrow", 40, 20, 400},
      {"scaled margin", 300, 30, 2200},
      {"nothing to slide", -20, 20, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(panel_SlideOutTimeFor(r.width, r.margin), r.ms);
  }
}

// A 300-pixel panel announced for 3500 ms at tick `start`: expiry = start + 3500 + 2133.
TEST(PanelCalc, SlideOffsetOfA3500MsAnnouncement) {
  struct Row {
    const char* name;
    uint32_t elapsed;
    int32_t x;
  } rows[] = {
      {"just shown", 0, 20},         {"last resting moment", 3499, 20},          {"slide begins", 3500, 19},
      {"accelerating", 3633, -69},   {"half way through the slide", 4567, -291}, {"left the workspace", 5133, -300},
      {"at the expiry", 5633, -300},
  };
  for (uint32_t start : {1000u, 0xFFFFF000u}) {  // also across the tick count's wrap
    const uint32_t expiry = start + 3500 + panel_SlideOutTimeFor(300, 20);
    EXPECT_EQ(expiry - start, 5633u);
    for (const Row& r : rows) {
      SCOPED_TRACE(r.name);
      EXPECT_EQ(panel_SlideOffsetAt(expiry, start + r.elapsed, 300, 20, 20), r.x);
    }
  }
}

TEST(PanelCalc, SlideOffsetMovesOnlyLeftwards) {
  const uint32_t expiry = 50000;
  int32_t last = 20;
  for (uint32_t t = 40000; t <= expiry; ++t) {
    const int32_t x = panel_SlideOffsetAt(expiry, t, 300, 20, 20);
    ASSERT_LE(x, last) << t;
    last = x;
  }
  EXPECT_EQ(last, -300);
}

TEST(PanelCalc, KeyIsLengthAndWrappingSum) {
  EXPECT_EQ(panel_KeyOf(nullptr).length, 0);
  const PanelKey k = panel_KeyOf(L"AB");
  EXPECT_EQ(k.length, 2);
  EXPECT_EQ(k.sum, 65 + 66);
  // Equal keys for anagrams: the rule compares length and sum only.
  EXPECT_EQ(panel_KeyOf(L"BA").sum, k.sum);
}

TEST(PanelCalc, RepeatRule) {
  const PanelKey shown = panel_KeyOf(L"RAW\nUnpacking image...");
  const uint32_t start = 0xFFFFFF00u;  // the expiry wraps past zero
  const uint32_t expiry = start + 5633;
  struct Row {
    const char* name;
    const wchar_t* text;
    int ms;
    uint32_t elapsed;
    bool repeat;
  } rows[] = {
      {"same at once", L"RAW\nUnpacking image...", 3500, 0, true},
      {"same, still fresh", L"RAW\nUnpacking image...", 3500, 3007, true},
      {"same, three quarters left is not enough", L"RAW\nUnpacking image...", 3500, 3008, false},
      {"same, long gone", L"RAW\nUnpacking image...", 3500, 9000, false},
      {"other duration", L"RAW\nUnpacking image...", 3000, 0, false},
      {"other text", L"RAW\nProcessing image...", 3500, 0, false},
      {"same length, other sum", L"RAW\nUnpacking image..,", 3500, 0, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(panel_IsRepeat(panel_KeyOf(r.text), r.ms, shown, 3500, expiry, start + r.elapsed), r.repeat);
  }
}

}  // namespace
