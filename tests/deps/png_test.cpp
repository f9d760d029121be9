// libpng as the PNG plug-in links it: the simplified API writes to and reads from memory, so the
// compression runs through our zlib; damaged files come back as errors, not as crashes (libpng leaves
// through longjmp, which has to work in these static Windows builds).
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/deps/rgba_fixture.h"

namespace {

// The fixture as a PNG file in memory; empty on failure.
std::string EncodeFixture() {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = kFixtureWidth;
  image.height = kFixtureHeight;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, kFixtureRgba, 0, nullptr)) return "";
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, kFixtureRgba, 0, nullptr)) return "";
  bytes.resize(size);
  return bytes;
}

// Decodes bytes as 8-bit RGBA; false (with libpng's message in error) when libpng refuses them.
bool Decode(const std::string& bytes, int* width, int* height, std::vector<uint8_t>* rgba, std::string* error) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    *error = image.message;
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    *error = image.message;
    png_image_free(&image);
    return false;
  }
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  *rgba = std::move(pixels);
  return true;
}

TEST(Png, IsThePinnedVersion) {
  EXPECT_EQ(png_access_version_number(), 10639u);
  EXPECT_EQ(png_access_version_number(), static_cast<png_uint_32>(PNG_LIBPNG_VER));
}

TEST(Png, RoundTripsRgbaThroughMemoryExactly) {
  std::string file = EncodeFixture();
  ASSERT_GT(file.size(), 8u);
  EXPECT_EQ(file.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_NE(file.find("IDAT"), std::string::npos);

  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  std::string error;
  ASSERT_TRUE(Decode(file, &width, &height, &rgba, &error)) << error;
  EXPECT_EQ(width, kFixtureWidth);
  EXPECT_EQ(height, kFixtureHeight);
  ASSERT_EQ(rgba.size(), sizeof kFixtureRgba);
  EXPECT_EQ(std::memcmp(rgba.data(), kFixtureRgba, sizeof kFixtureRgba), 0);
}

TEST(Png, RefusesDamagedFiles) {
  const std::string good = EncodeFixture();
  ASSERT_FALSE(good.empty());
  // The first byte of the compressed data: just past IDAT's type field.
  const size_t idatData = good.find("IDAT") + 4;
  struct Row {
    const char* name;
    std::string bytes;
  };
  std::string badCrc = good;
  badCrc[idatData] ^= 0x40;
  std::string badSignature = good;
  badSignature[1] = 'Q';
  const Row rows[] = {
      {"compressed data changed (CRC mismatch)", badCrc},
      {"cut inside the image data", good.substr(0, idatData + 2)},
      {"signature only", good.substr(0, 8)},
      {"wrong signature", badSignature},
      {"not a picture", "This is a text file, not a PNG file."},
      {"empty", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    std::string error;
    EXPECT_FALSE(Decode(row.bytes, &width, &height, &rgba, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(rgba.empty());
  }
}

}  // namespace
