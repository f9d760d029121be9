// Zoom steps and fits of the view.
#include <gtest/gtest.h>

#include "negora/app/view.h"

TEST(View, ZoomSteps) {
  struct Row {
    const char* name;
    double zoom;
    int mode;
    double value, expected;
  } rows[] = {
      {"in from 1", 1.0, 1, 0, 2.0},
      {"in from 0.995 goes to 1", 0.995, 1, 0, 1.0},
      {"out from 1", 1.0, 2, 0, 0.7},
      {"out from 0.05 stays at the limit", 0.05, 2, 0, 0.05},
      {"in from 64 stays", 64.0, 1, 0, 64.0},
      {"value 0.01 is raised to 5 %", 1.0, 3, 0.01, 0.05},
      {"value 100 is cut to 6400 %", 1.0, 3, 100.0, 64.0},
      {"value 2.5", 1.0, 3, 2.5, 2.5},
      {"other mode", 3.0, 7, 0, 1.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_DOUBLE_EQ(view_NextZoom(row.zoom, row.mode, row.value), row.expected);
  }
}

TEST(View, FitsWithAndWithoutPresets) {
  // 6000 x 4000 into 1000 x 700: 0.158 is no preset, the largest preset below it is 0.1.
  EXPECT_DOUBLE_EQ(view_FitZoom(6000, 4000, 1000, 700, true), 0.1);
  EXPECT_NEAR(view_FitZoom(6000, 4000, 1000, 700, false), 968.0 / 6000.0, 1e-12);
  EXPECT_DOUBLE_EQ(view_FitZoom(10, 10, 1000, 1000, true), 64.0);
  EXPECT_DOUBLE_EQ(view_FitZoom(0, 10, 1000, 1000, true), 1.0);
}
