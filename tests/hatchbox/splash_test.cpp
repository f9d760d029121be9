// The splash picture: DPI scaling of its size, decoding the JPEG artwork, and refusing to open a
// splash without a picture.
#include <gtest/gtest.h>

#include "hatchbox/sfx.h"
#include "shared/dpi.h"
#include "tests/hatchbox/testing.h"
#include "tests/support/testkit.h"

#include <vector>

using namespace hbtest;

namespace {

TEST(SplashSize, ScalesInStepsOf24DpiRoundedDown) {
  struct Row {
    int logPixels;
    int dpi;
    int width;  // of a 400 x 300 picture
    int height;
  } rows[] = {
      {96, 96, 400, 300},  {144, 144, 600, 450}, {110, 96, 400, 300}, {120, 120, 500, 375},
      {100, 96, 400, 300}, {72, 96, 400, 300},   {0, 96, 400, 300},   {191, 168, 700, 525},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.logPixels);
    int dpi = dpi_FromReading(row.logPixels);
    EXPECT_EQ(dpi, row.dpi);
    EXPECT_EQ(dpi_Scale(400, dpi), row.width);
    EXPECT_EQ(dpi_Scale(300, dpi), row.height);
  }
  EXPECT_EQ(dpi_Scale(1, 120), 1);  // 1.25 rounds down
  EXPECT_EQ(dpi_Scale(2, 120), 3);  // 2.5 rounds up
}

TEST(LoadPicture, DecodesTheSplashArtwork) {
  std::string jpeg = testkit::ReadFile(sourcePath(L"hatchbox\\res\\splash.jpg")).value_or("");
  ASSERT_GT(jpeg.size(), 1000u);
  HBITMAP bmp = sfx_LoadPicture(jpeg.data(), static_cast<DWORD>(jpeg.size()));
  ASSERT_NE(bmp, nullptr);
  BITMAP bm = {};
  ASSERT_TRUE(GetObjectW(bmp, sizeof bm, &bm));
  EXPECT_EQ(bm.bmWidth, 400);
  EXPECT_EQ(abs(bm.bmHeight), 300);
  // Top left is the dark blue of the gradient's start (#1d3557), bottom right the light band.
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = 400;
  bi.bmiHeader.biHeight = -300;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  std::vector<DWORD> px(400 * 300);
  HDC dc = GetDC(nullptr);
  ASSERT_EQ(GetDIBits(dc, bmp, 0, 300, px.data(), &bi, DIB_RGB_COLORS), 300);
  ReleaseDC(nullptr, dc);
  DeleteObject(bmp);
  auto similar = [](DWORD p, int r, int g, int b) {
    return abs(int((p >> 16) & 255) - r) < 12 && abs(int((p >> 8) & 255) - g) < 12 && abs(int(p & 255) - b) < 12;
  };
  EXPECT_TRUE(similar(px[2 * 400 + 200], 0x1d, 0x35, 0x57)) << std::hex << px[2 * 400 + 200];
  EXPECT_TRUE(similar(px[299 * 400 + 399], 0xf1, 0xfa, 0xee)) << std::hex << px[299 * 400 + 399];
}

TEST(LoadPicture, RefusesWhatIsNoPicture) {
  std::string jpeg = testkit::ReadFile(sourcePath(L"hatchbox\\res\\splash.jpg")).value_or("");
  std::string junk(4000, 'j');
  struct Row {
    const char* why;
    const void* bytes;
    DWORD size;
  } rows[] = {
      {"null", nullptr, 100},
      {"three bytes", jpeg.data(), 3},
      {"junk", junk.data(), static_cast<DWORD>(junk.size())},
      {"JPEG cut after its header", jpeg.data(), 200},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    HBITMAP bmp = sfx_LoadPicture(row.bytes, row.size);
    EXPECT_EQ(bmp, nullptr);
    if (bmp) DeleteObject(bmp);
  }
}

TEST(CreateSplash, FailsWithoutItsPicture) {
  sfx_State()->instance = GetModuleHandleW(nullptr);  // the test program carries no splash picture
  EXPECT_FALSE(sfx_CreateSplash());
  EXPECT_EQ(sfx_State()->splash, nullptr);
  EXPECT_EQ(sfx_State()->picture, nullptr);
  EXPECT_EQ(sfx_State()->pictureDc, nullptr);
  EXPECT_EQ(FindWindowW(L"TessGlass_SfxBox", nullptr), nullptr);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  sfx_State()->instance = nullptr;
}

}  // namespace
