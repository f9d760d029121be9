// The bubble's arithmetic: fonts, placement beside the pointer, Surface reuse, fade, problem texts.
#include "negora/toolkit/bubble_calc.h"

#include <gtest/gtest.h>

#include <cwchar>

namespace {

TEST(BubbleCalc, FontsFollowTheInstalledFaces) {
  struct Row {
    const char* name;
    bool segoe, calibri;
    const wchar_t* face;
    int title, body;
    bool italic;
  } rows[] = {
      {"Segoe UI", true, true, L"Segoe UI", 13, 12, false},
      {"Calibri", false, true, L"Calibri", 14, 14, true},
      {"neither", false, false, L"Arial", 12, 12, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const BubbleFonts f = bubble_ChooseFonts(r.segoe, r.calibri);
    EXPECT_EQ(std::wcscmp(f.face, r.face), 0);
    EXPECT_EQ(f.title_height96, r.title);
    EXPECT_EQ(f.body_height96, r.body);
    EXPECT_EQ(f.body_italic, r.italic);
  }
}

// A 1920 x 1080 monitor less 8 pixels; content 100 wide, title 15 high.
TEST(BubbleCalc, PlacementNearTheMonitorEdges) {
  const BubbleGaps gaps = {24, 48, 30};
  struct Row {
    const char* name;
    int px, py;
    bool body;
    int x, y;
  } rows[] = {
      {"open space: right of and below the pointer", 500, 500, true, 524, 524},
      {"near the right edge: left of the pointer", 1780, 500, false, 1650, 524},
      {"last column that still fits on the right", 1763, 500, false, 1787, 524},
      {"first column that does not", 1764, 500, false, 1634, 524},
      {"near the bottom: above the pointer", 500, 1020, true, 524, 975},
      {"a body needs two title heights of room", 500, 1000, true, 524, 955},
      {"without a body one is enough", 500, 1000, false, 524, 1024},
      {"lower right corner", 1900, 1070, false, 1770, 1025},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const BubblePlace p = bubble_PlaceAt(r.px, r.py, 100, 15, r.body, 1912, 1072, gaps);
    EXPECT_EQ(p.x, r.x);
    EXPECT_EQ(p.y, r.y);
  }
}

TEST(BubbleCalc, SurfaceIsKeptUnlessTooSmallOrMuchTooLarge) {
  struct Row {
    const char* name;
    int sw, sh;
    bool fits;
  } rows[] = {
      {"exact", 112, 30, true},       {"a half wider and higher", 168, 45, true},
      {"too wide", 169, 30, false},   {"too high", 112, 46, false},
      {"too narrow", 111, 30, false}, {"too low", 112, 29, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(bubble_SurfaceFits(r.sw, r.sh, 112, 30), r.fits);
  }
  int sw = 0, sh = 0;
  bubble_SurfaceSize(112, 30, &sw, &sh);
  EXPECT_EQ(sw, 140);  // (5 x 100 + 60) / 4
  EXPECT_EQ(sh, 37);
  EXPECT_TRUE(bubble_SurfaceFits(sw, sh, 112, 30));
}

TEST(BubbleCalc, FadeAndTimerInterval) {
  struct Row {
    int elapsed, opacity, interval;
  } rows[] = {
      {0, 232, 249}, {1999, 232, 249}, {2000, 232, 25}, {3500, 116, 25},
      {4900, 7, 25}, {4999, 0, 25},    {5000, 0, 999},  {60000, 0, 999},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.elapsed);
    EXPECT_EQ(bubble_OpacityAt(r.elapsed), r.opacity);
    EXPECT_EQ(bubble_IntervalAt(r.elapsed), r.interval);
  }
}

TEST(BubbleCalc, ProblemTexts) {
  struct Row {
    const wchar_t* text;
    int problem;
  } rows[] = {
      {L"Failed", 1},          {L"Save FAILED", 1}, {L"Warning: low memory", 1},  {L"RAW ERROR\nx", 1},
      {L"Color Histogram", 0}, {L"fai l", 0},       {L"Zoom Level Indicator", 0}, {nullptr, 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(bubble_IsProblem(r.text), r.problem) << (r.text ? "text" : "null");
  }
}

}  // namespace
