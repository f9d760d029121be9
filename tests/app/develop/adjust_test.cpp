// Curve and output tables, the render with its sharpness filter, and the live-update interval.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "negora/app/develop/adjust.h"
#include "negora/app/develop/curve.h"

namespace {

// A developed buffer owning its pixels.
struct Buffer {
  std::vector<uint16_t> pixels;
  DevelopedBuffer b = {};
  Buffer(uint32_t w, uint32_t h) : pixels(size_t(w) * h * 3) { b = {w, h, w * 6, pixels.data()}; }
  uint16_t* at(uint32_t x, uint32_t y) { return &pixels[(size_t(y) * b.width + x) * 3]; }
  void Random(std::mt19937& rng) {
    for (uint16_t& v : pixels) {
      switch (rng() % 5) {
        case 0:
          v = 0;
          break;
        case 1:
          v = 65535;
          break;
        default:
          v = uint16_t(rng());
      }
    }
  }
};

struct OwnedSurface {
  Surface s = {};
  ~OwnedSurface() {
    if (s.kind) surface_destroy(&s);
  }
  uint32_t at(int x, int y) { return s.pixels[size_t(y) * s.pitch + x]; }
};

// The render written the plain way: every neighbour read from the source.
std::vector<uint32_t> ReferenceRender(const Buffer& buf, int32_t k) {
  const uint32_t w = buf.b.width, h = buf.b.height;
  std::vector<uint32_t> out(size_t(w) * h);
  auto src = [&](uint32_t x, uint32_t y, int c) { return int32_t(buf.pixels[(size_t(y) * w + x) * 3 + c]); };
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      int32_t v2[3];
      for (int c = 0; c < 3; ++c) {
        const int32_t v = src(x, y, c);
        const int32_t up = src(x, y ? y - 1 : 0, c);
        const int32_t lt = src(x ? x - 1 : 0, y, c);
        int32_t s = v;
        if (k >= 1) {
          const int64_t d = int64_t(up + lt - 2 * v) * k + 2048;
          s = v + int32_t(d >= 0 ? d / 4096 : -((-d + 4095) / 4096));  // floor division
          s = s < 0 ? 0 : (s > 65535 ? 65535 : s);
        }
        v2[c] = s;
      }
      auto show = [](int c, int32_t v) { return uint32_t(adj_OutputTable(c)[v]); };
      out[size_t(y) * w + x] = show(kAdjRed, v2[0]) << 16 | show(kAdjGreen, v2[1]) << 8 | show(kAdjBlue, v2[2]);
    }
  return out;
}

class Adjust : public ::testing::Test {
 protected:
  void SetUp() override {
    adj_ResetTables();
    adj_SetAmount(0);
  }
  void TearDown() override {
    adj_ResetTables();
    adj_SetAmount(0);
    *curve_Global() = CurveSet{};
  }
};

TEST_F(Adjust, IdentityTablesShowTheRoundedHighByte) {
  struct Row {
    uint16_t v;
    uint32_t shown;
  } rows[] = {{0, 0}, {127, 0}, {128, 1}, {383, 1}, {384, 2}, {32768, 128}, {65279, 255}, {65407, 255}, {65535, 255}};
  Buffer buf(uint32_t(std::size(rows)), 1);
  for (size_t i = 0; i < std::size(rows); ++i) {
    // Each channel gets the value, so a mix-up of channels shows as well.
    buf.at(uint32_t(i), 0)[0] = rows[i].v;
    buf.at(uint32_t(i), 0)[1] = uint16_t(rows[i].v / 2);
    buf.at(uint32_t(i), 0)[2] = uint16_t(65535 - rows[i].v);
  }
  OwnedSurface out;
  ASSERT_EQ(1, adj_Render(&buf.b, &out.s));
  ASSERT_EQ(int32_t(buf.b.width), out.s.width);
  ASSERT_EQ(1, out.s.height);
  ASSERT_NE(nullptr, surface_lock(&out.s));
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].v);
    const uint32_t green = std::min(255u, (uint32_t(rows[i].v / 2) + 128) >> 8);
    const uint32_t blue = std::min(255u, (uint32_t(65535 - rows[i].v) + 128) >> 8);
    EXPECT_EQ(rows[i].shown << 16 | green << 8 | blue, out.at(int(i), 0));  // transparency byte 0
  }
  surface_unlock(&out.s);
}

TEST_F(Adjust, CurveTablesOfTheResetCurvesAreSpreadOverTheSamples) {
  curve_Global()->kind = kCurveKindRgb;
  curve_Reset(curve_Global());
  ASSERT_EQ(1, adj_BuildCurveTables());
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    const uint16_t* t = adj_CurveTable(c);
    EXPECT_EQ(32776, t[32768]);
    EXPECT_EQ(65534, t[65519]);
    for (uint32_t v = 65520; v < 65536; ++v) EXPECT_EQ(65535, t[v]) << v;
    for (uint32_t v = 0; v <= 128; ++v) EXPECT_EQ(v, t[v]) << v;
    for (uint32_t v = 1; v < 65536; ++v) ASSERT_GE(t[v], t[v - 1]) << v;
  }
}

TEST_F(Adjust, EachCurveDrivesItsOwnChannel) {
  CurveSet* set = curve_Global();
  set->kind = kCurveKindRgb;
  curve_Reset(set);
  set->points[2][0] = {0, 255};  // red inverted
  set->points[2][1] = {255, 0};
  set->points[0][1] = {255, 128};  // blue halved
  ASSERT_EQ(1, adj_BuildCurveTables());
  ASSERT_EQ(1, adj_BuildOutputTables());
  Buffer buf(3, 1);
  const uint16_t values[3] = {0, 32768, 65535};
  for (int i = 0; i < 3; ++i) buf.at(i, 0)[0] = buf.at(i, 0)[1] = buf.at(i, 0)[2] = values[i];
  OwnedSurface out;
  ASSERT_EQ(1, adj_Render(&buf.b, &out.s));
  ASSERT_NE(nullptr, surface_lock(&out.s));
  EXPECT_EQ(0x00FF0000u, out.at(0, 0));  // red 255, green 0, blue 0
  const uint32_t top = out.at(2, 0);     // red 0, green 255, blue about half
  EXPECT_EQ(0x0000FF00u, top & 0xFFFFFF00u);
  EXPECT_NEAR(128, int(top & 255), 1);
  const uint32_t mid = out.at(1, 0);
  EXPECT_NEAR(127, int(mid >> 16 & 255), 1);
  EXPECT_NEAR(128, int(mid >> 8 & 255), 1);
  EXPECT_NEAR(64, int(mid & 255), 1);
  surface_unlock(&out.s);
}

TEST_F(Adjust, OutputTablesFollowTheCurveTables) {
  CurveSet* set = curve_Global();
  set->kind = kCurveKindRgb;
  curve_Reset(set);
  set->points[1][1] = {255, 200};
  ASSERT_EQ(1, adj_BuildCurveTables());
  adj_BuildOutputTables();
  const uint16_t* curve = adj_CurveTable(kAdjGreen);
  const uint8_t* out = adj_OutputTable(kAdjGreen);
  for (uint32_t v = 0; v < 65536; v += 97) {
    const uint32_t expected = curve[v] + 128 >= 65280 ? 255 : (curve[v] + 128) >> 8;
    ASSERT_EQ(expected, out[v]) << v;
  }
  EXPECT_EQ(201, out[65535]);  // 200 x 257 = 51400, shown as (51400 + 128) >> 8
  adj_ResetTables();
  EXPECT_EQ(65535, adj_CurveTable(kAdjRed)[65535]);
  EXPECT_EQ(0, adj_OutputTable(kAdjBlue)[127]);
}

TEST_F(Adjust, SharpenFactor) {
  EXPECT_EQ(0, adj_SharpenFactor(0));
  EXPECT_EQ(8, adj_SharpenFactor(0.01));
  EXPECT_EQ(2896, adj_SharpenFactor(0.5));
  EXPECT_EQ(8192, adj_SharpenFactor(1.0));
}

TEST_F(Adjust, RenderMatchesThePlainReference) {
  std::mt19937 rng(7);
  struct Row {
    const char* name;
    uint32_t w, h;
    double amount;
  } rows[] = {
      {"amount 1, small", 37, 23, 1.0},
      {"amount 0.5", 19, 11, 0.5},
      {"amount 0.01", 16, 9, 0.01},
      {"amount 0", 16, 9, 0.0},
      {"one pixel", 1, 1, 1.0},
      {"one column", 1, 17, 1.0},
      {"banded in threads", 1100, 1000, 1.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Buffer buf(row.w, row.h);
    buf.Random(rng);
    adj_SetAmount(row.amount);
    OwnedSurface out;
    ASSERT_EQ(1, adj_Render(&buf.b, &out.s));
    const std::vector<uint32_t> ref = ReferenceRender(buf, adj_SharpenFactor(row.amount));
    ASSERT_NE(nullptr, surface_lock(&out.s));
    size_t wrong = 0;
    for (uint32_t y = 0; y < row.h; ++y)
      for (uint32_t x = 0; x < row.w; ++x)
        if (out.at(int(x), int(y)) != ref[size_t(y) * row.w + x] && wrong++ < 5)
          ADD_FAILURE() << "pixel " << x << "," << y;
    EXPECT_EQ(0u, wrong);
    surface_unlock(&out.s);
  }
}

TEST_F(Adjust, AmountOneIsTwiceUpAndLeftMinusThreeTimesThePixel) {
  Buffer buf(2, 2);
  const uint16_t v[4] = {1000, 3000, 5000, 2000};  // (0,0) (1,0) (0,1) (1,1), all channels alike
  for (int i = 0; i < 4; ++i) buf.at(i % 2, i / 2)[0] = buf.at(i % 2, i / 2)[1] = buf.at(i % 2, i / 2)[2] = v[i];
  // Show the filtered 16-bit value through an output table that keeps its high byte exactly.
  adj_SetAmount(1.0);
  OwnedSurface out;
  ASSERT_EQ(1, adj_Render(&buf.b, &out.s));
  ASSERT_NE(nullptr, surface_lock(&out.s));
  auto shown = [](int32_t x) { return uint32_t(std::min(255, (std::max(0, std::min(65535, x)) + 128) >> 8)); };
  EXPECT_EQ(shown(1000), out.at(0, 0) & 255);                            // its own neighbours
  EXPECT_EQ(shown(2 * 3000 + 2 * 1000 - 3 * 3000), out.at(1, 0) & 255);  // up = itself, left = 1000
  EXPECT_EQ(shown(2 * 1000 + 2 * 5000 - 3 * 5000), out.at(0, 1) & 255);  // 0 after clamping
  EXPECT_EQ(shown(2 * 3000 + 2 * 5000 - 3 * 2000), out.at(1, 1) & 255);
  surface_unlock(&out.s);
}

TEST_F(Adjust, FilterRoundsHalfwayValuesUp) {
  // Amount 0.5 (k = 2896): left 23, pixel 59799, up = itself gives (-59776 x 2896 + 2048) / 4096, an
  // exact -42263, so the pixel becomes 17536, which shows as (17536 + 128) >> 8 = 69; rounding the
  // other way would show 68.
  Buffer buf(2, 1);
  for (int c = 0; c < 3; ++c) {
    buf.at(0, 0)[c] = 23;
    buf.at(1, 0)[c] = 59799;
  }
  adj_SetAmount(0.5);
  OwnedSurface out;
  ASSERT_EQ(1, adj_Render(&buf.b, &out.s));
  ASSERT_NE(nullptr, surface_lock(&out.s));
  EXPECT_EQ(0x00454545u, out.at(1, 0));
  surface_unlock(&out.s);
}

TEST_F(Adjust, RenderRefusesMissingInputsAndKeepsTheSurface) {
  Buffer buf(4, 4);
  OwnedSurface out;
  ASSERT_EQ(1, surface_create(&out.s, 5, 5, kCreateExact));
  const HBITMAP before = out.s.bitmap;
  DevelopedBuffer no_pixels = buf.b;
  no_pixels.pixels = nullptr;
  DevelopedBuffer short_stride = buf.b;
  short_stride.stride = 4 * 6 - 1;
  DevelopedBuffer empty = buf.b;
  empty.width = 0;
  EXPECT_EQ(0, adj_Render(nullptr, &out.s));
  EXPECT_EQ(0, adj_Render(&no_pixels, &out.s));
  EXPECT_EQ(0, adj_Render(&short_stride, &out.s));
  EXPECT_EQ(0, adj_Render(&empty, &out.s));
  EXPECT_EQ(0, adj_Render(&buf.b, nullptr));
  EXPECT_EQ(before, out.s.bitmap);
  EXPECT_EQ(5, out.s.width);
}

TEST_F(Adjust, RenderMakesTheSurfaceTheBuffersSize) {
  Buffer buf(6, 3);
  OwnedSurface out;
  ASSERT_EQ(1, adj_Render(&buf.b, &out.s));  // from an empty record
  EXPECT_EQ(6, out.s.width);
  EXPECT_EQ(3, out.s.height);
  const HBITMAP first = out.s.bitmap;
  ASSERT_EQ(1, adj_Render(&buf.b, &out.s));  // same size: kept
  EXPECT_EQ(first, out.s.bitmap);
  Buffer taller(6, 4);
  ASSERT_EQ(1, adj_Render(&taller.b, &out.s));
  EXPECT_EQ(6, out.s.width);
  EXPECT_EQ(4, out.s.height);
}

TEST_F(Adjust, ABufferWiderThanTheEngineIsSampledIntoASmallerSurface) {
  const uint32_t w = kSurfaceMaxSide + 4464, h = 3;  // 70000 x 3
  Buffer buf(w, h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint16_t* p = buf.at(x, y);
      p[0] = uint16_t((x % 256) << 8);
      p[1] = uint16_t(y << 8);
      p[2] = uint16_t(((x / 256) % 256) << 8);
    }
  OwnedSurface out;
  ASSERT_EQ(1, adj_Render(&buf.b, &out.s));
  ASSERT_EQ(kSurfaceMaxSide, out.s.width);
  ASSERT_EQ(3, out.s.height);
  ASSERT_NE(nullptr, surface_lock(&out.s));
  for (int x : {0, 1, 1000, 40000, 65535}) {
    const uint32_t sx = uint32_t(uint64_t(x) * w / kSurfaceMaxSide);
    const uint32_t expected = (sx % 256) << 16 | 2u << 8 | ((sx / 256) % 256);
    EXPECT_EQ(expected, out.at(x, 2)) << x;
  }
  surface_unlock(&out.s);
  const HBITMAP first = out.s.bitmap;
  adj_SetAmount(1.0);
  ASSERT_EQ(1, adj_Render(&buf.b, &out.s));  // not made again for the same buffer
  EXPECT_EQ(first, out.s.bitmap);
}

TEST(LiveUpdate, IntervalFollowsTheRenderTime) {
  struct Row {
    int interval, render, next, reset;
  } rows[] = {
      {20, 0, 20, 0},        {20, -1, 20, 0},           {20, 8, 20, 0},
      {20, 12, 25, 0},       {20, 30, 47, 1},           {20, 100, 135, 1},
      {100, 70, 97, 0},      {1000, 600, 760, 0},       {1000, 500, 635, 1},
      {1000, 2000, 1000, 0}, {20, 2147483647, 1000, 1}, {135, 8, 20, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.interval << " / " << row.render);
    int next = -5;
    EXPECT_EQ(row.reset, adj_NextInterval(row.interval, row.render, &next));
    EXPECT_EQ(row.next, next);
  }
}

}  // namespace
