// The TS5 reader on hand-built files: every coding and reference kind, the metadata block, and the
// refusal of damaged files with a clear message (never a crash or an out-of-bounds access: the
// native build runs this under AddressSanitizer).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tools/ts5/ts5_image.h"
#include "tools/ts5/ts5_reader.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes* b, uint16_t v) {
  b->push_back(uint8_t(v));
  b->push_back(uint8_t(v >> 8));
}
void put32(Bytes* b, uint32_t v) {
  put16(b, uint16_t(v));
  put16(b, uint16_t(v >> 16));
}

struct LayerSpec {
  uint16_t width, height;
  uint8_t coding, channels, reference_kind, reference_distance;
  uint32_t meta_size, meta_offset;
};

// A file assembled record by record, independent of the writer.
struct FileBuilder {
  Bytes bytes;
  FileBuilder() {
    const uint8_t head[16] = {'_', 'T', 'S', '5', 16, 0, 0, 0, 0x1F, 0, 3, 0, 1, 0, 0, 0};
    bytes.assign(head, head + 16);
  }
  FileBuilder& creator(const std::string& text) {
    put16(&bytes, 0x00FE);
    put16(&bytes, uint16_t(text.size() + 4));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
  FileBuilder& layer(const LayerSpec& s) {
    const size_t at = bytes.size();
    bytes.resize(at + 96, 0);
    uint8_t* r = bytes.data() + at;
    r[0] = 1;
    r[2] = 96;
    r[4] = 0xF6;  // x = -10
    r[5] = 0xFF;
    r[6] = 20;
    r[8] = uint8_t(s.width);
    r[9] = uint8_t(s.width >> 8);
    r[10] = uint8_t(s.height);
    r[11] = uint8_t(s.height >> 8);
    r[12] = s.coding;
    r[13] = s.channels;
    r[14] = s.reference_kind;
    r[15] = s.reference_distance;
    r[20] = 'L';
    memcpy(r + 84, &s.meta_size, 4);
    memcpy(r + 88, &s.meta_offset, 4);
    return *this;
  }
  FileBuilder& block(const Bytes& stored, uint32_t raw, Bytes chain = {}) {
    put16(&bytes, 2);
    put16(&bytes, 28);
    put32(&bytes, uint32_t(stored.size()));
    put32(&bytes, raw);
    chain.resize(16, 0);
    bytes.insert(bytes.end(), chain.begin(), chain.end());
    bytes.insert(bytes.end(), stored.begin(), stored.end());
    return *this;
  }
  FileBuilder& storedBlock(const Bytes& raw) { return block(raw, uint32_t(raw.size())); }
  FileBuilder& end() {
    const uint8_t e[4] = {0xFF, 0x00, 0x04, 0x00};
    bytes.insert(bytes.end(), e, e + 4);
    return *this;
  }
};

// 2 x 1 planar picture: pixels 0x00302010 and 0x00605040, as blue, green and red planes.
Bytes smallPlanarFile() {
  return FileBuilder()
      .creator("hello")
      .layer({2, 1, 0, 3, 0, 0, 0, 0})
      .storedBlock({0x10, 0x40, 0x20, 0x50, 0x30, 0x60})
      .end()
      .bytes;
}

TEST(Ts5Reader, ReadsEveryCodingAndReference) {
  const Bytes meta = {'M', 'E', 'T', 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Bytes palette(1024, 0);
  const uint32_t colours[2] = {0x11223344, 0x00ABCDEF};
  memcpy(palette.data(), colours, 8);
  Bytes paletteStream = palette;
  paletteStream.insert(paletteStream.end(), {1, 0, 0, 1});
  paletteStream.insert(paletteStream.end(), meta.begin(), meta.end());

  // Layer 2 is layer 0's pixel part plus one in every byte (a difference reference).
  Bytes difference(1028, 0);
  for (size_t i = 1024; i < 1028; ++i) difference[i] = 1;  // indices 1,0,0,1 -> 2,1,1,2
  difference[8] = 0x10;                                    // palette entry 2 = 0x00000010

  const Bytes file = FileBuilder()
                         .creator("c")
                         .layer({2, 2, 2, 1, 0, 0, 16, 1028})
                         .block(paletteStream, uint32_t(paletteStream.size()))
                         .layer({2, 2, 0, 3, 1, 0, 0, 0})  // same as the layer before
                         .layer({2, 2, 2, 1, 2, 1, 0, 0})  // difference from two layers back
                         .storedBlock(difference)
                         .layer({3, 1, 1, 2, 0, 0, 0, 0})  // grey with transparency
                         .storedBlock({5, 6, 7, 0, 9, 255})
                         .layer({2, 1, 1, 1, 0, 0, 0, 0})  // grey
                         .storedBlock({200, 100})
                         .layer({1, 1, 0, 4, 0, 0, 0, 0})  // planar with transparency
                         .storedBlock({1, 2, 3, 4})
                         .end()
                         .bytes;
  Ts5ReadImage image;
  std::string error;
  ASSERT_TRUE(ts5read_Parse(file.data(), file.size(), &image, &error)) << error;
  ASSERT_EQ(image.layers.size(), 6u);
  EXPECT_EQ(image.creator, "c");
  EXPECT_EQ(image.kind, 1);
  EXPECT_EQ(image.layers[0].x, -10);
  EXPECT_EQ(image.layers[0].y, 20);
  EXPECT_EQ(image.layers[0].name[0], 'L');
  EXPECT_EQ(image.layers[0].pixels, (std::vector<uint32_t>{colours[1], colours[0], colours[0], colours[1]}));
  EXPECT_EQ(image.layers[0].metadata, meta);
  EXPECT_EQ(image.layers[1].pixels, image.layers[0].pixels);
  EXPECT_TRUE(image.layers[1].metadata.empty());
  EXPECT_EQ(image.layers[2].pixels, (std::vector<uint32_t>{0x10, colours[1], colours[1], 0x10}));
  EXPECT_EQ(image.layers[3].pixels, (std::vector<uint32_t>{0x00050505, 0x09060606, 0xFF070707}));
  EXPECT_EQ(image.layers[4].pixels, (std::vector<uint32_t>{0x00C8C8C8, 0x00646464}));
  EXPECT_EQ(image.layers[5].pixels, (std::vector<uint32_t>{0x04030201}));
}

TEST(Ts5Reader, RefusesDamagedFiles) {
  struct Row {
    const char* name;
    Bytes file;
    const char* message;  // part of the error text
  };
  const Bytes good = smallPlanarFile();
  auto with = [&](size_t offset, std::initializer_list<uint8_t> patch) {
    Bytes b = good;
    size_t i = offset;
    for (uint8_t v : patch) b[i++] = v;
    return b;
  };
  // Offsets in smallPlanarFile: creator at 16 (9 bytes), layer at 25, block header at 121
  // (stored size 125, raw size 129, chain 133), block bytes 149..154, end record 155.
  const Bytes runsFive = {0x84, 0x07, 0x00};  // five bytes 7, raw size says 6
  const Row rows[] = {
      {"bad magic", with(0, {'_', 'T', 'S', '4'}), "bad magic"},
      {"too short for a header", Bytes(good.begin(), good.begin() + 10), "too short"},
      {"header size past the end", with(4, {0xFF, 0xFF}), "bad header size"},
      {"creator length past the end", with(18, {0xFF, 0x7F}), "runs past the end"},
      {"layer length past the end", with(27, {0x00, 0x10}), "runs past the end"},
      {"record length below 4", with(27, {0x02, 0x00}), "below 4"},
      {"stored size past the end", with(125, {0x00, 0x01}), "runs past the end"},
      {"unknown codec in the chain", with(133, {3}), "unknown codec 3"},
      {"codec after the chain's end", with(133, {0, 0, 1}), "malformed codec chain"},
      {"odd chain byte set", with(134, {1}), "malformed codec chain"},
      {"block raw size 0", with(129, {0, 0, 0, 0}), "raw size"},
      {"stored block of another size", with(129, {5}), "differs from its raw size"},
      {"no end record", Bytes(good.begin(), good.end() - 4), "without an end record"},
      {"stream shorter than the layer",
       FileBuilder().layer({3, 1, 0, 3, 0, 0, 0, 0}).storedBlock({1, 2, 3}).end().bytes, "does not match"},
      {"block decodes short", FileBuilder().layer({2, 1, 0, 3, 0, 0, 0, 0}).block(runsFive, 6, {1}).end().bytes,
       "other than its raw size"},
      {"block decodes long", FileBuilder().layer({5, 1, 1, 1, 0, 0, 0, 0}).block(runsFive, 4, {1}).end().bytes,
       "other than its raw size"},
      {"runs without end token", FileBuilder().layer({2, 1, 0, 3, 0, 0, 0, 0}).block({0x85, 7}, 6, {1}).end().bytes,
       "end token"},
      {"literal past the codec stream",
       FileBuilder().layer({2, 1, 0, 3, 0, 0, 0, 0}).block({0x05, 1, 2}, 6, {1}).end().bytes,
       "past the end of the codec stream"},
      {"long run past any block",
       FileBuilder().layer({2, 1, 0, 3, 0, 0, 0, 0}).block({0x80, 0, 0, 0, 1, 7, 0}, 6, {1}).end().bytes,
       "past its size"},
      {"delta run short of nibbles",
       FileBuilder().layer({2, 1, 0, 3, 0, 0, 0, 0}).block({0x85, 7, 0x77}, 6, {2}).end().bytes, "delta run"},
      {"sparse count past any block",
       FileBuilder().layer({2, 1, 0, 3, 0, 0, 0, 0}).block({0, 0, 0, 2, 0}, 6, {7}).end().bytes, "past its size"},
      {"sparse stream truncated",
       FileBuilder().layer({2, 1, 0, 3, 0, 0, 0, 0}).block({0, 6, 0, 0, 0, 0xFF, 1}, 6, {7}).end().bytes, "truncated"},
      {"rank pack header truncated",
       FileBuilder().layer({2, 1, 0, 3, 0, 0, 0, 0}).block(Bytes(100, 0), 6, {6}).end().bytes, "truncated"},
      {"block before any layer", FileBuilder().storedBlock({1}).end().bytes, "before any layer"},
      {"unknown pixel coding", FileBuilder().layer({1, 1, 9, 1, 0, 0, 0, 0}).storedBlock({1}).end().bytes,
       "pixel coding"},
      {"planar with 2 channels", FileBuilder().layer({1, 1, 0, 2, 0, 0, 0, 0}).storedBlock({1, 2}).end().bytes,
       "channel count"},
      {"reference before the first layer", FileBuilder().layer({1, 1, 1, 1, 1, 0, 0, 0}).end().bytes,
       "before the first"},
      {"reference to another size",
       FileBuilder().layer({1, 1, 1, 1, 0, 0, 0, 0}).storedBlock({1}).layer({2, 1, 1, 1, 1, 0, 0, 0}).end().bytes,
       "another size"},
      {"unknown reference kind", FileBuilder().layer({1, 1, 1, 1, 3, 0, 0, 0}).storedBlock({1}).end().bytes,
       "reference kind"},
      {"metadata offset not after the pixels",
       FileBuilder().layer({1, 1, 1, 1, 0, 0, 2, 0}).storedBlock({1, 2, 3}).end().bytes, "metadata offset"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Ts5ReadImage image;
    std::string error;
    EXPECT_FALSE(ts5read_Parse(row.file.data(), row.file.size(), &image, &error));
    EXPECT_NE(error.find(row.message), std::string::npos) << "message: " << error;
  }
  Ts5ReadImage image;
  std::string error;
  ASSERT_TRUE(ts5read_Parse(good.data(), good.size(), &image, &error)) << error;
  EXPECT_EQ(image.layers[0].pixels, (std::vector<uint32_t>{0x00302010, 0x00605040}));
}

TEST(Ts5Reader, ClosingLiteralFillerIsAccepted) {
  // Two bytes coded as a 3-byte literal: the filler byte past the raw size is dropped.
  const Bytes file = FileBuilder().layer({2, 1, 1, 1, 0, 0, 0, 0}).block({0x02, 9, 8, 0, 0x00}, 2, {1}).end().bytes;
  Ts5ReadImage image;
  std::string error;
  ASSERT_TRUE(ts5read_Parse(file.data(), file.size(), &image, &error)) << error;
  EXPECT_EQ(image.layers[0].pixels, (std::vector<uint32_t>{0x00090909, 0x00080808}));
}

TEST(Ts5Reader, LimitsTheMemoryADamagedFileCanClaim) {
  // A palette layer claiming 65535 x 65535 pixels with a tiny stream is refused by its size check
  // before any pixel memory is taken; a budget below the pixels refuses an honest file.
  const Bytes huge = FileBuilder().layer({65535, 65535, 2, 1, 0, 0, 0, 0}).storedBlock({1, 2}).end().bytes;
  Ts5ReadImage image;
  std::string error;
  EXPECT_FALSE(ts5read_Parse(huge.data(), huge.size(), &image, &error));
  const Bytes good = smallPlanarFile();
  Ts5ReadLimits limits;
  limits.max_bytes = 10;
  EXPECT_FALSE(ts5read_Parse(good.data(), good.size(), &image, &error, &limits));
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

TEST(Ts5Reader, SurvivesRandomDamage) {
  // Every truncation and many random byte changes of a small file with compressed blocks: each
  // parse ends with success or a message, under the sanitizers.
  const Bytes file = FileBuilder()
                         .creator("x")
                         .layer({20, 25, 0, 4, 0, 0, 0, 0})
                         .block({0x80, 0xD0, 0x07, 0, 0, 3, 0}, 2000, {1})
                         .layer({20, 25, 0, 4, 2, 0, 0, 0})
                         .block({0x06, 0x80, 0xD0, 0x07, 0, 0, 0, 0, 0x00}, 2000, {1, 0, 1})
                         .end()
                         .bytes;
  Ts5ReadImage image;
  std::string error;
  ASSERT_TRUE(ts5read_Parse(file.data(), file.size(), &image, &error)) << error;
  for (size_t cut = 0; cut < file.size(); ++cut) {
    Bytes part(file.begin(), file.begin() + cut);
    EXPECT_FALSE(ts5read_Parse(part.data(), part.size(), &image, &error)) << cut;
    EXPECT_FALSE(error.empty());
  }
  std::mt19937 rng(5);
  Ts5ReadLimits limits;
  limits.max_bytes = 64 << 20;
  for (int round = 0; round < 20000; ++round) {
    Bytes damaged = file;
    const int changes = 1 + int(rng() % 4);
    for (int c = 0; c < changes; ++c) damaged[rng() % damaged.size()] = uint8_t(rng());
    error.clear();
    if (!ts5read_Parse(damaged.data(), damaged.size(), &image, &error, &limits)) {
      ASSERT_FALSE(error.empty());
    }
  }
}

TEST(Ts5Image, PngAndPpmEncodings) {
  const std::vector<uint32_t> opaque = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00123456, 0x00ABCDEF, 0x00000000};
  std::vector<uint8_t> png, ppm;
  std::string error;
  ASSERT_TRUE(ts5img_EncodePng(opaque.data(), 3, 2, 6, &png, &error)) << error;
  EXPECT_EQ(png[25], 2) << "colour type RGB without transparency";
  std::vector<uint32_t> back;
  uint32_t w = 0, h = 0;
  ASSERT_TRUE(ts5img_DecodePng(png.data(), png.size(), &back, &w, &h, &error)) << error;
  EXPECT_EQ(w, 3u);
  EXPECT_EQ(h, 2u);
  EXPECT_EQ(back, opaque);

  std::vector<uint32_t> seeThrough = opaque;
  seeThrough[1] |= 0xFF000000;
  seeThrough[4] |= 0x40000000;
  ASSERT_TRUE(ts5img_EncodePng(seeThrough.data(), 3, 2, 6, &png, &error)) << error;
  EXPECT_EQ(png[25], 6) << "colour type RGBA";
  ASSERT_TRUE(ts5img_DecodePng(png.data(), png.size(), &back, &w, &h, &error)) << error;
  EXPECT_EQ(back, seeThrough);

  ASSERT_TRUE(ts5img_EncodePpm(opaque.data(), 3, 2, &ppm, &error));
  const std::string head = "P6\n3 2\n255\n";
  ASSERT_EQ(ppm.size(), head.size() + 18);
  EXPECT_EQ(std::string(ppm.begin(), ppm.begin() + head.size()), head);
  EXPECT_EQ(ppm[head.size()], 0xFF);      // red of the first pixel
  EXPECT_EQ(ppm[head.size() + 4], 0xFF);  // green of the second
  EXPECT_EQ(ppm[head.size() + 8], 0xFF);  // blue of the third

  EXPECT_FALSE(ts5img_EncodePng(opaque.data(), 0, 0, 6, &png, &error));
  EXPECT_FALSE(ts5img_EncodePpm(opaque.data(), 0, 5, &ppm, &error));
}

}  // namespace
