// The size grip: where its squares go, and that both drawings put exactly them there.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <utility>

#include "negora/engine/draw.h"
#include "negora/engine/surface.h"
#include "negora/toolkit/grip.h"
#include "negora/toolkit/ui.h"

TEST(Grip, SquaresAtTheTwoResolutions) {
  RECT at96[kGripSquares];
  grip_Squares(RECT{0, 0, 100, 100}, 96, at96);
  const RECT expected96[kGripSquares] = {
      {94, 82, 96, 84},                                      // one square, top row
      {94, 85, 96, 87}, {91, 85, 93, 87},                    // two
      {94, 88, 96, 90}, {91, 88, 93, 90}, {88, 88, 90, 90},  // three, ending 10 above the bottom
  };
  for (int i = 0; i < kGripSquares; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(EqualRect(&expected96[i], &at96[i]));
  }
  // Twice the resolution: every length doubles, measured from the area's corner.
  RECT at192[kGripSquares];
  grip_Squares(RECT{10, 20, 210, 220}, 192, at192);
  EXPECT_EQ(210 - 8, at192[0].right);
  EXPECT_EQ(4, at192[0].right - at192[0].left);
  EXPECT_EQ(220 - 20, at192[5].bottom);
  EXPECT_EQ(6, at192[3].left - at192[4].left);
}

// The pixels a drawing changed, from a background of `background`.
static std::set<std::pair<int, int>> changed(const uint32_t* px, int pitch, int size, uint32_t background) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (px[y * pitch + x] != background) out.insert({x, y});
  return out;
}

static std::set<std::pair<int, int>> expected_pixels(const RECT& area) {
  RECT squares[kGripSquares];
  grip_Squares(area, ui_Dpi(), squares);
  std::set<std::pair<int, int>> out;
  for (const RECT& r : squares)
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) out.insert({x, y});
  return out;
}

// A 64 x 64 Surface of opaque white.
static bool white_surface(Surface* s) {
  if (!surface_create(s, 64, 64, kCreateExact) || !surface_lock(s)) return false;
  fill_rect(s, 0, 0, 63, 63, 0x00FFFFFF, 0);
  surface_unlock(s);
  return true;
}

// Exactly the grip's squares changed from the white background, all in `colour`; frees the Surface.
static void expect_grip(Surface* s, const RECT& area, uint32_t colour) {
  const uint32_t* px = surface_lock(s);
  ASSERT_NE(nullptr, px);
  const auto drawn = changed(px, int(s->pitch), 64, 0x00FFFFFF);
  EXPECT_EQ(expected_pixels(area), drawn);
  for (const auto& p : drawn) EXPECT_EQ(colour, px[p.second * s->pitch + p.first] & 0x00FFFFFF);
  surface_unlock(s);
  surface_destroy(s);
}

TEST(Grip, DrawsOnASurfaceInItsColour) {
  Surface s = {};
  ASSERT_TRUE(white_surface(&s));
  const RECT area = {0, 0, 64, 64};
  ASSERT_EQ(1, grip_DrawSurface(&s, area));
  expect_grip(&s, area, 0x00002040u);
}

TEST(Grip, DrawsBlackOnADeviceContext) {
  Surface s = {};
  ASSERT_TRUE(white_surface(&s));
  HDC dc = nullptr;
  ASSERT_TRUE(surface_get_dc(&s, &dc) && dc);
  const RECT area = {0, 0, 64, 64};
  grip_DrawDc(dc, area);
  surface_release_dc(&s, &dc);
  GdiFlush();
  expect_grip(&s, area, 0u);
}
