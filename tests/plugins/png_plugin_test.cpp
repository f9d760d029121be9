// The PNG plug-in (fxmod04.dll) through the host: decoded with libpng every pixel comes back exactly,
// as RGB when the layer is opaque and as RGBA (alpha = 255 - transparency) otherwise; the mark-up's
// resolution becomes pHYs and the TIFF part of the core's EXIF block an eXIf chunk; the settings
// record's zlib level trades size for time. Failures name the module and leave nothing behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>

#include "negora/output/hostsvc/pisvc.h"
#include "tests/plugins/plugin_fixture.h"

namespace {

using plgfix::Narrow;
using plgfix::Picture;

struct Decoded {
  bool ok = false;
  int width = 0, height = 0;
  int color_type = -1, bit_depth = 0;
  std::vector<uint8_t> pixels;  // rows of 3 or 4 bytes a pixel, as stored
  bool has_phys = false;
  png_uint_32 phys_x = 0, phys_y = 0;
  int phys_unit = -1;
  std::string exif;  // the eXIf chunk's bytes
  int Channels() const { return color_type == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 3; }
  // The pixel as the host holds it: 0xTTRRGGBB with T = 255 - alpha (0 without alpha).
  uint32_t At(int x, int y) const {
    const int n = Channels();
    const uint8_t* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * size_t(n)];
    const uint32_t t = n == 4 ? 255u - p[3] : 0u;
    return t << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
};

struct Reader {
  const std::string* file;
  size_t at;
  jmp_buf jump;
};

void OnReadError(png_structp png, png_const_charp) { longjmp(static_cast<Reader*>(png_get_error_ptr(png))->jump, 1); }
void OnReadWarning(png_structp, png_const_charp) {}
void OnRead(png_structp png, png_bytep data, size_t size) {
  Reader* r = static_cast<Reader*>(png_get_io_ptr(png));
  if (r->at + size > r->file->size()) png_error(png, "read past the end");
  std::memcpy(data, r->file->data() + r->at, size);
  r->at += size;
}

Decoded Decode(const std::string& file) {
  Decoded d;
  Reader reader = {&file, 0, {}};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, OnReadError, OnReadWarning);
  png_infop info = png_create_info_struct(png);
  if (setjmp(reader.jump)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return Decoded{};
  }
  png_set_read_fn(png, &reader, OnRead);
  png_read_info(png, info);
  d.width = int(png_get_image_width(png, info));
  d.height = int(png_get_image_height(png, info));
  d.color_type = png_get_color_type(png, info);
  d.bit_depth = png_get_bit_depth(png, info);
  const size_t row_bytes = png_get_rowbytes(png, info);
  d.pixels.resize(row_bytes * size_t(d.height));
  for (int y = 0; y < d.height; ++y) png_read_row(png, &d.pixels[size_t(y) * row_bytes], nullptr);
  png_read_end(png, info);
  d.has_phys = png_get_pHYs(png, info, &d.phys_x, &d.phys_y, &d.phys_unit) != 0;
  png_uint_32 exif_size = 0;
  png_bytep exif = nullptr;
  if (png_get_eXIf_1(png, info, &exif_size, &exif) && exif) d.exif.assign(reinterpret_cast<char*>(exif), exif_size);
  png_destroy_read_struct(&png, &info, nullptr);
  d.ok = true;
  return d;
}

class PngPlugin : public plgfix::ShippedPlugin {
 protected:
  const wchar_t* kSettings = L"fxmod04.settings";
  void SetUp() override {
    ShippedPlugin::SetUp();
    Install(L"fxmod04");
  }
  std::string SaveBytes(const std::wstring& name) {
    const std::wstring target = out + L"\\" + name;
    EXPECT_EQ(Save(target), 1) << Narrow(Message());
    return testkit::ReadFile(target).value_or("");
  }
  static KitSettings Level(uint8_t level) {
    KitSettings s = kitset_Defaults();
    s.png_level = level;
    return s;
  }
};

// The picture with the transparency byte of some pixels changed by f(x, y, pixel).
template <typename F>
Picture WithTransparency(Picture p, F f) {
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      uint32_t& px = p.pixels[size_t(y) * size_t(p.width) + size_t(x)];
      px = uint32_t(f(x, y, px)) << 24 | (px & 0xFFFFFF);
    }
  return p;
}

TEST_F(PngPlugin, EveryPixelComesBackExactlyWithAlphaOnlyWhenNeeded) {
  struct Case {
    const char* name;
    Picture picture;
    int color_type;
  };
  const Picture busy = plgfix::Busy(37, 23);  // odd sizes: no row is a multiple of 4 bytes
  const Case cases[] = {
      {"opaque", busy, PNG_COLOR_TYPE_RGB},
      {"one pixel barely transparent",
       WithTransparency(busy, [](int x, int y, uint32_t) { return x == 36 && y == 22; }), PNG_COLOR_TYPE_RGB_ALPHA},
      {"every transparency value, colour under full transparency kept",
       WithTransparency(busy, [](int x, int y, uint32_t px) { return uint8_t((x * 7 + y * 11 + px) & 0xFF); }),
       PNG_COLOR_TYPE_RGB_ALPHA},
      {"fully transparent", WithTransparency(busy, [](int, int, uint32_t) { return 255; }), PNG_COLOR_TYPE_RGB_ALPHA},
      {"one pixel", plgfix::Busy(1, 1), PNG_COLOR_TYPE_RGB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPicture(c.picture);
    const Decoded d = Decode(SaveBytes(L"exact.png"));
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.width, c.picture.width);
    ASSERT_EQ(d.height, c.picture.height);
    EXPECT_EQ(d.color_type, c.color_type);
    EXPECT_EQ(d.bit_depth, 8);
    int wrong = 0;
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x) wrong += d.At(x, y) != c.picture.At(x, y);
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(d.has_phys);
    EXPECT_EQ(d.exif, "");
  }
  EXPECT_EQ(testkit::ListTree(out), std::vector<std::wstring>{L"exact.png"});
}

TEST_F(PngPlugin, TheMarkupGivesPhysAndTheCoresTiffStructureAnExifChunk) {
  SetPicture(plgfix::Smooth(16, 16));
  const std::string block = plgfix::CameraBlock();
  SetMarkup(plgfix::HexMarkup(block) + "\r\nimage.ppi=300,150;");
  // Without the core DLL there is no EXIF block, but the resolution is there: 300 and 150 per inch
  // in pixels per metre.
  Decoded d = Decode(SaveBytes(L"plain.png"));
  ASSERT_TRUE(d.ok);
  ASSERT_TRUE(d.has_phys);
  EXPECT_EQ(d.phys_unit, PNG_RESOLUTION_METER);
  EXPECT_EQ(d.phys_x, 11811u);
  EXPECT_EQ(d.phys_y, 5906u);
  EXPECT_EQ(d.exif, "");

  // With the stand-in core: the block's TIFF structure without "Exif\0\0".
  pisvc_SetCoreFolder(CORE_STANDIN_DIR);
  d = Decode(SaveBytes(L"exif.png"));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.exif, block);
  EXPECT_TRUE(d.has_phys);

  // A block that is no TIFF structure (the stand-in's text form) is left out.
  SetMarkup("exif.make=Nobody;");
  d = Decode(SaveBytes(L"text.png"));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.exif, "");
  EXPECT_FALSE(d.has_phys);
}

TEST_F(PngPlugin, TheSettingsLevelTradesSizeForTime) {
  const Picture picture = plgfix::Smooth(160, 120, 0);
  SetPicture(picture);
  // Nothing stored: level 1, and the kit's defaults are written for the user to find.
  const std::string by_default = SaveBytes(L"default.png");
  const KitSettings defaults = kitset_Defaults();
  ASSERT_EQ(defaults.png_level, 1);
  EXPECT_EQ(testkit::ReadFile(SettingsFile(kSettings)).value_or(""),
            std::string(reinterpret_cast<const char*>(&defaults), sizeof defaults));

  struct Case {
    const char* name;
    KitSettings record;
  };
  KitSettings out_of_range = Level(10);
  const Case cases[] = {
      {"level 0", Level(0)}, {"level 1", Level(1)}, {"level 9", Level(9)}, {"level 10 is out of range", out_of_range}};
  std::vector<size_t> sizes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreSettings(kSettings, &c.record, sizeof c.record);
    const std::string saved = SaveBytes(L"level.png");
    sizes.push_back(saved.size());
    const Decoded d = Decode(saved);
    ASSERT_TRUE(d.ok);
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) ASSERT_EQ(d.At(x, y), picture.At(x, y)) << x << "," << y;
  }
  // Stored rows are the largest file, level 9 the smallest; an out-of-range level falls back to 1.
  EXPECT_GT(sizes[0], sizes[1] * 2);
  EXPECT_LT(sizes[2], sizes[1]);
  EXPECT_EQ(sizes[3], sizes[1]);
  EXPECT_EQ(sizes[1], by_default.size());
}

TEST_F(PngPlugin, FailuresNameTheModuleAndLeaveNoFileBehind) { ExpectSharedFailures(L"fxmod04", L".png"); }

TEST_F(PngPlugin, DeepFoldersTakeTheTemporaryFileAndAFaultLeavesNone) { ExpectTemporaryFileHandling(L".png"); }

}  // namespace
