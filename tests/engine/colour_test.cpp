// Colour-space conversions at known values, the full round-trip sweep, and packed-row import.
#include <gtest/gtest.h>

#include <cstdio>

#include "negora/engine/colour.h"

namespace {

TEST(ColourConvert, KnownValues) {
  struct Row {
    const char* name;
    uint32_t (*convert)(uint32_t);
    uint32_t in, expected;
  } rows[] = {
      {"yuv of white", rgb_to_yuv, 0x00FFFFFF, 0x00FF8080},
      {"yuv keeps T", rgb_to_yuv, 0x7F000000, 0x7F008080},
      {"white back from yuv", yuv_to_rgb, 0x00FF8080, 0x00FFFFFF},
      {"yuv of red", rgb_to_yuv, 0x00FF0000, 0x004CFF54},
      {"red back from yuv loses one unit", yuv_to_rgb, 0x004CFF54, 0x00FE0000},
      {"hsv of red", rgb_to_hsv, 0x00FF0000, 0x0000FFFF},
      {"hsv of green", rgb_to_hsv, 0x0000FF00, 0x0055FFFF},
      {"hsv of blue", rgb_to_hsv, 0x000000FF, 0x00AAFFFF},
      {"hhsv of green", rgb_to_hhsv, 0x0000FF00, (21845u << 16) | 0xFFFF},
      {"hhsv of blue", rgb_to_hhsv, 0x000000FF, (43690u << 16) | 0xFFFF},
      {"hsv of black keeps T only", rgb_to_hsv, 0x33000000, 0x33000000},
      {"hhsv drops T", rgb_to_hhsv, 0x33FF0000, 0x0000FFFF},
      {"hsl of red", rgb_to_hsl, 0x00FF0000, 0x0000FF80},
      {"hhsl of blue", rgb_to_hhsl, 0x000000FF, (43690u << 16) | 0xFF80},
      {"hsl of a dark colour", rgb_to_hsl, 0x00400000, 0x0000FF20},
      {"red back from hsv", hsv_to_rgb, 0x0000FFFF, 0x00FF0000},
      {"green back from hsv keeps T", hsv_to_rgb, 0x4455FFFF, 0x4400FF00},
      {"green back from hhsv", hhsv_to_rgb, (21845u << 16) | 0xFFFF, 0x0000FF00},
      {"red back from hsl", hsl_to_rgb, 0x0000FF80, 0x00FF0101},
      {"blue back from hhsl", hhsl_to_rgb, (43690u << 16) | 0xFF80, 0x000101FF},
      {"hue just below red wraps one unit low", rgb_to_hsv, 0x00FF0001, 0x00FFFFFF},
      {"cmyk white", cmyk_to_rgb, 0x00000000, 0x00FFFFFF},
      {"cmyk full black", cmyk_to_rgb, 0x000000FF, 0x00000000},
      {"cmyk ink plus black saturates", cmyk_to_rgb, 0x10F00020, 0x00CF00DF},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.expected, row.convert(row.in));
  }
}

TEST(ColourConvert, GreysHaveNoHueOrSaturation) {
  for (uint32_t v : {0u, 1u, 127u, 128u, 254u, 255u}) {
    SCOPED_TRACE(v);
    const uint32_t grey = 0x5A000000 | v * 0x010101u;
    EXPECT_EQ(0x5A000000u | ((v + v + 1) >> 1), rgb_to_hsl(grey));
    EXPECT_EQ(0x5A000000u | v, rgb_to_hsv(grey));
    EXPECT_EQ((v + v + 1) >> 1, rgb_to_hhsl(grey));
    EXPECT_EQ(v, rgb_to_hhsv(grey));
    EXPECT_EQ(grey, hsv_to_rgb(rgb_to_hsv(grey)));
    EXPECT_EQ(grey, hsl_to_rgb(rgb_to_hsl(grey)));
    EXPECT_EQ((v << 16) | 0x8080u, rgb_to_yuv(v * 0x010101u));
  }
}

// Every 8-bit RGB value through each space and back; the largest channel error per space is
// printed and held to what the fixed-point formulas give today.
TEST(ColourConvert, FullRoundTripSweep) {
  struct Space {
    const char* name;
    uint32_t (*to)(uint32_t);
    uint32_t (*back)(uint32_t);
    int limit;
    int worst = 0;
    uint32_t worst_at = 0;
  } spaces[] = {
      {"YUV", rgb_to_yuv, yuv_to_rgb, 2}, {"HSL", rgb_to_hsl, hsl_to_rgb, 4},    {"HHSL", rgb_to_hhsl, hhsl_to_rgb, 1},
      {"HSV", rgb_to_hsv, hsv_to_rgb, 3}, {"HHSV", rgb_to_hhsv, hhsv_to_rgb, 1},
  };
  for (Space& space : spaces) {
    for (uint32_t rgb = 0; rgb < 0x1000000; ++rgb) {
      const uint32_t back = space.back(space.to(rgb));
      for (int shift = 0; shift < 24; shift += 8) {
        const int error = std::abs(int((back >> shift) & 255) - int((rgb >> shift) & 255));
        if (error > space.worst) {
          space.worst = error;
          space.worst_at = rgb;
        }
      }
    }
    std::printf("round trip %-4s largest channel error %d (first at 0x%06X)\n", space.name, space.worst,
                space.worst_at);
    EXPECT_LE(space.worst, space.limit) << space.name;
  }
}

TEST(PixelsFromPacked, EveryDepth) {
  uint32_t out[3] = {};
  const uint8_t white15[2] = {0xFF, 0x7F};
  EXPECT_EQ(1, pixels_from_packed(out, white15, 1, 15, 0, 0, 0));
  EXPECT_EQ(0x00FFFFFFu, out[0]);
  const uint8_t red16[2] = {0x00, 0xF8};
  EXPECT_EQ(1, pixels_from_packed(out, red16, 1, 16, 0, 0, 0));
  EXPECT_EQ(0x00FF0000u, out[0]);
  EXPECT_EQ(1, pixels_from_packed(out, red16, 1, 16, 1, 0, 0));
  EXPECT_EQ(0x000000FFu, out[0]);
  const uint8_t green16[2] = {0x20, 0x00};  // lowest green bit: 6 bits widened
  EXPECT_EQ(1, pixels_from_packed(out, green16, 1, 16, 0, 0, 0));
  EXPECT_EQ(0x00000400u, out[0]);
  const uint8_t grey[3] = {0, 0x80, 0xFF};
  EXPECT_EQ(3, pixels_from_packed(out, grey, 3, 8, 0, 0, 0));
  EXPECT_EQ(0x00808080u, out[1]);
  EXPECT_EQ(0x00FFFFFFu, out[2]);
  const uint8_t bgr[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(2, pixels_from_packed(out, bgr, 2, 24, 0, 0, 0));
  EXPECT_EQ(0x00030201u, out[0]);
  EXPECT_EQ(0x00060504u, out[1]);
  EXPECT_EQ(2, pixels_from_packed(out, bgr, 2, 24, 1, 0, 0));
  EXPECT_EQ(0x00010203u, out[0]);
  const uint8_t bgra[4] = {1, 2, 3, 0x40};
  EXPECT_EQ(1, pixels_from_packed(out, bgra, 1, 32, 0, 0, 0));
  EXPECT_EQ(0x00030201u, out[0]);
  EXPECT_EQ(1, pixels_from_packed(out, bgra, 1, 32, 0, 1, 0));
  EXPECT_EQ(0x40030201u, out[0]);
  EXPECT_EQ(1, pixels_from_packed(out, bgra, 1, 32, 1, 1, 1));
  EXPECT_EQ(0xBF010203u, out[0]);
  EXPECT_EQ(0, pixels_from_packed(out, bgra, 1, 12, 0, 0, 0));
  EXPECT_EQ(0, pixels_from_packed(out, bgra, 0, 32, 0, 0, 0));
  EXPECT_EQ(0, pixels_from_packed(nullptr, bgra, 1, 32, 0, 0, 0));
  EXPECT_EQ(0, pixels_from_packed(out, nullptr, 1, 32, 0, 0, 0));
}

}  // namespace
