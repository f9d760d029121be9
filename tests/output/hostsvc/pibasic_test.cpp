// The plug-in image and colour operations over the engine: which engine operation each option
// combination reaches, the raster-operation codes, the rectangle checks (a bad rectangle draws
// nothing), the filters in the plug-in's argument forms, and the colour conversions.
#include "negora/output/hostsvc/pibasic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "negora/engine/blit.h"
#include "negora/engine/colour.h"
#include "negora/engine/draw.h"
#include "negora/engine/pixel.h"
#include "negora/engine/stretch.h"
#include "negora/output/hostsvc/picolor.h"
#include "tests/engine/engine_fixture.h"

namespace {

// A destination and a source with mixed transparencies, so that copy, blend, raster operations,
// stretches and tiles all give different pixels.
struct BlitScene {
  TestSurface dst{8, 6};
  TestSurface src{4, 3};
  BlitScene() {
    std::mt19937 rng(7);
    dst.FillRandom(rng);
    src.FillRandom(rng);
  }
};

TEST(PiBasicRop, CodesSelectTheEngineOperations) {
  const struct {
    uint32_t code;
    int32_t rop;
  } rows[] = {
      {0x00, kRopCopy}, {0x01, kRopOr},   {0x02, kRopAnd},        {0x03, kRopXor},  {0x04, kRopAdd},  {0x05, kRopSub},
      {0x06, kRopInc},  {0x07, kRopDec},  {0x08, kRopMul},        {0x09, kRopOut},  {0x0A, kRopOff},  {0x0B, kRopHue},
      {0x0C, kRopClr},  {0x0D, kRopLum},  {0x0E, kRopScrn},       {0x0F, kRopMask}, {0x10, kRopTex1}, {0x11, kRopTex2},
      {0x12, kRopDiv},  {0x13, kRopDiff}, {0x14, kRopMin},        {0x15, kRopMax},  {0x16, kRopSat},  {0x17, kRopOver},
      {0x18, kRopCopy}, {0xFE, kRopCopy}, {0xFFFFFFFF, kRopCopy},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(pibasic_Rop(row.code), row.rop);
  }
}

TEST(PiBasicBlit, EachOptionCombinationReachesItsEngineOperation) {
  using Engine = std::function<int(Surface*, Surface*)>;
  // Destination (1, 1)..(6, 4) from source (0, 0)..(3, 2): different sizes, so stretches and tiles
  // show; the plain blits copy the same 4 x 3 to (2, 1)..(5, 3).
  const struct Row {
    const char* name;
    uint32_t options;
    uint32_t param;
    bool stretched;
    Engine engine;
  } rows[] = {
      {"plain copy", 0, 0, false, [](Surface* d, Surface* s) { return blit_copy(d, 2, 1, 5, 3, s, 0, 0, 3, 2, 0); }},
      {"alpha blend", PI_BI_BLIT_ALPHABLEND, 0, false,
       [](Surface* d, Surface* s) { return blit_alpha(d, 2, 1, 5, 3, s, 0, 0, 3, 2, 0); }},
      {"raster op ADD", PI_BI_BLIT_RASTEROP, PI_BI_FILL_RASTEROP_ADD, false,
       [](Surface* d, Surface* s) { return blit_rop(d, 2, 1, 5, 3, s, 0, 0, 3, 2, kRopAdd, 0); }},
      {"raster op HUE (code 0x0B)", PI_BI_BLIT_RASTEROP, PI_BI_FILL_RASTEROP_HUE, false,
       [](Surface* d, Surface* s) { return blit_rop(d, 2, 1, 5, 3, s, 0, 0, 3, 2, kRopHue, 0); }},
      {"raster op and blend", PI_BI_BLIT_RASTEROP | PI_BI_BLIT_ALPHABLEND, PI_BI_FILL_RASTEROP_MUL, false,
       [](Surface* d, Surface* s) { return blit_rop_alpha(d, 2, 1, 5, 3, s, 0, 0, 3, 2, kRopMul, 0); }},
      {"param without the raster op flag", 0, PI_BI_FILL_RASTEROP_XOR, false,
       [](Surface* d, Surface* s) { return blit_copy(d, 2, 1, 5, 3, s, 0, 0, 3, 2, 0); }},
      {"unknown raster op copies", PI_BI_BLIT_RASTEROP, 0x40, false,
       [](Surface* d, Surface* s) { return blit_copy(d, 2, 1, 5, 3, s, 0, 0, 3, 2, 0); }},
      {"HQ without stretch is a plain copy", PI_BI_BLIT_HQ_STRETCH, 0, false,
       [](Surface* d, Surface* s) { return blit_copy(d, 2, 1, 5, 3, s, 0, 0, 3, 2, 0); }},
      {"stretch", PI_BI_BLIT_STRETCH, 0, true,
       [](Surface* d, Surface* s) { return stretch_copy(d, 1, 1, 6, 4, s, 0, 0, 3, 2, 0); }},
      {"HQ stretch", PI_BI_BLIT_STRETCH | PI_BI_BLIT_HQ_STRETCH, 0, true,
       [](Surface* d, Surface* s) { return stretch_copy(d, 1, 1, 6, 4, s, 0, 0, 3, 2, kFlagHighQuality); }},
      {"stretch blended", PI_BI_BLIT_STRETCH | PI_BI_BLIT_ALPHABLEND, 0, true,
       [](Surface* d, Surface* s) { return stretch_alpha(d, 1, 1, 6, 4, s, 0, 0, 3, 2, 0); }},
      {"stretch raster op", PI_BI_BLIT_STRETCH | PI_BI_BLIT_RASTEROP, PI_BI_FILL_RASTEROP_SUB, true,
       [](Surface* d, Surface* s) { return stretch_rop(d, 1, 1, 6, 4, s, 0, 0, 3, 2, kRopSub, 0); }},
      {"stretch raster op blended", PI_BI_BLIT_STRETCH | PI_BI_BLIT_RASTEROP | PI_BI_BLIT_ALPHABLEND,
       PI_BI_FILL_RASTEROP_SCRN, true,
       [](Surface* d, Surface* s) { return stretch_rop_alpha(d, 1, 1, 6, 4, s, 0, 0, 3, 2, kRopScrn, 0); }},
      {"stretch wins over tile", PI_BI_BLIT_STRETCH | PI_BI_BLIT_TILE_NORMAL, 0, true,
       [](Surface* d, Surface* s) { return stretch_copy(d, 1, 1, 6, 4, s, 0, 0, 3, 2, 0); }},
      {"tile", PI_BI_BLIT_TILE_NORMAL, 0, true,
       [](Surface* d, Surface* s) { return blit_tile(d, 1, 1, 6, 4, s, 0, 0, 3, 2, 0); }},
      {"tile inverted", PI_BI_BLIT_TILE_INVERT, 0, true,
       [](Surface* d, Surface* s) { return blit_tile(d, 1, 1, 6, 4, s, 0, 0, 3, 2, kFlagMirror); }},
      {"tile blended, raster op ignored", PI_BI_BLIT_TILE_NORMAL | PI_BI_BLIT_ALPHABLEND | PI_BI_BLIT_RASTEROP,
       PI_BI_FILL_RASTEROP_ADD, true,
       [](Surface* d, Surface* s) { return blit_tile_alpha(d, 1, 1, 6, 4, s, 0, 0, 3, 2, 0); }},
      {"tile inverted blended", PI_BI_BLIT_TILE_INVERT | PI_BI_BLIT_ALPHABLEND, 0, true,
       [](Surface* d, Surface* s) { return blit_tile_alpha(d, 1, 1, 6, 4, s, 0, 0, 3, 2, kFlagMirror); }},
  };
  std::vector<std::vector<uint32_t>> outcomes;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BlitScene got, want;
    const int dx0 = row.stretched ? 1 : 2, dx1 = row.stretched ? 6 : 5, dy1 = row.stretched ? 4 : 3;
    EXPECT_EQ(pibasic_Blit(&got.dst.s, dx0, 1, dx1, dy1, &got.src.s, 0, 0, 3, 2, row.options, row.param), 1);
    ASSERT_EQ(row.engine(&want.dst.s, &want.src.s), 1);
    EXPECT_EQ(got.dst.Pixels(), want.dst.Pixels());
    outcomes.push_back(want.dst.Pixels());
  }
  // The scene tells the operations apart, so a wrong dispatch cannot pass by accident.
  EXPECT_NE(outcomes[0], outcomes[1]);
  EXPECT_NE(outcomes[2], outcomes[4]);
  EXPECT_NE(outcomes[8], outcomes[9]);
  EXPECT_NE(outcomes[14], outcomes[15]);
  EXPECT_NE(outcomes[14], outcomes[16]);
}

TEST(PiBasicRects, BadRectanglesDrawNothing) {
  const int32_t big = kPiCoordLimit + 1;
  const struct {
    const char* name;
    int32_t d[4];
    int32_t s[4];
  } rows[] = {
      {"destination x inverted", {5, 0, 4, 2}, {0, 0, 1, 2}},
      {"destination y inverted", {0, 3, 1, 2}, {0, 0, 1, 1}},
      {"destination beyond the limit", {0, 0, big, 2}, {0, 0, 3, 2}},
      {"destination far negative", {-big, 0, 3, 2}, {0, 0, 3, 2}},
      {"source past its right edge", {0, 0, 3, 2}, {1, 0, 4, 2}},
      {"source past its bottom", {0, 0, 3, 2}, {0, 0, 3, 3}},
      {"source negative", {0, 0, 3, 2}, {-1, 0, 2, 2}},
      {"source inverted", {0, 0, 3, 2}, {3, 0, 0, 2}},
  };
  const uint32_t stretch_and_plain[] = {0, PI_BI_BLIT_STRETCH, PI_BI_BLIT_TILE_NORMAL};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (uint32_t options : stretch_and_plain) {
      BlitScene scene;
      const auto before = scene.dst.Pixels();
      EXPECT_EQ(pibasic_Blit(&scene.dst.s, row.d[0], row.d[1], row.d[2], row.d[3], &scene.src.s, row.s[0], row.s[1],
                             row.s[2], row.s[3], options, 0),
                0);
      EXPECT_EQ(scene.dst.Pixels(), before);
    }
  }
  // The same destination checks hold for the fills and filters.
  const int32_t bad[][4] = {{5, 0, 4, 2}, {0, 3, 1, 2}, {0, 0, big, 2}, {INT32_MIN, 0, 2, 2}};
  const uint8_t lut[256] = {};
  const float matrix[20] = {};
  const float kernel[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  for (const auto& r : bad) {
    BlitScene scene;
    const auto before = scene.dst.Pixels();
    Surface* d = &scene.dst.s;
    EXPECT_EQ(pibasic_Fill(d, r[0], r[1], r[2], r[3], 1, 2, 3, 4, 0, 0, 0), 0);
    EXPECT_EQ(pibasic_Fill(d, r[0], r[1], r[2], r[3], 1, 2, 3, 4, PI_BI_FILL_ELLIPSE, 0, 0), 0);
    EXPECT_EQ(pibasic_Translate(d, r[0], r[1], r[2], r[3], lut, lut, lut, lut), 0);
    EXPECT_EQ(pibasic_Transform(d, r[0], r[1], r[2], r[3], matrix), 0);
    EXPECT_EQ(pibasic_Convolute(d, r[0], r[1], r[2], r[3], &scene.src.s, kernel, 3, 3, 0), 0);
    EXPECT_EQ(scene.dst.Pixels(), before);
  }
}

TEST(PiBasicRects, DestinationsReachingPastTheSurfaceAreClipped) {
  TestSurface d(4, 4, 0x11223344);
  EXPECT_EQ(pibasic_Fill(&d.s, -100, -100, 1, 1, 0xAA, 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(d.Get(0, 0), 0xAAu);
  EXPECT_EQ(d.Get(1, 1), 0xAAu);
  EXPECT_EQ(d.Get(2, 2), 0x11223344u);
  TestSurface s(2, 2, 0x55);
  EXPECT_EQ(pibasic_Blit(&d.s, 3, 3, 4, 4, &s.s, 0, 0, 1, 1, 0, 0), 1);
  EXPECT_EQ(d.Get(3, 3), 0x55u);
}

TEST(PiBasicFill, OptionsSelectShapeBlendGradientAndRasterOp) {
  using Engine = std::function<int(Surface*)>;
  const uint32_t c1 = 0x80FF0000, c2 = 0x0000FF00, c3 = 0x000000FF, c4 = 0x00FFFFFF;
  const struct Row {
    const char* name;
    uint32_t options;
    int32_t p1, p2;
    Engine engine;
  } rows[] = {
      {"rectangle", PI_BI_FILL_RECTANGLE, 0, 0, [&](Surface* s) { return fill_rect(s, 1, 1, 6, 5, c1, 0); }},
      {"unknown shape is a rectangle", 7, 0, 0, [&](Surface* s) { return fill_rect(s, 1, 1, 6, 5, c1, 0); }},
      {"rectangle blended", PI_BI_FILL_ALPHABLEND, 0, 0,
       [&](Surface* s) { return fill_rect_alpha(s, 1, 1, 6, 5, c1, 0); }},
      {"rectangle gradient", PI_BI_FILL_GRADIENT, 0, 0,
       [&](Surface* s) { return fill_rect_gradient(s, 1, 1, 6, 5, c1, c2, c3, c4, 0); }},
      {"rectangle gradient blended", PI_BI_FILL_GRADIENT | PI_BI_FILL_ALPHABLEND, 0, 0,
       [&](Surface* s) { return fill_rect_gradient_alpha(s, 1, 1, 6, 5, c1, c2, c3, c4, 0); }},
      {"rectangle SUB from bits 16..23", PI_BI_FILL_RASTEROP_SUB << 16, 0, 0,
       [&](Surface* s) { return fill_rect_rop(s, 1, 1, 6, 5, c1, kRopSub, 0); }},
      {"raster op wins over blending", (PI_BI_FILL_RASTEROP_DIFF << 16) | PI_BI_FILL_ALPHABLEND, 0, 0,
       [&](Surface* s) { return fill_rect_rop(s, 1, 1, 6, 5, c1, kRopDiff, 0); }},
      {"rectangle gradient DIV", (PI_BI_FILL_RASTEROP_DIV << 16) | PI_BI_FILL_GRADIENT, 0, 0,
       [&](Surface* s) { return fill_rect_gradient_rop(s, 1, 1, 6, 5, c1, c2, c3, c4, kRopDiv, 0); }},
      {"unknown raster op fills", 0x200000, 0, 0, [&](Surface* s) { return fill_rect(s, 1, 1, 6, 5, c1, 0); }},
      {"ellipse", PI_BI_FILL_ELLIPSE, 0, 0, [&](Surface* s) { return fill_ellipse(s, 1, 1, 6, 5, c1); }},
      {"ellipse blended", PI_BI_FILL_ELLIPSE | PI_BI_FILL_ALPHABLEND, 0, 0,
       [&](Surface* s) { return fill_ellipse_alpha(s, 1, 1, 6, 5, c1); }},
      {"ellipse gradient uses two colours", PI_BI_FILL_ELLIPSE | PI_BI_FILL_GRADIENT, 0, 0,
       [&](Surface* s) { return fill_ellipse_radial(s, 1, 1, 6, 5, c1, c2); }},
      {"ellipse gradient blended", PI_BI_FILL_ELLIPSE | PI_BI_FILL_GRADIENT | PI_BI_FILL_ALPHABLEND, 0, 0,
       [&](Surface* s) { return fill_ellipse_radial_alpha(s, 1, 1, 6, 5, c1, c2); }},
      {"ellipse XOR", PI_BI_FILL_ELLIPSE | (PI_BI_FILL_RASTEROP_XOR << 16), 0, 0,
       [&](Surface* s) { return fill_ellipse_rop(s, 1, 1, 6, 5, c1, c1, kRopXor); }},
      {"round rectangle", PI_BI_FILL_ROUNDRECT, 2, 3,
       [&](Surface* s) { return fill_roundrect_smooth(s, 1, 1, 6, 5, 2, 3, c1, 0, 0); }},
      {"round rectangle MIN", PI_BI_FILL_ROUNDRECT | (PI_BI_FILL_RASTEROP_MIN << 16), 2, 2,
       [&](Surface* s) { return fill_roundrect_smooth(s, 1, 1, 6, 5, 2, 2, c1, kRopMin, 0); }},
      {"round rectangle gradient", PI_BI_FILL_ROUNDRECT | PI_BI_FILL_GRADIENT, 2, 2,
       [&](Surface* s) { return fill_roundrect_gradient(s, 1, 1, 6, 5, 2, 2, c1, c2, c3, c4); }},
      {"round rectangle blended", PI_BI_FILL_ROUNDRECT | PI_BI_FILL_ALPHABLEND, 2, 2,
       [&](Surface* s) { return fill_roundrect_gradient_alpha(s, 1, 1, 6, 5, 2, 2, c1, c1, c1, c1); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    BlitScene got, want;
    const auto before = got.dst.Pixels();
    EXPECT_EQ(pibasic_Fill(&got.dst.s, 1, 1, 6, 5, c1, c2, c3, c4, row.options, row.p1, row.p2), 1);
    surface_lock(&want.dst.s);
    ASSERT_EQ(row.engine(&want.dst.s), 1);
    surface_unlock(&want.dst.s);
    EXPECT_EQ(got.dst.Pixels(), want.dst.Pixels());
    EXPECT_NE(got.dst.Pixels(), before);
    EXPECT_EQ(got.dst.s.lock_count, 0) << "the fill's own lock is released";
  }
}

TEST(PiBasicFill, RoundRectangleCornersOutOfRangeFail) {
  for (const auto& corners : {std::pair{-1, 2}, std::pair{2, -1}, std::pair{65537, 2}}) {
    TestSurface d(8, 8, 0x123456);
    EXPECT_EQ(pibasic_Fill(&d.s, 0, 0, 7, 7, 0xFF, 0, 0, 0, PI_BI_FILL_ROUNDRECT, corners.first, corners.second), 0);
    EXPECT_EQ(d.Get(4, 4), 0x123456u);
  }
}

TEST(PiBasicFilters, TranslateTakesTheTablesByBytePosition) {
  uint8_t plus1[256], invert[256];
  for (int i = 0; i < 256; ++i) {
    plus1[i] = uint8_t(i + 1);
    invert[i] = uint8_t(255 - i);
  }
  TestSurface d(3, 2, 0x40302010);
  EXPECT_EQ(pibasic_Translate(&d.s, 1, 0, 1, 1, plus1, nullptr, invert, nullptr), 1);
  EXPECT_EQ(d.Get(1, 0), 0x40CF2011u) << "lut_r changes byte 0, lut_b byte 2, the others stay";
  EXPECT_EQ(d.Get(1, 1), 0x40CF2011u);
  EXPECT_EQ(d.Get(0, 0), 0x40302010u);
  EXPECT_EQ(pibasic_Translate(&d.s, 0, 0, 2, 1, nullptr, nullptr, nullptr, plus1), 1);
  EXPECT_EQ(d.Get(2, 1), 0x41302010u);
  EXPECT_EQ(pibasic_Translate(&d.s, 0, 0, 2, 1, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(d.Get(2, 1), 0x41302010u);
}

TEST(PiBasicFilters, TransformTakesFourRowsOfFive) {
  TestSurface d(2, 2, 0x04030201);
  const float identity[20] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
  EXPECT_EQ(pibasic_Transform(&d.s, 0, 0, 1, 1, identity), 1);
  EXPECT_EQ(d.Get(1, 1), 0x04030201u);
  // Blue from red, green doubled plus 10, red 300 (clamped), transparency 0.
  const float mixed[20] = {0, 0, 1, 0, 0, 0, 2, 0, 0, 10, 0, 0, 0, 0, 300, 0, 0, 0, 0, 0};
  EXPECT_EQ(pibasic_Transform(&d.s, 0, 0, 0, 0, mixed), 1);
  EXPECT_EQ(d.Get(0, 0), 0x00FF0E03u);
  EXPECT_EQ(d.Get(1, 0), 0x04030201u);
  EXPECT_EQ(pibasic_Transform(&d.s, 0, 0, 1, 1, nullptr), 0);
}

TEST(PiBasicFilters, ConvoluteSizesAndFractionalWeights) {
  std::mt19937 rng(3);
  TestSurface src(6, 5);
  src.FillRandom(rng);
  const std::vector<float> ones(9, 1.0f), ninths(9, 1.0f / 9.0f);
  const int32_t ones_int[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  TestSurface want(6, 5), got(6, 5), got_frac(6, 5);
  ASSERT_EQ(filter_convolute(&want.s, 0, 0, 5, 4, &src.s, ones_int, 3, 3, 0), 1);
  EXPECT_EQ(pibasic_Convolute(&got.s, 0, 0, 5, 4, &src.s, ones.data(), 3, 3, 0), 1);
  EXPECT_EQ(got.Pixels(), want.Pixels());
  EXPECT_EQ(pibasic_Convolute(&got_frac.s, 0, 0, 5, 4, &src.s, ninths.data(), 3, 3, 0), 1);
  EXPECT_EQ(got_frac.Pixels(), want.Pixels()) << "1/9 weighs as 1 does";

  const std::vector<float> big(33 * 33, 1.0f);
  const struct {
    int32_t cols, rows, result;
  } sizes[] = {{2, 2, 1}, {32, 32, 1}, {2, 32, 1}, {1, 3, 0}, {3, 1, 0}, {33, 3, 0}, {3, 33, 0}, {0, 0, 0}, {-3, 3, 0}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.cols << " x " << size.rows);
    TestSurface d(6, 5, 0x77);
    EXPECT_EQ(pibasic_Convolute(&d.s, 0, 0, 5, 4, &src.s, big.data(), size.cols, size.rows, 0), size.result);
    if (!size.result) {
      EXPECT_EQ(d.Get(2, 2), 0x77u);
    }
  }
  // Whole numbers keep the engine's rule: a zero sum with a small absolute sum fails.
  const float edge[9] = {0, -1, 0, -1, 4, -1, 0, -1, 0};
  TestSurface d(6, 5);
  EXPECT_EQ(pibasic_Convolute(&d.s, 0, 0, 5, 4, &src.s, edge, 3, 3, 0), 0);
  float broken[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  broken[4] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(pibasic_Convolute(&d.s, 0, 0, 5, 4, &src.s, broken, 3, 3, 0), 0);
  EXPECT_EQ(pibasic_Convolute(&d.s, 0, 0, 5, 4, &src.s, nullptr, 3, 3, 0), 0);
}

TEST(PiColor, ConvertToCmykAndBack) {
  uint32_t p[] = {0x00808040, 0x00FFFFFF, 0x00000000, 0x7F102030};
  EXPECT_EQ(picolor_Convert(p, 4, PI_BC_COLORSPACE_RGB, PI_BC_COLORSPACE_CMYK), 4);
  // (128, 128, 64): C = M = 127, Y = 191, K = 127.
  EXPECT_EQ(p[0], 0x0000407Fu);
  EXPECT_EQ(p[1], 0x00000000u);
  EXPECT_EQ(p[2], 0x000000FFu);
  EXPECT_EQ(p[3], 0x201000CFu) << "the transparency is not kept";
  EXPECT_EQ(picolor_Convert(p, 4, PI_BC_COLORSPACE_CMYK, PI_BC_COLORSPACE_RGB), 4);
  EXPECT_EQ(p[0], 0x00808040u);
  EXPECT_EQ(p[1], 0x00FFFFFFu);
  EXPECT_EQ(p[2], 0x00000000u);
  EXPECT_EQ(p[3], 0x00102030u);
}

TEST(PiColor, ConvertGoesThroughRgbWithTheEngineFormulas) {
  std::mt19937 rng(11);
  std::vector<uint32_t> pixels(64);
  for (uint32_t& p : pixels) p = rng();
  using Fn = uint32_t (*)(uint32_t);
  const Fn to_rgb[] = {nullptr,    nullptr,    yuv_to_rgb,  nullptr,    cmyk_to_rgb,
                       hsl_to_rgb, hsv_to_rgb, hhsl_to_rgb, hhsv_to_rgb};
  const Fn from_rgb[] = {nullptr,    nullptr,    rgb_to_yuv,  nullptr,    nullptr,
                         rgb_to_hsl, rgb_to_hsv, rgb_to_hhsl, rgb_to_hhsv};
  auto ref_to = [&](uint32_t p, int space) {
    if (space == PI_BC_COLORSPACE_BGR) return (p & 0xFF00FF00u) | ((p >> 16) & 255) | ((p & 255) << 16);
    if (space == PI_BC_COLORSPACE_CMY) return p ^ 0x00FFFFFFu;
    return to_rgb[space] ? to_rgb[space](p) : p;
  };
  for (int in = 0; in <= 8; ++in) {
    for (int out : {0, 1, 2, 3, 5, 6, 7, 8}) {
      SCOPED_TRACE(testing::Message() << in << " -> " << out);
      std::vector<uint32_t> got = pixels;
      ASSERT_EQ(picolor_Convert(got.data(), int32_t(got.size()), in, out), 64);
      for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t rgb = ref_to(pixels[i], in);
        const uint32_t want = out == 1 || out == 3 ? ref_to(rgb, out) : from_rgb[out] ? from_rgb[out](rgb) : rgb;
        ASSERT_EQ(got[i], want) << i;
      }
    }
  }
  // The exact round trips.
  for (int space : {PI_BC_COLORSPACE_BGR, PI_BC_COLORSPACE_CMY}) {
    std::vector<uint32_t> p = pixels;
    picolor_Convert(p.data(), 64, PI_BC_COLORSPACE_RGB, space);
    EXPECT_NE(p, pixels);
    picolor_Convert(p.data(), 64, space, PI_BC_COLORSPACE_RGB);
    EXPECT_EQ(p, pixels);
  }
}

TEST(PiColor, SpacesOutOfRangeConvertNothing) {
  const struct { int32_t in, out; } rows[] = {{9, 0}, {0, 9}, {-1, 2}, {2, -1}, {4, 100}};
  for (const auto& row : rows) {
    uint32_t p[2] = {0x00123456, 0x00ABCDEF};
    EXPECT_EQ(picolor_Convert(p, 2, row.in, row.out), 0);
    EXPECT_EQ(p[0], 0x00123456u);
    EXPECT_EQ(p[1], 0x00ABCDEFu);
  }
  uint32_t p = 1;
  EXPECT_EQ(picolor_Convert(nullptr, 1, 0, 2), 0);
  EXPECT_EQ(picolor_Convert(&p, 0, 0, 2), 0);
}

TEST(PiColor, ReadRgbByteOrderAndAlphaModes) {
  const uint8_t rgba[8] = {0x10, 0x20, 0x30, 0x40, 0x01, 0x02, 0x03, 0xFF};
  const struct {
    const char* name;
    uint32_t flags;
    int32_t bpp;
    uint32_t first, second;
  } rows[] = {
      {"32 blue first, fourth byte the transparency", PI_BC_READRGB_ALPHA_NORM, 32, 0x40302010, 0xFF030201},
      {"32 red first", PI_BC_READRGB_LSB_IS_RED, 32, 0x40102030, 0xFF010203},
      {"32 opacity inverted", PI_BC_READRGB_ALPHA_INVT, 32, 0xBF302010, 0x00030201},
      {"32 no alpha", PI_BC_READRGB_ALPHA_NONE, 32, 0x00302010, 0x00030201},
      {"32 red first, no alpha", PI_BC_READRGB_ALPHA_NONE | PI_BC_READRGB_LSB_IS_RED, 32, 0x00102030, 0x00010203},
      {"24 blue first", 0, 24, 0x00302010, 0x00020140},
      {"24 red first", PI_BC_READRGB_LSB_IS_RED, 24, 0x00102030, 0x00400102},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    uint32_t out[3] = {0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE};
    EXPECT_EQ(picolor_ReadRgb(out, rgba, 2, row.bpp, row.flags), 2);
    EXPECT_EQ(out[0], row.first);
    EXPECT_EQ(out[1], row.second);
    EXPECT_EQ(out[2], 0xEEEEEEEEu);
  }
  uint32_t out[2];
  EXPECT_EQ(picolor_ReadRgb(out, rgba, 2, 12, 0), 0);
  EXPECT_EQ(picolor_ReadRgb(nullptr, rgba, 2, 32, 0), 0);
  EXPECT_EQ(picolor_ReadRgb(out, nullptr, 2, 32, 0), 0);
  EXPECT_EQ(picolor_ReadRgb(out, rgba, 0, 32, 0), 0);
}

}  // namespace
