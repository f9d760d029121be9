// The TIFF plug-in (fxmod05.dll) through the host: read back with libtiff every pixel comes back
// exactly under each compression of the settings record, RGB when the layer is opaque and RGBA with
// an unassociated alpha otherwise; the camera data of the core's EXIF block become tags of IFD0 and
// of an Exif directory, and a damaged block gives the tags that lie wholly inside it. Failures name
// the module and leave nothing behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <tiffio.h>

#include "negora/output/hostsvc/pisvc.h"
#include "tests/plugins/plugin_fixture.h"

namespace {

using plgfix::Narrow;
using plgfix::Picture;

// libtiff's messages while a file is read back, gathered instead of shown.
std::string g_messages;
void Collect(const char* module, const char* format, va_list args) {
  char text[512];
  vsnprintf(text, sizeof text, format, args);
  g_messages += std::string(module ? module : "") + ": " + text + "\n";
}

struct Exif {
  bool present = false;
  float exposure = 0, f_number = 0, focal_length = 0;  // libtiff hands these rationals out as float
  uint16_t iso = 0, color_space = 0, sensitivity_type = 0;
  uint32_t iso_speed = 0;
  std::string version, date_original, date_digitized;
};

struct Decoded {
  bool ok = false;
  uint32_t width = 0, height = 0, rows_per_strip = 0;
  uint16_t samples = 0, bits = 0, compression = 0, predictor = 1, orientation = 0, extra = 0;
  std::vector<uint8_t> pixels;
  std::string make, model, date_time, artist;
  float x_resolution = 0, y_resolution = 0;
  uint16_t resolution_unit = 0;
  Exif exif;
  // The pixel as the host holds it: 0xTTRRGGBB with T = 255 - alpha (0 without alpha).
  uint32_t At(int x, int y) const {
    const uint8_t* p = &pixels[(size_t(y) * width + size_t(x)) * samples];
    const uint32_t t = samples == 4 ? 255u - p[3] : 0u;
    return t << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
};

std::string Text(TIFF* tif, uint32_t tag) {
  const char* text = nullptr;
  return TIFFGetField(tif, tag, &text) && text ? std::string(text) : std::string();
}

Decoded Decode(const std::wstring& path) {
  Decoded d;
  TIFFErrorHandler error = TIFFSetErrorHandler(Collect);
  TIFFErrorHandler warning = TIFFSetWarningHandler(Collect);
  g_messages.clear();
  TIFF* tif = TIFFOpenW(path.c_str(), "r");
  if (tif) {
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &d.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &d.height);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &d.samples);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &d.bits);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &d.compression);
    TIFFGetField(tif, TIFFTAG_PREDICTOR, &d.predictor);
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &d.rows_per_strip);
    TIFFGetField(tif, TIFFTAG_ORIENTATION, &d.orientation);
    uint16_t count = 0;
    uint16_t* extra = nullptr;
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &extra) && count == 1) d.extra = extra[0];
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &d.x_resolution);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &d.y_resolution);
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &d.resolution_unit);
    d.make = Text(tif, TIFFTAG_MAKE);
    d.model = Text(tif, TIFFTAG_MODEL);
    d.date_time = Text(tif, TIFFTAG_DATETIME);
    d.artist = Text(tif, TIFFTAG_ARTIST);
    bool ok =
        d.bits == 8 && (d.samples == 3 || d.samples == 4) && TIFFScanlineSize(tif) == tmsize_t(d.width) * d.samples;
    d.pixels.resize(size_t(d.width) * d.height * d.samples);
    for (uint32_t y = 0; ok && y < d.height; ++y)
      ok = TIFFReadScanline(tif, &d.pixels[size_t(y) * d.width * d.samples], y, 0) == 1;
    // The Exif directory last: reading it replaces the image's directory.
    toff_t exif_offset = 0;
    if (ok && TIFFGetField(tif, TIFFTAG_EXIFIFD, &exif_offset) && exif_offset) {
      d.exif.present = TIFFReadEXIFDirectory(tif, exif_offset) != 0;
      TIFFGetField(tif, EXIFTAG_EXPOSURETIME, &d.exif.exposure);
      TIFFGetField(tif, EXIFTAG_FNUMBER, &d.exif.f_number);
      TIFFGetField(tif, EXIFTAG_FOCALLENGTH, &d.exif.focal_length);
      uint16_t* iso = nullptr;
      if (TIFFGetField(tif, EXIFTAG_ISOSPEEDRATINGS, &count, &iso) && count >= 1) d.exif.iso = iso[0];
      TIFFGetField(tif, EXIFTAG_COLORSPACE, &d.exif.color_space);
      TIFFGetField(tif, EXIFTAG_SENSITIVITYTYPE, &d.exif.sensitivity_type);
      TIFFGetField(tif, EXIFTAG_ISOSPEED, &d.exif.iso_speed);
      const uint8_t* version = nullptr;
      if (TIFFGetField(tif, EXIFTAG_EXIFVERSION, &version) && version)
        d.exif.version.assign(reinterpret_cast<const char*>(version), 4);
      d.exif.date_original = Text(tif, EXIFTAG_DATETIMEORIGINAL);
      d.exif.date_digitized = Text(tif, EXIFTAG_DATETIMEDIGITIZED);
    }
    TIFFClose(tif);
    d.ok = ok;
  }
  TIFFSetErrorHandler(error);
  TIFFSetWarningHandler(warning);
  return d;
}

class TiffPlugin : public plgfix::ShippedPlugin {
 protected:
  const wchar_t* kSettings = L"fxmod05.settings";
  void SetUp() override {
    ShippedPlugin::SetUp();
    Install(L"fxmod05");
  }
  // Saves to out\name; the file read back.
  Decoded SaveAndDecode(const std::wstring& name) {
    const std::wstring target = out + L"\\" + name;
    EXPECT_EQ(Save(target), 1) << Narrow(Message());
    return Decode(target);
  }
  static KitSettings Compression(uint8_t compression) {
    KitSettings s = kitset_Defaults();
    s.tiff_compression = compression;
    return s;
  }
  static int Wrong(const Decoded& d, const Picture& p) {
    int wrong = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) wrong += d.At(x, y) != p.At(x, y);
    return wrong;
  }
};

Picture Transparent(Picture p) {
  for (size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = uint32_t((i * 37) & 0xFF) << 24 | (p.pixels[i] & 0xFFFFFF);
  return p;
}

TEST_F(TiffPlugin, EveryPixelComesBackExactlyUnderEachCompression) {
  const Picture opaque = plgfix::Busy(41, 29);
  const Picture transparent = Transparent(opaque);
  struct Case {
    const char* name;
    uint8_t setting;
    uint16_t compression;
    uint16_t predictor;
  };
  const Case cases[] = {
      {"none", KIT_TIFF_NONE, COMPRESSION_NONE, PREDICTOR_NONE},
      {"LZW", KIT_TIFF_LZW, COMPRESSION_LZW, PREDICTOR_HORIZONTAL},
      {"deflate", KIT_TIFF_DEFLATE, COMPRESSION_ADOBE_DEFLATE, PREDICTOR_HORIZONTAL},
      {"PackBits", KIT_TIFF_PACKBITS, COMPRESSION_PACKBITS, PREDICTOR_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KitSettings record = Compression(c.setting);
    StoreSettings(kSettings, &record, sizeof record);
    for (const Picture* p : {&opaque, &transparent}) {
      const bool alpha = p == &transparent;
      SCOPED_TRACE(alpha ? "with transparency" : "opaque");
      SetPicture(*p);
      const Decoded d = SaveAndDecode(alpha ? L"rgba.tif" : L"rgb.TIFF");
      ASSERT_TRUE(d.ok) << g_messages;
      EXPECT_EQ(d.width, 41u);
      EXPECT_EQ(d.height, 29u);
      EXPECT_EQ(d.samples, alpha ? 4 : 3);
      EXPECT_EQ(d.extra, alpha ? EXTRASAMPLE_UNASSALPHA : 0);
      EXPECT_EQ(d.compression, c.compression);
      EXPECT_EQ(d.predictor, c.predictor);
      EXPECT_EQ(d.orientation, ORIENTATION_TOPLEFT);
      EXPECT_EQ(Wrong(d, *p), 0);
      EXPECT_EQ(g_messages, "");
    }
  }
  EXPECT_EQ(testkit::ListTree(out), (std::vector<std::wstring>{L"rgb.TIFF", L"rgba.tif"}));
}

TEST_F(TiffPlugin, DeflateByDefaultAndNoneGivesTheLargestFile) {
  const Picture picture = plgfix::Smooth(300, 200);
  SetPicture(picture);
  // Nothing stored: deflate, and the plug-in's defaults are written for the user to find.
  Decoded d = SaveAndDecode(L"default.tif");
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.compression, COMPRESSION_ADOBE_DEFLATE);
  // Strips of a sensible size: more than one row, at most 256 KB of pixels.
  EXPECT_GT(d.rows_per_strip, 1u);
  EXPECT_LE(d.rows_per_strip * 300 * 3, 256u * 1024);
  const KitSettings written = Compression(KIT_TIFF_DEFLATE);
  EXPECT_EQ(testkit::ReadFile(SettingsFile(kSettings)).value_or(""),
            std::string(reinterpret_cast<const char*>(&written), sizeof written));
  const size_t deflate_size = testkit::ReadFile(out + L"\\default.tif").value_or("").size();

  // An out-of-range value falls back to deflate, not to the kit's general default.
  const KitSettings wrong = Compression(9);
  StoreSettings(kSettings, &wrong, sizeof wrong);
  EXPECT_EQ(SaveAndDecode(L"wrong.tif").compression, COMPRESSION_ADOBE_DEFLATE);

  const KitSettings none = Compression(KIT_TIFF_NONE);
  StoreSettings(kSettings, &none, sizeof none);
  d = SaveAndDecode(L"none.tif");
  EXPECT_EQ(Wrong(d, picture), 0);
  const size_t none_size = testkit::ReadFile(out + L"\\none.tif").value_or("").size();
  EXPECT_GE(none_size, 300u * 200 * 3);
  EXPECT_LT(deflate_size * 3, none_size);
}

TEST_F(TiffPlugin, TheCameraDataBecomeTagsOfIfd0AndOfTheExifDirectory) {
  const Picture picture = plgfix::Busy(24, 16);
  SetPicture(picture);
  SetMarkup(plgfix::HexMarkup(plgfix::CameraBlock()) + "\r\nimage.ppi=300,300;");
  // Without the core DLL: the resolution only.
  Decoded d = SaveAndDecode(L"plain.tif");
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.resolution_unit, RESUNIT_INCH);
  EXPECT_FLOAT_EQ(d.x_resolution, 300);
  EXPECT_FLOAT_EQ(d.y_resolution, 300);
  EXPECT_EQ(d.make, "");
  EXPECT_FALSE(d.exif.present);

  pisvc_SetCoreFolder(CORE_STANDIN_DIR);
  d = SaveAndDecode(L"camera.tif");
  ASSERT_TRUE(d.ok) << g_messages;
  EXPECT_EQ(Wrong(d, picture), 0);
  EXPECT_EQ(d.make, "Nobody");
  EXPECT_EQ(d.model, "Box 1");
  EXPECT_EQ(d.date_time, "2024:05:06 07:08:09");
  EXPECT_EQ(d.artist, "A. Person");
  EXPECT_EQ(d.orientation, 1);
  ASSERT_TRUE(d.exif.present);
  EXPECT_NEAR(d.exif.exposure, 1.0 / 250, 1e-6);
  EXPECT_NEAR(d.exif.f_number, 5.6, 1e-6);
  EXPECT_NEAR(d.exif.focal_length, 50, 1e-6);
  EXPECT_EQ(d.exif.iso, 400);
  EXPECT_EQ(d.exif.color_space, 1);
  EXPECT_EQ(d.exif.version, "0231");
  EXPECT_EQ(d.exif.date_original, "2024:05:06 07:08:09");
  EXPECT_EQ(d.exif.date_digitized, "2024:05:06 07:08:09");
  EXPECT_EQ(g_messages, "");
}

// An ISO past what ISOSpeedRatings holds arrives marked 65535 there and whole in ISOSpeed, with
// SensitivityType saying so; the file keeps all three.
TEST_F(TiffPlugin, AnIsoPastAShortKeepsItsWholeValue) {
  pisvc_SetCoreFolder(CORE_STANDIN_DIR);
  const Picture picture = plgfix::Busy(8, 8);
  SetPicture(picture);
  const plgfix::IfdEntry iso_speed = {0x8833, 4, 1, std::string("\x80\x0C\x32\x00", 4)};  // 3280000
  SetMarkup(plgfix::HexMarkup(plgfix::TiffBlock({plgfix::Ascii(0x010F, "Nobody")},
                                                {plgfix::Short(0x8827, 65535), plgfix::Short(0x8830, 3), iso_speed})));
  const Decoded d = SaveAndDecode(L"iso.tif");
  ASSERT_TRUE(d.ok) << g_messages;
  ASSERT_TRUE(d.exif.present);
  EXPECT_EQ(d.exif.iso, 65535);
  EXPECT_EQ(d.exif.sensitivity_type, 3);
  EXPECT_EQ(d.exif.iso_speed, 3280000u);
  EXPECT_EQ(g_messages, "");
}

TEST_F(TiffPlugin, ADamagedExifBlockGivesTheTagsThatLieWhollyInsideIt) {
  using plgfix::Ascii;
  using plgfix::Short;
  pisvc_SetCoreFolder(CORE_STANDIN_DIR);
  const Picture picture = plgfix::Busy(8, 8);
  SetPicture(picture);
  const std::string camera = plgfix::CameraBlock();
  // IFD0 with Make (whose value lies past the IFD) and an ExifIFD pointer; the offsets are patched.
  std::string far_make = plgfix::TiffBlock({Ascii(0x010F, "A long maker name"), Ascii(0x0110, "M")}, {});
  far_make.replace(8 + 2 + 8, 4, std::string("\xF0\xFF\x00\x00", 4));  // Make's value offset: 65520
  std::string far_exif = camera;
  far_exif.replace(8 + 2 + 5 * 12 + 8, 4, std::string("\x00\x00\x01\x00", 4));  // ExifIFD at 65536
  std::string huge_count = camera;
  huge_count.replace(8, 2, std::string("\xFF\xFF", 2));
  std::string big_endian_header = camera;
  big_endian_header.replace(0, 4, std::string("MM\x00*", 4));  // all offsets now read big-endian
  struct Case {
    const char* name;
    std::string markup;
    std::string make, model;
    uint16_t orientation;
    bool exif;
  };
  const Case cases[] = {
      {"intact", plgfix::HexMarkup(camera), "Nobody", "Box 1", 1, true},
      {"a value past the end", plgfix::HexMarkup(far_make), "", "M", 1, false},
      {"the Exif directory past the end", plgfix::HexMarkup(far_exif), "Nobody", "Box 1", 1, false},
      {"cut inside the Exif directory", plgfix::HexMarkup(camera.substr(0, camera.size() - 100)), "Nobody", "Box 1", 1,
       false},
      {"cut inside IFD0", plgfix::HexMarkup(camera.substr(0, 30)), "", "", 1, false},
      {"IFD0 counts more entries than fit", plgfix::HexMarkup(huge_count), "", "", 1, false},
      {"offsets meaningless in the byte order named", plgfix::HexMarkup(big_endian_header), "", "", 1, false},
      {"orientation out of range", plgfix::HexMarkup(plgfix::TiffBlock({Short(0x0112, 9)}, {})), "", "", 1, false},
      {"orientation 6", plgfix::HexMarkup(plgfix::TiffBlock({Short(0x0112, 6)}, {})), "", "", 6, false},
      {"not a TIFF structure", "exif.make=Nobody;", "", "", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetMarkup(c.markup);
    const Decoded d = SaveAndDecode(L"damaged.tif");
    ASSERT_TRUE(d.ok) << g_messages;
    EXPECT_EQ(Wrong(d, picture), 0);
    EXPECT_EQ(d.make, c.make);
    EXPECT_EQ(d.model, c.model);
    EXPECT_EQ(d.orientation, c.orientation);
    EXPECT_EQ(d.exif.present, c.exif);
  }
}

TEST_F(TiffPlugin, FailuresNameTheModuleAndLeaveNoFileBehind) { ExpectSharedFailures(L"fxmod05", L".tif"); }

TEST_F(TiffPlugin, DeepFoldersTakeTheTemporaryFileAndAFaultLeavesNone) { ExpectTemporaryFileHandling(L".tif"); }

}  // namespace
