// The clipboard copies, read back through the real clipboard: the layer record and the bitmap copy of
// small Surfaces with known pixels (offsets, sizes, the name cut to 63 characters, metadata or none,
// transparency against opacity, the bitmap's rows bottom-up), either format refused alone or both
// (and then nothing kept in memory), and text.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "negora/engine/surface.h"
#include "negora/toolkit/clip.h"
#include "negora/toolkit/clip_format.h"
#include "tests/support/testkit.h"

namespace {

std::vector<std::wstring> g_status;
int recordStatus(const wchar_t* text) {
  g_status.push_back(text);
  return 1;
}

// A hidden window owning the clipboard while a copy is made, the status sink and no refusals.
class Clipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_ = CreateWindowExW(0, L"STATIC", L"clip owner", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner_);
    g_status.clear();
    clip_SetStatusSink(recordStatus);
    clip_SetRefusedFormats(0);
  }
  void TearDown() override {
    clip_SetRefusedFormats(0);
    clip_SetStatusSink(nullptr);
    DestroyWindow(owner_);
  }
  HWND owner_ = nullptr;
};

UINT layerFormat() { return RegisterClipboardFormatW(kClipLayerFormatName); }

uint32_t word(const std::string& bytes, size_t offset) {
  uint32_t v = 0;
  if (offset + 4 <= bytes.size()) memcpy(&v, bytes.data() + offset, 4);
  return v;
}

std::wstring layerName(const std::string& record) {
  std::wstring name;
  for (int i = 0; i < kClipNameChars; ++i) {
    uint16_t c = 0;
    memcpy(&c, record.data() + 20 + 2 * i, 2);
    if (!c) break;
    name.push_back(wchar_t(c));
  }
  return name;
}

// A Surface over pixels with rows of pitch words; each pixel is distinct, with varied transparency.
struct Picture {
  std::vector<uint32_t> memory;
  Surface surface = {};
  Picture(int width, int height, int pitch) : memory(size_t(pitch) * height, 0xDEADBEEF) {
    const uint8_t transparencies[] = {0, 255, 0x40, 0, 0x81};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        memory[size_t(y) * pitch + x] = uint32_t(transparencies[(x + y) % 5]) << 24 | uint32_t(y) << 16 |
                                        uint32_t(x) << 8 | uint32_t(x * 7 + y * 13);
    surface_virtualize(&surface, width, height, uint32_t(pitch), memory.data());
  }
  ~Picture() { surface_destroy(&surface); }
  uint32_t at(int x, int y) const { return memory[size_t(y) * surface.pitch + x]; }
};

}  // namespace

TEST_F(Clipboard, ImageGoesOnAsLayerRecordAndBitmapCopy) {
  const std::wstring longName(80, L'n');
  const std::string meta = "META block bytes\x01\x02\x03";
  struct Row {
    const char* what;
    int width, height, pitch;
    std::wstring name, expectedName;
    std::string meta;
  } rows[] = {
      {"3 x 2 with metadata", 3, 2, 3, L"IMG_5952.CR2", L"IMG_5952.CR2", meta},
      {"1 x 1, no metadata, a long name", 1, 1, 1, longName, longName.substr(0, 63), ""},
      {"5 x 4 from rows of 8 words", 5, 4, 8, L"", L"", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Picture p(row.width, row.height, row.pitch);
    g_status.clear();
    ASSERT_EQ(1, clip_CopyImage(owner_, &p.surface, row.name.c_str(), row.meta.empty() ? nullptr : row.meta.data(),
                                uint32_t(row.meta.size())));
    EXPECT_EQ(std::vector<std::wstring>{L"CLIPBOARD\nImage copied to clipboard"}, g_status);

    const size_t pixelBytes = size_t(row.width) * row.height * 4;
    const std::string layer = testkit::ClipboardBlock(layerFormat());
    const size_t content = 148 + pixelBytes + row.meta.size();
    ASSERT_GE(layer.size(), content + kClipLayerSpareBytes);
    EXPECT_EQ("CLiP", layer.substr(0, 4));
    EXPECT_EQ(uint32_t(row.width), word(layer, 4));
    EXPECT_EQ(uint32_t(row.height), word(layer, 8));
    EXPECT_EQ(0u, word(layer, 12));
    EXPECT_EQ(uint32_t(row.meta.size()), word(layer, 16));
    EXPECT_EQ(row.expectedName, layerName(layer));
    for (int y = 0; y < row.height; ++y)
      for (int x = 0; x < row.width; ++x)
        ASSERT_EQ(p.at(x, y), word(layer, 148 + 4 * (size_t(y) * row.width + x))) << x << "," << y;
    EXPECT_EQ(row.meta, layer.substr(148 + pixelBytes, row.meta.size()));
    EXPECT_EQ(std::string(layer.size() - content, '\0'), layer.substr(content)) << "spare bytes";

    const std::string dib = testkit::ClipboardBlock(CF_DIB);
    ASSERT_GE(dib.size(), 52 + pixelBytes);
    const uint32_t header[] = {
        40, uint32_t(row.width), uint32_t(row.height), 32u << 16 | 1, 3, uint32_t(pixelBytes), 0, 0, 0, 0};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(header[i], word(dib, 4 * i)) << "header word " << i;
    EXPECT_EQ(0x00FF0000u, word(dib, 40));
    EXPECT_EQ(0x0000FF00u, word(dib, 44));
    EXPECT_EQ(0x000000FFu, word(dib, 48));
    for (int row_in_memory = 0; row_in_memory < row.height; ++row_in_memory) {
      const int y = row.height - 1 - row_in_memory;  // the first row in memory is the image's bottom row
      for (int x = 0; x < row.width; ++x) {
        const uint32_t source = p.at(x, y);
        const uint32_t expected = (source & 0xFFFFFF) | (255 - (source >> 24)) << 24;
        ASSERT_EQ(expected, word(dib, 52 + 4 * (size_t(row_in_memory) * row.width + x))) << x << "," << y;
      }
    }
  }
}

TEST_F(Clipboard, OpaquePixelsGiveFullOpacityInTheBitmapAndNoTransparencyInTheRecord) {
  std::vector<uint32_t> memory(4, 0x00336699);
  Surface s = {};
  surface_virtualize(&s, 2, 2, 2, memory.data());
  ASSERT_EQ(1, clip_CopyImage(owner_, &s, L"opaque", nullptr, 0));
  surface_destroy(&s);
  const std::string layer = testkit::ClipboardBlock(layerFormat()), dib = testkit::ClipboardBlock(CF_DIB);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(0x00336699u, word(layer, 148 + 4 * i));
    EXPECT_EQ(0xFF336699u, word(dib, 52 + 4 * i));
  }
}

TEST_F(Clipboard, EitherFormatStandsAlone) {
  Picture p(4, 3, 4);
  struct Row {
    const char* what;
    uint32_t refused;
    int result;
    bool layer, bitmap;
    const wchar_t* status;
  } rows[] = {
      {"bitmap refused", kClipRefuseBitmap, 1, true, false,
       L"CLIPBOARD\nImage copied to clipboard with errors:\nToo big - standard bitmap not included."},
      {"layer refused", kClipRefuseLayer, 1, false, true, L"CLIPBOARD\nImage copied to clipboard"},
      {"both refused", kClipRefuseLayer | kClipRefuseBitmap, 0, false, false, L"CLIPBOARD ERROR\nImage NOT copied!"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    clip_SetRefusedFormats(row.refused);
    g_status.clear();
    EXPECT_EQ(row.result, clip_CopyImage(owner_, &p.surface, L"p", nullptr, 0));
    EXPECT_EQ(std::vector<std::wstring>{row.status}, g_status);
    const std::string layer = testkit::ClipboardBlock(layerFormat());
    EXPECT_EQ(row.layer, !layer.empty());
    if (row.layer) {
      EXPECT_EQ(4u, word(layer, 4));
    }
    EXPECT_EQ(row.bitmap, !testkit::ClipboardBlock(CF_DIB).empty());
  }
}

TEST_F(Clipboard, NothingCopiedFromAnEmptySurface) {
  Surface empty = {};
  EXPECT_EQ(0, clip_CopyImage(owner_, &empty, L"x", nullptr, 0));
  EXPECT_EQ(0, clip_CopyImage(owner_, nullptr, L"x", nullptr, 0));
  EXPECT_EQ((std::vector<std::wstring>{L"CLIPBOARD ERROR\nImage NOT copied!", L"CLIPBOARD ERROR\nImage NOT copied!"}),
            g_status);
}

// Refused blocks are freed: forty refused copies of a 24-megabyte picture (two blocks each) would
// keep close to 2 GB if they were not.
TEST_F(Clipboard, RefusedBlocksAreFreed) {
  Picture p(3000, 2000, 3000);
  auto privateBytes = [] {
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
    // Wine reports the process's anonymous resident memory here, Windows its committed private
    // memory; either grows with every block kept.
    return uint64_t(counters.PagefileUsage);
  };
  clip_SetRefusedFormats(kClipRefuseLayer | kClipRefuseBitmap);
  ASSERT_EQ(0, clip_CopyImage(owner_, &p.surface, L"p", nullptr, 0));
  const uint64_t before = privateBytes();
  ASSERT_GT(before, 0u);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(0, clip_CopyImage(owner_, &p.surface, L"p", nullptr, 0));
  EXPECT_LT(privateBytes(), before + (uint64_t(100) << 20));
  // The bitmap refused alone is freed too, while the layer record stays with the clipboard.
  clip_SetRefusedFormats(kClipRefuseBitmap);
  const uint64_t start = privateBytes();
  for (int i = 0; i < 40; ++i) ASSERT_EQ(1, clip_CopyImage(owner_, &p.surface, L"p", nullptr, 0));
  EXPECT_LT(privateBytes(), start + (uint64_t(200) << 20));
}

TEST_F(Clipboard, TextGoesOnAsUnicodeText) {
  const std::wstring path = L"C:\\my photos\\IMG 5952.CR2";
  ASSERT_EQ(1, clip_CopyText(owner_, path.c_str()));
  const std::string text = testkit::ClipboardBlock(CF_UNICODETEXT);
  ASSERT_GE(text.size(), (path.size() + 1) * 2);
  EXPECT_EQ(path, std::wstring(reinterpret_cast<const wchar_t*>(text.data())));

  clip_SetRefusedFormats(kClipRefuseText);
  EXPECT_EQ(0, clip_CopyText(owner_, L"refused"));
  EXPECT_EQ(0, clip_CopyText(owner_, nullptr));
  EXPECT_EQ((std::vector<std::wstring>{L"CLIPBOARD\nText copied to clipboard", L"CLIPBOARD ERROR\nText NOT copied!",
                                       L"CLIPBOARD ERROR\nText NOT copied!"}),
            g_status);
}

// Another thread holding the clipboard open keeps both copies out, with the error texts.
TEST_F(Clipboard, ABusyClipboardIsReported) {
  Picture p(2, 2, 2);
  int image = -1, text = -1;
  {
    testkit::ClipboardHolder holder;
    ASSERT_TRUE(holder.held());
    image = clip_CopyImage(owner_, &p.surface, L"p", nullptr, 0);
    text = clip_CopyText(owner_, L"text");
  }
  EXPECT_EQ(0, image);
  EXPECT_EQ(0, text);
  EXPECT_EQ((std::vector<std::wstring>{L"CLIPBOARD ERROR\nImage NOT copied!", L"CLIPBOARD ERROR\nText NOT copied!"}),
            g_status);
}
