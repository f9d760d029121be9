// Develops the sample camera file with the LibRaw that Negora links, the way Negora calls it.
#include <gtest/gtest.h>
#include <libraw/libraw.h>
#include <cstring>
#include <memory>

namespace {

const wchar_t kSample[] = L"Z:\\usr\\share\\doc\\rawtran\\IMG_5952.CR2";

TEST(LibRaw, DevelopsTheSamplePhotoTo16Bits) {
  auto raw = std::make_unique<LibRaw>(0);
  raw->imgdata.params.output_bps = 16;
  ASSERT_EQ(raw->open_file(kSample), LIBRAW_SUCCESS);
  EXPECT_STREQ(raw->imgdata.idata.make, "Canon");
  EXPECT_STREQ(raw->imgdata.idata.model, "EOS 30D");
  ASSERT_EQ(raw->unpack(), LIBRAW_SUCCESS);
  ASSERT_EQ(raw->dcraw_process(), LIBRAW_SUCCESS);
  int err = 0;
  libraw_processed_image_t* img = raw->dcraw_make_mem_image(&err);
  ASSERT_NE(img, nullptr) << libraw_strerror(err);
  EXPECT_EQ(img->type, LIBRAW_IMAGE_BITMAP);
  EXPECT_EQ(img->width, 3522);
  EXPECT_EQ(img->height, 2348);
  EXPECT_EQ(img->colors, 3);
  EXPECT_EQ(img->bits, 16);
  EXPECT_EQ(img->data_size, 3522u * 2348u * 3u * 2u);
  // A developed photo is not black: some pixel values must be well above zero.
  const unsigned short* px = reinterpret_cast<const unsigned short*>(img->data);
  unsigned long long sum = 0;
  for (unsigned i = 0; i < img->data_size / 2; i += 997) sum += px[i];
  EXPECT_GT(sum / (img->data_size / 2 / 997), 1000u);
  LibRaw::dcraw_clear_mem(img);
}

TEST(LibRaw, RefusesAFileThatIsNotRaw) {
  auto raw = std::make_unique<LibRaw>(0);
  // A licence text is no camera raw file.
  int rc = raw->open_file(L"Z:\\usr\\share\\common-licenses\\GPL-3");
  EXPECT_EQ(rc, LIBRAW_FILE_UNSUPPORTED);
  EXPECT_STRNE(libraw_strerror(rc), "");
}

TEST(LibRaw, IsTheExpectedVersionWithOpenMP) {
  EXPECT_NE(std::strstr(LibRaw::version(), "0.21.4"), nullptr) << LibRaw::version();
  // This file compiles with -fopenmp as Negora does; the installed header must then switch LibRaw's
  // parallel loops on for mingw (out of the box it does so only for two other compilers).
#ifndef LIBRAW_USE_OPENMP
  FAIL() << "libraw_types.h was installed without the OpenMP switch for mingw";
#endif
}

// The cameras of the last years are known, the old ones still are, and the list is longer than
// the 1117 cameras of the previous LibRaw (0.20.2).
TEST(LibRaw, KnowsRecentCameras) {
  EXPECT_GT(LibRaw::cameraCount(), 1117);
  const char** list = LibRaw::cameraList();
  ASSERT_NE(list, nullptr);
  int listed = 0;
  for (const char* const* p = list; *p; ++p) ++listed;
  EXPECT_EQ(listed, LibRaw::cameraCount());
  const char* const expected[] = {"Canon EOS R5",          "Canon EOS R7",   "Nikon Z 6 II",
                                  "Sony ILCE-7M4 (A7 IV)", "FujiFilm X-H2S", "Canon EOS 30D"};
  for (const char* camera : expected) {
    bool found = false;
    for (const char* const* p = list; *p && !found; ++p) found = std::strcmp(*p, camera) == 0;
    EXPECT_TRUE(found) << camera;
  }
}

}  // namespace
