// The TS5 writer: exact header and records, the choice of pixel coding, block cutting, metadata
// blocks, failure messages, and every written file decoded again by the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "negora/engine/surface.h"
#include "negora/output/ts5/metadata.h"
#include "negora/output/ts5/ts5_write.h"
#include "tools/ts5/ts5_reader.h"

#ifdef _WIN32
#define SEP "\\"
#else
#define SEP "/"
#endif

namespace {

using Bytes = std::vector<uint8_t>;
using Pixels = std::vector<uint32_t>;

std::string outPath(const std::string& name) { return std::string(TESSARO_BINARY_DIR) + SEP "ts5_" + name + ".ts5"; }
std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

uint16_t le16(const Bytes& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
uint32_t le32(const Bytes& b, size_t at) { return uint32_t(le16(b, at)) | uint32_t(le16(b, at + 2)) << 16; }

std::string message(const SaveRequest& r) {
  std::string out;
  for (int i = 0; i < kSaveMessageChars && r.message[i]; ++i) out += char(r.message[i]);
  return out;
}

// A layer over caller memory (a wrapped Surface); the pixels live as long as the fixture.
struct Layer {
  Pixels pixels;
  LayerEntry entry{};
  Layer(uint32_t width, uint32_t height, Pixels px) : pixels(std::move(px)) {
    if (pixels.empty()) pixels.push_back(0);  // a valid pointer even for 0 x 0
    surface_virtualize(&entry.surface, int32_t(width), int32_t(height), width, pixels.data());
  }
};

struct Written {
  int result = 0;
  std::string message;
  Bytes file;
  Ts5ReadImage image;
  std::string readError;
  bool read = false;
};

Written writeAndRead(LayerEntry* entry, const std::string& name, int thorough = 0, uint8_t imgType = 0,
                     uint8_t subtype = 0) {
  Written w;
  SaveRequest request{};
  request.img_type = imgType;
  request.img_subtype = subtype;
  const std::string path = outPath(name);
  w.result = ts5_WriteFile(entry, &request, wide(path).c_str(), thorough);
  w.message = message(request);
  w.file = readFile(path);
  w.read = ts5read_Parse(w.file.data(), w.file.size(), &w.image, &w.readError) != 0;
  remove(path.c_str());
  return w;
}

// Raw sizes of the file's data blocks, walked from the records themselves.
std::vector<uint32_t> blockRawSizes(const Bytes& f) {
  std::vector<uint32_t> sizes;
  size_t at = 16;
  while (at + 4 <= f.size()) {
    const uint16_t type = le16(f, at), length = le16(f, at + 2);
    if (type == 0xFF || length < 4) break;
    if (type == 2) {
      sizes.push_back(le32(f, at + 8));
      at += length + le32(f, at + 4);
    } else {
      at += length;
    }
  }
  return sizes;
}

constexpr size_t kLayerAt = 16 + 62;  // header and creator record

Pixels pattern(size_t count, std::initializer_list<uint32_t> values) {
  Pixels p(count);
  const std::vector<uint32_t> v(values);
  for (size_t i = 0; i < count; ++i) p[i] = v[i % v.size()];
  return p;
}

// Metadata blocks of the three forms, each with a mark-up entry.
Bytes currentForm(const std::string& markup) {
  Bytes b(16, 0);
  memcpy(b.data(), "META", 4);
  const uint32_t entry = uint32_t(markup.size() + 1);
  const uint32_t size = 8 + entry;
  memcpy(b.data() + 12, &size, 4);
  b.insert(b.end(), {'M', 'A', 'R', 'K'});
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(entry >> (8 * i)));
  b.insert(b.end(), markup.begin(), markup.end());
  b.push_back(0);
  return b;
}
Bytes oldForm(const std::string& markup) {
  Bytes b = {'M', 'E', 'T', 'A', 0, 0, 0, 0};
  b.insert(b.end(), {'E', 'X', 'I', 'F', 4, 0, 0, 0, 1, 2, 3, 4});
  const uint32_t entry = uint32_t(markup.size() + 1);
  b.insert(b.end(), {'M', 'A', 'R', 'K'});
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(entry >> (8 * i)));
  b.insert(b.end(), markup.begin(), markup.end());
  b.push_back(0);
  const uint32_t size = uint32_t(b.size() - 8);
  memcpy(b.data() + 4, &size, 4);
  return b;
}
Bytes bareForm(const std::string& markup) {
  Bytes b(4096, 0);
  memcpy(b.data(), "MARK", 4);
  memcpy(b.data() + 4, markup.data(), markup.size());
  return b;
}

TEST(Ts5Write, HeaderBytesFollowTheImageKind) {
  struct Row {
    uint8_t imgType, subtype;
    uint8_t kind, writtenSubtype;
  };
  const Row rows[] = {{0, 0, 1, 0}, {0, 9, 1, 9}, {1, 2, 3, 2},  {2, 3, 2, 3},
                      {3, 4, 4, 4}, {4, 5, 1, 0}, {255, 6, 1, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.imgType));
    Layer layer(2, 2, Pixels(4, 0));
    layer.entry.frame_delay = 250;
    const Written w = writeAndRead(&layer.entry, "header", 0, row.imgType, row.subtype);
    ASSERT_EQ(w.result, 1);
    ASSERT_GE(w.file.size(), 16u);
    const Bytes expected = {0x5F, 0x54, 0x53, 0x35, 0x10, 0, 0, 0, 0x1F, 0, 0x03, 0, row.kind, row.writtenSubtype,
                            0,    0};
    EXPECT_EQ(Bytes(w.file.begin(), w.file.begin() + 16), expected);
    // The frame delay is written for frame animations only.
    EXPECT_EQ(le16(w.file, kLayerAt + 18), row.kind == 2 ? 250 : 0);
  }
}

TEST(Ts5Write, CreatorRecordCarriesUtcTime) {
#ifndef _WIN32
  // Make local time differ from UTC so that a local clock would show.
  setenv("TZ", "JST-9", 1);
  tzset();
#endif
  Layer layer(1, 1, {0});
  const time_t before = time(nullptr);
  const Written w = writeAndRead(&layer.entry, "creator");
  const time_t after = time(nullptr);
  ASSERT_EQ(w.result, 1);
  EXPECT_EQ(le16(w.file, 16), 0x00FE);
  EXPECT_EQ(le16(w.file, 18), 62);
  const std::string text(w.file.begin() + 20, w.file.begin() + 78);
  unsigned year, month, day, hour, minute, second;
  ASSERT_EQ(sscanf(text.c_str(), "\r\n Halvard's Tessaro 4.49.01 \r\n %4u-%2u-%2u %2u:%2u:%2u UTC \r\n", &year, &month,
                   &day, &hour, &minute, &second),
            6)
      << text;
  EXPECT_EQ(text.substr(text.size() - 7), " UTC \r\n");
  bool matches = false;
  for (time_t t = before; t <= after && !matches; ++t) {
    struct tm utc;
#ifdef _WIN32
    gmtime_s(&utc, &t);
#else
    gmtime_r(&t, &utc);
#endif
    matches = unsigned(utc.tm_year + 1900) == year && unsigned(utc.tm_mon + 1) == month &&
              unsigned(utc.tm_mday) == day && unsigned(utc.tm_hour) == hour && unsigned(utc.tm_min) == minute &&
              unsigned(utc.tm_sec) == second;
  }
  EXPECT_TRUE(matches) << text;
  EXPECT_EQ(w.image.creator, text);

  // Two-digit fields keep their leading zeros.
  const Ts5UtcTime fixed = {2009, 3, 4, 5, 6, 7};
  char buffer[kTs5CreatorBuffer];
  EXPECT_EQ(ts5_FormatCreator(&fixed, buffer, sizeof buffer), 58u);
  EXPECT_STREQ(buffer, "\r\n Halvard's Tessaro 4.49.01 \r\n 2009-03-04 05:06:07 UTC \r\n");
}

TEST(Ts5Write, CodingFollowsColoursTransparencyAndSize) {
  struct Row {
    const char* name;
    uint32_t width, height;
    Pixels pixels;
    uint8_t coding, channels;
  };
  Pixels distinct256(1000), distinct257(1000);
  for (size_t i = 0; i < 1000; ++i) {
    distinct256[i] = 0x00800000u | uint32_t(i % 256) << 8;
    distinct257[i] = 0x00100000u + uint32_t(i % 257);
  }
  Pixels greyRamp(64 * 64);
  for (size_t i = 0; i < greyRamp.size(); ++i) greyRamp[i] = 0x010101u * uint32_t(i % 200);
  Pixels greyClear = greyRamp;
  greyClear[4000] |= 0x01000000;
  const Row rows[] = {
      {"511 pixels, 3 colours: planar", 511, 1, pattern(511, {0x00FF0000, 0x0000FF00, 0x000000FF}), 0, 3},
      {"512 pixels, 3 colours: palette", 32, 16, pattern(512, {0x00FF0000, 0x0000FF00, 0x000000FF}), 2, 1},
      {"341 pixels with transparency: planar", 341, 1, pattern(341, {0x80FF0000, 0x0000FF00, 0x000000FF}), 0, 4},
      {"342 pixels with transparency: palette", 342, 1, pattern(342, {0x80FF0000, 0x0000FF00, 0x000000FF}), 2, 1},
      {"grey with 200 levels", 64, 64, greyRamp, 1, 1},
      {"grey with 3 levels stays grey", 100, 30, pattern(3000, {0, 0x808080, 0xFFFFFF}), 1, 1},
      {"grey with one transparency byte", 64, 64, greyClear, 1, 2},
      {"fully transparent grey", 10, 10, Pixels(100, 0xFF000000), 1, 2},
      {"256 colours: palette", 1000, 1, distinct256, 2, 1},
      {"257 colours: planar", 1000, 1, distinct257, 0, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Layer layer(row.width, row.height, row.pixels);
    const Written w = writeAndRead(&layer.entry, "coding");
    ASSERT_EQ(w.result, 1) << w.message;
    EXPECT_EQ(w.file[kLayerAt + 12], row.coding);
    EXPECT_EQ(w.file[kLayerAt + 13], row.channels);
    ASSERT_TRUE(w.read) << w.readError;
    ASSERT_EQ(w.image.layers.size(), 1u);
    const Ts5ReadLayer& l = w.image.layers[0];
    EXPECT_EQ(l.pixels, row.pixels);
    if (row.coding == 2) {
      // Palette in first-seen order, unused entries zero.
      std::vector<uint32_t> seen;
      for (uint32_t p : row.pixels)
        if (std::find(seen.begin(), seen.end(), p) == seen.end()) seen.push_back(p);
      for (size_t i = 0; i < 256; ++i) {
        const uint32_t entry = l.stream[4 * i] | l.stream[4 * i + 1] << 8 | l.stream[4 * i + 2] << 16 |
                               uint32_t(l.stream[4 * i + 3]) << 24;
        ASSERT_EQ(entry, i < seen.size() ? seen[i] : 0u) << "entry " << i;
      }
    }
  }
}

TEST(Ts5Write, EmptySurfaceGivesALayerWithoutBlocks) {
  Layer layer(0, 0, {});
  const Written w = writeAndRead(&layer.entry, "empty");
  ASSERT_EQ(w.result, 1) << w.message;
  ASSERT_EQ(w.file.size(), 16u + 62 + 96 + 4);
  EXPECT_EQ(le16(w.file, kLayerAt), 1);
  EXPECT_EQ(le16(w.file, kLayerAt + 2), 96);
  EXPECT_EQ(le32(w.file, kLayerAt + 84), 0u);
  EXPECT_EQ(le32(w.file, kLayerAt + 88), 0u);
  EXPECT_EQ(Bytes(w.file.end() - 4, w.file.end()), (Bytes{0xFF, 0x00, 0x04, 0x00}));
  ASSERT_TRUE(w.read) << w.readError;
  EXPECT_EQ(w.image.layers[0].blocks, 0u);
}

TEST(Ts5Write, StreamsAreCutInto65536ByteBlocks) {
  struct Row {
    const char* name;
    uint32_t width, height;
    bool grey;
    size_t metaBytes;
    std::vector<uint32_t> raw;
  };
  const Row rows[] = {
      {"palette 256 x 252: 65536 bytes", 256, 252, false, 0, {65536}},
      {"grey 255 x 255 and 512 bytes of metadata: 65537 bytes", 255, 255, true, 512, {65536, 1}},
      {"palette 400 x 400: 161024 bytes", 400, 400, false, 0, {65536, 65536, 29952}},
  };
  std::mt19937 rng(3);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Pixels px(size_t(row.width) * row.height);
    for (uint32_t& p : px) p = row.grey ? 0x010101u * (rng() % 256) : rng() % 2 ? 0x00FF8040 : 0x00102030;
    Bytes meta = row.metaBytes ? currentForm(std::string(row.metaBytes - 25, 'x')) : Bytes();
    ASSERT_EQ(meta.size(), row.metaBytes);
    Layer layer(row.width, row.height, px);
    layer.entry.meta_data = meta.empty() ? nullptr : meta.data();
    layer.entry.meta_size = int32_t(meta.size());
    for (int thorough = 0; thorough < 2; ++thorough) {
      const Written w = writeAndRead(&layer.entry, "blocks", thorough);
      ASSERT_EQ(w.result, 1) << w.message;
      EXPECT_EQ(w.file[kLayerAt + 12], row.grey ? 1 : 2);
      EXPECT_EQ(blockRawSizes(w.file), row.raw);
      ASSERT_TRUE(w.read) << w.readError;
      EXPECT_EQ(w.image.layers[0].pixels, px);
      EXPECT_EQ(w.image.layers[0].metadata, meta);
    }
  }
}

TEST(Ts5Write, LayerRecordFields) {
  struct Row {
    int32_t x, y;
    int16_t wantX, wantY;
  };
  const Row rows[] = {{-40000, 40000, -32767, 32767},
                      {-32768, 32768, -32767, 32767},
                      {-32767, 32767, -32767, 32767},
                      {0, 0, 0, 0},
                      {-5, 123, -5, 123}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.x);
    Layer layer(3, 2, Pixels(6, 0x00336699));
    layer.entry.x = row.x;
    layer.entry.y = row.y;
    const Written w = writeAndRead(&layer.entry, "position");
    ASSERT_EQ(w.result, 1);
    EXPECT_EQ(int16_t(le16(w.file, kLayerAt + 4)), row.wantX);
    EXPECT_EQ(int16_t(le16(w.file, kLayerAt + 6)), row.wantY);
  }

  Layer layer(3, 2, Pixels(6, 0x00336699));
  // A 40-character name fills the 32-character field without a terminator.
  const wchar_t* forty = L"Forty characters of layer name, exactly!";
  ASSERT_EQ(wcslen(forty), 40u);
  for (int i = 0; i < 32; ++i) layer.entry.name[i] = forty[i];
  layer.entry.options = LAYER_OPTION_HIDDEN | LAYER_OPTION_FLOATING | 0x05;
  layer.entry.group_id = 7;
  layer.entry.transparency = 99;
  const Written w = writeAndRead(&layer.entry, "fields");
  ASSERT_EQ(w.result, 1);
  for (int i = 0; i < 31; ++i) EXPECT_EQ(le16(w.file, kLayerAt + 20 + 2 * i), uint16_t(forty[i])) << i;
  EXPECT_EQ(le16(w.file, kLayerAt + 20 + 62), 0) << "the 32nd character is the terminator";
  EXPECT_EQ(le16(w.file, kLayerAt + 8), 3);
  EXPECT_EQ(le16(w.file, kLayerAt + 10), 2);
  EXPECT_EQ(w.file[kLayerAt + 14], 0);  // reference kind
  EXPECT_EQ(w.file[kLayerAt + 15], 0);  // reference distance
  EXPECT_EQ(le16(w.file, kLayerAt + 16), 0x2105);
  EXPECT_EQ(w.file[kLayerAt + 92], 7);
  EXPECT_EQ(w.file[kLayerAt + 93], 99);
  EXPECT_EQ(le16(w.file, kLayerAt + 94), 0);
}

TEST(Ts5Write, MetadataBlocksInAllThreeForms) {
  const std::string markup = "exif.make=Maker;\r\nexif.model=Model 30;\r\n";
  struct Row {
    const char* name;
    Bytes block;
    MetaForm form;
  };
  const Row rows[] = {{"current form", currentForm(markup), kMetaFormCurrent},
                      {"older 8-byte form", oldForm(markup), kMetaFormOld},
                      {"bare entry", bareForm(markup), kMetaFormBare}};
  Pixels px(40 * 30);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(i * 2654435761u) & 0x00FFFFFF;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Bytes block = row.block;
    EXPECT_EQ(meta_Form(block.data()), row.form);
    EXPECT_EQ(meta_BlockSize(block.data()), block.size());
    Layer layer(40, 30, px);
    layer.entry.meta_data = block.data();
    layer.entry.meta_size = int32_t(meta_BlockSize(block.data()));
    const Written w = writeAndRead(&layer.entry, "meta");
    ASSERT_EQ(w.result, 1) << w.message;
    EXPECT_EQ(le32(w.file, kLayerAt + 84), block.size());
    EXPECT_EQ(le32(w.file, kLayerAt + 88), 40u * 30 * 3);
    ASSERT_TRUE(w.read) << w.readError;
    EXPECT_EQ(w.image.layers[0].metadata, block);
    EXPECT_EQ(w.image.layers[0].pixels, px);
    uint32_t size = 0;
    const uint8_t* mark = meta_FindEntry(w.image.layers[0].metadata.data(), uint32_t(w.image.layers[0].metadata.size()),
                                         META_ID_MARK, &size);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mark)), markup);
  }
}

TEST(Ts5Write, MetadataSizeWithoutABlockIsNoBlock) {
  Layer layer(2, 2, Pixels(4, 0x00112233));
  layer.entry.meta_size = 100;  // and no block pointer
  Written w = writeAndRead(&layer.entry, "nometa");
  ASSERT_EQ(w.result, 1);
  EXPECT_EQ(le32(w.file, kLayerAt + 84), 0u);
  Bytes block = currentForm("a=b;");
  layer.entry.meta_data = block.data();
  layer.entry.meta_size = -4;
  w = writeAndRead(&layer.entry, "nometa");
  ASSERT_EQ(w.result, 1);
  EXPECT_EQ(le32(w.file, kLayerAt + 84), 0u);
  ASSERT_TRUE(w.read) << w.readError;
}

TEST(Ts5Write, FailuresLeaveTheirMessage) {
  SaveRequest request{};
  Layer good(4, 4, Pixels(16, 0x00FFFFFF));

  EXPECT_EQ(ts5_WriteFile(nullptr, &request, wide(outPath("null")).c_str(), 0), 0);
  EXPECT_EQ(message(request), "Unknown error");

  const std::string missingFolder = std::string(TESSARO_BINARY_DIR) + SEP "no_such_folder" SEP "x.ts5";
  EXPECT_EQ(ts5_WriteFile(&good.entry, &request, wide(missingFolder).c_str(), 0), 0);
  EXPECT_EQ(message(request), "Cannot open file for writing");

  // A Surface that cannot be locked: the file keeps what was written before.
  LayerEntry broken{};
  const std::string lockPath = outPath("lock");
  EXPECT_EQ(ts5_WriteFile(&broken, &request, wide(lockPath).c_str(), 0), 0);
  EXPECT_EQ(message(request), "Error locking source image");
  EXPECT_EQ(readFile(lockPath).size(), 16u + 62);
  remove(lockPath.c_str());

  // A layer stream beyond what the records can describe (and any 32-bit address space).
  Layer huge(40000, 40000, Pixels(1, 0));
  EXPECT_EQ(ts5_WriteFile(&huge.entry, &request, wide(outPath("huge")).c_str(), 0), 0);
  EXPECT_EQ(message(request), "Out of memory for TS5 processing buffer");
  remove(outPath("huge").c_str());

  EXPECT_EQ(ts5_WriteFile(&good.entry, &request, wide(outPath("good")).c_str(), 0), 1);
  EXPECT_EQ(message(request), "Unknown error");
  remove(outPath("good").c_str());
}

TEST(Ts5Write, FullDiskIsAWriteError) {
#ifdef _WIN32
  const char* full = "Z:\\dev\\full";
#else
  const char* full = "/dev/full";
#endif
  FILE* probe = fopen(full, "wb");
  if (!probe) GTEST_SKIP() << "no full device here";
  fclose(probe);
  // Big enough to pass the writer's 1 MB buffer, and a small one that fails at closing.
  Pixels noise(800 * 600);
  std::mt19937 rng(1);
  for (uint32_t& p : noise) p = rng() & 0x00FFFFFF;
  for (uint32_t width : {800u, 4u}) {
    SCOPED_TRACE(width);
    Layer layer(width, width == 800 ? 600 : 4, noise);
    SaveRequest request{};
    const int result = ts5_WriteFile(&layer.entry, &request, wide(full).c_str(), 0);
    if (result == 0 && message(request) == "Cannot open file for writing")
      GTEST_SKIP() << "the full device cannot be opened for writing here";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(message(request), "Error writing data to file, disk may be full");
  }
}

TEST(Ts5Write, PhotoLikePictureRoundTrips) {
  const uint32_t width = 300, height = 200;
  Pixels px(width * height);
  std::mt19937 rng(11);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t r = (x * 255 / width + rng() % 9) & 0xFF, g = (y * 255 / height + rng() % 5) & 0xFF;
      const uint32_t b = ((x + y) / 3 + rng() % 3) & 0xFF;
      px[y * width + x] = r << 16 | g << 8 | b | (x < 10 ? 0x80000000u : 0);
    }
  const Bytes meta = currentForm("exif.make=Canon;\r\n");
  for (int thorough = 0; thorough < 2; ++thorough) {
    SCOPED_TRACE(thorough);
    Layer layer(width, height, px);
    Bytes block = meta;
    layer.entry.meta_data = block.data();
    layer.entry.meta_size = int32_t(block.size());
    const Written w = writeAndRead(&layer.entry, "photo", thorough);
    ASSERT_EQ(w.result, 1) << w.message;
    ASSERT_TRUE(w.read) << w.readError;
    EXPECT_EQ(w.image.layers[0].coding, 0);
    EXPECT_EQ(w.image.layers[0].channels, 4);
    EXPECT_EQ(w.image.layers[0].pixels, px);
    EXPECT_EQ(w.image.layers[0].metadata, meta);
    EXPECT_LT(w.file.size(), px.size() * 4) << "the planes should compress";
  }
}

TEST(Ts5Write, PitchWiderThanTheRow) {
  // Rows are read at the Surface's pitch; the bytes between rows never reach the file.
  const uint32_t width = 5, height = 3, pitch = 8;
  Pixels memory(pitch * height, 0x00ABCDEF);
  Pixels expected;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      memory[y * pitch + x] = 0x00010000u * y + x * 40;
      expected.push_back(memory[y * pitch + x]);
    }
  LayerEntry entry{};
  surface_virtualize(&entry.surface, int32_t(width), int32_t(height), pitch, memory.data());
  const Written w = writeAndRead(&entry, "pitch");
  ASSERT_EQ(w.result, 1) << w.message;
  ASSERT_TRUE(w.read) << w.readError;
  EXPECT_EQ(w.image.layers[0].pixels, expected);
}

}  // namespace
