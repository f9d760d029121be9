// The JPEG plug-in (fxmod02.dll) through the host: decoded with libjpeg the picture stays close to
// the original, transparency is flattened onto white, the EXIF block of the host's core follows the
// JFIF header, and the settings record chooses quality and subsampling (a damaged record falls back
// to the defaults field by field). Failures name the module and leave nothing behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include <jpeglib.h>

#include "negora/output/hostsvc/pisvc.h"
#include "tests/plugins/plugin_fixture.h"

namespace {

using plgfix::Narrow;
using plgfix::Picture;

struct Decoded {
  bool ok = false;
  int width = 0, height = 0;
  int luma_h = 0, luma_v = 0;  // sampling factors of the first component
  std::string rgb;
  uint32_t At(int x, int y) const {
    const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
    return uint32_t(uint8_t(rgb[i])) << 16 | uint32_t(uint8_t(rgb[i + 1])) << 8 | uint8_t(rgb[i + 2]);
  }
};

struct DecodeError {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

void OnDecodeError(j_common_ptr cinfo) { longjmp(reinterpret_cast<DecodeError*>(cinfo->err)->jump, 1); }

Decoded Decode(const std::string& file) {
  Decoded d;
  jpeg_decompress_struct cinfo = {};
  DecodeError error;
  cinfo.err = jpeg_std_error(&error.pub);
  error.pub.error_exit = OnDecodeError;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return Decoded{};
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(file.data()), (unsigned long)file.size());
  jpeg_read_header(&cinfo, TRUE);
  d.luma_h = cinfo.comp_info[0].h_samp_factor;
  d.luma_v = cinfo.comp_info[0].v_samp_factor;
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  d.width = int(cinfo.output_width);
  d.height = int(cinfo.output_height);
  d.rgb.resize(size_t(d.width) * size_t(d.height) * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(&d.rgb[size_t(cinfo.output_scanline) * size_t(d.width) * 3]);
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  d.ok = true;
  return d;
}

double Psnr(const Picture& a, const Decoded& b) {
  double sum = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const uint32_t p = a.At(x, y), q = b.At(x, y);
      for (int shift = 0; shift < 24; shift += 8) {
        const double e = double((p >> shift) & 0xFF) - double((q >> shift) & 0xFF);
        sum += e * e;
      }
    }
  }
  const double mse = sum / (3.0 * a.width * a.height);
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The markers before the first scan: each one's code (0xE0 for APP0 ...) and payload.
struct Marker {
  int code;
  std::string payload;
};
std::vector<Marker> Markers(const std::string& f) {
  std::vector<Marker> list;
  if (f.size() < 4 || uint8_t(f[0]) != 0xFF || uint8_t(f[1]) != 0xD8) return list;
  size_t at = 2;
  while (at + 4 <= f.size() && uint8_t(f[at]) == 0xFF) {
    const int code = uint8_t(f[at + 1]);
    const size_t length = size_t(uint8_t(f[at + 2])) << 8 | uint8_t(f[at + 3]);
    if (length < 2 || at + 2 + length > f.size()) break;
    list.push_back({code, f.substr(at + 4, length - 2)});
    if (code == 0xDA) break;
    at += 2 + length;
  }
  return list;
}

class JpegPlugin : public plgfix::ShippedPlugin {
 protected:
  const wchar_t* kSettings = L"fxmod02.settings";
  void SetUp() override {
    ShippedPlugin::SetUp();
    Install(L"fxmod02");
  }
  std::string SaveBytes(const std::wstring& name) {
    const std::wstring target = out + L"\\" + name;
    EXPECT_EQ(Save(target), 1) << Narrow(Message());
    return testkit::ReadFile(target).value_or("");
  }
  static KitSettings Record(uint8_t quality, uint8_t subsampling) {
    KitSettings s = {};
    s.magic = kKitSettingsMagic;
    s.version = kKitSettingsVersion;
    s.size = uint16_t(sizeof s);
    s.jpeg_quality = quality;
    s.jpeg_subsampling = subsampling;
    s.png_level = 1;
    s.webp_quality = 80;
    s.tiff_compression = KIT_TIFF_LZW;
    return s;
  }
};

TEST_F(JpegPlugin, ASmoothPictureDecodesCloseToTheOriginalUnderEachExtension) {
  const Picture picture = plgfix::Smooth(96, 64);
  SetPicture(picture);
  for (const wchar_t* name : {L"photo.jpg", L"photo.JPEG", L"photo.jpe", L"photo.jfif"}) {
    SCOPED_TRACE(Narrow(name));
    const Decoded d = Decode(SaveBytes(name));
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.width, 96);
    ASSERT_EQ(d.height, 64);
    EXPECT_GT(Psnr(picture, d), 40.0);
    EXPECT_EQ(d.luma_h, 2);  // 4:2:0 by default
    EXPECT_EQ(d.luma_v, 2);
  }
  EXPECT_EQ(testkit::ListTree(out).size(), 4u);
}

TEST_F(JpegPlugin, TransparencyIsFlattenedOntoWhite) {
  Picture picture = plgfix::Smooth(32, 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      uint32_t& px = picture.pixels[size_t(y) * 32 + x];
      if (x < 16)
        px = 0xFF000000u | (px & 0xFFFFFF);  // fully transparent: white whatever its colour
      else if (y < 16)
        px = 0x80000000u;  // black, half transparent: mid grey
    }
  }
  SetPicture(picture);
  const Decoded d = Decode(SaveBytes(L"flat.jpg"));
  ASSERT_TRUE(d.ok);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const uint32_t got = d.At(x, y);
      uint32_t want = picture.At(x, y) & 0xFFFFFF;
      if (x < 16)
        want = 0xFFFFFF;
      else if (y < 16)
        want = 0x7F7F7F;
      // Away from the edges between the regions the codec's error is small.
      if ((x >= 13 && x <= 18) || (y >= 13 && y <= 18)) continue;
      for (int shift = 0; shift < 24; shift += 8) {
        ASSERT_NEAR(int((got >> shift) & 0xFF), int((want >> shift) & 0xFF), 6) << x << "," << y;
      }
    }
  }
}

TEST_F(JpegPlugin, TheCoresExifBlockFollowsTheJfifHeaderAsApp1) {
  SetPicture(plgfix::Smooth(16, 16));
  SetMarkup("exif.make=Nobody;\r\nimage.ppi=300,300;");
  // Without the core DLL (none beside the test program) there is no EXIF block.
  std::vector<Marker> markers = Markers(SaveBytes(L"plain.jpg"));
  ASSERT_GE(markers.size(), 2u);
  EXPECT_EQ(markers[0].code, 0xE0);
  for (const Marker& m : markers) EXPECT_NE(m.code, 0xE1);

  // The stand-in core makes "Exif\0\0" and the mark-up text of it.
  pisvc_SetCoreFolder(CORE_STANDIN_DIR);
  markers = Markers(SaveBytes(L"exif.jpg"));
  ASSERT_GE(markers.size(), 2u);
  ASSERT_EQ(markers[0].code, 0xE0);
  EXPECT_EQ(markers[0].payload.substr(0, 5), std::string("JFIF\0", 5));
  // The resolution of the mark-up: units 1 (per inch), 300 x 300.
  EXPECT_EQ(markers[0].payload.substr(7, 5), std::string("\x01\x01\x2C\x01\x2C", 5));
  ASSERT_EQ(markers[1].code, 0xE1);
  EXPECT_EQ(markers[1].payload, std::string("Exif\0\0", 6) + "exif.make=Nobody;\r\nimage.ppi=300,300;" + '\0');
  EXPECT_TRUE(Decode(testkit::ReadFile(out + L"\\exif.jpg").value_or("")).ok);

  // No mark-up, no EXIF.
  layer.meta_data = nullptr;
  layer.meta_size = 0;
  for (const Marker& m : Markers(SaveBytes(L"nomark.jpg"))) EXPECT_NE(m.code, 0xE1);
}

TEST_F(JpegPlugin, TheSettingsRecordChoosesQualityAndSubsamplingFieldByField) {
  const Picture picture = plgfix::Smooth(128, 96);
  SetPicture(picture);
  // Nothing stored: the defaults are used and written for the user to find.
  const std::string by_default = SaveBytes(L"default.jpg");
  const KitSettings defaults = Record(90, KIT_SUBSAMPLING_420);
  EXPECT_EQ(testkit::ReadFile(SettingsFile(kSettings)).value_or(""),
            std::string(reinterpret_cast<const char*>(&defaults), sizeof defaults));

  struct Case {
    const char* name;
    std::string record;
    std::string same_as;  // the output expected byte for byte, or "" when it must differ
    int luma_h, luma_v;
  };
  auto bytes = [](const KitSettings& s) { return std::string(reinterpret_cast<const char*>(&s), sizeof s); };
  KitSettings wrong_magic = Record(50, KIT_SUBSAMPLING_444);
  wrong_magic.magic ^= 1;
  KitSettings short_record = Record(50, 7);
  short_record.size = 9;  // only the quality is present
  const Case cases[] = {
      {"garbage", std::string("\x13\x37garbage, not a record at all...", 32), by_default, 2, 2},
      {"wrong magic", bytes(wrong_magic), by_default, 2, 2},
      {"too short for the header", std::string("FXST", 4), by_default, 2, 2},
      {"quality 0 is out of range", bytes(Record(0, KIT_SUBSAMPLING_420)), by_default, 2, 2},
      {"quality 101 is out of range", bytes(Record(101, 3)), by_default, 2, 2},
      {"quality 90 stated", bytes(Record(90, KIT_SUBSAMPLING_420)), by_default, 2, 2},
      {"4:4:4", bytes(Record(90, KIT_SUBSAMPLING_444)), "", 1, 1},
      {"4:2:2", bytes(Record(90, KIT_SUBSAMPLING_422)), "", 2, 1},
      {"a shorter older record keeps its quality", bytes(short_record), "", 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreSettings(kSettings, c.record.data(), c.record.size());
    const std::string saved = SaveBytes(L"set.jpg");
    if (!c.same_as.empty()) {
      EXPECT_TRUE(saved == c.same_as);
    } else {
      EXPECT_FALSE(saved == by_default);
    }
    const Decoded d = Decode(saved);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.luma_h, c.luma_h);
    EXPECT_EQ(d.luma_v, c.luma_v);
    // A record read is never written back: the user's file stays as it is.
    EXPECT_EQ(testkit::ReadFile(SettingsFile(kSettings)).value_or(""), c.record);
  }

  // Quality 50 gives a smaller file than 90, still a fair picture.
  KitSettings low = Record(50, KIT_SUBSAMPLING_420);
  StoreSettings(kSettings, &low, sizeof low);
  const std::string at_50 = SaveBytes(L"q50.jpg");
  EXPECT_LT(at_50.size(), by_default.size() * 3 / 4);
  const Decoded d = Decode(at_50);
  ASSERT_TRUE(d.ok);
  EXPECT_GT(Psnr(picture, d), 30.0);
  EXPECT_LT(Psnr(picture, d), Psnr(picture, Decode(by_default)));
}

TEST_F(JpegPlugin, FailuresNameTheModuleAndLeaveNoFileBehind) { ExpectSharedFailures(L"fxmod02", L".jpg"); }

TEST_F(JpegPlugin, DeepFoldersTakeTheTemporaryFileAndAFaultLeavesNone) { ExpectTemporaryFileHandling(L".jpg"); }

}  // namespace
