// The bounded fraction, the mark-up text and the metadata block that carries it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "negora/app/develop/markup.h"
#include "negora/output/ts5/metadata.h"
#include "negora/output/hostsvc/pimarkup.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(Fraction, ExposureTimesAndRatios) {
  struct Row {
    const char* name;
    double value;
    int limit;
    int num, den;
  } rows[] = {
      {"1/250 s as float", double(1.0f / 250), 1000, 1, 250},
      {"1/1000 s as float", double(1.0f / 1000), 1000, 1, 999},
      {"1/8000 s as float", double(1.0f / 8000), 1000, 1, 7999},
      {"1/4000 s as float", double(1.0f / 4000), 1000, 1, 4000},
      {"zero", 0.0, 1000, 0, 1},
      {"two seconds", 2.0, 1000, 2, 1},
      {"1.3 s", double(1.3f), 1000, 13, 10},
      {"3:2", 1.5, 100, 3, 2},
      {"16:9", 16.0 / 9, 100, 16, 9},
      {"4:3 of 3522 x 2348", 3522.0 / 2348, 100, 3, 2},
      {"pi", kPi, 1000, 355, 113},
      {"pi, small limit", kPi, 10, 22, 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int num = -1, den = -1;
    ASSERT_EQ(1, app_Fraction(row.value, row.limit, &num, &den));
    EXPECT_EQ(row.num, num);
    EXPECT_EQ(row.den, den);
  }
  int num = 77, den = 88;
  EXPECT_EQ(0, app_Fraction(std::nan(""), 1000, &num, &den));
  EXPECT_EQ(0, app_Fraction(INFINITY, 1000, &num, &den));
  EXPECT_EQ(0, app_Fraction(0.5, 0, &num, &den));  // no denominator fits
  EXPECT_EQ(77, num);
  EXPECT_EQ(88, den);
}

int64_t LocalStamp(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm = {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return int64_t(std::mktime(&tm));
}

TEST(Markup, TextByteForByte) {
  const MarkupFields fields = {
      "Canon", "EOS 30D", " \t Jane Roe \r\n", LocalStamp(2007, 3, 9, 8, 5, 7), 1.0f / 1000, 5.6f, 400.0f, 17.5f};
  char text[kMarkupChars];
  const size_t n = app_BuildMarkup(&fields, text);
  const std::string expected =
      "exif.make=Canon;\r\nexif.model=EOS 30D;\r\nexif.artist=Jane Roe;\r\n"
      "exif.date_time=2007:03:09 08:05:07;\r\nexif.date_time_original=2007:03:09 08:05:07;\r\n"
      "exif.date_time_digitized=2007:03:09 08:05:07;\r\nexif.exposure_time=1/999 sec;\r\n"
      "exif.aperture=f/5.6;\r\nexif.ISO_speed=ISO-400;\r\nexif.focal_length=17.5 mm;\r\n"
      "exif.color_space=1 (sRGB);\r\n";
  EXPECT_EQ(expected, std::string(text));
  EXPECT_EQ(expected.size(), n);
}

TEST(Markup, EmptyFieldsAndRoundedNumbers) {
  const MarkupFields fields = {"",   "",        nullptr,  LocalStamp(2020, 12, 31, 23, 59, 59),
                               0.0f, 11.0f / 3, 12800.0f, 123.456f};
  char text[kMarkupChars];
  app_BuildMarkup(&fields, text);
  const std::string s = text;
  EXPECT_NE(std::string::npos, s.find("exif.make=;\r\nexif.model=;\r\nexif.artist=;\r\n"));
  EXPECT_NE(std::string::npos, s.find("exif.date_time=2020:12:31 23:59:59;\r\n"));
  EXPECT_NE(std::string::npos, s.find("exif.exposure_time=0/1 sec;\r\n"));
  EXPECT_NE(std::string::npos, s.find("exif.aperture=f/3.67;\r\n"));
  EXPECT_NE(std::string::npos, s.find("exif.ISO_speed=ISO-12800;\r\n"));
  EXPECT_NE(std::string::npos, s.find("exif.focal_length=123 mm;\r\n"));
}

// Make, model and artist come from the raw file. Whatever they hold, every key of the text keeps
// the value the development gave it, as the saved files' EXIF builder and the plug-ins find keys
// (the first "key=" anywhere in the text); the strings lose only what could end or start a value.
TEST(Markup, FileStringsCannotSetOtherKeys) {
  struct Row {
    const char* name;
    const char* make;
    const char* model;
    const char* artist;
    const char* make_value;
    const char* model_value;
    const char* artist_value;
  } rows[] = {
      {"date in the artist", "Canon", "EOS 30D", "Eve;exif.date_time=1999:01:01 00:00:00", "Canon", "EOS 30D",
       "Eve exif.date_time 1999:01:01 00:00:00"},
      {"new lines in the model", "Canon", "EOS\r\nexif.ISO_speed=ISO-1;\r\n", "", "Canon", "EOS  exif.ISO_speed ISO-1",
       ""},
      {"later key without a separator", "X exif.focal_length=1 mm", "M", "A", "X exif.focal_length 1 mm", "M", "A"},
      {"trailing separator trimmed", "Canon;", "EOS 30D\n", "\r\n Jane Roe;\t", "Canon", "EOS 30D", "Jane Roe"},
      {"plain strings stay", "NIKON CORPORATION", "NIKON D700", "A. B. Cee", "NIKON CORPORATION", "NIKON D700",
       "A. B. Cee"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const MarkupFields fields = {row.make,   row.model, row.artist, LocalStamp(2007, 3, 9, 8, 5, 7),
                                 1.0f / 250, 5.6f,      400.0f,     50.0f};
    char text[kMarkupChars];
    app_BuildMarkup(&fields, text);
    const struct {
      const char* key;
      const char* value;
    } keys[] = {
        {"exif.make", row.make_value},
        {"exif.model", row.model_value},
        {"exif.artist", row.artist_value},
        {"exif.date_time", "2007:03:09 08:05:07"},
        {"exif.date_time_original", "2007:03:09 08:05:07"},
        {"exif.date_time_digitized", "2007:03:09 08:05:07"},
        {"exif.exposure_time", "1/250 sec"},
        {"exif.aperture", "f/5.6"},
        {"exif.ISO_speed", "ISO-400"},
        {"exif.focal_length", "50 mm"},
        {"exif.color_space", "1 (sRGB)"},
    };
    for (const auto& k : keys) {
      char value[256] = "<absent>";
      pimarkup_GetTag(text, k.key, value, sizeof value);
      EXPECT_STREQ(k.value, value) << k.key;
    }
    // Still eleven lines, each one key.
    int lines = 0;
    for (const char* p = text; (p = std::strstr(p, ";\r\n")) != nullptr; p += 3) ++lines;
    EXPECT_EQ(11, lines);
  }
}

TEST(Markup, MetadataBlockLayout) {
  const char* text = "exif.make=Canon;\r\n";
  const size_t len = std::strlen(text);
  ASSERT_EQ(len + 1 + 1040, app_MetadataBytes(len));
  std::vector<uint8_t> block(app_MetadataBytes(len), 0);
  app_FillMetadata(block.data(), text);
  uint32_t words[6];
  std::memcpy(words, block.data(), sizeof words);
  EXPECT_EQ(0, std::memcmp(block.data(), "META", 4));
  EXPECT_EQ(0u, words[1]);
  EXPECT_EQ(0u, words[2]);
  EXPECT_EQ(8 + len + 1, words[3]);
  EXPECT_EQ(0, std::memcmp(block.data() + 16, "MARK", 4));
  EXPECT_EQ(len + 1, words[5]);
  EXPECT_STREQ(text, reinterpret_cast<const char*>(block.data() + 24));
  // The spare bytes after the entry stay zero.
  for (size_t i = 24 + len + 1; i < block.size(); ++i) ASSERT_EQ(0, block[i]) << i;
  // The metadata reader finds the entry.
  uint32_t size = 0;
  const uint8_t* data = meta_FindEntry(block.data(), uint32_t(block.size()), META_ID_MARK, &size);
  ASSERT_NE(nullptr, data);
  EXPECT_EQ(len + 1, size);
  EXPECT_EQ(len + 1 + 16 + 8, meta_BlockSize(block.data()));
}

}  // namespace
