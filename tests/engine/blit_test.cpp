// Known answers for the blits, the raster-operation table, the blend tables, the look-up state,
// tiling and the span helpers.
#include <gtest/gtest.h>

#include "negora/engine/blit.h"
#include "negora/engine/engine_internal.h"
#include "tests/engine/engine_fixture.h"

namespace {

// d := rop(d, s) for one pixel at destination (x, 0).
uint32_t RopOnce(int32_t code, uint32_t d, uint32_t s, int32_t x = 0) {
  TestSurface dst(8, 1, d), src(1, 1, s);
  EXPECT_EQ(1, blit_rop(&dst.s, x, 0, x, 0, &src.s, 0, 0, 0, 0, code, 0));
  return dst.Get(x, 0);
}

TEST(BlitRop, KnownAnswersForEveryCode) {
  // d: T 128, R 200, G 50, B 20.  s: T 64, R 100, G 150, B 100.
  const uint32_t d = 0x80C83214, s = 0x40649664;
  struct Row {
    const char* name;
    int32_t code;
    uint32_t expected;
  } rows[] = {
      {"copy", 0, s},
      {"or", 1, 0xC0ECB674},
      {"and", 2, 0x00401204},
      {"xor", 3, 0xC0ACA470},
      {"add", 4, 0xC0FFC878},
      {"sub", 5, 0x40640000},
      {"inc", 6, 0x80FFC878},
      {"dec", 7, 0x802D0000},
      {"mul", 8, 0x804E1D07},
      {"div", 9, 0x80FF5432},
      {"off", 10, 0x80AC4800},
      {"min", 11, 0x80643214},
      {"max", 12, 0x80C89664},
      {"diff", 13, 0x80646450},
      {"out copies in blits", 14, s},
      {"tex1 over light cell", 15, 0x20CBA59E},
      {"tex2 over light cell", 16, 0x307EA37E},
      {"screen", 17, 0x80DEAB70},
      {"overlay", 18, 0x80BC3B10},
      {"dodge", 19, 0x80FF7820},
      {"burn", 20, 0x80730000},
      {"mask", 253, 0xA0C83214},
      {"lut without tables uses the source", 254, s},
      {"unknown code copies", 99, s},
  };
  engine_set_lut(nullptr);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.expected, RopOnce(row.code, d, s));
  }
}

TEST(BlitRop, ExamplesAndExtremes) {
  struct Row {
    const char* name;
    int32_t code;
    uint32_t d, s, expected;
  } rows[] = {
      {"add saturates colour and transparency", 4, 0x80FFFF00, 0x90010203, 0xFFFFFF03},
      {"mul by 255 keeps d", 8, 0x12345678, 0x00FFFFFF, 0x12345678},
      {"mul by 0 gives 0, T kept", 8, 0x12345678, 0xFF000000, 0x12000000},
      {"div by 0", 9, 0x00000100, 0x00000000, 0x00000000 | 0x0000FF00},
      {"burn by 0 gives 0 even for 255", 20, 0x00FFFFFF, 0x00000000, 0x00000000},
      {"burn corner", 20, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF},
      {"sub floors at 0", 5, 0x10101010, 0x20202020, 0x00000000},
      {"mask of two opaque pixels leaves T = 1 (integer rounding)", 253, 0x00ABCDEF, 0x00123456, 0x01ABCDEF},
      {"mask of a transparent source", 253, 0x00ABCDEF, 0xFF123456, 0xFFABCDEF},
      {"tex1 of an opaque source paints the pattern", 15, 0x00123456, 0x00000000, 0x00CCCCCC},
      {"tex2 of a transparent source shows the pattern", 16, 0x00123456, 0xFF000000, 0x00CCCCCC},
      {"lum: luma of black into white", 21, 0x40FFFFFF, 0x00000000, 0x40000000},
      {"clr: chroma of red onto grey", 22, 0x00808080, 0x00FF0000, 0x00FF3432},
      {"hue: green's hue on saturated red", 23, 0x11FF0000, 0x0000FF00, 0x1100FF00},
      {"sat: red's saturation on grey", 24, 0x00808080, 0x00FF0000, 0x00800000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.expected, RopOnce(row.code, row.d, row.s));
  }
  // The checkerboard's dark cells start at column 4.
  EXPECT_EQ(0x00777777u, RopOnce(15, 0x00123456, 0x00000000, 4));
}

TEST(BlendTables, Corners) {
  struct Row {
    BlendTable table;
    int d, s, expected;
  } rows[] = {
      {kBlendDiv, 0, 0, 0},        {kBlendDiv, 1, 0, 255},    {kBlendDiv, 255, 255, 255},   {kBlendDiv, 0, 255, 0},
      {kBlendDiv, 100, 199, 128},  {kBlendOver, 0, 0, 0},     {kBlendOver, 255, 255, 255},  {kBlendOver, 127, 255, 254},
      {kBlendOver, 128, 0, 1},     {kBlendOver, 255, 0, 255}, {kBlendDodge, 255, 255, 255}, {kBlendDodge, 0, 255, 0},
      {kBlendDodge, 128, 0, 128},  {kBlendBurn, 255, 0, 0},   {kBlendBurn, 255, 255, 255},  {kBlendBurn, 0, 255, 0},
      {kBlendBurn, 128, 255, 128}, {kBlendBurn, 0, 1, 0},
  };
  engine_thread_context();
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "table " << row.table << " [" << row.d << "][" << row.s << "]");
    EXPECT_EQ(row.expected, blend_table(row.table)[row.d * 256 + row.s]);
  }
}

TEST(BlitAlpha, ModesAtTransparencies0_128_255) {
  const uint32_t d = 0x00000000;  // opaque black
  struct Row {
    const char* name;
    int mode;
    uint32_t d, s, expected;
  } rows[] = {
      {"over, opaque source copies", 0, d, 0x00C86432, 0x00C86432},
      {"over, half: s + floor(129 * (0 - s) / 256)", 0, d, 0x80C86432, 0x00633118},
      {"over, transparent source leaves d", 0, 0x11223344, 0xFF102030, 0x11223344},
      {"over, transparencies multiply", 0, 0x80000000, 0x80FFFFFF, 0x407E7E7E},
      {"behind onto transparent copies", 1, 0xFF123456, 0x80C86432, 0x80C86432},
      {"behind onto opaque leaves d", 1, 0x00123456, 0x80C86432, 0x00123456},
      {"behind onto half", 1, 0x80000000, 0x00C86432, 0x00643219},
      {"colour only keeps T of d", 2, 0x80123456, 0xFFC86432, 0x80C86432},
      {"unknown modes composite over", 5, d, 0x80C86432, 0x00633118},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestSurface dst(1, 1, row.d), src(1, 1, row.s);
    EXPECT_EQ(1, blit_alpha(&dst.s, 0, 0, 0, 0, &src.s, 0, 0, 0, 0, row.mode));
    EXPECT_EQ(row.expected, dst.Get(0, 0));
  }
}

TEST(BlitAlpha, RefusesCoordinatesBeyondTheExtent) {
  TestSurface dst(4, 4, 1), src(4, 4, 2);
  EXPECT_EQ(0, blit_alpha(&dst.s, -655361, 0, 3, 3, &src.s, 0, 0, 3, 3, 0));
  EXPECT_EQ(1, blit_alpha(&dst.s, -655360, 0, 3, 3, &src.s, 0, 0, 3, 3, 0));
}

TEST(BlitFrame, RejectsBadRectanglesAndAcceptsEmptyClips) {
  TestSurface dst(6, 4, 1), src(6, 4, 2);
  struct Row {
    const char* name;
    int32_t dx0, dy0, dx1, dy1, sx0, sy0, sx1, sy1;
    int result;
  } rows[] = {
      {"inverted destination", 3, 0, 2, 3, 0, 0, 5, 3, 0},
      {"inverted source", 0, 0, 5, 3, 4, 0, 3, 3, 0},
      {"source columns all negative (wider source)", 0, 0, 2, 3, -10, 0, -1, 3, 0},
      {"source columns all beyond the last", 0, 0, 5, 3, 6, 0, 9, 3, 0},
      {"destination entirely outside", 10, 10, 12, 12, 0, 0, 2, 2, 1},
      {"source rows outside are skipped", 0, 0, 5, 3, 0, 10, 5, 13, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.result,
              blit_copy(&dst.s, row.dx0, row.dy0, row.dx1, row.dy1, &src.s, row.sx0, row.sy0, row.sx1, row.sy1, 0));
    if (!row.result) {
      EXPECT_EQ(kResultBadSize, engine_thread_context()->last_error);
    }
    EXPECT_EQ(std::vector<uint32_t>(24, 1), dst.Pixels());
    EXPECT_EQ(0, dst.s.lock_count);
    EXPECT_EQ(0, src.s.lock_count);
  }
  engine_set_clip(100, 100, 200, 200);
  EXPECT_EQ(1, blit_copy(&dst.s, 0, 0, 5, 3, &src.s, 0, 0, 5, 3, kFlagClip));
  EXPECT_EQ(std::vector<uint32_t>(24, 1), dst.Pixels());
  engine_set_clip(1, 1, 2, 2);
  EXPECT_EQ(1, blit_copy(&dst.s, 0, 0, 5, 3, &src.s, 0, 0, 5, 3, kFlagClip));
  EXPECT_EQ((std::vector<uint32_t>{1, 1, 1, 1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
            dst.Pixels());
}

TEST(BlitCopy, PartlyOutsideSourceDrawsOnlyTheMappedColumns) {
  TestSurface dst(6, 1, 0), src(4, 1);
  src.Load({1, 2, 3, 4});
  // Source columns -2..3 onto destination 0..5: the first two have no source pixel.
  EXPECT_EQ(1, blit_copy(&dst.s, 0, 0, 5, 0, &src.s, -2, 0, 3, 0, 0));
  EXPECT_EQ((std::vector<uint32_t>{0, 0, 1, 2, 3, 4}), dst.Pixels());
  // Nearest neighbour doubling: source 0..2 onto 0..5.
  dst.Fill(0);
  EXPECT_EQ(1, blit_copy(&dst.s, 0, 0, 5, 0, &src.s, 0, 0, 2, 0, 0));
  EXPECT_EQ((std::vector<uint32_t>{1, 1, 2, 2, 3, 3}), dst.Pixels());
  // A Surface onto itself, shifted right by one, moves rather than smears.
  src.Load({1, 2, 3, 4});
  EXPECT_EQ(1, blit_copy(&src.s, 1, 0, 3, 0, &src.s, 0, 0, 2, 0, 0));
  EXPECT_EQ((std::vector<uint32_t>{1, 1, 2, 3}), src.Pixels());
}

TEST(BlitLayer, BZeroEqualsRopAlphaAndB255DrawsNothing) {
  std::mt19937 rng(7);
  for (int32_t code : {0, 3, 4, 8, 16, 20, 23, 253}) {
    SCOPED_TRACE(code);
    TestSurface a(9, 5), b(9, 5), src(9, 5);
    a.FillRandom(rng);
    b.Load(a.Pixels());
    src.FillRandom(rng);
    EXPECT_EQ(1, blit_layer(&a.s, 0, 0, 8, 4, &src.s, 0, 0, 8, 4, 0, code, 0));
    EXPECT_EQ(1, blit_rop_alpha(&b.s, 0, 0, 8, 4, &src.s, 0, 0, 8, 4, code, 0));
    EXPECT_EQ(b.Pixels(), a.Pixels());
    const std::vector<uint32_t> before = a.Pixels();
    EXPECT_EQ(1, blit_layer(&a.s, 0, 0, 8, 4, &src.s, 0, 0, 8, 4, 255, code, 0));
    EXPECT_EQ(1, blit_layer(&a.s, 0, 0, 8, 4, &src.s, 0, 0, 8, 4, -1, code, 0));
    EXPECT_EQ(before, a.Pixels());
  }
}

TEST(BlitLayer, ExtraTransparencyMultipliesOpacities) {
  ThreadContext* context = engine_thread_context();
  transparency_ramp_build(context, 204);
  EXPECT_EQ(204, context->transparency_ramp[0]);
  EXPECT_EQ(255, context->transparency_ramp[255]);
  transparency_ramp_build(context, 128);
  EXPECT_EQ(128, context->transparency_ramp[0]);
  EXPECT_EQ(192, context->transparency_ramp[128]);  // half of half is a quarter of opacity
  // DEC with an extra transparency of 204 over white: an opaque black source darkens by 1 - 0.2.
  TestSurface dst(1, 1, 0x00FFFFFF), src(1, 1, 0x00000000);
  EXPECT_EQ(1, blit_layer(&dst.s, 0, 0, 0, 0, &src.s, 0, 0, 0, 0, 204, kRopDec, 0));
  // r = 0 (255 - 255), mixed back towards white with weight w(204) = 205: floor(205 * 255 / 256).
  EXPECT_EQ(0x00CCCCCCu, dst.Get(0, 0));
}

TEST(BlitTile, MirroredTwoByTwoOverSixColumns) {
  TestSurface tile(2, 2);
  tile.Load({10, 11, 20, 21});
  TestSurface dst(6, 3, 0);
  EXPECT_EQ(1, blit_tile(&dst.s, 0, 0, 5, 2, &tile.s, 0, 0, 1, 1, kFlagMirror));
  EXPECT_EQ((std::vector<uint32_t>{10, 11, 11, 10, 10, 11, 20, 21, 21, 20, 20, 21, 20, 21, 21, 20, 20, 21}),
            dst.Pixels());
  dst.Fill(0);
  engine_set_clip(2, 0, 5, 0);
  EXPECT_EQ(1, blit_tile(&dst.s, 0, 0, 5, 2, &tile.s, 0, 0, 1, 1, kFlagMirror | kFlagClip));
  EXPECT_EQ((std::vector<uint32_t>{0, 0, 11, 10, 10, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), dst.Pixels());
  dst.Fill(0);
  EXPECT_EQ(1, blit_tile(&dst.s, 0, 0, 5, 0, &tile.s, 0, 0, 1, 1, 0));
  const std::vector<uint32_t> plain = dst.Pixels();
  EXPECT_EQ((std::vector<uint32_t>{10, 11, 10, 11, 10, 11}), std::vector<uint32_t>(plain.begin(), plain.begin() + 6));
  EXPECT_EQ(0, blit_tile(&dst.s, 6, 0, 9, 0, &tile.s, 0, 0, 1, 1, 0));
}

TEST(BlitTile, ClampsTheSourceAndComposites) {
  TestSurface tile(2, 1);
  tile.Load({0x80FFFFFF, 0x00000010});
  TestSurface dst(3, 1, 0x00000000);
  // Source corners beyond the Surface are pulled in: the tile is the whole 2 x 1 source.
  EXPECT_EQ(1, blit_tile_alpha(&dst.s, 0, 0, 2, 0, &tile.s, -3, 0, 7, 0, 0));
  EXPECT_EQ((std::vector<uint32_t>{0x007E7E7E, 0x00000010, 0x007E7E7E}), dst.Pixels());
}

TEST(EngineLut, BuildsTablesAndRejectsBadRequests) {
  uint8_t identity[256];
  for (int i = 0; i < 256; ++i) identity[i] = uint8_t(i);
  LutRequest request = {1, 256, identity, nullptr, nullptr, nullptr, 0, 0};
  ASSERT_EQ(1, engine_set_lut(&request));
  std::mt19937 rng(3);
  TestSurface dst(16, 16), src(16, 16);
  dst.FillRandom(rng);
  src.FillRandom(rng);
  std::vector<uint32_t> expected = dst.Pixels();
  const std::vector<uint32_t> source = src.Pixels();
  for (size_t i = 0; i < expected.size(); ++i) {
    expected[i] = (expected[i] & 0xFF000000u) | (source[i] & 0x00FFFFFFu);
  }
  EXPECT_EQ(1, blit_rop(&dst.s, 0, 0, 15, 15, &src.s, 0, 0, 15, 15, kRopLut, 0));
  EXPECT_EQ(expected, dst.Pixels());

  // Two-point inverting curve: entries interpolate from 255 down towards 0.
  const uint8_t invert[2] = {255, 0};
  request = {1, 2, invert, invert, invert, nullptr, 0, 0};
  ASSERT_EQ(1, engine_set_lut(&request));
  EXPECT_EQ(0x11FF7F00u, RopOnce(kRopLut, 0x11000000, 0x00004080));
  request.mode = 2;
  ASSERT_EQ(1, engine_set_lut(&request));
  EXPECT_EQ(0x11FF7F00u, RopOnce(kRopLut, 0x11004080, 0x00000000));
  const uint8_t grid[4] = {0, 255, 255, 0};
  request = {3, 2, grid, nullptr, nullptr, nullptr, 0, 0};
  ASSERT_EQ(1, engine_set_lut(&request));
  EXPECT_EQ(0x007F0000u | 0x4080, RopOnce(kRopLut, 0x00000000, 0x00404080));

  request = {4, 0, nullptr, nullptr, nullptr, [](LutPixel* p) { p->pixel = (p->pixel ^ p->other) + uint32_t(p->data); },
             0, 5};
  ASSERT_EQ(1, engine_set_lut(&request));
  EXPECT_EQ((0x0F0F0F0Fu ^ 0xF0F0F0F0u) + 5, RopOnce(kRopLut, 0x0F0F0F0F, 0xF0F0F0F0));

  LutRequest bad = {1, 1, identity, nullptr, nullptr, nullptr, 0, 0};
  EXPECT_EQ(0, engine_set_lut(&bad));
  bad = {1, 256, nullptr, nullptr, nullptr, nullptr, 0, 0};
  EXPECT_EQ(0, engine_set_lut(&bad));
  bad = {9, 256, identity, nullptr, nullptr, nullptr, 0, 0};
  EXPECT_EQ(1, engine_set_lut(&bad));
  EXPECT_EQ(0u, engine_thread_context()->lut_mode);
  EXPECT_EQ(1, engine_set_lut(nullptr));
  EXPECT_EQ(nullptr, engine_thread_context()->lut);
}

TEST(Spans, ColourFormsOfTheRasterOperations) {
  ThreadContext* context = engine_thread_context();
  struct Row {
    const char* name;
    int32_t code;
    uint32_t d, c, expected;
  } rows[] = {
      {"copy writes the colour", 0, 0x11111111, 0x80ABCDEF, 0x80ABCDEF},
      {"unknown codes write the colour", 200, 0x11111111, 0x80ABCDEF, 0x80ABCDEF},
      {"add uses the colour's transparency", 4, 0x10101010, 0x20010203, 0x30111213},
      {"inc ignores it", 6, 0x10101010, 0xFF010203, 0x10111213},
      {"out subtracts or adds per channel", 14, 0x00F01010, 0x00200020, 0x00D01030},
      {"out keeps each channel in its byte", 14, 0x0010FF10, 0x00FF0120, 0x00FFFE30},
      {"mask", 253, 0x00ABCDEF, 0xFF000000, 0xFFABCDEF},
      {"tex2 mixes the colour over the pattern", 16, 0x00000000, 0x80000000, 0x3F666666},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    uint32_t span[3] = {row.d, row.d, row.d};
    EXPECT_EQ(1, span_rop_color(span, 1, 1, 0, row.c, row.code, context));
    EXPECT_EQ(row.d, span[0]);
    EXPECT_EQ(row.expected, span[1]);
    EXPECT_EQ(row.d, span[2]);
  }
  uint32_t span[2] = {0x00000000, 0x40FFFFFF};
  EXPECT_EQ(1, span_blend_color(span, 0, 1, 0x80C86432));
  EXPECT_EQ(0x00633118u, span[0]);
  EXPECT_EQ(1, span_blend_color(span, 0, 1, 0xFF000000));
  EXPECT_EQ(0x00633118u, span[0]);
  EXPECT_EQ(1, span_blend_color(span, 0, 1, 0x00010203));
  EXPECT_EQ(0x00010203u, span[1]);
  EXPECT_EQ(0, span_blend_color(span, 1, 0, 0));
}

TEST(PixelLerp, BlendsAllFourChannels) {
  EXPECT_EQ(0x007F007Fu, pixel_lerp(0x00FF0000, 0x000000FF, 128));
  EXPECT_EQ(0x12345678u, pixel_lerp(0x12345678, 0x12345678, 77));
  EXPECT_EQ(0xFF00FF00u, pixel_lerp(0xFF00FF00, 0x00FF00FF, 256));
  EXPECT_EQ(0x00FF00FFu, pixel_lerp(0xFF00FF00, 0x00FF00FF, 0));
}

}  // namespace
