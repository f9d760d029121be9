// The plug-in service tables under Wine: versions, slot order and null reserved slots, query_PI, the
// image records (forged or stale ones refused, the DIB handed out by gdi_makeHBMP, the device
// contexts), picture files and the mark-up EXIF calls through the stand-in tes_Core.dll (present,
// missing, faulting), loadMemFile's temporary file, and a test plug-in that calls every slot.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "negora/output/hostsvc/pibasic.h"
#include "negora/output/hostsvc/pistore.h"
#include "negora/output/hostsvc/pisvc.h"
#include "negora/output/plugin_api.h"
#include "shared/folder.h"
#include "tests/support/testkit.h"

namespace {

// Where the build puts the stand-in tes_Core.dll and plgtest_services.dll.
const std::wstring kDllFolder = std::wstring(L"" TESSARO_BINARY_DIR) + L"\\tests\\output\\hostsvc";

// A 32-bit bottom-up .bmp of w x h pixels (rows top-down in pixels).
std::string BmpFile(int32_t w, int32_t h, const std::vector<uint32_t>& pixels) {
  BITMAPFILEHEADER head = {};
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof(info);
  info.biWidth = w;
  info.biHeight = h;
  info.biPlanes = 1;
  info.biBitCount = 32;
  head.bfType = 0x4D42;
  head.bfOffBits = sizeof(head) + sizeof(info);
  head.bfSize = head.bfOffBits + DWORD(w * h * 4);
  std::string out(reinterpret_cast<const char*>(&head), sizeof(head));
  out.append(reinterpret_cast<const char*>(&info), sizeof(info));
  for (int32_t y = h - 1; y >= 0; --y) out.append(reinterpret_cast<const char*>(&pixels[size_t(y) * w]), size_t(w) * 4);
  return out;
}

// The folder loadMemFile writes into: the suite's temporary folder, else the system's.
std::wstring TempFolder() {
  wchar_t folder[MAX_PATH] = L"";
  if (!folder_Temp(folder)) GetTempPathW(MAX_PATH, folder);
  return folder;
}

std::vector<std::wstring> TempLeftovers() {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((TempFolder() + L"_tes_pibi_*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do names.push_back(found.cFileName);
  while (FindNextFileW(find, &found));
  FindClose(find);
  return names;
}

// The tables as a plug-in receives them, with the stand-in core DLL in reach.
class PiSvc : public ::testing::Test {
 protected:
  void SetUp() override {
    pisvc_SetCoreFolder(kDllFolder.c_str());
    pisvc_Attach(&record_);
    bi_ = record_.pi_BasicImage;
  }
  void TearDown() override { pisvc_SetCoreFolder(nullptr); }

  // A new image of w x h filled with colour.
  void Make(pibi_IMAGE* img, int32_t w, int32_t h, uint32_t colour) {
    ASSERT_EQ(bi_->create(img, w, h), 1);
    ASSERT_EQ(bi_->fill(img, 0, 0, w - 1, h - 1, colour, 0, 0, 0, 0, 0, 0), 1);
  }
  uint32_t Pixel(pibi_IMAGE* img, uint32_t x, uint32_t y) {
    EXPECT_EQ(bi_->lock(img), 1);
    const uint32_t v = img->p_pix ? img->p_pix[y * img->pitch + x] : 0xDEADBEEF;
    bi_->unlock(img);
    return v;
  }

  flt_IMAGE_S record_ = {};
  pi_BASICIMAGE* bi_ = nullptr;
  testkit::ScratchFolder scratch_{L"pisvc"};
};

// The pointer slots of a table, read at their byte positions.
std::vector<const void*> Slots(const void* table, int count) {
  std::vector<const void*> slots(static_cast<size_t>(count));
  std::memcpy(slots.data(), static_cast<const uint8_t*>(table) + 8, slots.size() * sizeof(void*));
  return slots;
}

bool TailIsZero(const void* table, int slots) {
  const uint8_t* p = static_cast<const uint8_t*>(table);
  for (size_t i = 8 + size_t(slots) * sizeof(void*); i < 1024; ++i) {
    if (p[i]) return false;
  }
  return true;
}

TEST_F(PiSvc, TablesHoldTheirVersionsSlotsAndNullReservedSlots) {
  const struct {
    const char* name;
    const void* table;
    uint32_t version;
    int slots;
    std::vector<int> null_slots;
  } rows[] = {
      {"state store", record_.pi_StateStore, 0x00020001, 6, {}},
      {"mark-up", record_.pi_MetaMarkup, 0x00010001, 12, {1}},
      {"query", record_.pi_BasicQuery, 0x00010001, 2, {}},
      {"image", record_.pi_BasicImage, 0x00010008, 22, {3, 9, 13, 21}},
      {"colour", record_.pi_BasicColor, 0x00010002, 2, {}},
      {"utilities", record_.pi_BasicUtils, 0x00000000, 0, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_NE(row.table, nullptr);
    uint32_t head[2];
    std::memcpy(head, row.table, 8);
    EXPECT_EQ(head[0], row.version);
    EXPECT_EQ(head[1], 0u);
    const auto slots = Slots(row.table, row.slots);
    for (int i = 0; i < row.slots; ++i) {
      const bool reserved = std::find(row.null_slots.begin(), row.null_slots.end(), i) != row.null_slots.end();
      EXPECT_EQ(slots[size_t(i)] == nullptr, reserved) << "slot " << i;
    }
    EXPECT_TRUE(TailIsZero(row.table, row.slots));
  }
  // The slots sit where the published record has them.
  EXPECT_EQ(Slots(record_.pi_BasicImage, 22)[10], reinterpret_cast<const void*>(bi_->blit));
  EXPECT_EQ(Slots(record_.pi_BasicImage, 22)[20], reinterpret_cast<const void*>(bi_->loadMemFile));
  EXPECT_EQ(Slots(record_.pi_MetaMarkup, 12)[11], reinterpret_cast<const void*>(record_.pi_MetaMarkup->exif_set));
}

TEST_F(PiSvc, TablesAreRefilledOnEveryHandOut) {
  pi_BASICIMAGE* image = record_.pi_BasicImage;
  auto create = image->create;
  image->create = nullptr;
  image->version = 7;
  image->reserved_x[5] = 1;
  record_.pi_BasicColor->convert = nullptr;
  EXPECT_EQ(pisvc_QueryPI("pi_BasicImage"), image);
  EXPECT_EQ(image->create, create);
  EXPECT_EQ(image->version, 0x00010008u);
  EXPECT_EQ(image->reserved_x[5], 0);
  flt_IMAGE_S again = {};
  pisvc_Attach(&again);
  EXPECT_NE(again.pi_BasicColor->convert, nullptr);
  EXPECT_EQ(again.pi_BasicColor, record_.pi_BasicColor) << "one static instance of each table";
}

TEST_F(PiSvc, QueryPIFindsTablesByNameInAnyCase) {
  const struct {
    const char* name;
    const void* table;
  } rows[] = {
      {"pi_StateStore", record_.pi_StateStore},
      {"PI_METAMARKUP", record_.pi_MetaMarkup},
      {"pi_basicimage", record_.pi_BasicImage},
      {"pi_BasicColor", record_.pi_BasicColor},
      {"pi_BasicUtils", record_.pi_BasicUtils},
      {"pi_BasicQuery", nullptr},
      {"pi_BasicImage ", nullptr},
      {"pi_BasicImag", nullptr},
      {"", nullptr},
      {nullptr, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name ? row.name : "(null)");
    EXPECT_EQ(record_.pi_BasicQuery->query_PI(row.name), row.table);
  }
}

TEST_F(PiSvc, QueryDataTakesEightBitNames) {
  pi_BASICQUERY* q = record_.pi_BasicQuery;
  char buf[64];
  EXPECT_EQ(q->query_data("host.version", buf, 10), -16);
  EXPECT_EQ(q->query_data("host.version", buf, 0), -4);
  EXPECT_EQ(q->query_data("HOST.VERSION", buf, sizeof(buf)), 16);
  EXPECT_EQ(std::memcmp(buf, L"4.49.01", 16), 0);
  const std::string longName(300, 'h');
  EXPECT_EQ(q->query_data(longName.c_str(), buf, sizeof(buf)), 0);
  EXPECT_EQ(q->query_data(longName.c_str(), buf, 0), -4);
  EXPECT_EQ(q->query_data(nullptr, buf, sizeof(buf)), 0);
}

TEST_F(PiSvc, ImageRecordsMirrorTheirSurface) {
  pibi_IMAGE img = {};
  img.unused = 99;
  ASSERT_EQ(bi_->create(&img, 5, 3), 1);
  EXPECT_EQ(img.width, 5u);
  EXPECT_EQ(img.height, 3u);
  EXPECT_GE(img.pitch, 5u);
  EXPECT_EQ(img.unused, 0u);
  EXPECT_NE(img.reserved, nullptr);
  ASSERT_EQ(bi_->lock(&img), 1);
  ASSERT_NE(img.p_pix, nullptr);
  img.p_pix[2 * img.pitch + 4] = 0x00123456;
  EXPECT_EQ(bi_->unlock(&img), 1);
  EXPECT_EQ(bi_->fill(&img, 0, 0, 1, 0, 0x00ABCDEF, 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(Pixel(&img, 1, 0), 0x00ABCDEFu);
  EXPECT_EQ(Pixel(&img, 4, 2), 0x00123456u);
  EXPECT_EQ(bi_->destroy(&img), 1);
  EXPECT_EQ(img.reserved, nullptr);
  EXPECT_EQ(img.width, 0u);

  const struct {
    const char* name;
    int32_t w, h;
  } bad[] = {{"zero width", 0, 4}, {"negative height", 4, -1}, {"too wide", 65537, 1}};
  for (const auto& row : bad) {
    SCOPED_TRACE(row.name);
    pibi_IMAGE none = {};
    EXPECT_EQ(bi_->create(&none, row.w, row.h), 0);
    EXPECT_EQ(none.reserved, nullptr);
  }
  uint32_t memory[12] = {};
  pibi_IMAGE view = {};
  EXPECT_EQ(bi_->virtualize(&view, 4, 3, 3, memory), 0) << "pitch below the width";
  EXPECT_EQ(bi_->virtualize(&view, 4, 3, 4, nullptr), 0);
  ASSERT_EQ(bi_->virtualize(&view, 3, 3, 4, memory), 1);
  EXPECT_EQ(bi_->fill(&view, 0, 0, 3, 3, 0x77, 0, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(memory[4 + 2], 0x77u);
  EXPECT_EQ(memory[3], 0u) << "the column past the width is not drawn";
  EXPECT_EQ(bi_->destroy(&view), 1);
  EXPECT_EQ(memory[0], 0x77u) << "the caller's memory stays";
}

TEST_F(PiSvc, ForgedAndStaleRecordsAreRefused) {
  pibi_IMAGE good = {};
  Make(&good, 4, 4, 0x00102030);
  pibi_IMAGE stale = good;
  pibi_IMAGE dead = {};
  Make(&dead, 4, 4, 0);
  pibi_IMAGE deadCopy = dead;
  ASSERT_EQ(bi_->destroy(&dead), 1);
  uint32_t fake_surface[64] = {};
  pibi_IMAGE forged = {4, 4, 4, 0, fake_surface, fake_surface};
  const uint8_t lut[256] = {};
  const float matrix[20] = {};
  RECT diff;
  for (pibi_IMAGE* img : {&forged, &deadCopy}) {
    EXPECT_EQ(bi_->lock(img), 0);
    EXPECT_EQ(bi_->unlock(img), 0);
    EXPECT_EQ(bi_->gdi_getDC(img), nullptr);
    EXPECT_EQ(bi_->gdi_makeHBMP(img), nullptr);
    EXPECT_EQ(bi_->fill(img, 0, 0, 3, 3, 0xFFFFFFFF, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(bi_->blit(img, 0, 0, 3, 3, &good, 0, 0, 3, 3, 0, 0), 0);
    EXPECT_EQ(bi_->blit(&good, 0, 0, 3, 3, img, 0, 0, 3, 3, 0, 0), 0);
    EXPECT_EQ(bi_->translate(img, 0, 0, 3, 3, lut, lut, lut, lut, 0, 0), 0);
    EXPECT_EQ(bi_->transform(img, 0, 0, 3, 3, matrix, 0), 0);
    EXPECT_EQ(bi_->compare(img, &good, &diff), 0);
    EXPECT_EQ(bi_->saveFile(img, scratch_.Path(L"x.bmp").c_str(), nullptr), 0);
    EXPECT_EQ(bi_->destroy(img), 0);
  }
  for (uint32_t v : fake_surface) ASSERT_EQ(v, 0u);
  EXPECT_EQ(Pixel(&good, 2, 2), 0x00102030u);
  EXPECT_EQ(bi_->destroy(&good), 1);
  EXPECT_EQ(bi_->destroy(&stale), 0) << "a copy of a destroyed record";
}

TEST_F(PiSvc, BadRectanglesTouchNothing) {
  pibi_IMAGE dst = {}, src = {};
  Make(&dst, 6, 6, 0x00111111);
  Make(&src, 3, 3, 0x00222222);
  const struct {
    const char* name;
    int32_t d[4], s[4];
  } rows[] = {
      {"inverted destination", {4, 0, 1, 2}, {0, 0, 2, 2}},
      {"source past the edge", {0, 0, 2, 2}, {1, 1, 3, 3}},
      {"source negative", {0, 0, 2, 2}, {-1, 0, 1, 2}},
      {"destination far away", {0, 0, 1 << 30, 2}, {0, 0, 2, 2}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (uint32_t options : {0u, 1u, 0x10u, 0x20u, 0x10000u}) {
      EXPECT_EQ(bi_->blit(&dst, row.d[0], row.d[1], row.d[2], row.d[3], &src, row.s[0], row.s[1], row.s[2], row.s[3],
                          options, 4),
                0);
    }
    EXPECT_EQ(bi_->fill(&dst, row.d[0], row.d[1], row.d[2], row.d[3], 0x00FFFFFF, 0, 0, 0, 0, 0, 0),
              row.d[2] >= row.d[0] && row.d[2] < (1 << 20) ? 1 : 0);
  }
  pibi_IMAGE untouched = {};
  Make(&untouched, 6, 6, 0x00111111);
  // The fills that were allowed drew only inside the Surface; the blits drew nothing.
  RECT diff = {};
  EXPECT_EQ(bi_->compare(&dst, &untouched, &diff), 1);
  EXPECT_EQ(diff.left, 0);
  EXPECT_EQ(diff.top, 0);
  EXPECT_EQ(diff.right, 2);
  EXPECT_EQ(diff.bottom, 2);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(bi_->blitToDC(screen, 0, 0, 2, 2, &src, 0, 0, 3, 2, 0, 0), 0);
  EXPECT_EQ(bi_->blitToDC(nullptr, 0, 0, 2, 2, &src, 0, 0, 2, 2, 0, 0), 0);
  ReleaseDC(nullptr, screen);
  for (pibi_IMAGE* img : {&dst, &src, &untouched}) bi_->destroy(img);
}

TEST_F(PiSvc, MakeHbmpHandsOutTheSurfacesOwnBitmap) {
  pibi_IMAGE img = {};
  Make(&img, 5, 4, 0x00336699);
  ASSERT_EQ(bi_->lock(&img), 1);
  const uint32_t* pixels = img.p_pix;
  img.p_pix[3 * img.pitch + 4] = 0x00010203;
  HBITMAP bitmap = bi_->gdi_makeHBMP(&img);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(img.reserved, nullptr);
  EXPECT_EQ(img.width, 0u);
  EXPECT_EQ(img.p_pix, nullptr);
  EXPECT_EQ(bi_->lock(&img), 0);

  DIBSECTION dib = {};
  ASSERT_EQ(GetObjectW(bitmap, sizeof(dib), &dib), int(sizeof(dib)));
  EXPECT_EQ(dib.dsBm.bmWidth, 5);
  EXPECT_EQ(dib.dsBm.bmBitsPixel, 32);
  EXPECT_EQ(dib.dsBm.bmBits, pixels) << "no copy was made";
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  ASSERT_NE(old, nullptr) << "the bitmap is free to select";
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0x33, 0x66, 0x99));
  EXPECT_EQ(GetPixel(dc, 4, 3), RGB(0x01, 0x02, 0x03));
  SelectObject(dc, old);
  DeleteDC(dc);
  EXPECT_TRUE(DeleteObject(bitmap));

  uint32_t memory[4] = {};
  pibi_IMAGE view = {};
  ASSERT_EQ(bi_->virtualize(&view, 2, 2, 2, memory), 1);
  EXPECT_EQ(bi_->gdi_makeHBMP(&view), nullptr) << "caller memory has no bitmap";
  EXPECT_NE(view.reserved, nullptr);
  EXPECT_EQ(bi_->destroy(&view), 1);
}

TEST_F(PiSvc, DeviceContextsDrawIntoTheImage) {
  pibi_IMAGE img = {}, src = {};
  Make(&img, 4, 4, 0);
  Make(&src, 2, 2, 0x00405060);
  HDC dc = bi_->gdi_getDC(&img);
  ASSERT_NE(dc, nullptr);
  EXPECT_TRUE(SetPixelV(dc, 1, 2, RGB(0xAA, 0xBB, 0xCC)));
  HDC other = CreateCompatibleDC(nullptr);
  EXPECT_EQ(bi_->gdi_freeDC(&img, other), 0) << "not the image's own DC";
  DeleteDC(other);
  EXPECT_EQ(bi_->blitToDC(dc, 2, 2, 3, 3, &src, 0, 0, 1, 1, 0, 0), 1);
  EXPECT_EQ(bi_->gdi_freeDC(&img, dc), 1);
  EXPECT_EQ(Pixel(&img, 1, 2) & 0x00FFFFFF, 0x00AABBCCu);
  EXPECT_EQ(Pixel(&img, 3, 3) & 0x00FFFFFF, 0x00405060u);
  EXPECT_EQ(Pixel(&img, 0, 0), 0u);
  bi_->destroy(&img);
  bi_->destroy(&src);
}

TEST_F(PiSvc, CompareGivesTheRectangleOfTheDifferences) {
  pibi_IMAGE a = {}, b = {}, small = {};
  Make(&a, 6, 5, 0x10);
  Make(&b, 6, 5, 0x10);
  Make(&small, 3, 3, 0x10);
  RECT diff = {9, 9, 9, 9};
  EXPECT_EQ(bi_->compare(&a, &b, &diff), 0);
  EXPECT_EQ(diff.left + diff.top + diff.right + diff.bottom, 0);
  bi_->fill(&b, 1, 3, 1, 3, 0x20, 0, 0, 0, 0, 0, 0);
  bi_->fill(&b, 4, 1, 4, 1, 0x20, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(bi_->compare(&a, &b, &diff), 1);
  EXPECT_EQ(diff.left, 1);
  EXPECT_EQ(diff.top, 1);
  EXPECT_EQ(diff.right, 4);
  EXPECT_EQ(diff.bottom, 3);
  EXPECT_EQ(bi_->compare(&a, &small, &diff), -1);
  EXPECT_EQ(bi_->compare(&a, &b, nullptr), 0);
  for (pibi_IMAGE* img : {&a, &b, &small}) bi_->destroy(img);
}

TEST_F(PiSvc, PictureFilesGoThroughTheCore) {
  const std::vector<uint32_t> pixels = {0x00010203, 0x00040506, 0x00070809, 0x000A0B0C, 0x000D0E0F, 0x00101112};
  const std::wstring file = scratch_.File(L"in.bmp", BmpFile(3, 2, pixels));
  pibi_IMAGE img = {};
  ASSERT_EQ(bi_->loadFile(&img, file.c_str(), nullptr), 1);
  EXPECT_EQ(img.width, 3u);
  EXPECT_EQ(img.height, 2u);
  for (uint32_t y = 0; y < 2; ++y) {
    for (uint32_t x = 0; x < 3; ++x) EXPECT_EQ(Pixel(&img, x, y) & 0x00FFFFFF, pixels[y * 3 + x]) << x << "," << y;
  }
  const std::wstring out = scratch_.Path(L"out.bmp");
  EXPECT_EQ(bi_->saveFile(&img, out.c_str(), nullptr), 1);
  pibi_IMAGE saved = {};
  ASSERT_EQ(bi_->loadFile(&saved, out.c_str(), nullptr), 1);
  RECT diff;
  EXPECT_EQ(bi_->compare(&img, &saved, &diff), 0);
  bi_->destroy(&saved);
  pibi_IMAGE again = {};
  EXPECT_EQ(bi_->loadFile(&again, scratch_.Path(L"missing.bmp").c_str(), nullptr), 0);
  EXPECT_EQ(again.reserved, nullptr);
  EXPECT_EQ(bi_->loadFile(&again, nullptr, nullptr), 0);
  EXPECT_EQ(bi_->saveFile(&img, nullptr, nullptr), 0);
  bi_->destroy(&img);
}

TEST_F(PiSvc, ExifGoesThroughTheCore) {
  pi_METAMARKUP* mk = record_.pi_MetaMarkup;
  char exif[64] = {};
  EXPECT_EQ(mk->exif_get("exif.make=A;", exif, sizeof(exif)), 6 + 13);
  EXPECT_EQ(std::memcmp(exif, "Exif\0\0exif.make=A;", 19), 0);
  char markup[32] = {};
  EXPECT_EQ(mk->exif_set(markup, sizeof(markup), exif, 19), 12);
  EXPECT_STREQ(markup, "exif.make=A;");
  EXPECT_EQ(mk->exif_get("x", exif, 3), 0) << "the core's own result";
  EXPECT_EQ(mk->exif_get(nullptr, exif, 64), 0);
  EXPECT_EQ(mk->exif_get("x", nullptr, 64), 0);
  EXPECT_EQ(mk->exif_set(nullptr, 32, exif, 19), 0);
  EXPECT_EQ(mk->exif_set(markup, 32, nullptr, 19), 0);
}

TEST_F(PiSvc, WithoutTheCoreEveryCoreCallGivesZero) {
  testkit::ScratchFolder empty(L"nocore");
  pisvc_SetCoreFolder(empty.Root().c_str());
  const std::wstring file = scratch_.File(L"in.bmp", BmpFile(1, 1, {0x00FF0000}));
  pibi_IMAGE img = {};
  EXPECT_EQ(bi_->loadFile(&img, file.c_str(), nullptr), 0);
  const std::string bytes = *testkit::ReadFile(file);
  EXPECT_EQ(bi_->loadMemFile(&img, bytes.data(), int32_t(bytes.size()), L".bmp", nullptr), 0);
  Make(&img, 2, 2, 0);
  EXPECT_EQ(bi_->saveFile(&img, scratch_.Path(L"out.bmp").c_str(), nullptr), 0);
  EXPECT_FALSE(testkit::Exists(scratch_.Path(L"out.bmp")));
  char exif[64];
  EXPECT_EQ(record_.pi_MetaMarkup->exif_get("a=b;", exif, sizeof(exif)), 0);
  EXPECT_EQ(record_.pi_MetaMarkup->exif_set(exif, sizeof(exif), "Exif\0\0a", 7), 0);
  bi_->destroy(&img);

  // A DLL of that name without the functions is as good as none.
  testkit::ScratchFolder hollow(L"hollowcore");
  ASSERT_TRUE(CopyFileW((kDllFolder + L"\\plgtest_services.dll").c_str(), hollow.Path(L"tes_Core.dll").c_str(), FALSE));
  pisvc_SetCoreFolder(hollow.Root().c_str());
  EXPECT_EQ(bi_->loadFile(&img, file.c_str(), nullptr), 0);
  EXPECT_EQ(record_.pi_MetaMarkup->exif_get("a=b;", exif, sizeof(exif)), 0);
}

TEST_F(PiSvc, AFaultInTheCoreGivesZeroAndTheProgramGoesOn) {
  const std::wstring file = scratch_.File(L"fault.bmp", BmpFile(1, 1, {0x00FF0000}));
  pibi_IMAGE img = {};
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(bi_->loadFile(&img, file.c_str(), nullptr), 0);
    EXPECT_EQ(img.reserved, nullptr);
  }
  Make(&img, 2, 2, 0);
  EXPECT_EQ(bi_->saveFile(&img, scratch_.Path(L"fault_out.bmp").c_str(), nullptr), 0);
  char exif[64];
  EXPECT_EQ(record_.pi_MetaMarkup->exif_get("a=fault;", exif, sizeof(exif)), 0);
  EXPECT_EQ(record_.pi_MetaMarkup->exif_set(exif, sizeof(exif), "Exif\0\0fault", 11), 0);
  // Everything still works afterwards.
  EXPECT_EQ(record_.pi_MetaMarkup->exif_get("a=b;", exif, sizeof(exif)), 11);
  EXPECT_EQ(bi_->saveFile(&img, scratch_.Path(L"out.bmp").c_str(), nullptr), 1);
  bi_->destroy(&img);
}

TEST_F(PiSvc, LoadMemFileLeavesNoTemporaryFile) {
  const auto before = TempLeftovers();
  const std::vector<uint32_t> pixels = {0x00AA0000, 0x0000BB00, 0x000000CC, 0x00DDDDDD};
  const std::string bytes = BmpFile(2, 2, pixels);
  const struct {
    const char* name;
    const wchar_t* hint;
  } hints[] = {{"extension", L"photo.bmp"},
               {"no dot", L"bmp"},
               {"null", nullptr},
               {"separator in the extension", L"x.a\\..\\b"},
               {"too long", L".abcdefghijklmnopq"}};
  for (const auto& row : hints) {
    SCOPED_TRACE(row.name);
    pibi_IMAGE img = {};
    ASSERT_EQ(bi_->loadMemFile(&img, bytes.data(), int32_t(bytes.size()), row.hint, nullptr), 1);
    EXPECT_EQ(Pixel(&img, 1, 1) & 0x00FFFFFF, 0x00DDDDDDu);
    bi_->destroy(&img);
    EXPECT_EQ(TempLeftovers(), before);
  }
  pibi_IMAGE img = {};
  EXPECT_EQ(bi_->loadMemFile(&img, bytes.data(), 3, L".bmp", nullptr), 0);
  EXPECT_EQ(bi_->loadMemFile(&img, nullptr, 100, L".bmp", nullptr), 0);
  EXPECT_EQ(bi_->loadMemFile(nullptr, bytes.data(), int32_t(bytes.size()), L".bmp", nullptr), 0);
  // Memory that cannot be read: the guarded copy fails before any file is made.
  void* reserved = VirtualAlloc(nullptr, 65536, MEM_RESERVE, PAGE_NOACCESS);
  ASSERT_NE(reserved, nullptr);
  EXPECT_EQ(bi_->loadMemFile(&img, reserved, 4096, L".bmp", nullptr), 0);
  VirtualFree(reserved, 0, MEM_RELEASE);
  // Bytes that are no picture: the file is made, refused by the core and removed.
  const std::string junk(100, 'j');
  EXPECT_EQ(bi_->loadMemFile(&img, junk.data(), int32_t(junk.size()), L".bmp", nullptr), 0);
  EXPECT_EQ(img.reserved, nullptr);
  EXPECT_EQ(TempLeftovers(), before);
}

// The system's temporary folder moved to a folder of the given length (with its trailing backslash)
// below the scratch folder, for as long as the record lives; the suite sets no folder of its own here.
class LongTemp {
 public:
  LongTemp(const testkit::ScratchFolder& scratch, size_t chars) {
    GetEnvironmentVariableW(L"TMP", old_, MAX_PATH);
    std::wstring folder = scratch.Root();
    while (folder.size() + 1 < chars) {
      const size_t left = chars - 1 - folder.size();  // never 1: each part is a separator and a name
      folder += L"\\" + std::wstring(left <= 100 ? left - 1 : 49, L'd');
    }
    if (folder.size() + 1 != chars) ADD_FAILURE() << "the scratch folder is too long for " << chars;
    testkit::MakeFolders(folder);
    folder_ = folder + L"\\";
    SetEnvironmentVariableW(L"TMP", folder.c_str());
  }
  ~LongTemp() { SetEnvironmentVariableW(L"TMP", old_[0] ? old_ : nullptr); }
  const std::wstring& Folder() const { return folder_; }

 private:
  wchar_t old_[MAX_PATH] = L"";
  std::wstring folder_;
};

TEST_F(PiSvc, LoadMemFileInALongTemporaryFolderLoadsOrFailsCleanly) {
  const std::string bytes = BmpFile(2, 2, {0x00AA0000, 0x0000BB00, 0x000000CC, 0x00DDDDDD});
  // The temporary name adds 23 characters and the extension to the folder's.
  const struct {
    const char* name;
    size_t folder_chars;
    const wchar_t* hint;
    int32_t result;
  } rows[] = {{"room for the name", MAX_PATH - 1 - 23 - 3, L".bmp", 1},
              {"one character short", MAX_PATH - 23 - 3, L".bmp", 0},
              {"the longest folder the system hands out", MAX_PATH - 1, L".bmp", 0},
              {"the longest folder and extension", MAX_PATH - 1, L"x.abcdefghijklmno", 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    LongTemp temp(scratch_, row.folder_chars);
    ASSERT_EQ(TempFolder(), temp.Folder());
    pibi_IMAGE img = {};
    EXPECT_EQ(bi_->loadMemFile(&img, bytes.data(), int32_t(bytes.size()), row.hint, nullptr), row.result);
    if (row.result) EXPECT_EQ(Pixel(&img, 1, 1) & 0x00FFFFFF, 0x00DDDDDDu);
    bi_->destroy(&img);
    EXPECT_TRUE(testkit::ListTree(temp.Folder().substr(0, row.folder_chars - 1), false).empty());
  }
}

// ---- the test plug-in ----

std::map<std::string, std::string> Lines(const std::string& text) {
  std::map<std::string, std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    const size_t eq = line.find('=');
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    at = end + 2;
  }
  return out;
}

TEST_F(PiSvc, ThePluginReachesEverySlot) {
  HMODULE plugin = LoadLibraryW((kDllFolder + L"\\plgtest_services.dll").c_str());
  ASSERT_NE(plugin, nullptr);
  auto check = reinterpret_cast<flt_CheckSave_t>(reinterpret_cast<void*>(GetProcAddress(plugin, "flt_CheckSave")));
  auto save = reinterpret_cast<flt_SaveImage_t>(reinterpret_cast<void*>(GetProcAddress(plugin, "flt_SaveImage")));
  ASSERT_NE(check, nullptr);
  ASSERT_NE(save, nullptr);
  flt_CHECK_S probe = {};
  const uint16_t svc[] = {'.', 's', 'v', 'c', 0};
  std::memcpy(probe.extension, svc, sizeof(svc));
  EXPECT_EQ(check(&probe), 1);
  EXPECT_EQ(probe.level_image, 200);
  const uint16_t sys[] = {'.', 's', 'y', 's', 0};
  std::memcpy(probe.extension, sys, sizeof(sys));
  check(&probe);
  EXPECT_EQ(probe.level_image, 0);

  pistore_SetPermFolder(scratch_.Path(L"Plugins").c_str());
  // The host's layer: 3 x 2 pixels in rows of 4.
  uint32_t pixels[8] = {0x00010203, 0x00040506, 0x00070809, 0xEEEEEEEE, 0x000A0B0C, 0x000D0E0F, 0x00101112, 0xEEEEEEEE};
  const std::wstring target = scratch_.Path(L"out.svc");
  flt_IMAGE_S image = {};
  image.width = 3;
  image.height = 2;
  image.pitch = 4;
  image.lp_pix = pixels;
  image.file = target.c_str();
  image.layer_count = 1;
  pisvc_Attach(&image);
  EXPECT_EQ(save(&image), PLUGIN_OKAY);
  pistore_SetPermFolder(nullptr);
  FreeLibrary(plugin);

  const auto text = testkit::ReadFile(target);
  ASSERT_TRUE(text.has_value());
  const auto got = Lines(*text);
  const std::pair<const char*, const char*> want[] = {
      {"tables", "1,1,1,1,1,1"},
      {"versions", "00020001,00010001,00010001,00010008,00010002,00000000"},
      // state store
      {"temp_write", "5"},
      {"temp_size", "5"},
      {"temp_read", "5,hello"},
      {"temp_delete", "1"},
      {"temp_size_after", "0"},
      {"perm_write", "5"},
      {"perm_size", "5"},
      {"perm_read", "5,perm!"},
      {"perm_delete", "1"},
      {"perm_size_after", "0"},
      // mark-up
      {"unused_slot", "0"},
      {"append", "1"},
      {"set_tag", "1"},
      {"get_tag", "1,Nobody"},
      {"bpp_set", "1"},
      {"bpp_get", "1,24"},
      {"ppi_set", "1"},
      {"ppi_get", "1,300,150"},
      {"hotspot_set", "1"},
      {"hotspot_get", "1,3,-4"},
      {"markup", "image.ppi=300,150;|exif.make=Nobody;|image.bpp=24;|image.hotspot=3,-4;"},
      {"exif_get", "80,Exif"},
      {"exif_set", "73,1"},
      {"exif_null", "0"},
      // queries
      {"query_PI.state", "1"},
      {"query_PI.markup", "1"},
      {"query_PI.image", "1"},
      {"query_PI.color", "1"},
      {"query_PI.utils", "1"},
      {"query_PI.query", "0"},
      {"query_PI.other", "0"},
      {"query_data.name", "32,Tessaro"},
      {"query_data.version_small", "-16"},
      {"query_data.size0", "-4"},
      {"query_data.temp", "1"},
      // image operations
      {"reserved_slots", "0"},
      {"create", "1,4x4"},
      {"lock", "1,1"},
      {"fill", "1,00112233"},
      {"fill_bad", "0"},
      {"unlock", "1"},
      {"virtualize", "1,3x2"},
      {"blit", "1"},
      {"blit_pixels", "00010203,000d0e0f,00112233"},
      {"blit_bad", "0"},
      {"blit_add", "1"},
      {"translate", "1"},
      {"transform", "1"},
      {"convolute", "1"},
      {"convolute_1x1", "0"},
      // (2,2) ADD of 0x010203; (3,3) inverted; (0,3) red and blue swapped; (2,3) the mean of its
      // two neighbours to the right, rounded to even.
      {"filter_pixels", "00122436,00eeddcc,00332211,00808080"},
      {"create_other", "1"},
      {"compare_same", "0"},
      {"compare", "1,1,2,2,2"},
      {"gdi_getDC", "1"},
      {"blitToDC", "1"},
      {"gdi_freeDC", "1"},
      {"blitToDC_pixel", "00040506"},
      {"gdi_getDC_virtual", "0"},
      {"saveFile", "1"},
      {"loadFile", "1,4x4"},
      {"loadFile_pixel", "000d0e0f"},
      {"compare_loaded", "0"},
      {"loadMemFile", "1,4x4"},
      {"loadMemFile_short", "0"},
      {"gdi_makeHBMP", "1,4,1"},
      {"destroy_emptied", "0"},
      {"destroy", "1,1,1,1"},
      {"destroy_again", "0"},
      {"null_image", "0"},
      // colours
      {"convert", "1,0000407f"},
      {"convert_hsv", "1,0000ffff"},
      {"convert_bad", "0"},
      {"read_rgb", "1,00010203"},
  };
  for (const auto& [key, value] : want) {
    SCOPED_TRACE(key);
    const auto it = got.find(key);
    ASSERT_NE(it, got.end());
    EXPECT_EQ(it->second, value);
  }
  EXPECT_EQ(got.size(), sizeof(want) / sizeof(want[0])) << "every line is checked";
  EXPECT_FALSE(testkit::Exists(scratch_.Path(L"Plugins\\svc_perm.bin")));
  EXPECT_FALSE(testkit::Exists(target + L".bmp"));
}

}  // namespace
