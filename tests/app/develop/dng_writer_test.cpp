// The DNG fixture writer's file structure (the decoder's view of its files is in develop_test).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <array>
#include <map>
#include <vector>

#include "tools/dng/dng_writer.h"

namespace {

uint32_t Read32(const std::vector<uint8_t>& f, size_t at) {
  return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | uint32_t(f[at + 3]) << 24;
}
uint16_t Read16(const std::vector<uint8_t>& f, size_t at) { return uint16_t(f[at] | f[at + 1] << 8); }

// Tag -> (type, count, value or offset) of the directory at `at`.
std::map<uint16_t, std::array<uint32_t, 3>> Directory(const std::vector<uint8_t>& f, size_t at) {
  std::map<uint16_t, std::array<uint32_t, 3>> tags;
  const uint16_t n = Read16(f, at);
  uint16_t last = 0;
  for (uint16_t i = 0; i < n; ++i) {
    const size_t e = at + 2 + 12 * i;
    const uint16_t tag = Read16(f, e);
    EXPECT_GT(tag, last) << "tags in ascending order";
    last = tag;
    tags[tag] = {Read16(f, e + 2), Read32(f, e + 4), Read32(f, e + 8)};
  }
  return tags;
}

TEST(DngWriter, WritesATiffWithTheCfaImageAndExifData) {
  DngRecipe recipe = dng_DefaultRecipe();
  recipe.width = 30;
  recipe.height = 24;
  const uint8_t gbrg[4] = {1, 2, 0, 1};
  std::memcpy(recipe.cfa, gbrg, 4);
  std::vector<uint16_t> pixels(30 * 24);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint16_t(300 + i);
  recipe.pixels = pixels.data();
  std::vector<uint8_t> f;
  ASSERT_EQ(1, dng_Build(&recipe, &f));
  ASSERT_EQ(0, std::memcmp(f.data(), "II*\0", 4));
  auto ifd0 = Directory(f, Read32(f, 4));
  EXPECT_EQ(30u, ifd0[256][2]);
  EXPECT_EQ(24u, ifd0[257][2]);
  EXPECT_EQ(32803u, ifd0[262][2] & 0xFFFF);
  EXPECT_EQ(0x01000201u, ifd0[33422][2]);  // the pattern bytes 1 2 0 1
  EXPECT_EQ(256u, ifd0[50714][2]);
  EXPECT_EQ(16383u, ifd0[50717][2]);
  EXPECT_STREQ("Fixture Optics", reinterpret_cast<const char*>(&f[ifd0[271][2]]));
  const uint32_t strip = ifd0[273][2];
  ASSERT_EQ(30u * 24 * 2, ifd0[279][2]);
  ASSERT_EQ(f.size(), strip + 30u * 24 * 2);
  EXPECT_EQ(300, Read16(f, strip));
  EXPECT_EQ(300 + 30 * 24 - 1, Read16(f, f.size() - 2));
  auto exif = Directory(f, ifd0[34665][2]);
  const uint32_t exposure = exif[33434][2];
  EXPECT_EQ(1u, Read32(f, exposure));
  EXPECT_EQ(250u, Read32(f, exposure + 4));
  EXPECT_EQ(400u, exif[34855][2] & 0xFFFF);
}

TEST(DngWriter, APreviewGoesIntoASubDirectoryAndTheOrientationIntoIfd0) {
  DngRecipe recipe = dng_DefaultRecipe();
  recipe.orientation = 6;
  std::vector<uint8_t> rgb(16 * 12 * 3);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i);
  recipe.preview = rgb.data();
  recipe.preview_width = 16;
  recipe.preview_height = 12;
  std::vector<uint8_t> f;
  ASSERT_EQ(1, dng_Build(&recipe, &f));
  auto ifd0 = Directory(f, Read32(f, 4));
  EXPECT_EQ(6u, ifd0[274][2] & 0xFFFF);
  auto sub = Directory(f, ifd0[330][2]);
  EXPECT_EQ(1u, sub[254][2]);
  EXPECT_EQ(16u, sub[256][2]);
  EXPECT_EQ(12u, sub[257][2]);
  EXPECT_EQ(2u, sub[262][2] & 0xFFFF);
  EXPECT_EQ(3u, sub[277][2] & 0xFFFF);
  ASSERT_EQ(rgb.size(), sub[279][2]);
  const uint32_t at = sub[273][2];
  ASSERT_LE(at + rgb.size(), f.size());
  EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), f.begin() + at));
  // The raw image still follows, whole, at the end.
  EXPECT_EQ(f.size(), ifd0[273][2] + 64u * 48 * 2);
}

TEST(DngWriter, RefusesUnusableRecipes) {
  std::vector<uint8_t> f;
  DngRecipe recipe = dng_DefaultRecipe();
  recipe.width = 0;
  EXPECT_EQ(0, dng_Build(&recipe, &f));
  recipe = dng_DefaultRecipe();
  recipe.white_level = recipe.black_level;
  EXPECT_EQ(0, dng_Build(&recipe, &f));
  recipe = dng_DefaultRecipe();
  recipe.cfa[2] = 3;
  EXPECT_EQ(0, dng_Build(&recipe, &f));
  recipe = dng_DefaultRecipe();
  recipe.orientation = 9;
  EXPECT_EQ(0, dng_Build(&recipe, &f));
  const uint8_t rgb[3] = {1, 2, 3};
  recipe = dng_DefaultRecipe();
  recipe.preview = rgb;  // without a size
  EXPECT_EQ(0, dng_Build(&recipe, &f));
  EXPECT_EQ(0, dng_Build(nullptr, &f));
  EXPECT_TRUE(f.empty());
}

}  // namespace
