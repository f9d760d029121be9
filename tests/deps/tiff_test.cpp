// libtiff as the TIFF plug-in links it: deflate is the one external codec, files open through the
// wide-character Win32 path, and errors reach the handler the plug-in installs.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/deps/rgba_fixture.h"
#include "tests/support/testkit.h"

namespace {

// libtiff's error and warning text of the running test, gathered instead of printed.
std::string g_messages;

void Collect(const char* module, const char* format, va_list args) {
  char text[512];
  vsnprintf(text, sizeof text, format, args);
  g_messages += std::string(module ? module : "") + ": " + text + "\n";
}

// Installs Collect for one test and puts back libtiff's own handlers after it.
class TiffHandlers {
 public:
  TiffHandlers() : error_(TIFFSetErrorHandler(Collect)), warning_(TIFFSetWarningHandler(Collect)) {
    g_messages.clear();
  }
  ~TiffHandlers() {
    TIFFSetErrorHandler(error_);
    TIFFSetWarningHandler(warning_);
  }

 private:
  TIFFErrorHandler error_;
  TIFFErrorHandler warning_;
};

// Writes the fixture to path as an 8-bit RGBA TIFF (unassociated alpha) with deflate and the
// horizontal predictor, one strip.
bool WriteFixture(const std::wstring& path) {
  TIFF* tif = TIFFOpenW(path.c_str(), "w");
  if (!tif) return false;
  const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kFixtureWidth) &&
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kFixtureHeight) && TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) &&
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4) && TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra) &&
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) &&
            TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) && TIFFSetField(tif, TIFFTAG_ZIPQUALITY, 9) &&
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kFixtureHeight);
  for (int y = 0; ok && y < kFixtureHeight; ++y) {
    uint8_t row[kFixtureWidth * 4];
    std::memcpy(row, kFixtureRgba + y * sizeof row, sizeof row);
    ok = TIFFWriteScanline(tif, row, y, 0) == 1;
  }
  TIFFClose(tif);  // writes the directory
  return ok;
}

TEST(Tiff, IsThePinnedVersion) { EXPECT_NE(std::strstr(TIFFGetVersion(), "4.5.0"), nullptr) << TIFFGetVersion(); }

TEST(Tiff, HasDeflateAndTheBuiltInCodecsOnly) {
  struct Row {
    const char* name;
    uint16_t scheme;
    bool configured;
  };
  const Row rows[] = {
      {"deflate", COMPRESSION_ADOBE_DEFLATE, true},
      {"deflate, old tag", COMPRESSION_DEFLATE, true},
      {"LZW", COMPRESSION_LZW, true},
      {"PackBits", COMPRESSION_PACKBITS, true},
      {"CCITT G4", COMPRESSION_CCITTFAX4, true},
      {"none", COMPRESSION_NONE, true},
      {"JPEG", COMPRESSION_JPEG, false},
      {"old JPEG", COMPRESSION_OJPEG, false},
      {"PixarLog", COMPRESSION_PIXARLOG, false},
      {"LZMA", COMPRESSION_LZMA, false},
      {"ZSTD", COMPRESSION_ZSTD, false},
      {"WebP", COMPRESSION_WEBP, false},
      {"JBIG", COMPRESSION_JBIG, false},
      {"LERC", COMPRESSION_LERC, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TIFFIsCODECConfigured(row.scheme) != 0, row.configured);
  }
}

TEST(Tiff, WritesAndReadsADeflateFileExactly) {
  TiffHandlers handlers;
  testkit::ScratchFolder dir(L"tif");
  // A name outside every ANSI code page: only the wide Win32 path can open it.
  const std::wstring path = dir / L"Ebene \u00e4\u00df \u6a23\u672c.tif";
  ASSERT_TRUE(WriteFixture(path)) << g_messages;

  std::optional<std::string> bytes = testkit::ReadFile(path);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(bytes->substr(0, 4), std::string("II*\0", 4));

  TIFF* tif = TIFFOpenW(path.c_str(), "r");
  ASSERT_NE(tif, nullptr) << g_messages;
  uint32_t width = 0, height = 0;
  uint16_t compression = 0, samples = 0, bits = 0, predictor = 0;
  EXPECT_TRUE(TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width));
  EXPECT_TRUE(TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height));
  EXPECT_TRUE(TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression));
  EXPECT_TRUE(TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples));
  EXPECT_TRUE(TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits));
  EXPECT_TRUE(TIFFGetField(tif, TIFFTAG_PREDICTOR, &predictor));
  EXPECT_EQ(width, static_cast<uint32_t>(kFixtureWidth));
  EXPECT_EQ(height, static_cast<uint32_t>(kFixtureHeight));
  EXPECT_EQ(compression, COMPRESSION_ADOBE_DEFLATE);
  EXPECT_EQ(samples, 4);
  EXPECT_EQ(bits, 8);
  EXPECT_EQ(predictor, PREDICTOR_HORIZONTAL);
  ASSERT_EQ(TIFFScanlineSize(tif), kFixtureWidth * 4);
  std::vector<uint8_t> rgba(sizeof kFixtureRgba);
  for (int y = 0; y < kFixtureHeight; ++y) {
    EXPECT_EQ(TIFFReadScanline(tif, rgba.data() + y * kFixtureWidth * 4, y, 0), 1) << g_messages;
  }
  TIFFClose(tif);
  EXPECT_EQ(std::memcmp(rgba.data(), kFixtureRgba, sizeof kFixtureRgba), 0);
  EXPECT_EQ(g_messages, "");
}

TEST(Tiff, RefusesFilesThatAreNotWholeTiffs) {
  TiffHandlers handlers;
  testkit::ScratchFolder dir(L"tif");
  const std::wstring good = dir / L"good.tif";
  ASSERT_TRUE(WriteFixture(good));
  const std::string bytes = testkit::ReadFile(good).value_or("");
  ASSERT_GT(bytes.size(), 16u);
  struct Row {
    const char* name;
    std::string bytes;
  };
  // libtiff writes the directory after the image data, so a cut file has lost it.
  const Row rows[] = {
      {"cut before the directory", bytes.substr(0, bytes.size() / 2)},
      {"header only", bytes.substr(0, 8)},
      {"not a picture", "This is a text file, not a TIFF file."},
      {"empty", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    g_messages.clear();
    const std::wstring path = dir / L"bad.tif";
    ASSERT_TRUE(testkit::WriteFile(path, row.bytes));
    TIFF* tif = TIFFOpenW(path.c_str(), "r");
    EXPECT_EQ(tif, nullptr);
    if (tif) TIFFClose(tif);
    EXPECT_NE(g_messages, "");
  }
}

}  // namespace
