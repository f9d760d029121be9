// EXIF blocks from and to mark-up text: the block built for the sample photo's mark-up, read back by
// a small TIFF reader of the test's own; round trips; the caller's buffer sizes; and damaged or
// hostile blocks, each given in a buffer of exactly its size so that the sanitizers see any read
// past it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "negora/core/core_exif.h"
#include "negora/output/hostsvc/pimarkup.h"

namespace {

const char kSample[] =
    "exif.make=Canon;\r\nexif.model=EOS 30D;\r\nexif.artist=Jane Roe;\r\n"
    "exif.date_time=2008:05:17 14:31:21;\r\nexif.date_time_original=2008:05:17 14:31:20;\r\n"
    "exif.date_time_digitized=2008:05:17 14:31:19;\r\nexif.exposure_time=1/400 sec;\r\n"
    "exif.aperture=f/22;\r\nexif.ISO_speed=ISO-640;\r\nexif.focal_length=70 mm;\r\n"
    "exif.color_space=1 (sRGB);\r\n";

const char* const kKeys[] = {"exif.make",
                             "exif.model",
                             "exif.artist",
                             "exif.date_time",
                             "exif.date_time_original",
                             "exif.date_time_digitized",
                             "exif.exposure_time",
                             "exif.aperture",
                             "exif.ISO_speed",
                             "exif.focal_length",
                             "exif.color_space"};

std::vector<uint8_t> FromMarkup(const std::string& markup) {
  std::vector<uint8_t> block(8192);
  const int32_t n = coreexif_FromMarkup(markup.c_str(), block.data(), int32_t(block.size()));
  block.resize(n > 0 ? size_t(n) : 0);
  return block;
}

// The text after ToMarkup on an exact-size copy of the block; result in *result.
std::string ToMarkup(const std::vector<uint8_t>& block, int32_t* result, const std::string& start = "") {
  std::vector<uint8_t> copy(block);  // no slack after the bytes
  std::vector<char> text(2048, 0);
  std::memcpy(text.data(), start.c_str(), start.size() + 1);
  *result =
      coreexif_ToMarkup(copy.empty() ? nullptr : copy.data(), int32_t(copy.size()), text.data(), int32_t(text.size()));
  return text.data();
}

std::string Tag(const std::string& markup, const char* key) {
  char value[512];
  return pimarkup_GetTag(markup.c_str(), key, value, sizeof value) ? std::string(value) : std::string("<absent>");
}

// ---- a reader of the test's own, little-endian only (what the builder writes) ----

struct Entry {
  uint16_t tag, type;
  uint32_t count;
  uint32_t field;             // the value field as a 32-bit word
  std::vector<uint8_t> data;  // the value's bytes, wherever they are
};

struct Ifd {
  uint32_t at = 0;
  std::vector<Entry> entries;
  uint32_t next = 0xFFFFFFFF;
  const Entry* Find(uint16_t tag) const {
    for (const Entry& e : entries)
      if (e.tag == tag) return &e;
    return nullptr;
  }
};

uint32_t Le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

uint32_t TypeBytes(uint16_t type) {
  switch (type) {
    case 2:
    case 7:
      return 1;
    case 3:
      return 2;
    case 4:
      return 4;
    case 5:
      return 8;
  }
  return 0;
}

// Parses the IFD at the TIFF offset; fails the test on anything outside the TIFF bytes.
Ifd ReadIfd(const std::vector<uint8_t>& tiff, uint32_t at) {
  Ifd ifd;
  ifd.at = at;
  EXPECT_LE(at + 2, tiff.size());
  if (at + 2 > tiff.size()) return ifd;
  const uint32_t n = Le16(&tiff[at]);
  EXPECT_LE(at + 2 + 12 * n + 4, tiff.size());
  if (at + 2 + 12 * n + 4 > tiff.size()) return ifd;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* p = &tiff[at + 2 + 12 * i];
    Entry e{uint16_t(Le16(p)), uint16_t(Le16(p + 2)), Le32(p + 4), Le32(p + 8), {}};
    const uint32_t bytes = TypeBytes(e.type) * e.count;
    EXPECT_NE(0u, bytes) << "tag " << e.tag;
    if (bytes <= 4) {
      e.data.assign(p + 8, p + 8 + bytes);
    } else {
      EXPECT_EQ(0u, e.field % 2) << "value of tag " << e.tag << " not on a word";
      EXPECT_LE(e.field + bytes, tiff.size());
      if (e.field + bytes <= tiff.size()) e.data.assign(tiff.begin() + e.field, tiff.begin() + e.field + bytes);
    }
    ifd.entries.push_back(e);
  }
  ifd.next = Le32(&tiff[at + 2 + 12 * n]);
  return ifd;
}

std::vector<uint16_t> Tags(const Ifd& ifd) {
  std::vector<uint16_t> tags;
  for (const Entry& e : ifd.entries) tags.push_back(e.tag);
  return tags;
}

std::string Ascii(const Entry* e) {
  if (!e || e->type != 2 || e->data.empty()) return "<none>";
  if (e->data.back() != 0) return "<no NUL>";
  return std::string(e->data.begin(), e->data.end() - 1);
}

std::pair<uint32_t, uint32_t> Rational(const Entry* e) {
  if (!e || e->type != 5 || e->count != 1) return {0, 0};
  return {Le32(e->data.data()), Le32(e->data.data() + 4)};
}

// IFD0 and the Exif IFD of a block built by coreexif_FromMarkup.
struct Parsed {
  std::vector<uint8_t> tiff;
  Ifd ifd0, exif;
};

Parsed Parse(const std::vector<uint8_t>& block) {
  Parsed p;
  EXPECT_GE(block.size(), 14u);
  if (block.size() < 14) return p;
  EXPECT_EQ(0, std::memcmp(block.data(), "Exif\0\0II\x2A\0\x08\0\0\0", 14));
  p.tiff.assign(block.begin() + 6, block.end());
  p.ifd0 = ReadIfd(p.tiff, 8);
  const Entry* pointer = p.ifd0.Find(0x8769);
  EXPECT_TRUE(pointer && pointer->type == 4 && pointer->count == 1);
  if (pointer) p.exif = ReadIfd(p.tiff, pointer->field);
  return p;
}

// ---- a writer of hostile blocks: one IFD of raw entries at offset 8, then extra bytes ----

struct RawEntry {
  uint16_t tag, type;
  uint32_t count, field;
};

struct Block {
  bool big = false;
  std::vector<uint8_t> bytes;
  void U16(uint32_t v) {
    if (big) {
      bytes.push_back(uint8_t(v >> 8)), bytes.push_back(uint8_t(v));
    } else {
      bytes.push_back(uint8_t(v)), bytes.push_back(uint8_t(v >> 8));
    }
  }
  void U32(uint32_t v) {
    if (big) {
      U16(v >> 16), U16(v & 0xFFFF);
    } else {
      U16(v & 0xFFFF), U16(v >> 16);
    }
  }
  void Text(const char* s, size_t n) { bytes.insert(bytes.end(), s, s + n); }
};

// Header, the IFD at 8 with its entry count and next offset as given, then tail (at 8 + 2 + 12 n + 4).
std::vector<uint8_t> Tiff(bool big, const std::vector<RawEntry>& entries, uint32_t next = 0,
                          const std::string& tail = "", int32_t count = -1) {
  Block b;
  b.big = big;
  b.Text(big ? "MM" : "II", 2);
  b.U16(42);
  b.U32(8);
  b.U16(count < 0 ? uint32_t(entries.size()) : uint32_t(count));
  for (const RawEntry& e : entries) {
    b.U16(e.tag), b.U16(e.type), b.U32(e.count);
    if (e.type == 3 && e.count == 1) {
      b.U16(e.field), b.U16(0);  // a SHORT sits in the first two bytes of the field
    } else {
      b.U32(e.field);
    }
  }
  b.U32(next);
  b.Text(tail.data(), tail.size());
  return b.bytes;
}

uint32_t TailAt(size_t entries) { return uint32_t(8 + 2 + 12 * entries + 4); }

// ---- tests ----

TEST(CoreExifFromMarkup, SampleBlockLayout) {
  const std::vector<uint8_t> block = FromMarkup(kSample);
  // IFD0: 6 entries (78 bytes) and "Canon", "EOS 30D", the date, "Jane Roe" padded (44); the Exif
  // IFD: 8 entries (102) and three rationals and two dates (64); the 8-byte header and "Exif\0\0".
  ASSERT_EQ(6u + 8 + 78 + 44 + 102 + 64, block.size());
  const Parsed p = Parse(block);
  EXPECT_EQ((std::vector<uint16_t>{0x010F, 0x0110, 0x0112, 0x0132, 0x013B, 0x8769}), Tags(p.ifd0));
  EXPECT_EQ((std::vector<uint16_t>{0x829A, 0x829D, 0x8827, 0x9000, 0x9003, 0x9004, 0x920A, 0xA001}), Tags(p.exif));
  EXPECT_EQ(0u, p.ifd0.next);
  EXPECT_EQ(0u, p.exif.next);
  EXPECT_EQ(8u + 78 + 44, p.exif.at);

  EXPECT_EQ("Canon", Ascii(p.ifd0.Find(0x010F)));
  EXPECT_EQ(6u, p.ifd0.Find(0x010F)->count);
  EXPECT_EQ("EOS 30D", Ascii(p.ifd0.Find(0x0110)));
  EXPECT_EQ("2008:05:17 14:31:21", Ascii(p.ifd0.Find(0x0132)));
  EXPECT_EQ(20u, p.ifd0.Find(0x0132)->count);
  EXPECT_EQ("Jane Roe", Ascii(p.ifd0.Find(0x013B)));
  const Entry* orientation = p.ifd0.Find(0x0112);
  ASSERT_TRUE(orientation);
  EXPECT_EQ(3, orientation->type);
  EXPECT_EQ(1u, orientation->field);  // the SHORT 1 and two zero bytes

  EXPECT_EQ(std::make_pair(1u, 400u), Rational(p.exif.Find(0x829A)));
  EXPECT_EQ(std::make_pair(22u, 1u), Rational(p.exif.Find(0x829D)));
  EXPECT_EQ(std::make_pair(70u, 1u), Rational(p.exif.Find(0x920A)));
  const Entry* iso = p.exif.Find(0x8827);
  ASSERT_TRUE(iso);
  EXPECT_EQ(3, iso->type);
  EXPECT_EQ(1u, iso->count);
  EXPECT_EQ(640u, iso->field);
  const Entry* version = p.exif.Find(0x9000);
  ASSERT_TRUE(version);
  EXPECT_EQ(7, version->type);
  EXPECT_EQ(4u, version->count);
  EXPECT_EQ(0, std::memcmp(version->data.data(), "0230", 4));
  EXPECT_EQ("2008:05:17 14:31:20", Ascii(p.exif.Find(0x9003)));
  EXPECT_EQ("2008:05:17 14:31:19", Ascii(p.exif.Find(0x9004)));
  const Entry* space = p.exif.Find(0xA001);
  ASSERT_TRUE(space);
  EXPECT_EQ(3, space->type);
  EXPECT_EQ(1u, space->field);
}

TEST(CoreExifFromMarkup, ValuesParsedOrLeftOut) {
  struct Row {
    const char* name;
    const char* markup;
    uint16_t tag;
    std::pair<uint32_t, uint32_t> rational;  // {0, 0}: tag left out
  };
  const Row rows[] = {
      {"decimal aperture", "exif.aperture=f/5.6;", 0x829D, {28, 5}},
      {"aperture without f/", "exif.aperture=8;", 0x829D, {8, 1}},
      {"aperture f/3.67", "exif.aperture=f/3.67;", 0x829D, {367, 100}},
      {"reduced exposure", "exif.exposure_time=10/4000 sec;", 0x829A, {1, 400}},
      {"long exposure", "exif.exposure_time=30/1 sec;", 0x829A, {30, 1}},
      {"decimal exposure", "exif.exposure_time=0.5 sec;", 0x829A, {1, 2}},
      {"half millimetres", "exif.focal_length=17.5 mm;", 0x920A, {35, 2}},
      {"zero exposure", "exif.exposure_time=0/1 sec;", 0x829A, {0, 0}},
      {"zero denominator", "exif.exposure_time=1/0 sec;", 0x829A, {0, 0}},
      {"aperture without number", "exif.aperture=f/;", 0x829D, {0, 0}},
      {"focal length in words", "exif.focal_length=long;", 0x920A, {0, 0}},
      {"too many digits", "exif.focal_length=12345678901 mm;", 0x920A, {0, 0}},
      {"long decimals reduced first", "exif.exposure_time=3.000000/0.000001 sec;", 0x829A, {3000000, 1}},
      {"quotient past 32 bits", "exif.exposure_time=999999999.999999/0.000001 sec;", 0x829A, {0, 0}},
      // Numbers in exponent form, as "%.3g" writes them from 1000 on.
      {"1000 mm as %.3g", "exif.focal_length=1e+03 mm;", 0x920A, {1000, 1}},
      {"1230 mm as %.3g", "exif.focal_length=1.23e+03 mm;", 0x920A, {1230, 1}},
      {"capital E", "exif.focal_length=2.5E2 mm;", 0x920A, {250, 1}},
      {"negative exponent", "exif.exposure_time=5e-05 sec;", 0x829A, {1, 20000}},
      {"exponent on both sides", "exif.exposure_time=1e+01/4e+03 sec;", 0x829A, {1, 400}},
      {"aperture in exponent form", "exif.aperture=f/1.1e+01;", 0x829D, {11, 1}},
      {"an e without digits is the unit", "exif.focal_length=50e mm;", 0x920A, {50, 1}},
      {"exponent past 32 bits", "exif.focal_length=5e+09 mm;", 0x920A, {0, 0}},
      {"exponent far past 64 bits", "exif.focal_length=1e+300 mm;", 0x920A, {0, 0}},
      {"tiny beyond 32 bits", "exif.exposure_time=1e-300 sec;", 0x829A, {0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Make keeps the block from being empty when the tested key is left out.
    const Parsed p = Parse(FromMarkup(std::string("exif.make=X;\r\n") + row.markup));
    if (row.rational.second == 0) {
      EXPECT_EQ(nullptr, p.exif.Find(row.tag));
    } else {
      EXPECT_EQ(row.rational, Rational(p.exif.Find(row.tag)));
    }
  }
}

TEST(CoreExifFromMarkup, OtherTagsLeftOut) {
  struct Row {
    const char* name;
    const char* markup;
    uint16_t tag;
    bool exif_ifd;
  };
  const Row rows[] = {
      {"empty artist", "exif.artist=;", 0x013B, false},
      {"blank artist", "exif.artist=  ;", 0x013B, false},
      {"empty model", "exif.model=;", 0x0110, false},
      {"date with dashes", "exif.date_time=2008-05-17 14:31:21;", 0x0132, false},
      {"date too short", "exif.date_time_original=2008:05:17;", 0x9003, true},
      {"ISO zero", "exif.ISO_speed=ISO-0;", 0x8827, true},
      {"no colour space", "exif.ISO_speed=ISO-100;", 0xA001, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Parsed p = Parse(FromMarkup(std::string("exif.make=X;\r\n") + row.markup));
    EXPECT_EQ(nullptr, (row.exif_ifd ? p.exif : p.ifd0).Find(row.tag));
  }
  // Without any key nothing is built, although Orientation and ExifVersion are always written.
  std::vector<uint8_t> out(1024, 0xAA);
  EXPECT_EQ(0, coreexif_FromMarkup("image.bpp=24;\r\nexif.make=;\r\nexif.aperture=f/0;", out.data(), 1024));
  EXPECT_EQ(0, coreexif_FromMarkup("", out.data(), 1024));
  EXPECT_EQ(0, coreexif_FromMarkup(nullptr, out.data(), 1024));
  EXPECT_EQ(0, coreexif_FromMarkup(kSample, nullptr, 1024));
  EXPECT_EQ(0xAA, out[0]);
}

// The ISO as the mark-up text writes it ("%g": exponent form from a million on). A value that the
// SHORT tag cannot hold is marked 65535 there, as the EXIF standard asks, with the whole value in
// ISOSpeed (a LONG) and SensitivityType 3 saying so; a value no tag holds is left out.
TEST(CoreExifFromMarkup, IsoInEveryFormTheTextHolds) {
  struct Row {
    const char* name;
    const char* value;
    uint32_t ratings;    // 0: no ISO tags at all
    uint32_t iso_speed;  // 0: no SensitivityType or ISOSpeed
  };
  const Row rows[] = {
      {"plain", "ISO-640", 640, 0},
      {"highest SHORT below the mark", "ISO-65534", 65534, 0},
      {"decimal rounds", "ISO-99.6", 100, 0},
      {"exponent form of a SHORT", "ISO-1.28e+04", 12800, 0},
      {"65535 itself", "ISO-65535", 65535, 65535},
      {"past a SHORT", "ISO-70000", 65535, 70000},
      {"exponent form past a SHORT", "ISO-3.28e+06", 65535, 3280000},
      {"exact exponent form", "ISO-3.2768e+06", 65535, 3276800},
      {"highest LONG", "ISO-4294967295", 65535, 4294967295u},
      {"past a LONG", "ISO-5e+09", 0, 0},
      {"rounded past a LONG by %g", "ISO-4.29497e+09", 0, 0},
      {"zero", "ISO-0", 0, 0},
      {"rounds to zero", "ISO-0.4", 0, 0},
      {"no number", "ISO-", 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Parsed p = Parse(FromMarkup(std::string("exif.make=X;\r\nexif.ISO_speed=") + row.value + ";"));
    const Entry* ratings = p.exif.Find(0x8827);
    const Entry* type = p.exif.Find(0x8830);
    const Entry* speed = p.exif.Find(0x8833);
    if (row.ratings == 0) {
      EXPECT_EQ(nullptr, ratings);
    } else {
      ASSERT_TRUE(ratings);
      EXPECT_EQ(3, ratings->type);
      EXPECT_EQ(row.ratings, ratings->field);
    }
    if (row.iso_speed == 0) {
      EXPECT_EQ(nullptr, type);
      EXPECT_EQ(nullptr, speed);
      continue;
    }
    ASSERT_TRUE(type && speed);
    EXPECT_EQ(3, type->type);
    EXPECT_EQ(3u, type->field);  // ISO speed
    EXPECT_EQ(4, speed->type);
    EXPECT_EQ(1u, speed->count);
    EXPECT_EQ(row.iso_speed, speed->field);
    // The reader gives the whole value back, not the mark.
    int32_t result = 0;
    EXPECT_EQ("ISO-" + std::to_string(row.iso_speed),
              Tag(ToMarkup(FromMarkup(std::string("exif.ISO_speed=") + row.value), &result), "exif.ISO_speed"));
  }
  // The tags stay in ascending order with everything else of the Exif IFD present.
  std::string sample = kSample;
  sample.replace(sample.find("ISO-640"), 7, "ISO-3.28e+06");
  const Parsed all = Parse(FromMarkup(sample));
  ASSERT_EQ(10u, all.exif.entries.size());
  for (size_t i = 1; i < all.exif.entries.size(); ++i) EXPECT_LT(all.exif.entries[i - 1].tag, all.exif.entries[i].tag);
}

TEST(CoreExifFromMarkup, CapacityTooSmallGivesMinusNeeded) {
  const int32_t needed = int32_t(FromMarkup(kSample).size());
  for (int32_t capacity : {-5, 0, 1, 14, needed - 1}) {
    SCOPED_TRACE(capacity);
    std::vector<uint8_t> out(size_t(needed) + 16, 0xAA);
    EXPECT_EQ(-needed, coreexif_FromMarkup(kSample, out.data(), capacity));
    for (uint8_t b : out) ASSERT_EQ(0xAA, b);
  }
  std::vector<uint8_t> exact(static_cast<size_t>(needed));
  EXPECT_EQ(needed, coreexif_FromMarkup(kSample, exact.data(), needed));
}

TEST(CoreExifRoundTrip, SameValuesBack) {
  const char* const markups[] = {
      kSample,
      "exif.make=NIKON CORPORATION;\r\nexif.model=D700;\r\nexif.artist=;\r\nexif.exposure_time=1/8000 sec;\r\n"
      "exif.aperture=f/5.6;\r\nexif.ISO_speed=ISO-12800;\r\nexif.focal_length=17.5 mm;\r\n"
      "exif.color_space=65535 (Uncalibrated);\r\n",
  };
  for (const char* markup : markups) {
    SCOPED_TRACE(markup);
    int32_t result = 0;
    const std::string back = ToMarkup(FromMarkup(markup), &result);
    EXPECT_EQ(1, result);
    for (const char* key : kKeys) {
      const std::string expected = Tag(markup, key);
      // A key left out of the block (the empty artist) stays out of the text.
      EXPECT_EQ(expected.empty() ? "<absent>" : expected, Tag(back, key)) << key;
    }
  }
}

TEST(CoreExifToMarkup, SetsKeysInTheCallersText) {
  int32_t result = 0;
  const std::string start = "image.bpp=24;\r\nexif.make=Old;\r\nexif.model=Gone;\r\n";
  const std::string back = ToMarkup(FromMarkup("exif.make=Canon;\r\nexif.aperture=f/4;"), &result, start);
  EXPECT_EQ(1, result);
  EXPECT_EQ("image.bpp=24;\r\nexif.make=Canon;\r\nexif.model=Gone;\r\nexif.aperture=f/4;", back);
}

TEST(CoreExifToMarkup, TextNeverGrowsPastCapacity) {
  const std::vector<uint8_t> block = FromMarkup(kSample);
  for (int32_t capacity : {1, 2, 20, 60, 200}) {
    SCOPED_TRACE(capacity);
    std::vector<char> text(size_t(capacity) + 8, '#');
    std::memcpy(text.data(), "a=1;", capacity >= 5 ? 5 : 0);
    if (capacity < 5) text[0] = 0;
    coreexif_ToMarkup(block.data(), int32_t(block.size()), text.data(), capacity);
    EXPECT_LT(strnlen(text.data(), text.size()), size_t(capacity));
    for (size_t i = size_t(capacity); i < text.size(); ++i) ASSERT_EQ('#', text[i]) << i;
  }
}

TEST(CoreExifToMarkup, BigEndianWithoutPrefix) {
  // IFD0: Make "Canon" at the tail, the Exif IFD pointer; the Exif IFD: ExposureTime 1/250, ISO 100.
  const uint32_t tail = TailAt(2);
  Block exif;
  exif.big = true;
  exif.U16(2);
  exif.U16(0x829A), exif.U16(5), exif.U32(1), exif.U32(tail + 8 + 30);
  exif.U16(0x8827), exif.U16(3), exif.U32(1), exif.U16(100), exif.U16(0);
  exif.U32(0);
  exif.U32(1), exif.U32(250);
  std::string rest = std::string("Canon\0\0\0", 8) + std::string(exif.bytes.begin(), exif.bytes.end());
  const std::vector<uint8_t> block = Tiff(true, {{0x010F, 2, 6, tail}, {0x8769, 4, 1, tail + 8}}, 0, rest);
  int32_t result = 0;
  const std::string back = ToMarkup(block, &result);
  EXPECT_EQ(1, result);
  EXPECT_EQ("Canon", Tag(back, "exif.make"));
  EXPECT_EQ("1/250 sec", Tag(back, "exif.exposure_time"));
  EXPECT_EQ("ISO-100", Tag(back, "exif.ISO_speed"));
}

TEST(CoreExifToMarkup, AsciiValuesCutAndCleaned) {
  const uint32_t tail = TailAt(3);
  // Make counts 5 of "CanonEOS" and has no NUL; Model stops at its NUL; Artist's ";" and CR LF would
  // end the value, its other control character is kept.
  const std::string text = std::string("CanonEOS\0junkA;b\r\nc\x01 \t", 22);
  const std::vector<uint8_t> block =
      Tiff(false, {{0x010F, 2, 5, tail}, {0x0110, 2, 9, tail + 5}, {0x013B, 2, 9, tail + 13}}, 0, text);
  int32_t result = 0;
  const std::string back = ToMarkup(block, &result);
  EXPECT_EQ(1, result);
  EXPECT_EQ("Canon", Tag(back, "exif.make"));
  EXPECT_EQ("EOS", Tag(back, "exif.model"));
  EXPECT_EQ("A b  c\x01", Tag(back, "exif.artist"));
}

TEST(CoreExifToMarkup, HostileBlocks) {
  const uint32_t tail = TailAt(2);
  const std::string canon("Canon\0", 6);
  struct Row {
    const char* name;
    std::vector<uint8_t> block;
    int32_t result;
    const char* make;  // expected exif.make, "<absent>" when not set
  };
  const Row rows[] = {
      {"empty", {}, 0, "<absent>"},
      {"header only", {'I', 'I', 42, 0}, 0, "<absent>"},
      {"prefix only", {'E', 'x', 'i', 'f', 0, 0}, 0, "<absent>"},
      {"unknown byte order", {'I', 'M', 42, 0, 8, 0, 0, 0, 0, 0}, 0, "<absent>"},
      {"wrong magic", {'I', 'I', 43, 0, 8, 0, 0, 0, 0, 0}, 0, "<absent>"},
      {"IFD past the end", {'I', 'I', 42, 0, 0xF0, 0xFF, 0xFF, 0xFF}, 0, "<absent>"},
      {"IFD at the last byte", {'I', 'I', 42, 0, 8, 0, 0, 0, 1}, 0, "<absent>"},
      {"value past the end", Tiff(false, {{0x010F, 2, 6, 0xFFFFFFF0}}), 0, "<absent>"},
      {"count past the end", Tiff(false, {{0x010F, 2, 600, TailAt(1)}}, 0, canon), 0, "<absent>"},
      {"ASCII count of 4G", Tiff(false, {{0x010F, 2, 0xFFFFFFFF, TailAt(1)}}, 0, canon), 0, "<absent>"},
      // 0x20000000 rationals are 2^32 bytes: a 32-bit product would wrap to 0 and read inline.
      {"rational count wrapping 32 bits", Tiff(false, {{0x010F, 2, 6, tail}, {0x829A, 5, 0x20000000, 0}}, 0, canon), 1,
       "Canon"},
      {"unknown type", Tiff(false, {{0x010F, 99, 6, TailAt(1)}}, 0, canon), 0, "<absent>"},
      {"huge entry count", Tiff(false, {{0x010F, 2, 6, TailAt(1)}}, 0, canon, 0xFFFF), 0, "<absent>"},
      {"more entries than bytes", Tiff(false, {{0x010F, 2, 6, TailAt(1)}}, 0, canon, 200), 1, "Canon"},
      {"IFD0 loops to itself", Tiff(false, {{0x010F, 2, 6, tail}, {0x8769, 4, 1, 8}}, 8, canon), 1, "Canon"},
      {"next IFD past the end", Tiff(false, {{0x010F, 2, 6, TailAt(1)}}, 0xFFFFFFFE, canon), 1, "Canon"},
      {"Exif pointer past the end", Tiff(false, {{0x010F, 2, 6, tail}, {0x8769, 4, 1, 0x7FFFFFFF}}, 0, canon), 1,
       "Canon"},
      {"Exif pointer of wrong type", Tiff(false, {{0x010F, 2, 6, tail}, {0x8769, 2, 1, 8}}, 0, canon), 1, "Canon"},
      {"rational with zero denominator", Tiff(false, {{0x829D, 5, 1, TailAt(1)}}, 0, std::string(8, '\0')), 0,
       "<absent>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int32_t result = -1;
    const std::string back = ToMarkup(row.block, &result, "x=1;");
    EXPECT_EQ(row.result, result);
    EXPECT_EQ(row.make, Tag(back, "exif.make"));
    if (row.result == 0) {
      EXPECT_EQ("x=1;", back);
    }
  }
}

TEST(CoreExifToMarkup, LoopBetweenTwoIfds) {
  // IFD0 -> IFD at tail -> IFD0 again, and the Exif pointer back at IFD0: every IFD is read once.
  Block second;
  second.U16(1);
  second.U16(0x0110), second.U16(2), second.U32(4), second.Text("D70\0", 4);
  second.U32(8);
  const uint32_t tail = TailAt(2);
  const std::vector<uint8_t> block = Tiff(false, {{0x010F, 2, 4, 0x006E6F43 /* "Con" */}, {0x8769, 4, 1, 8}}, tail,
                                          std::string(second.bytes.begin(), second.bytes.end()));
  int32_t result = 0;
  const std::string back = ToMarkup(block, &result);
  EXPECT_EQ(1, result);
  EXPECT_EQ("Con", Tag(back, "exif.make"));
  EXPECT_EQ("D70", Tag(back, "exif.model"));
}

TEST(CoreExifToMarkup, EveryTruncationOfTheSample) {
  const std::vector<uint8_t> block = FromMarkup(kSample);
  for (size_t n = 0; n < block.size(); ++n) {
    std::vector<uint8_t> cut(block.begin(), block.begin() + long(n));
    int32_t result = -1;
    ToMarkup(cut, &result);
    ASSERT_TRUE(result == 0 || result == 1) << n;
    if (n < 6 + 8 + 2 + 12) {
      ASSERT_EQ(0, result) << n;  // not even Make's entry is there
    }
  }
}

TEST(CoreExifToMarkup, NullAndEmptyArguments) {
  const std::vector<uint8_t> block = FromMarkup(kSample);
  char text[64] = "keep=1;";
  EXPECT_EQ(0, coreexif_ToMarkup(nullptr, 100, text, sizeof text));
  EXPECT_EQ(0, coreexif_ToMarkup(block.data(), 0, text, sizeof text));
  EXPECT_EQ(0, coreexif_ToMarkup(block.data(), -1, text, sizeof text));
  EXPECT_EQ(0, coreexif_ToMarkup(block.data(), int32_t(block.size()), nullptr, 64));
  EXPECT_EQ(0, coreexif_ToMarkup(block.data(), int32_t(block.size()), text, 0));
  EXPECT_STREQ("keep=1;", text);
}

}  // namespace
