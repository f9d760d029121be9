// The WebP plug-in (fxmod08.dll) through the host: lossy by default and above 40 dB PSNR, lossless
// on the settings record's switch with every pixel exact (the colour under full transparency
// included), alpha kept in both modes, and the TIFF part of the core's EXIF block in an EXIF chunk
// that the mux library finds. Failures name the module and leave nothing behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <webp/decode.h>
#include <webp/mux.h>

#include "negora/output/hostsvc/pisvc.h"
#include "tests/plugins/plugin_fixture.h"

namespace {

using plgfix::Narrow;
using plgfix::Picture;

struct Decoded {
  bool ok = false;
  int width = 0, height = 0;
  bool lossless = false;   // a VP8L bitstream
  bool has_alpha = false;  // the file says it has alpha
  std::vector<uint8_t> rgba;
  std::string exif;  // the EXIF chunk, empty when there is none
  // The pixel as the host holds it: 0xTTRRGGBB with T = 255 - alpha.
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return uint32_t(255 - p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
};

Decoded Decode(const std::string& file) {
  Decoded d;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(file.data());
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes, file.size(), &features) != VP8_STATUS_OK) return d;
  d.lossless = features.format == 2;
  d.has_alpha = features.has_alpha != 0;
  uint8_t* rgba = WebPDecodeRGBA(bytes, file.size(), &d.width, &d.height);
  if (!rgba) return Decoded{};
  d.rgba.assign(rgba, rgba + size_t(d.width) * size_t(d.height) * 4);
  WebPFree(rgba);
  const WebPData data = {bytes, file.size()};
  WebPMux* mux = WebPMuxCreate(&data, 0);
  if (!mux) return Decoded{};
  WebPData chunk = {nullptr, 0};
  if (WebPMuxGetChunk(mux, "EXIF", &chunk) == WEBP_MUX_OK)
    d.exif.assign(reinterpret_cast<const char*>(chunk.bytes), chunk.size);
  WebPMuxDelete(mux);
  d.ok = true;
  return d;
}

// PSNR over the colour channels of the pixels where mask holds.
template <typename Mask>
double Psnr(const Picture& a, const Decoded& b, Mask mask) {
  double sum = 0;
  size_t n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (!mask(x, y)) continue;
      const uint32_t p = a.At(x, y), q = b.At(x, y);
      for (int shift = 0; shift < 24; shift += 8) {
        const double e = double((p >> shift) & 0xFF) - double((q >> shift) & 0xFF);
        sum += e * e;
        ++n;
      }
    }
  return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(n) / sum);
}

class WebpPlugin : public plgfix::ShippedPlugin {
 protected:
  const wchar_t* kSettings = L"fxmod08.settings";
  void SetUp() override {
    ShippedPlugin::SetUp();
    Install(L"fxmod08");
  }
  std::string SaveBytes(const std::wstring& name) {
    const std::wstring target = out + L"\\" + name;
    EXPECT_EQ(Save(target), 1) << Narrow(Message());
    return testkit::ReadFile(target).value_or("");
  }
  static KitSettings Record(uint8_t quality, uint8_t lossless) {
    KitSettings s = kitset_Defaults();
    s.webp_quality = quality;
    s.webp_lossless = lossless;
    return s;
  }
};

// The picture's left half fully transparent (its colour kept), a band of graded transparency, and
// the rest opaque.
Picture WithTransparency(Picture p) {
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      uint32_t& px = p.pixels[size_t(y) * size_t(p.width) + size_t(x)];
      const uint32_t t = x < p.width / 2 ? 255 : y < 8 ? uint32_t(x * 5 + y * 3) & 0xFF : 0;
      px = t << 24 | (px & 0xFFFFFF);
    }
  return p;
}

TEST_F(WebpPlugin, LossyByDefaultStaysAbove40Db) {
  const Picture picture = plgfix::Smooth(256, 192);
  SetPicture(picture);
  const Decoded d = Decode(SaveBytes(L"photo.webp"));
  ASSERT_TRUE(d.ok);
  ASSERT_EQ(d.width, 256);
  ASSERT_EQ(d.height, 192);
  EXPECT_FALSE(d.lossless);
  EXPECT_FALSE(d.has_alpha);
  EXPECT_GE(Psnr(picture, d, [](int, int) { return true; }), 40.0);
  // The plug-in's own default quality is the one written for the user to find.
  const KitSettings written = Record(92, 0);
  EXPECT_EQ(testkit::ReadFile(SettingsFile(kSettings)).value_or(""),
            std::string(reinterpret_cast<const char*>(&written), sizeof written));
}

TEST_F(WebpPlugin, AlphaIsKeptExactlyInBothModesAndLosslessKeepsEveryPixel) {
  const Picture smooth = plgfix::Smooth(64, 48);
  const Picture busy = plgfix::Busy(33, 17);
  struct Case {
    const char* name;
    Picture picture;
    KitSettings record;
    bool lossless;
  };
  const Case cases[] = {
      {"lossless, opaque", busy, Record(92, 1), true},
      {"lossless, transparent", WithTransparency(busy), Record(92, 1), true},
      {"lossy, transparent", WithTransparency(smooth), Record(92, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreSettings(kSettings, &c.record, sizeof c.record);
    SetPicture(c.picture);
    const Decoded d = Decode(SaveBytes(L"alpha.webp"));
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.width, c.picture.width);
    ASSERT_EQ(d.height, c.picture.height);
    EXPECT_EQ(d.lossless, c.lossless);
    int wrong = 0, wrong_alpha = 0;
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x) {
        wrong += d.At(x, y) != c.picture.At(x, y);
        wrong_alpha += d.At(x, y) >> 24 != c.picture.At(x, y) >> 24;
      }
    EXPECT_EQ(wrong_alpha, 0);
    if (c.lossless) {
      EXPECT_EQ(wrong, 0);
    } else {
      // The visible pixels stay close; the colour under full transparency does not count.
      EXPECT_GE(Psnr(c.picture, d, [&](int x, int y) { return c.picture.At(x, y) >> 24 < 255; }), 35.0);
    }
  }
}

TEST_F(WebpPlugin, TheSettingsChooseQualityAndTheLosslessSwitch) {
  const Picture picture = plgfix::Smooth(128, 96);
  SetPicture(picture);
  const std::string by_default = SaveBytes(L"default.webp");
  struct Case {
    const char* name;
    KitSettings record;
    bool same_as_default;
    bool lossless;
  };
  KitSettings out_of_range = Record(101, 2);
  const Case cases[] = {
      {"quality 92 stated", Record(92, 0), true, false},
      {"out of range: the plug-in's defaults", out_of_range, true, false},
      {"quality 50", Record(50, 0), false, false},
      {"lossless", Record(92, 1), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreSettings(kSettings, &c.record, sizeof c.record);
    const std::string saved = SaveBytes(L"set.webp");
    EXPECT_EQ(saved == by_default, c.same_as_default);
    const Decoded d = Decode(saved);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.lossless, c.lossless);
    if (c.record.webp_quality == 50) {
      EXPECT_LT(saved.size(), by_default.size());
    }
  }
}

TEST_F(WebpPlugin, TheCoresTiffStructureGoesIntoAnExifChunk) {
  SetPicture(plgfix::Smooth(32, 32));
  const std::string block = plgfix::CameraBlock();
  SetMarkup(plgfix::HexMarkup(block));
  // Without the core DLL: a plain file.
  Decoded d = Decode(SaveBytes(L"plain.webp"));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.exif, "");

  pisvc_SetCoreFolder(CORE_STANDIN_DIR);
  for (const KitSettings& record : {Record(92, 0), Record(92, 1)}) {
    SCOPED_TRACE(record.webp_lossless ? "lossless" : "lossy");
    StoreSettings(kSettings, &record, sizeof record);
    d = Decode(SaveBytes(L"exif.webp"));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.exif, block);
    EXPECT_EQ(d.lossless, record.webp_lossless != 0);
  }

  // A block that is no TIFF structure (the stand-in's text form) is left out.
  SetMarkup("exif.make=Nobody;");
  d = Decode(SaveBytes(L"text.webp"));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.exif, "");
}

TEST_F(WebpPlugin, FailuresNameTheModuleAndLeaveNoFileBehind) {
  ExpectSharedFailures(L"fxmod08", L".webp");
  // Past WebP's largest side the image is refused before anything is written.
  SetPicture(plgfix::Smooth(16384, 1));
  EXPECT_EQ(Save(out + L"\\wide.webp"), 0);
  EXPECT_NE(Message().find(L"Reporting Module: fxmod08.dll"), std::wstring::npos) << Narrow(Message());
  EXPECT_FALSE(testkit::Exists(out + L"\\wide.webp"));
}

TEST_F(WebpPlugin, DeepFoldersTakeTheTemporaryFileAndAFaultLeavesNone) { ExpectTemporaryFileHandling(L".webp"); }

}  // namespace
