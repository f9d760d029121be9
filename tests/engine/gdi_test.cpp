// The GDI side of Surfaces (Windows builds): DIB sections, DC access, adopting and converting
// bitmaps, repairing a lost DC, and the blit to a device context.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "negora/engine/blit.h"
#include "tests/engine/engine_fixture.h"

namespace {

// A DIB section of the given depth and compression; 32-bit ones are filled with fill32, 24-bit ones
// with the colour 0x102030.
HBITMAP MakeDib(int w, int h, int bits, DWORD compression = BI_RGB, uint32_t fill32 = 0, bool top_down = true) {
  struct {
    BITMAPINFOHEADER header;
    DWORD masks[3];
  } info = {};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = w;
  info.header.biHeight = top_down ? -h : h;
  info.header.biPlanes = 1;
  info.header.biBitCount = WORD(bits);
  info.header.biCompression = compression;
  info.masks[0] = 0xFF0000;
  info.masks[1] = 0xFF00;
  info.masks[2] = 0xFF;
  void* bits_out = nullptr;
  HBITMAP bitmap =
      CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits_out, nullptr, 0);
  if (bitmap && bits == 32) {
    for (int i = 0; i < w * h; ++i) static_cast<uint32_t*>(bits_out)[i] = fill32;
  }
  if (bitmap && bits == 24) {
    const int stride = (w * 3 + 3) & ~3;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = static_cast<uint8_t*>(bits_out) + y * stride + x * 3;
        p[0] = 0x30;
        p[1] = 0x20;
        p[2] = 0x10;
      }
  }
  return bitmap;
}

TEST(SurfaceGdi, CreatesATopDown32BitDibSection) {
  TestSurface t(5, 3);
  DIBSECTION section = {};
  ASSERT_EQ(int(sizeof(section)), GetObjectW(t.s.bitmap, sizeof(section), &section));
  EXPECT_EQ(32, section.dsBm.bmBitsPixel);
  EXPECT_EQ(5, section.dsBm.bmWidth);
  EXPECT_EQ(t.s.pixels, section.dsBm.bmBits);
  EXPECT_EQ(5u, t.s.pitch);
  EXPECT_EQ(OBJ_MEMDC, GetObjectType(t.s.dc));
  // Not kept selected: the DC holds its default bitmap until get_dc.
  EXPECT_NE(HGDIOBJ(t.s.bitmap), GetCurrentObject(t.s.dc, OBJ_BITMAP));
  t.Fill(0);
  HDC dc = nullptr;
  ASSERT_NE(nullptr, surface_get_dc(&t.s, &dc));
  EXPECT_EQ(HGDIOBJ(t.s.bitmap), GetCurrentObject(dc, OBJ_BITMAP));
  SetPixelV(dc, 1, 0, RGB(255, 0, 0));
  EXPECT_EQ(1, surface_release_dc(&t.s, &dc));
  EXPECT_EQ(nullptr, dc);
  // Row 0 of the memory is the top row of the picture.
  EXPECT_EQ(0x00FF0000u, t.Get(1, 0) & 0x00FFFFFFu);
  EXPECT_EQ(0u, t.Get(1, 2));
}

TEST(SurfaceGdi, AdoptsOnly32BitUncompressedDibsOfAllowedSize) {
  struct Row {
    const char* name;
    int w, h, bits;
    DWORD compression;
    int result;
  } rows[] = {
      {"32-bit top-down", 4, 2, 32, BI_RGB, 1},
      {"32-bit bottom-up", 4, 2, 32, BI_RGB, 1},
      {"24-bit", 4, 2, 24, BI_RGB, 0},
      {"bit fields count as compressed", 4, 2, 32, BI_BITFIELDS, 0},
      {"65536 pixels wide", 65536, 1, 32, BI_RGB, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HBITMAP bitmap = MakeDib(row.w, row.h, row.bits, row.compression, 0x11223344);
    ASSERT_NE(nullptr, bitmap);
    Surface s = {};
    EXPECT_EQ(row.result, surface_adopt_dib(&s, bitmap));
    if (row.result) {
      EXPECT_EQ(row.w, s.width);
      EXPECT_EQ(row.h, s.height);
      EXPECT_EQ(0x11223344u, surface_lock(&s)[row.w * row.h - 1]);
      surface_unlock(&s);
      EXPECT_EQ(1, surface_destroy(&s));
      EXPECT_EQ(0u, GetObjectType(bitmap));  // the Surface owned and deleted it
    } else {
      Surface zero = {};
      EXPECT_EQ(0, std::memcmp(&zero, &s, sizeof(s)));
      EXPECT_EQ(DWORD(OBJ_BITMAP), GetObjectType(bitmap));  // left to the caller
      DeleteObject(bitmap);
    }
  }
  Surface s = {};
  EXPECT_EQ(0, surface_adopt_dib(&s, nullptr));
}

TEST(SurfaceGdi, FromBitmapMakes24BitOpaqueAndKeeps32BitTransparency) {
  HBITMAP rgb = MakeDib(3, 2, 24);
  Surface s = {};
  ASSERT_EQ(1, surface_from_bitmap(&s, rgb));
  EXPECT_EQ(3, s.width);
  const uint32_t* p = surface_lock(&s);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(0x00102030u, p[i]);
  surface_unlock(&s);
  surface_destroy(&s);
  DeleteObject(rgb);

  HBITMAP argb = MakeDib(2, 2, 32, BI_RGB, 0x80405060);
  ASSERT_EQ(1, surface_from_bitmap(&s, argb));
  EXPECT_EQ(0x80405060u, surface_lock(&s)[3]);
  surface_unlock(&s);
  surface_destroy(&s);
  EXPECT_EQ(DWORD(OBJ_BITMAP), GetObjectType(argb));
  DeleteObject(argb);
}

TEST(SurfaceGdi, DetachHandsTheBitmapOverAndCheckRebuildsALostDc) {
  Surface s = {};
  ASSERT_EQ(1, surface_create(&s, 4, 4, 0));
  DeleteDC(s.dc);  // GDI lost the DC behind the engine's back
  EXPECT_EQ(1, surface_check(&s));
  EXPECT_EQ(OBJ_MEMDC, GetObjectType(s.dc));
  HBITMAP bitmap = surface_detach_bitmap(&s);
  ASSERT_NE(nullptr, bitmap);
  Surface zero = {};
  EXPECT_EQ(0, std::memcmp(&zero, &s, sizeof(s)));
  EXPECT_EQ(DWORD(OBJ_BITMAP), GetObjectType(bitmap));
  DeleteObject(bitmap);
}

TEST(SurfaceGdi, BlitToDcCopiesAndStretches) {
  TestSurface src(2, 2), target(4, 4, 0);
  src.Load({0x000000FF, 0x0000FF00, 0x00FF0000, 0x00FFFFFF});
  HDC dc = nullptr;
  ASSERT_NE(nullptr, surface_get_dc(&target.s, &dc));
  EXPECT_EQ(1, blit_to_dc(dc, 0, 0, 1, 1, &src.s, 0, 0, 1, 1));
  EXPECT_EQ(1, blit_to_dc(dc, 0, 2, 3, 3, &src.s, 0, 0, 1, 0));  // 2 x 1 stretched to 4 x 2
  surface_release_dc(&target.s, &dc);
  EXPECT_EQ(0x000000FFu, target.Get(0, 0) & 0xFFFFFF);
  EXPECT_EQ(0x00FFFFFFu, target.Get(1, 1) & 0xFFFFFF);
  EXPECT_EQ(0x000000FFu, target.Get(1, 3) & 0xFFFFFF);
  EXPECT_EQ(0x0000FF00u, target.Get(3, 2) & 0xFFFFFF);
  EXPECT_EQ(0u, target.Get(3, 0));
  // The source's DIB section goes back out of its DC afterwards.
  EXPECT_NE(HGDIOBJ(src.s.bitmap), GetCurrentObject(src.s.dc, OBJ_BITMAP));
  uint32_t memory[4] = {};
  Surface wrapped = {};
  surface_virtualize(&wrapped, 2, 2, 2, memory);
  ASSERT_NE(nullptr, surface_get_dc(&target.s, &dc));
  EXPECT_EQ(0, blit_to_dc(dc, 0, 0, 1, 1, &wrapped, 0, 0, 1, 1));
  surface_release_dc(&target.s, &dc);
}

}  // namespace
