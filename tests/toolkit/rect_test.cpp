// The rectangle helpers.
#include <gtest/gtest.h>

#include <windows.h>

#include "negora/toolkit/rect.h"

static bool same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

static ::testing::AssertionResult Is(const RECT& expected, const RECT& got) {
  if (same(expected, got)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got {" << got.left << ", " << got.top << ", " << got.right << ", "
                                       << got.bottom << "}";
}

TEST(Rect, MakeOrderMoveGrow) {
  EXPECT_TRUE(Is(RECT{1, 2, 5, 7}, rect_Make(5, 7, 1, 2)));
  EXPECT_TRUE(Is(RECT{1, 2, 5, 7}, rect_Make(1, 7, 5, 2)));
  RECT r = {10, 20, 0, 5};
  rect_Order(&r);
  EXPECT_TRUE(Is(RECT{0, 5, 10, 20}, r));
  rect_Move(&r, -3, 4);
  EXPECT_TRUE(Is(RECT{-3, 9, 7, 24}, r));
  RECT g = {10, 10, 0, 0};  // ordered before growing
  rect_Grow(&g, 2, -1);
  EXPECT_TRUE(Is(RECT{-2, 1, 12, 9}, g));
}

TEST(Rect, UnionTreatsAnEmptyRectangleAsNothing) {
  struct Row {
    const char* name;
    RECT a, b, expected;
  } rows[] = {
      {"overlapping", {0, 0, 10, 10}, {5, -5, 20, 8}, {0, -5, 20, 10}},
      {"apart", {0, 0, 1, 1}, {10, 10, 11, 12}, {0, 0, 11, 12}},
      {"first empty", {50, 50, 50, 60}, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"second empty", {1, 2, 3, 4}, {-100, -100, -200, 0}, {1, 2, 3, 4}},
      {"both empty", {0, 0, 0, 0}, {5, 5, 5, 5}, {5, 5, 5, 5}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(Is(row.expected, rect_Union(row.a, row.b)));
  }
}

TEST(Rect, FitIsAsLargeAsPossibleAndCentred) {
  struct Row {
    const char* name;
    RECT area;
    int width, height;
    RECT expected;
  } rows[] = {
      {"wide picture in a square", {0, 0, 100, 100}, 4, 2, {0, 25, 100, 75}},
      {"tall picture in a square", {0, 0, 100, 100}, 1, 2, {25, 0, 75, 100}},
      {"same proportions", {10, 20, 310, 220}, 3, 2, {10, 20, 310, 220}},
      {"thirds truncate", {0, 0, 100, 100}, 3, 1, {0, 33, 100, 66}},
      {"offset area", {-50, -50, 50, 150}, 1, 1, {-50, 0, 50, 100}},
      {"larger than the area", {0, 0, 640, 480}, 6000, 4000, {0, 27, 640, 453}},
      {"no proportions", {0, 0, 100, 50}, 0, 10, {50, 25, 50, 25}},
      {"no area", {10, 10, 10, 30}, 4, 3, {10, 20, 10, 20}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(Is(row.expected, rect_Fit(row.area, row.width, row.height)));
  }
}
