// tes_Core.dll as the plug-in host uses it: loaded by its full path from the programs' folder and
// called through its four exports. EXIF round trip; BMP pictures saved and read back with exact
// pixels; BMP files of every supported layout read into the engine's pixels; damaged and hostile
// files give null.
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "negora/core/core_pixels.h"
#include "negora/output/core_api.h"
#include "negora/output/plugin_api.h"
#include "tests/support/testkit.h"

namespace {

class CoreDll : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    module_ = LoadLibraryW(CORE_DLL_PATH);
    ASSERT_NE(nullptr, module_) << "cannot load " << GetLastError();
    load_ = reinterpret_cast<core_LoadPicture_t>(reinterpret_cast<void*>(GetProcAddress(module_, "core_LoadPicture")));
    save_ = reinterpret_cast<core_SavePicture_t>(reinterpret_cast<void*>(GetProcAddress(module_, "core_SavePicture")));
    to_exif_ =
        reinterpret_cast<core_MarkupToEXIF_t>(reinterpret_cast<void*>(GetProcAddress(module_, "core_MarkupToEXIF")));
    from_exif_ = reinterpret_cast<core_MarkupFromEXIF_t>(
        reinterpret_cast<void*>(GetProcAddress(module_, "core_MarkupFromEXIF")));
  }
  static void TearDownTestSuite() {
    if (module_) FreeLibrary(module_);
    module_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(load_ && save_ && to_exif_ && from_exif_) << "an export is missing"; }

  static HMODULE module_;
  static core_LoadPicture_t load_;
  static core_SavePicture_t save_;
  static core_MarkupToEXIF_t to_exif_;
  static core_MarkupFromEXIF_t from_exif_;
  testkit::ScratchFolder scratch_{L"core"};
};

HMODULE CoreDll::module_ = nullptr;
core_LoadPicture_t CoreDll::load_ = nullptr;
core_SavePicture_t CoreDll::save_ = nullptr;
core_MarkupToEXIF_t CoreDll::to_exif_ = nullptr;
core_MarkupFromEXIF_t CoreDll::from_exif_ = nullptr;

// A 32-bit top-down DIB section holding pixels (0xTTRRGGBB).
HBITMAP MakeDib(int width, int height, const std::vector<uint32_t>& pixels) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap && bits) std::memcpy(bits, pixels.data(), pixels.size() * 4);
  return bitmap;
}

// The pixels of a bitmap read by the DLL, which must be a 32-bit DIB section, in memory order; empty
// otherwise. The expected pixels list the top row first, so a match also shows the section is
// top-down (Wine reports a top-down section's height as positive, so the sign cannot tell).
std::vector<uint32_t> DibPixels(HBITMAP bitmap, int* width, int* height) {
  DIBSECTION ds = {};
  if (!bitmap || GetObjectW(bitmap, sizeof ds, &ds) != sizeof ds) return {};
  EXPECT_EQ(32, ds.dsBm.bmBitsPixel);
  if (ds.dsBm.bmBitsPixel != 32 || !ds.dsBm.bmBits) return {};
  *width = ds.dsBm.bmWidth;
  *height = ds.dsBm.bmHeight < 0 ? -ds.dsBm.bmHeight : ds.dsBm.bmHeight;
  const uint32_t* p = static_cast<const uint32_t*>(ds.dsBm.bmBits);
  return std::vector<uint32_t>(p, p + size_t(*width) * size_t(*height));
}

void Put16(std::string* s, size_t at, uint32_t v) {
  (*s)[at] = char(v);
  (*s)[at + 1] = char(v >> 8);
}
void Put32(std::string* s, size_t at, uint32_t v) {
  Put16(s, at, v & 0xFFFF);
  Put16(s, at + 2, v >> 16);
}

// A BMP file: file header, info header of headerBytes (12: the oldest layout), masks after a 40-byte
// header with bit fields, palette (0xRRGGBB), then rows as given (already padded, in file order).
struct BmpFields {
  uint32_t header = 40;
  int32_t width = 1, height = 1;
  uint32_t bpp = 24, compression = BI_RGB, used = 0;
  std::vector<uint32_t> masks;  // 3 or 4 words
  std::vector<uint32_t> palette;
  std::string rows;
};

std::string MakeBmp(const BmpFields& b) {
  // Headers of other sizes below 40 bytes are cut after the fields are written.
  std::string s(14 + (b.header == 12 || b.header >= 40 ? b.header : 40), '\0');
  s[0] = 'B';
  s[1] = 'M';
  Put32(&s, 14, b.header);
  if (b.header == 12) {
    Put16(&s, 18, uint32_t(b.width));
    Put16(&s, 20, uint32_t(b.height));
    Put16(&s, 22, 1);
    Put16(&s, 24, b.bpp);
  } else {
    Put32(&s, 18, uint32_t(b.width));
    Put32(&s, 22, uint32_t(b.height));
    Put16(&s, 26, 1);
    Put16(&s, 28, b.bpp);
    Put32(&s, 30, b.compression);
    Put32(&s, 46, b.used);
    for (size_t i = 0; i < b.masks.size(); ++i) {
      if (b.header == 40) s.append(4, '\0');
      Put32(&s, 54 + 4 * i, b.masks[i]);
    }
    s.resize(14 + (b.header >= 40 ? s.size() - 14 : b.header));
  }
  for (uint32_t c : b.palette) {
    const char e[4] = {char(c), char(c >> 8), char(c >> 16), 0};
    s.append(e, b.header == 12 ? 3 : 4);
  }
  Put32(&s, 10, uint32_t(s.size()));
  s += b.rows;
  Put32(&s, 2, uint32_t(s.size()));
  return s;
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(char(b));
  return s;
}

const char kSample[] =
    "exif.make=Canon;\r\nexif.model=EOS 30D;\r\nexif.artist=Jane Roe;\r\n"
    "exif.date_time=2008:05:17 14:31:21;\r\nexif.exposure_time=1/400 sec;\r\nexif.aperture=f/22;\r\n"
    "exif.ISO_speed=ISO-640;\r\nexif.focal_length=70 mm;\r\nexif.color_space=1 (sRGB);\r\n";

TEST_F(CoreDll, ExifRoundTripThroughTheExports) {
  std::vector<uint8_t> block(4096);
  const int32_t n = to_exif_(kSample, block.data(), int32_t(block.size()));
  ASSERT_GT(n, 14);
  EXPECT_EQ(0, std::memcmp(block.data(), "Exif\0\0II", 8));
  EXPECT_EQ(-n, to_exif_(kSample, block.data(), n - 1));

  char text[1024] = "image.bpp=24;";
  ASSERT_EQ(1, from_exif_(text, sizeof text, block.data(), n));
  EXPECT_EQ(std::string("image.bpp=24;\r\nexif.make=Canon;\r\nexif.model=EOS 30D;\r\nexif.date_time=2008:05:17 "
                        "14:31:21;\r\nexif.artist=Jane Roe;\r\nexif.exposure_time=1/400 sec;\r\nexif.aperture=f/22;"
                        "\r\nexif.ISO_speed=ISO-640;\r\nexif.focal_length=70 mm;\r\nexif.color_space=1 (sRGB);"),
            text);
  EXPECT_EQ(0, from_exif_(text, sizeof text, "Exif\0\0MM", 8));
}

TEST_F(CoreDll, BmpSaveAndLoadKeepPixels) {
  struct Row {
    const char* name;
    std::vector<uint32_t> pixels;  // 3 x 2, top row first
    int bits;                      // of the saved file
  };
  const Row rows[] = {
      {"opaque", {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00123456, 0x00FFFFFF, 0x00000000}, 24},
      {"with transparency", {0x00FF0000, 0x8000FF00, 0xFF0000FF, 0x01123456, 0xFEFFFFFF, 0x7F000000}, 32},
      {"fully transparent", {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}, 32},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HBITMAP bitmap = MakeDib(3, 2, row.pixels);
    ASSERT_NE(nullptr, bitmap);
    const std::wstring file = scratch_ / (std::wstring(row.name, row.name + strlen(row.name)) + L".BMP");
    EXPECT_EQ(1, save_(bitmap, file.c_str(), nullptr));
    DeleteObject(bitmap);
    const auto bytes = testkit::ReadFile(file);
    ASSERT_TRUE(bytes && bytes->size() > 30);
    EXPECT_EQ(row.bits, uint8_t((*bytes)[28]));
    uint32_t file_size = 0;
    std::memcpy(&file_size, bytes->data() + 2, 4);
    EXPECT_EQ(uint32_t(bytes->size()), file_size);

    HBITMAP back = load_(file.c_str(), nullptr, 0);
    int width = 0, height = 0;
    EXPECT_EQ(row.pixels, DibPixels(back, &width, &height));
    EXPECT_EQ(3, width);
    EXPECT_EQ(2, height);
    if (back) DeleteObject(back);
  }
}

TEST_F(CoreDll, PngSaveAndLoadKeepPixels) {
  struct Row {
    const char* name;
    std::vector<uint32_t> pixels;  // 3 x 2, top row first
    uint8_t colour_type;           // of the saved file: 2 RGB, 6 RGBA
  };
  const Row rows[] = {
      {"opaque", {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00123456, 0x00FFFFFF, 0x00000000}, 2},
      {"with transparency", {0x00FF0000, 0x8000FF00, 0xFE0000FF, 0x01123456, 0xFEFFFFFF, 0x7F000000}, 6},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HBITMAP bitmap = MakeDib(3, 2, row.pixels);
    ASSERT_NE(nullptr, bitmap);
    const std::wstring file = scratch_ / (std::wstring(row.name, row.name + strlen(row.name)) + L".Png");
    EXPECT_EQ(1, save_(bitmap, file.c_str(), nullptr));
    DeleteObject(bitmap);
    const auto bytes = testkit::ReadFile(file);
    ASSERT_TRUE(bytes && bytes->size() > 30);
    EXPECT_EQ(bytes->substr(1, 3), "PNG");
    EXPECT_EQ(row.colour_type, uint8_t((*bytes)[25]));

    HBITMAP back = load_(file.c_str(), nullptr, 0);
    int width = 0, height = 0;
    EXPECT_EQ(row.pixels, DibPixels(back, &width, &height));
    EXPECT_EQ(3, width);
    EXPECT_EQ(2, height);
    if (back) DeleteObject(back);

    // Cut short, the file reads as nothing.
    const std::wstring cut = scratch_ / L"cut.png";
    ASSERT_TRUE(testkit::WriteFile(cut, bytes->substr(0, bytes->size() - 20)));
    EXPECT_EQ(nullptr, load_(cut.c_str(), nullptr, 0));
  }
}

TEST_F(CoreDll, BmpSaveOfOtherBitmaps) {
  // A device-dependent bitmap has no transparency byte: it is saved opaque, as 24 bits.
  HDC screen = GetDC(nullptr);
  HBITMAP ddb = CreateCompatibleBitmap(screen, 4, 3);
  ReleaseDC(nullptr, screen);
  ASSERT_NE(nullptr, ddb);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, ddb);
  RECT all = {0, 0, 4, 3};
  HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
  FillRect(dc, &all, brush);
  SelectObject(dc, old);
  DeleteDC(dc);
  const std::wstring file = scratch_ / L"ddb.bmp";
  EXPECT_EQ(1, save_(ddb, file.c_str(), nullptr));
  DeleteObject(ddb);
  HBITMAP back = load_(file.c_str(), nullptr, 0);
  int width = 0, height = 0;
  EXPECT_EQ(std::vector<uint32_t>(12, 0x000A141E), DibPixels(back, &width, &height));
  if (back) DeleteObject(back);

  HBITMAP dib = MakeDib(2, 2, {0, 0, 0, 0});
  EXPECT_EQ(-1, save_(dib, (scratch_ / L"picture.gif").c_str(), nullptr));
  EXPECT_EQ(-1, save_(dib, (scratch_ / L"bmp").c_str(), nullptr));
  EXPECT_EQ(-1, save_(dib, (scratch_ / L"picture.bmp.txt").c_str(), nullptr));
  EXPECT_EQ(-21, save_(dib, (scratch_ / L"missing\\picture.bmp").c_str(), nullptr));
  EXPECT_FALSE(testkit::Exists(scratch_ / L"picture.gif"));
  EXPECT_EQ(-12, save_(nullptr, (scratch_ / L"null.bmp").c_str(), nullptr));
  EXPECT_EQ(-12, save_(HBITMAP(brush), (scratch_ / L"brush.bmp").c_str(), nullptr));
  EXPECT_FALSE(testkit::Exists(scratch_ / L"null.bmp"));
  DeleteObject(brush);
  DeleteObject(dib);
}

TEST_F(CoreDll, BmpLayoutsRead) {
  struct Row {
    const char* name;
    BmpFields fields;
    std::vector<uint32_t> pixels;  // top row first, 0xTTRRGGBB
  };
  const uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;
  const Row rows[] = {
      {"1 bit, bottom-up",
       {40, 3, 2, 1, BI_RGB, 0, {}, {red, blue}, Bytes({0xA0, 0, 0, 0, 0x40, 0, 0, 0})},
       {red, blue, red, blue, red, blue}},
      {"4 bits, 3 colours used",
       {40, 3, 1, 4, BI_RGB, 3, {}, {red, green, blue}, Bytes({0x21, 0x00, 0, 0})},
       {blue, green, red}},
      {"8 bits, top-down",
       {40, 2, -2, 8, BI_RGB, 3, {}, {red, green, blue}, Bytes({0, 1, 0, 0, 2, 2, 0, 0})},
       {red, green, blue, blue}},
      {"oldest header, 8 bits", {12, 2, 1, 8, BI_RGB, 0, {}, {red, green, blue}, Bytes({2, 0, 0, 0})}, {blue, red}},
      {"24 bits, padded rows",
       {40, 1, 2, 24, BI_RGB, 0, {}, {}, Bytes({1, 2, 3, 0, 4, 5, 6, 0})},
       {0x060504, 0x030201}},
      {"32 bits, fourth byte unused",
       {40, 2, 1, 32, BI_RGB, 0, {}, {}, Bytes({1, 2, 3, 0, 4, 5, 6, 0})},
       {0x030201, 0x060504}},
      {"32 bits with alpha",
       {40, 2, 1, 32, BI_RGB, 0, {}, {}, Bytes({1, 2, 3, 255, 4, 5, 6, 0})},
       {0x00030201, 0xFF060504}},
      {"16 bits, 5-5-5", {40, 2, 1, 16, BI_RGB, 0, {}, {}, Bytes({0x00, 0x7C, 0x1F, 0x00})}, {red, blue}},
      {"16 bits, 5-6-5 fields",
       {40, 2, 1, 16, BI_BITFIELDS, 0, {0xF800, 0x07E0, 0x001F}, {}, Bytes({0xE0, 0x07, 0x10, 0x84})},
       {green, 0x848284}},
      {"32 bits, fields with alpha (V4)",
       {108, 2, -1, 32, BI_BITFIELDS, 0, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, {}, Bytes({1, 2, 3, 255, 4, 5, 6, 0})},
       {0x00010203, 0xFF040506}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::wstring file = scratch_.File(L"layout.bmp", MakeBmp(row.fields));
    HBITMAP bitmap = load_(file.c_str(), nullptr, 0);
    int width = 0, height = 0;
    EXPECT_EQ(row.pixels, DibPixels(bitmap, &width, &height));
    EXPECT_EQ(row.fields.width, width);
    EXPECT_EQ(row.fields.height < 0 ? -row.fields.height : row.fields.height, height);
    if (bitmap) DeleteObject(bitmap);
  }
}

TEST_F(CoreDll, DamagedBmpFilesGiveNull) {
  const BmpFields good = {40, 3, 2, 8, BI_RGB, 2, {}, {0x112233, 0x445566}, Bytes({0, 1, 0, 0, 1, 0, 1, 0})};
  const std::string whole = MakeBmp(good);
  struct Row {
    const char* name;
    std::string bytes;
  };
  std::vector<Row> rows;
  auto with = [&](const char* name, auto change) {
    BmpFields fields = good;
    change(&fields);
    rows.push_back({name, MakeBmp(fields)});
  };
  auto patched = [&](const char* name, size_t at, uint32_t v) {
    std::string s = whole;
    Put32(&s, at, v);
    rows.push_back({name, s});
  };
  for (size_t n : {0, 1, 2, 13, 17, 30, 54, 60, 62, 63}) rows.push_back({"truncated", whole.substr(0, n)});
  with("palette index past the palette", [](BmpFields* s) { s->rows[5] = 2; });
  with("width over 65536", [](BmpFields* s) { s->width = 65537, s->height = 1, s->rows = std::string(65540, '\0'); });
  with("too many pixels", [](BmpFields* s) { s->width = 20000, s->height = 20000; });
  with("most negative height", [](BmpFields* s) { s->height = INT32_MIN; });
  with("zero width", [](BmpFields* s) { s->width = 0; });
  with("negative width", [](BmpFields* s) { s->width = -3; });
  with("7 bits", [](BmpFields* s) { s->bpp = 7; });
  with("run-length coded", [](BmpFields* s) { s->compression = BI_RLE8; });
  with("fields on 24 bits", [](BmpFields* s) { s->bpp = 24, s->compression = BI_BITFIELDS, s->masks = {1, 2, 4}; });
  with("header of 20 bytes", [](BmpFields* s) { s->header = 20; });
  with("header of 4000 bytes", [](BmpFields* s) { s->header = 4000; });
  patched("pixels past the end", 10, uint32_t(whole.size()) - 4);
  patched("pixel offset of 4G", 10, 0xFFFFFFF0);
  patched("header size past the end", 14, 0x7FFFFFFF);
  patched("palette of 2^32 colours", 46, 0xFFFFFFFF);  // taken as 256: past the end of this file
  std::string wrong = whole;
  wrong[0] = 'P';
  rows.push_back({"not BM", wrong});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SCOPED_TRACE(row.bytes.size());
    const std::wstring file = scratch_.File(L"damaged.bmp", row.bytes);
    HBITMAP bitmap = load_(file.c_str(), nullptr, 0);
    EXPECT_EQ(nullptr, bitmap);
    if (bitmap) DeleteObject(bitmap);
  }
  // The unchanged file reads, so each row fails for its own fault.
  HBITMAP bitmap = load_(scratch_.File(L"good.bmp", whole).c_str(), nullptr, 0);
  EXPECT_NE(nullptr, bitmap);
  if (bitmap) DeleteObject(bitmap);
  EXPECT_EQ(nullptr, load_((scratch_ / L"absent.bmp").c_str(), nullptr, 0));
  EXPECT_EQ(nullptr, load_(scratch_.File(L"good.png", whole).c_str(), nullptr, 0));
  EXPECT_EQ(nullptr, load_(nullptr, nullptr, 0));
}

// Points the module's import of a kernel32 function at replacement; the previous target, or null
// when the module does not import it by name.
void* PatchImport(HMODULE module, const char* name, void* replacement) {
  uint8_t* base = reinterpret_cast<uint8_t*>(module);
  const auto* nt =
      reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), "kernel32.dll") != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), name) != 0) continue;
      DWORD protection = 0;
      VirtualProtect(&slots->u1.Function, sizeof(void*), PAGE_READWRITE, &protection);
      void* previous = reinterpret_cast<void*>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof(void*), protection, &protection);
      return previous;
    }
  }
  return nullptr;
}

// A close that reports a write the system deferred, for files on disk; other handles close as usual.
BOOL WINAPI CloseWithLateWriteError(HANDLE handle) {
  const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
  const BOOL closed = CloseHandle(handle);
  if (!disk) return closed;
  SetLastError(ERROR_DISK_FULL);
  return FALSE;
}

TEST_F(CoreDll, BmpSaveWhoseCloseFailsIsAWriteErrorAndLeavesNoFile) {
  HBITMAP bitmap = MakeDib(3, 2, {1, 2, 3, 4, 5, 6});
  const std::wstring file = scratch_ / L"late.bmp";
  void* real = PatchImport(module_, "CloseHandle", reinterpret_cast<void*>(CloseWithLateWriteError));
  ASSERT_NE(nullptr, real) << "tes_Core.dll does not import CloseHandle by name";
  const int32_t result = save_(bitmap, file.c_str(), nullptr);
  PatchImport(module_, "CloseHandle", real);
  EXPECT_EQ(PLUGIN_ERR_FILE_WRITE, result);
  EXPECT_FALSE(testkit::Exists(file));
  // With an ordinary close the same save succeeds.
  EXPECT_EQ(PLUGIN_OKAY, save_(bitmap, file.c_str(), nullptr));
  EXPECT_TRUE(testkit::Exists(file));
  DeleteObject(bitmap);
}

TEST(CorePictureSize, APictureFitsTheBuildAndWhatTheProcessCanHold) {
  constexpr uint64_t kGiB = uint64_t(1) << 30;
  constexpr uint64_t kBig64 = kCoreMaxPixels * 4;   // the 64-bit build's cap
  constexpr uint64_t kBig32 = uint64_t(256) << 20;  // the 32-bit build's cap
  const CoreMemory plenty = {uint64_t(1) << 46, 64 * kGiB};
  const CoreMemory small32 = {2 * kGiB, 64 * kGiB};  // a 32-bit process's whole address space
  const CoreMemory busy = {uint64_t(1) << 46, 2 * kGiB};
  struct Row {
    const char* name;
    uint64_t width, height, max_bytes;
    CoreMemory memory;
    bool fits;
  };
  const Row rows[] = {
      {"largest picture, 64-bit, plenty of memory", 14696, 14696, kBig64, plenty, true},
      {"largest picture, 2 GB of commit left", 14696, 14696, kBig64, busy, false},
      {"largest picture in a 32-bit address space", 14696, 14696, kBig64, small32, false},
      {"largest picture, the 32-bit cap", 14696, 14696, kBig32, plenty, false},
      {"at the 32-bit cap", 8192, 8192, kBig32, plenty, true},
      {"one row past the 32-bit cap", 8192, 8193, kBig32, plenty, false},
      {"a quarter of the commit left", 16384, 8192, kBig64, {uint64_t(1) << 46, 2 * kGiB}, true},
      {"a row more than a quarter", 16384, 8193, kBig64, {uint64_t(1) << 46, 2 * kGiB}, false},
      {"a photo in a 32-bit process", 6000, 4000, kBig32, {1536ull << 20, 3 * kGiB}, true},
      {"more pixels than the limit", 14700, 14700, UINT64_MAX, plenty, false},
      {"a side over 65536", 65537, 1, UINT64_MAX, plenty, false},
      {"no width", 0, 10, UINT64_MAX, plenty, false},
      {"no memory left", 1, 1, kBig64, {0, 0}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.fits, corepix_Fits(row.width, row.height, row.max_bytes, &row.memory));
  }
}

// A PNG file whose header asks for a size: the saved 3 x 2 picture with its IHDR rewritten, so that
// its data ends long before the claimed rows.
std::string PngClaiming(const std::string& png, uint32_t width, uint32_t height) {
  std::string s = png;
  auto put_be = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char(v >> (24 - 8 * i));
  };
  put_be(16, width);
  put_be(20, height);
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 12; i < 29; ++i) {
    crc ^= uint8_t(s[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  put_be(29, ~crc);
  return s;
}

TEST_F(CoreDll, APngHeaderCannotAskForMoreThanTheProcessCanHold) {
  HBITMAP bitmap = MakeDib(3, 2, {1, 2, 3, 4, 5, 6});
  const std::wstring file = scratch_ / L"small.png";
  ASSERT_EQ(1, save_(bitmap, file.c_str(), nullptr));
  DeleteObject(bitmap);
  const std::string png = *testkit::ReadFile(file);
  // A header that claims what the build cannot hold is refused before any pixel memory is taken.
  MEMORYSTATUSEX status = {};
  status.dwLength = sizeof status;
  ASSERT_TRUE(GlobalMemoryStatusEx(&status));
  const CoreMemory now = {status.ullAvailVirtual, status.ullAvailPageFile};
  for (const auto& [w, h] : std::vector<std::pair<uint32_t, uint32_t>>{{14696, 14696}, {65536, 3296}, {3, 2}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    const bool fits = corepix_Fits(w, h, kCoreMaxPictureBytes, &now);
    const std::wstring claimed = scratch_.File(L"claimed.png", PngClaiming(png, w, h));
    PROCESS_MEMORY_COUNTERS before = {}, after = {};
    GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before);
    HBITMAP back = load_(claimed.c_str(), nullptr, 0);
    GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after);
    EXPECT_EQ(w == 3, back != nullptr);
    if (back) DeleteObject(back);
    if (!fits) {
      EXPECT_LT(after.PeakPagefileUsage - before.PeakPagefileUsage, 64u << 20);
    }
  }
}

}  // namespace
