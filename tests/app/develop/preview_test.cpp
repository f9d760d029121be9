// The camera preview: JPEG decoding at a covering scale, damaged and oversized previews, bitmap
// previews, the turn into the photo's orientation, and the session showing the preview between
// opening and development (and withdrawing it when development fails).
#include "tests/app/develop/session_fixture.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <libraw/libraw.h>

#include "negora/app/develop/adjust.h"
#include "negora/app/develop/devset.h"
#include "negora/app/develop/preview.h"
#include "negora/app/develop/session.h"
#include "tests/app/develop/save_doubles.h"

namespace {

// A baseline JPEG of w x h in four solid quarters: red, green / blue, white.
std::vector<uint8_t> QuarterJpeg(int w, int h) {
  jpeg_compress_struct info = {};
  jpeg_error_mgr errors = {};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(w);
  info.image_height = JDIMENSION(h);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(size_t(w) * 3);
  while (info.next_scanline < info.image_height) {
    const int y = int(info.next_scanline);
    for (int x = 0; x < w; ++x) {
      const bool right = x >= w / 2, bottom = y >= h / 2;
      const uint32_t c = !bottom ? (right ? 0x00FF00 : 0xFF0000) : (right ? 0xFFFFFF : 0x0000FF);
      row[size_t(x) * 3] = uint8_t(c >> 16);
      row[size_t(x) * 3 + 1] = uint8_t(c >> 8);
      row[size_t(x) * 3 + 2] = uint8_t(c);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  free(buffer);
  return out;
}

// Close to the colour in each channel (JPEG rounds).
bool Near(uint32_t pixel, uint32_t colour) {
  for (int shift : {16, 8, 0}) {
    if (std::abs(int((pixel >> shift) & 255) - int((colour >> shift) & 255)) > 24) return false;
  }
  return (pixel >> 24) == 0;
}

TEST(PreviewJpeg, DecodesAtTheSmallestScaleThatCoversTheWorkspace) {
  const std::vector<uint8_t> jpeg = QuarterJpeg(400, 304);
  struct Row {
    const char* name;
    int cover_w, cover_h;
    int width, height;
  } rows[] = {
      {"no workspace known: full size", 0, 0, 400, 304},
      {"a workspace larger than the preview: full size", 1000, 1000, 400, 304},
      {"a quarter across: 2/8", 100, 1000, 100, 76},
      {"the height decides: 3/8", 1000, 114, 150, 114},
      {"smaller than an eighth: 1/8", 20, 20, 50, 38},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PreviewPixels p = {};
    ASSERT_EQ(kPreviewOk, preview_DecodeJpeg(jpeg.data(), jpeg.size(), row.cover_w, row.cover_h, 0, &p));
    EXPECT_EQ(row.width, p.width);
    EXPECT_EQ(row.height, p.height);
    // Quarter centres keep their colours at every scale.
    const int qx = p.width / 4, qy = p.height / 4;
    EXPECT_TRUE(Near(p.pixels[qy * p.width + qx], 0xFF0000));
    EXPECT_TRUE(Near(p.pixels[qy * p.width + 3 * qx], 0x00FF00));
    EXPECT_TRUE(Near(p.pixels[3 * qy * p.width + qx], 0x0000FF));
    EXPECT_TRUE(Near(p.pixels[3 * qy * p.width + 3 * qx], 0xFFFFFF));
    preview_Free(&p);
  }
}

// The offset of the frame header's height (SOF0: FF C0, length, precision, then height and width).
size_t FrameSize(const std::vector<uint8_t>& jpeg) {
  for (size_t i = 2; i + 9 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) return i + 5;
  return 0;
}

TEST(PreviewJpeg, DamagedOversizedAndSlowPreviewsAreRefusedWithoutHarm) {
  const std::vector<uint8_t> good = QuarterJpeg(640, 480);
  std::vector<uint8_t> huge = good;
  const size_t at = FrameSize(huge);
  ASSERT_GT(at, 0u);
  huge[at] = 0xFD, huge[at + 1] = 0xE8, huge[at + 2] = 0xFD, huge[at + 3] = 0xE8;  // 65000 x 65000
  std::vector<uint8_t> noise = good;
  for (size_t i = good.size() / 3; i < good.size() - 2; ++i) noise[i] = uint8_t(i * 7919 >> 3);
  const std::vector<uint8_t> big = QuarterJpeg(4000, 3000);
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t size;  // 0: the bytes' own
    int budget_ms;
    int expected;
  } rows[] = {
      {"nothing", {}, 0, 0, kPreviewDamaged},
      {"not a JPEG", std::vector<uint8_t>(4000, 0x41), 0, 0, kPreviewDamaged},
      {"only the start of the header", std::vector<uint8_t>(good.begin(), good.begin() + 100), 0, 0, kPreviewDamaged},
      {"truncated after half its data", std::vector<uint8_t>(good.begin(), good.begin() + ptrdiff_t(good.size() / 2)),
       0, 0, kPreviewDamaged},
      {"noise in its data", noise, 0, 0, kPreviewDamaged},
      {"a frame of 65000 x 65000", huge, 0, 0, kPreviewRefused},
      {"more bytes than a preview may have", good, size_t(kPreviewMaxBytes) + 1, 0, kPreviewRefused},
      {"a decode past its budget", big, 0, 1, kPreviewSlow},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PreviewPixels p = {7, 7, nullptr};
    const size_t size = row.size ? row.size : row.bytes.size();
    EXPECT_EQ(row.expected,
              preview_DecodeJpeg(row.bytes.empty() ? nullptr : row.bytes.data(), size, 0, 0, row.budget_ms, &p));
    EXPECT_EQ(nullptr, p.pixels);
    EXPECT_EQ(0, p.width);
  }
}

TEST(PreviewBitmap, SamplesBecomeOpaquePixelsAndShortDataIsRefused) {
  const uint8_t rgb[] = {10, 20, 30, 40, 50, 60};
  const uint8_t grey16[] = {0x34, 0x12, 0xFF, 0xAB};  // little-endian 0x1234, 0xABFF
  struct Row {
    const char* name;
    const uint8_t* data;
    size_t size;
    int w, h, colors, bits;
    int expected;
    uint32_t first, second;
  } rows[] = {
      {"8-bit RGB", rgb, sizeof rgb, 2, 1, 3, 8, kPreviewOk, 0x0A141E, 0x28323C},
      {"16-bit grey keeps the high bytes", grey16, sizeof grey16, 2, 1, 1, 16, kPreviewOk, 0x121212, 0xABABAB},
      {"fewer bytes than pixels", rgb, sizeof rgb - 1, 2, 1, 3, 8, kPreviewDamaged, 0, 0},
      {"four colours", rgb, sizeof rgb, 1, 1, 4, 8, kPreviewDamaged, 0, 0},
      {"absurd size", rgb, sizeof rgb, 60000, 60000, 3, 8, kPreviewRefused, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PreviewPixels p = {};
    ASSERT_EQ(row.expected, preview_FromBitmap(row.data, row.size, row.w, row.h, row.colors, row.bits, &p));
    if (row.expected != kPreviewOk) {
      EXPECT_EQ(nullptr, p.pixels);
      continue;
    }
    EXPECT_EQ(row.first, p.pixels[0]);
    EXPECT_EQ(row.second, p.pixels[1]);
    preview_Free(&p);
  }
}

TEST(PreviewOrient, TurnsAsTheDecoderTurnsTheDevelopedImage) {
  // a b c
  // d e f
  uint32_t stored[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
  const PreviewPixels in = {3, 2, stored};
  struct Row {
    const char* name;
    int flip;
    int w, h;
    const char* expected;  // row by row
  } rows[] = {
      {"as stored", 0, 3, 2, "abcdef"},
      {"mirrored", 1, 3, 2, "cbafed"},
      {"upside down", 2, 3, 2, "defabc"},
      {"half a turn", 3, 3, 2, "fedcba"},
      {"a quarter turn clockwise", 6, 2, 3, "daebfc"},
      {"a quarter turn anticlockwise", 5, 2, 3, "cfbead"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Surface out = {};
    ASSERT_EQ(1, preview_Orient(&in, row.flip, &out));
    ASSERT_EQ(row.w, out.width);
    ASSERT_EQ(row.h, out.height);
    const uint32_t* px = surface_lock(&out);
    std::string got;
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) got += char(px[size_t(y) * out.pitch + x]);
    surface_unlock(&out);
    EXPECT_EQ(row.expected, got);
    surface_destroy(&out);
  }
}

// --- the session --------------------------------------------------------------------------------------

// What the workspace saw of the preview.
struct Seen {
  int shown = 0, dropped = 0, redraws = 0;
  int photo_w = 0, photo_h = 0;
  std::vector<uint32_t> pixels;  // the preview's pixels at the moment it was shown
  int w = 0, h = 0;
} g_seen;

void OnShow() {
  const AppSession* s = app_Session();
  ++g_seen.shown;
  g_seen.photo_w = s->preview_width;
  g_seen.photo_h = s->preview_height;
  Surface copy = s->preview;
  const uint32_t* px = surface_lock(&copy);
  g_seen.w = copy.width;
  g_seen.h = copy.height;
  g_seen.pixels.clear();
  for (int y = 0; px && y < copy.height; ++y)
    g_seen.pixels.insert(g_seen.pixels.end(), px + size_t(y) * copy.pitch, px + size_t(y) * copy.pitch + copy.width);
  if (px) surface_unlock(&copy);
}
void OnDrop() { ++g_seen.dropped; }
void OnRedraw() { ++g_seen.redraws; }

class SessionPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    app_FreeSession();
    std::memset(app_Session(), 0, sizeof(AppSession));
    devset_Reset();
    adj_ResetTables();
    adj_SetAmount(0);
    announce_Clear();
    save_Double() = SaveDouble{};
    save_UseDoubles(true);
    mru_Double() = MruDouble{};
    g_seen = Seen{};
    AppShell shell = {};
    shell.fit_and_redraw = OnRedraw;
    shell.redraw = OnRedraw;
    shell.show_preview = OnShow;
    shell.drop_preview = OnDrop;
    app_SetShell(&shell);
  }
  void TearDown() override {
    save_UseDoubles(false);
    app_SetShell(nullptr);
    app_FreeSession();
    devset_Reset();
  }
  TempFolder temp;
};

// A DNG fixture of 256 x 192 with an RGB preview of 64 x 48 in the sensor's orientation: red rises
// to the right, green downwards, as the fixture's own scene does in its red and green photosites.
DngRecipe PreviewRecipe(std::vector<uint8_t>* rgb, uint16_t orientation) {
  DngRecipe r = dng_DefaultRecipe();
  r.width = 256;
  r.height = 192;
  r.orientation = orientation;
  r.preview_width = 64;
  r.preview_height = 48;
  rgb->resize(64 * 48 * 3);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      uint8_t* p = &(*rgb)[size_t(y * 64 + x) * 3];
      p[0] = uint8_t(x * 4);
      p[1] = uint8_t(y * 5);
      p[2] = 128;
    }
  r.preview = rgb->data();
  return r;
}

// Correlation of one channel between the preview and the developed image sampled at the same places.
double Correlation(const std::vector<uint32_t>& preview, int pw, int ph, const Surface& display, int shift) {
  Surface copy = display;
  const uint32_t* px = surface_lock(&copy);
  if (!px) return 0;
  double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  int n = 0;
  for (int y = 0; y < ph; ++y)
    for (int x = 0; x < pw; ++x) {
      const int dx = (2 * x + 1) * display.width / (2 * pw), dy = (2 * y + 1) * display.height / (2 * ph);
      const double a = (preview[size_t(y) * pw + x] >> shift) & 255;
      const double b = (px[size_t(dy) * display.pitch + dx] >> shift) & 255;
      sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b, ++n;
    }
  surface_unlock(&copy);
  const double cov = sab / n - sa / n * sb / n;
  const double va = saa / n - sa / n * sa / n, vb = sbb / n - sb / n * sb / n;
  return va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : 0;
}

TEST_F(SessionPreview, ThePreviewShowsTheRightWayUpUntilTheDevelopedImageReplacesIt) {
  struct Row {
    const char* name;
    uint16_t orientation;
    int w, h;  // the photo as developed
  } rows[] = {
      {"as the sensor sees it", 1, 256, 192},
      {"half a turn", 3, 256, 192},
      {"a quarter turn clockwise", 6, 192, 256},
      {"a quarter turn anticlockwise", 8, 192, 256},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    g_seen = Seen{};
    std::vector<uint8_t> rgb;
    const std::wstring path =
        temp.WriteDng(L"turned" + std::to_wstring(row.orientation) + L".dng", PreviewRecipe(&rgb, row.orientation));
    ASSERT_EQ(1, app_OpenFile(path.c_str()));
    EXPECT_EQ(1, g_seen.shown);
    EXPECT_EQ(0, g_seen.dropped);
    const AppSession* s = app_Session();
    // Placed as the photo: the developed image has the size the preview stood in for.
    EXPECT_EQ(row.w, g_seen.photo_w);
    EXPECT_EQ(row.h, g_seen.photo_h);
    EXPECT_EQ(row.w, s->display.width);
    EXPECT_EQ(row.h, s->display.height);
    EXPECT_EQ(row.w / 4, g_seen.w);
    EXPECT_EQ(row.h / 4, g_seen.h);
    // The preview's red and green run the way the developed photo's do.
    EXPECT_GT(Correlation(g_seen.pixels, g_seen.w, g_seen.h, s->display, 16), 0.8);
    EXPECT_GT(Correlation(g_seen.pixels, g_seen.w, g_seen.h, s->display, 8), 0.8);
    // Gone once the developed image is shown; nothing of it is saved.
    EXPECT_EQ(0, s->preview.kind);
    ASSERT_EQ(1, app_SaveImage(temp.scratch.Path(L"saved.ts5").c_str(), 1));
    EXPECT_EQ(s->display.pixels, save_Double().layer.surface.pixels);
  }
}

TEST_F(SessionPreview, FilesWithoutAUsablePreviewDevelopAsBefore) {
  std::vector<uint8_t> rgb;
  const DngRecipe none = dng_DefaultRecipe();
  std::vector<uint8_t> plain;
  ASSERT_EQ(1, dng_Build(&none, &plain));
  // The preview's directory claims 60000 x 60000 pixels in its few bytes.
  DngRecipe with = PreviewRecipe(&rgb, 1);
  std::vector<uint8_t> claimed;
  ASSERT_EQ(1, dng_Build(&with, &claimed));
  size_t patched = 0;
  for (size_t i = 8; i + 12 < claimed.size() && patched < 2; i += 2) {
    // Entries 256 and 257 (LONG, count 1) of value 64 and 48: the preview's width and height.
    const bool width = claimed[i] == 0x00 && claimed[i + 1] == 0x01 && claimed[i + 8] == 64 && claimed[i + 9] == 0;
    const bool height = claimed[i] == 0x01 && claimed[i + 1] == 0x01 && claimed[i + 8] == 48 && claimed[i + 9] == 0;
    if ((width || height) && claimed[i + 2] == 4 && claimed[i + 4] == 1) {
      claimed[i + 8] = 0x60, claimed[i + 9] = 0xEA;  // 60000
      ++patched;
    }
  }
  ASSERT_EQ(2u, patched);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    int width;
  } rows[] = {
      {"no preview", plain, 64},
      {"a preview of absurd size", claimed, 256},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    g_seen = Seen{};
    const std::wstring path = temp.Write(L"nopreview" + std::to_wstring(&row - rows) + L".dng", row.bytes);
    ASSERT_EQ(1, app_OpenFile(path.c_str()));
    EXPECT_EQ(0, g_seen.shown);
    EXPECT_EQ(0, g_seen.dropped);
    EXPECT_EQ(row.width, app_Session()->display.width);
  }
}

TEST_F(SessionPreview, AFailedDevelopmentWithdrawsThePreviewAndKeepsThePreviousPhoto) {
  std::vector<uint8_t> rgb;
  const std::wstring good = temp.WriteDng(L"good.dng", dng_DefaultRecipe());
  ASSERT_EQ(1, app_OpenFile(good.c_str()));
  const AppSession* s = app_Session();
  const std::vector<uint32_t> before(s->display.pixels, s->display.pixels + 64 * 48);
  // The preview lies before the image data, which the file lacks its second half of.
  std::vector<uint8_t> bytes;
  DngRecipe cut = PreviewRecipe(&rgb, 1);
  ASSERT_EQ(1, dng_Build(&cut, &bytes));
  bytes.resize(bytes.size() - 256 * 192);
  const std::wstring path = temp.Write(L"cut.dng", bytes);
  g_seen = Seen{};
  EXPECT_EQ(0, app_OpenFile(path.c_str()));
  EXPECT_EQ(1, g_seen.shown);
  EXPECT_EQ(1, g_seen.dropped);
  EXPECT_EQ(0, s->preview.kind);
  EXPECT_EQ(good, std::wstring(s->current_path));
  ASSERT_EQ(64, s->display.width);
  EXPECT_EQ(before, std::vector<uint32_t>(s->display.pixels, s->display.pixels + 64 * 48));
}

TEST_F(SessionPreview, ReloadShowsThePreviewOnlyWhenTheFileChangedOnDisk) {
  std::vector<uint8_t> rgb;
  const std::wstring path = temp.WriteDng(L"reload.dng", PreviewRecipe(&rgb, 1));
  ASSERT_EQ(1, app_OpenFile(path.c_str()));
  ASSERT_EQ(1, g_seen.shown);
  ASSERT_EQ(1, app_Develop());
  EXPECT_EQ(1, g_seen.shown);
  // Written again (a later time), as when the photo was replaced on the card.
  HANDLE f = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, f);
  FILETIME later;
  GetSystemTimeAsFileTime(&later);
  later.dwHighDateTime += 1;
  ASSERT_TRUE(SetFileTime(f, nullptr, nullptr, &later));
  CloseHandle(f);
  ASSERT_EQ(1, app_Develop());
  EXPECT_EQ(2, g_seen.shown);
  ASSERT_EQ(1, app_Develop());
  EXPECT_EQ(2, g_seen.shown);
}

TEST_F(SessionPreview, TheSamplePhotosJpegPreviewShowsAndADamagedOneIsSkipped) {
  const std::vector<uint8_t> cr2 = ReadBytes(kSampleCr2);
  ASSERT_GT(cr2.size(), 4000000u);
  ASSERT_EQ(1, app_OpenFile(kSampleCr2));
  EXPECT_EQ(1, g_seen.shown);
  const AppSession* s = app_Session();
  EXPECT_EQ(s->display.width, g_seen.photo_w);
  EXPECT_EQ(s->display.height, g_seen.photo_h);
  EXPECT_GT(Correlation(g_seen.pixels, g_seen.w, g_seen.h, s->display, 8), 0.8);
  // The middle half of the largest preview's data (the one shown) overwritten with noise.
  LibRaw probe;
  ASSERT_EQ(LIBRAW_SUCCESS, probe.open_buffer(cr2.data(), cr2.size()));
  const libraw_thumbnail_list_t& list = probe.imgdata.thumbs_list;
  int largest = 0;
  for (int i = 1; i < list.thumbcount; ++i)
    if (list.thumblist[i].twidth * list.thumblist[i].theight >
        list.thumblist[largest].twidth * list.thumblist[largest].theight)
      largest = i;
  const size_t at = size_t(list.thumblist[largest].toffset), length = list.thumblist[largest].tlength;
  ASSERT_EQ(LIBRAW_INTERNAL_THUMBNAIL_JPEG, list.thumblist[largest].tformat);
  ASSERT_LT(at + length, cr2.size());
  std::vector<uint8_t> damaged = cr2;
  for (size_t i = at + length / 4; i < at + length * 3 / 4; ++i) damaged[i] = uint8_t(i * 2654435761u >> 24);
  const std::wstring path = temp.Write(L"damaged.cr2", damaged);
  g_seen = Seen{};
  ASSERT_EQ(1, app_OpenFile(path.c_str()));
  EXPECT_EQ(0, g_seen.shown);
}

}  // namespace

namespace {

// Once a photo is developed, the decoder keeps nothing of its working memory: no raw data and no
// preview; the developed buffer is its processed image written over in place where the photo needs
// no turn, else a block of its own with the decoder recycled.
TEST_F(SessionPreview, TheDecoderKeepsOnlyTheDevelopedBuffer) {
  std::vector<uint8_t> rgb;
  struct Row {
    const char* name;
    std::wstring path;
    bool in_place;
  } rows[] = {
      {"the sample photo", kSampleCr2, true},
      {"a DNG as the sensor sees it", temp.WriteDng(L"upright.dng", PreviewRecipe(&rgb, 1)), true},
      {"a DNG turned a quarter", temp.WriteDng(L"quarter.dng", PreviewRecipe(&rgb, 6)), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(1, app_OpenFile(row.path.c_str()));
    const AppSession* s = app_Session();
    const LibRaw* raw = s->decoder;
    ASSERT_NE(nullptr, raw);
    EXPECT_EQ(nullptr, raw->imgdata.rawdata.raw_alloc);
    EXPECT_EQ(nullptr, raw->imgdata.thumbnail.thumb);
    ASSERT_NE(nullptr, s->developed.pixels);
    if (row.in_place) {
      EXPECT_EQ(reinterpret_cast<const void*>(raw->imgdata.image), reinterpret_cast<const void*>(s->developed.pixels));
    } else {
      EXPECT_EQ(nullptr, raw->imgdata.image);
    }
    // Rendering again (a curve changed) still reads good pixels.
    EXPECT_EQ(1, app_Render());
  }
}

}  // namespace
