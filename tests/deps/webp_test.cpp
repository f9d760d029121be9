// libwebp as the WebP plug-in links it: the advanced encoder (lossless with the colour under
// transparent pixels kept, and lossy), the decoder, and the mux library that adds the EXIF chunk.
#include <gtest/gtest.h>
#include <webp/decode.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/deps/rgba_fixture.h"

namespace {

// A TIFF-structured EXIF block (little-endian, one IFD entry: Orientation = 1) with the "Exif\0\0"
// preamble, as the plug-in writes it.
const char kExif[] = "Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x01\0\0\0\0\0\0\0";

// Encodes width x height RGBA pixels; lossless keeps every value, hidden colour included. Empty on
// failure.
std::string Encode(const uint8_t* rgba, int width, int height, bool lossless) {
  WebPConfig config;
  if (!WebPConfigInit(&config)) return "";
  config.lossless = lossless ? 1 : 0;
  config.exact = 1;
  config.quality = lossless ? 75.0f : 90.0f;
  if (!WebPValidateConfig(&config)) return "";
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) return "";
  picture.use_argb = 1;
  picture.width = width;
  picture.height = height;
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  std::string out;
  if (WebPPictureImportRGBA(&picture, rgba, width * 4) && WebPEncode(&config, &picture)) {
    out.assign(reinterpret_cast<const char*>(writer.mem), writer.size);
  }
  WebPPictureFree(&picture);
  WebPMemoryWriterClear(&writer);
  return out;
}

// Decodes to RGBA; false when the decoder refuses the bytes.
bool Decode(const std::string& bytes, int* width, int* height, std::vector<uint8_t>* rgba) {
  uint8_t* pixels = WebPDecodeRGBA(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), width, height);
  if (!pixels) return false;
  rgba->assign(pixels, pixels + static_cast<size_t>(*width) * *height * 4);
  WebPFree(pixels);
  return true;
}

TEST(WebP, IsThePinnedVersion) {
  EXPECT_EQ(WebPGetEncoderVersion(), 0x010204);
  EXPECT_EQ(WebPGetDecoderVersion(), 0x010204);
  EXPECT_EQ(WebPGetMuxVersion(), 0x010204);
}

TEST(WebP, LosslessRoundTripIsExact) {
  const std::string file = Encode(kFixtureRgba, kFixtureWidth, kFixtureHeight, true);
  ASSERT_GT(file.size(), 12u);
  EXPECT_EQ(file.substr(0, 4), "RIFF");
  EXPECT_EQ(file.substr(8, 8), "WEBPVP8L");
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  ASSERT_TRUE(Decode(file, &width, &height, &rgba));
  EXPECT_EQ(width, kFixtureWidth);
  EXPECT_EQ(height, kFixtureHeight);
  ASSERT_EQ(rgba.size(), sizeof kFixtureRgba);
  EXPECT_EQ(std::memcmp(rgba.data(), kFixtureRgba, sizeof kFixtureRgba), 0);
}

TEST(WebP, LossyRoundTripStaysClose) {
  // A smooth opaque gradient, large enough for the transform and filter code (SSE where the
  // processor has it) to run over whole macroblocks.
  const int w = 48, h = 32;
  std::vector<uint8_t> src(w * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &src[(y * w + x) * 4];
      p[0] = static_cast<uint8_t>(x * 5);
      p[1] = static_cast<uint8_t>(y * 7);
      p[2] = static_cast<uint8_t>(200 - x * 2);
      p[3] = 255;
    }
  }
  const std::string file = Encode(src.data(), w, h, false);
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file.substr(8, 8), "WEBPVP8 ");
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  ASSERT_TRUE(Decode(file, &width, &height, &rgba));
  ASSERT_EQ(width, w);
  ASSERT_EQ(height, h);
  int worst = 0;
  for (size_t i = 0; i < src.size(); ++i) worst = std::max(worst, std::abs(rgba[i] - src[i]));
  EXPECT_LE(worst, 12);
}

TEST(WebP, MuxCarriesAnExifChunk) {
  const std::string image = Encode(kFixtureRgba, kFixtureWidth, kFixtureHeight, true);
  ASSERT_FALSE(image.empty());
  WebPMux* mux = WebPMuxNew();
  ASSERT_NE(mux, nullptr);
  const WebPData bitstream = {reinterpret_cast<const uint8_t*>(image.data()), image.size()};
  const WebPData exif = {reinterpret_cast<const uint8_t*>(kExif), sizeof kExif - 1};
  EXPECT_EQ(WebPMuxSetImage(mux, &bitstream, 1), WEBP_MUX_OK);
  EXPECT_EQ(WebPMuxSetChunk(mux, "EXIF", &exif, 1), WEBP_MUX_OK);
  WebPData assembled = {nullptr, 0};
  ASSERT_EQ(WebPMuxAssemble(mux, &assembled), WEBP_MUX_OK);
  WebPMuxDelete(mux);
  const std::string file(reinterpret_cast<const char*>(assembled.bytes), assembled.size);
  WebPDataClear(&assembled);

  // The extended header comes first and announces the EXIF chunk that follows the image.
  EXPECT_EQ(file.substr(8, 8), "WEBPVP8X");
  ASSERT_GT(file.size(), 21u);
  EXPECT_NE(static_cast<uint8_t>(file[20]) & EXIF_FLAG, 0);
  EXPECT_GT(file.find("EXIF"), file.find("VP8L"));

  const WebPData data = {reinterpret_cast<const uint8_t*>(file.data()), file.size()};
  WebPMux* read = WebPMuxCreate(&data, 0);
  ASSERT_NE(read, nullptr);
  uint32_t flags = 0;
  EXPECT_EQ(WebPMuxGetFeatures(read, &flags), WEBP_MUX_OK);
  EXPECT_NE(flags & EXIF_FLAG, 0u);
  EXPECT_NE(flags & ALPHA_FLAG, 0u);
  WebPData chunk = {nullptr, 0};
  ASSERT_EQ(WebPMuxGetChunk(read, "EXIF", &chunk), WEBP_MUX_OK);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk.bytes), chunk.size), std::string(kExif, sizeof kExif - 1));
  WebPMuxDelete(read);

  // A plain decoder reads the picture past the metadata.
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  ASSERT_TRUE(Decode(file, &width, &height, &rgba));
  ASSERT_EQ(rgba.size(), sizeof kFixtureRgba);
  EXPECT_EQ(std::memcmp(rgba.data(), kFixtureRgba, sizeof kFixtureRgba), 0);
}

TEST(WebP, RefusesDamagedFiles) {
  const std::string good = Encode(kFixtureRgba, kFixtureWidth, kFixtureHeight, true);
  ASSERT_GT(good.size(), 24u);
  std::string badTag = good;
  badTag[8] = 'X';
  struct Row {
    const char* name;
    std::string bytes;
  };
  const Row rows[] = {
      {"cut inside the image data", good.substr(0, good.size() - 4)},
      {"headers only", good.substr(0, 20)},
      {"not WEBP after RIFF", badTag},
      {"not a picture", "This is a text file, not a WebP file."},
      {"empty", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    EXPECT_FALSE(Decode(row.bytes, &width, &height, &rgba));
    const WebPData data = {reinterpret_cast<const uint8_t*>(row.bytes.data()), row.bytes.size()};
    // The mux checks the RIFF size against the bytes, so a cut file is refused before any chunk.
    WebPMux* mux = WebPMuxCreate(&data, 0);
    EXPECT_EQ(mux, nullptr);
    WebPMuxDelete(mux);
  }
}

}  // namespace
