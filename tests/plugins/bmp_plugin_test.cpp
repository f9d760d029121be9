// The BMP plug-in (fxmod01.dll) through the host: exact pixels in 24-bit files for opaque images and
// in 32-bit files with an alpha mask for transparent ones, rows bottom-up and padded, the extensions
// it claims, and failures that leave nothing (and an existing file untouched).
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "tests/plugins/plugin_fixture.h"

namespace {

using plgfix::Narrow;
using plgfix::Picture;

uint32_t u32(const std::string& s, size_t at) {
  uint32_t v = 0;
  if (at + 4 <= s.size()) std::memcpy(&v, s.data() + at, 4);
  return v;
}
uint16_t u16(const std::string& s, size_t at) {
  uint16_t v = 0;
  if (at + 2 <= s.size()) std::memcpy(&v, s.data() + at, 2);
  return v;
}

// A BMP file as this test reads it, independently of the plug-in's code.
struct Bmp {
  bool ok = false;
  uint32_t info_size = 0, compression = 0, alpha_mask = 0;
  int bits = 0;
  Picture picture;  // transparency byte = 255 - alpha (0 for 24-bit files)
};

Bmp ReadBmp(const std::string& f) {
  Bmp b;
  if (f.size() < 54 || f[0] != 'B' || f[1] != 'M' || u32(f, 2) != f.size()) return b;
  const uint32_t offset = u32(f, 10);
  b.info_size = u32(f, 14);
  const int32_t width = int32_t(u32(f, 18));
  const int32_t height = int32_t(u32(f, 22));
  b.bits = u16(f, 28);
  b.compression = u32(f, 30);
  if (b.info_size >= 56) b.alpha_mask = u32(f, 14 + 52);
  if (width <= 0 || height <= 0 || (b.bits != 24 && b.bits != 32)) return b;
  const size_t stride = (size_t(width) * size_t(b.bits / 8) + 3) & ~size_t(3);
  if (offset + stride * size_t(height) != f.size()) return b;
  if (u32(f, 34) != stride * size_t(height)) return b;
  b.picture = {width, height, std::vector<uint32_t>(size_t(width) * size_t(height))};
  for (int y = 0; y < height; ++y) {
    const size_t row = offset + size_t(height - 1 - y) * stride;  // bottom-up
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(f.data()) + row + size_t(x) * size_t(b.bits / 8);
      const uint32_t t = b.bits == 32 ? 255u - p[3] : 0u;
      b.picture.pixels[size_t(y) * width + x] = t << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    for (size_t pad = size_t(width) * size_t(b.bits / 8); pad < stride; ++pad) {
      if (f[row + pad] != 0) return b;
    }
  }
  b.ok = true;
  return b;
}

class BmpPlugin : public plgfix::ShippedPlugin {
 protected:
  void SetUp() override {
    ShippedPlugin::SetUp();
    Install(L"fxmod01");
  }
};

TEST_F(BmpPlugin, WritesExactPixels24BitWhenOpaqueAnd32BitWithAlphaMaskWhenTransparent) {
  struct Case {
    const char* name;
    int width, height;
    int transparent_pixels;  // given transparency bytes 0x80, 0xFF, 0x01 ... in turn
    const wchar_t* file;
    int bits;
  };
  const Case cases[] = {
      {"opaque, rows padded by 1", 5, 3, 0, L"a.bmp", 24},
      {"opaque, rows padded by 2", 2, 4, 0, L"b.BMP", 24},
      {"opaque, no padding", 4, 2, 0, L"c.dib", 24},
      {"one pixel", 1, 1, 0, L"d.bmp", 24},
      {"one faintly transparent pixel", 7, 5, 1, L"e.bmp", 32},
      {"transparent pixels", 6, 9, 20, L"f.dib", 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture picture = plgfix::Busy(c.width, c.height);
    const uint32_t t_values[] = {0x01, 0x80, 0xFF, 0x7F};
    for (int i = 0; i < c.transparent_pixels; ++i) {
      uint32_t& px = picture.pixels[size_t(i * 7) % picture.pixels.size()];
      px = (px & 0x00FFFFFFu) | t_values[i % 4] << 24;
    }
    SetPicture(picture);
    const std::wstring target = out + L"\\" + c.file;
    ASSERT_EQ(Save(target), 1) << Narrow(Message());
    const Bmp bmp = ReadBmp(testkit::ReadFile(target).value_or(""));
    ASSERT_TRUE(bmp.ok);
    EXPECT_EQ(bmp.bits, c.bits);
    if (c.bits == 32) {
      EXPECT_EQ(bmp.compression, uint32_t(BI_BITFIELDS));
      EXPECT_GE(bmp.info_size, 108u);
      EXPECT_EQ(bmp.alpha_mask, 0xFF000000u);
    } else {
      EXPECT_EQ(bmp.compression, uint32_t(BI_RGB));
    }
    ASSERT_EQ(bmp.picture.width, c.width);
    ASSERT_EQ(bmp.picture.height, c.height);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
      ASSERT_EQ(bmp.picture.pixels[i], picture.pixels[i]) << "pixel " << i;
    }
  }
  // Nothing else was left in the folder (no temporary files).
  EXPECT_EQ(testkit::ListTree(out).size(), std::size(cases));
}

TEST_F(BmpPlugin, WindowsReadsTheFileWithTheSamePixels) {
  const Picture picture = plgfix::Busy(9, 4);
  SetPicture(picture);
  const std::wstring target = out + L"\\system.bmp";
  ASSERT_EQ(Save(target), 1);
  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageW(nullptr, target.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  ASSERT_NE(bitmap, nullptr);
  DIBSECTION dib = {};
  ASSERT_TRUE(GetObjectW(bitmap, sizeof dib, &dib));
  EXPECT_EQ(dib.dsBm.bmWidth, 9);
  EXPECT_EQ(dib.dsBm.bmHeight, 4);
  EXPECT_EQ(dib.dsBm.bmBitsPixel, 24);
  const uint8_t* bits = static_cast<const uint8_t*>(dib.dsBm.bmBits);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 9; ++x) {
      const uint8_t* p = bits + size_t(3 - y) * size_t(dib.dsBm.bmWidthBytes) + size_t(x) * 3;
      EXPECT_EQ(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0], picture.At(x, y)) << x << "," << y;
    }
  }
  DeleteObject(bitmap);
}

TEST_F(BmpPlugin, ClaimsItsExtensionsOnlyThroughTheExport) {
  HMODULE dll = LoadLibraryW((plugins + L"\\fxmod01.dll").c_str());
  ASSERT_NE(dll, nullptr);
  auto check_save = reinterpret_cast<flt_CheckSave_t>(reinterpret_cast<void*>(GetProcAddress(dll, "flt_CheckSave")));
  ASSERT_NE(check_save, nullptr);
  EXPECT_NE(GetProcAddress(dll, "flt_SaveImage"), nullptr);
  struct Case {
    const wchar_t* extension;
    bool claimed;
  };
  const Case cases[] = {{L".bmp", true},  {L".dib", true}, {L".sys", false},  {L".***", false},
                        {L".vxd", false}, {L".bm", false}, {L".bmpx", false}, {L"", false}};
  for (const Case& c : cases) {
    flt_CHECK_S check = {};
    for (int i = 0; c.extension[i]; ++i) check.extension[i] = uint16_t(c.extension[i]);
    EXPECT_EQ(check_save(&check) != 0, c.claimed) << Narrow(c.extension);
    EXPECT_EQ(check.level_image > 0, c.claimed) << Narrow(c.extension);
  }
  FreeLibrary(dll);
}

TEST_F(BmpPlugin, FailuresNameTheModuleAndLeaveNoFileBehind) {
  SetPicture(plgfix::Busy(4, 4));
  // A folder that does not exist: the temporary file cannot be made.
  const std::wstring missing = out + L"\\no such folder\\photo.bmp";
  EXPECT_EQ(Save(missing), 0);
  const std::wstring message = Message();
  EXPECT_EQ(message.rfind(L"Error: Cannot open the file for writing, please check access\n\nReporting Module: "
                          L"fxmod01.dll\n\nHint: \nCannot create photo.bmp: ",
                          0),
            0u)
      << Narrow(message);
  EXPECT_FALSE(testkit::Exists(missing));

  // A layer without pixels.
  SetPicture(Picture{});
  EXPECT_EQ(Save(out + L"\\empty.bmp"), 0);
  EXPECT_EQ(Message(), L"Error: The image does not meet this plug-in's requirements\n\nReporting Module: fxmod01.dll");
  EXPECT_TRUE(testkit::ListTree(out).empty());
}

TEST_F(BmpPlugin, AnExistingFileSurvivesAFailedSaveUnchanged) {
  const std::wstring target = scratch.File(L"out\\kept.bmp", "the old picture");
  SetPicture(plgfix::Busy(3, 3));
  {
    // Held open without sharing, the file cannot be replaced: the new picture is thrown away.
    HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Save(target), 0);
    CloseHandle(held);
  }
  EXPECT_EQ(Message().rfind(L"Error: Cannot open the file for writing, please check access\n\nReporting Module: "
                            L"fxmod01.dll\n\nHint: \nCannot replace kept.bmp: ",
                            0),
            0u)
      << Narrow(Message());
  EXPECT_EQ(testkit::ReadFile(target).value_or(""), "the old picture");

  SetPicture(Picture{});
  EXPECT_EQ(Save(target), 0);
  EXPECT_EQ(testkit::ReadFile(target).value_or(""), "the old picture");
  EXPECT_EQ(testkit::ListTree(out), std::vector<std::wstring>{L"kept.bmp"});

  // And a save that succeeds replaces it.
  SetPicture(plgfix::Busy(3, 3));
  EXPECT_EQ(Save(target), 1);
  EXPECT_TRUE(ReadBmp(testkit::ReadFile(target).value_or("")).ok);
  EXPECT_EQ(testkit::ListTree(out), std::vector<std::wstring>{L"kept.bmp"});
}

TEST_F(BmpPlugin, AFullDiskGivesAWriteErrorAndKeepsTheOldFile) {
  // The save tests' small file system (256 KiB), mounted around them; a 512 x 512 BMP does not fit.
  const std::wstring full = TESSARO_BINARY_DIR L"\\tests\\output\\save\\full_disk";
  ULARGE_INTEGER available = {}, total = {}, freeBytes = {};
  if (!GetDiskFreeSpaceExW(full.c_str(), &available, &total, &freeBytes) || total.QuadPart > (64u << 20)) {
    GTEST_SKIP() << "no size-limited folder at " << Narrow(full) << " (mounting a small tmpfs needs root)";
  }
  for (const std::wstring& f : testkit::ListTree(full, false)) DeleteFileW((full + L"\\" + f).c_str());
  const std::wstring target = full + L"\\kept.bmp";
  ASSERT_TRUE(testkit::WriteFile(target, "the old picture"));
  SetPicture(plgfix::Smooth(512, 512));
  EXPECT_EQ(Save(target), 0);
  EXPECT_EQ(
      Message().rfind(L"Error: Cannot write data to the file, check disk space\n\nReporting Module: fxmod01.dll", 0),
      0u)
      << Narrow(Message());
  EXPECT_EQ(testkit::ReadFile(target).value_or(""), "the old picture");
  EXPECT_EQ(testkit::ListTree(full, false), std::vector<std::wstring>{L"kept.bmp"});
  DeleteFileW(target.c_str());
}

TEST_F(BmpPlugin, DeepFoldersTakeTheTemporaryFileAndAFaultLeavesNone) { ExpectTemporaryFileHandling(L".bmp"); }

}  // namespace
