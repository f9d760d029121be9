// Mark-up text operations: the key search and its value, replacing and adding values, appending,
// the known keys, and the bounds of the caller's buffer (fixtures in heap blocks of exactly the
// given size, so that the sanitizers catch a byte read or written past them).
#include "negora/output/hostsvc/pimarkup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A heap block of exactly size bytes holding text (cut to fit) and its NUL when there is room.
struct Buffer {
  std::vector<char> bytes;
  Buffer(const std::string& text, size_t size) : bytes(size, '#') {
    const size_t n = std::min(text.size(), size);
    memcpy(bytes.data(), text.data(), n);
    if (n < size) bytes[n] = 0;
  }
  char* data() { return bytes.data(); }
  int32_t size() const { return static_cast<int32_t>(bytes.size()); }
  std::string str() const { return std::string(bytes.data(), strnlen(bytes.data(), bytes.size())); }
  bool terminated() const { return memchr(bytes.data(), 0, bytes.size()) != nullptr; }
};

TEST(MarkupGetTag, FindsKeysAndTheirValues) {
  struct Row {
    const char* name;
    const char* text;
    const char* key;
    int32_t result;
    const char* value;
  };
  const Row rows[] = {
      {"plain", "image.bpp=24;\r\nimage.ppi=72,72;", "image.ppi", 1, "72,72"},
      {"any case", "Image.BPP=24;", "image.bpp", 1, "24"},
      {"substring", "image.bpp=24;", "bpp", 1, "24"},
      {"value to CR", "a=1\r\nb=2;", "a", 1, "1"},
      {"value to LF", "a=1\nb=2;", "a", 1, "1"},
      {"value to end", "a=12", "a", 1, "12"},
      {"empty value", "a=;b=2;", "a", 1, ""},
      {"key and blank", "exif.make = Canon;", "exif.make", 1, " Canon"},
      {"key and tab", "k\t=v;", "k", 1, "v"},
      {"= form first", "k x=1;k=2;", "k", 1, "2"},
      {"without =", "image.bpp 24;\r\nx=1;", "image.bpp", 0, ""},
      {"= only in a later entry", "k v;\r\nother=5;", "k", 0, ""},
      {"absent", "image.bpp=24;", "image.ppi", 0, ""},
      {"key alone at end", "k", "k", 0, ""},
      {"empty text", "", "k", 0, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    char value[32] = "untouched";
    EXPECT_EQ(pimarkup_GetTag(row.text, row.key, value, sizeof value), row.result);
    EXPECT_STREQ(value, row.result ? row.value : "untouched");
  }
}

TEST(MarkupGetTag, ValueIsCutToTheBuffer) {
  Buffer value("", 4);
  EXPECT_EQ(pimarkup_GetTag("k=abcdef;", "k", value.data(), value.size()), 1);
  EXPECT_EQ(value.str(), "abc");
  Buffer one("", 1);
  EXPECT_EQ(pimarkup_GetTag("k=abcdef;", "k", one.data(), one.size()), 1);
  EXPECT_EQ(one.str(), "");
  char spare[4] = "xyz";
  EXPECT_EQ(pimarkup_GetTag("k=abc;", "k", spare, 0), 0);
  EXPECT_EQ(pimarkup_GetTag("k=abc;", "", spare, 4), 0);
  EXPECT_EQ(pimarkup_GetTag(nullptr, "k", spare, 4), 0);
  EXPECT_EQ(pimarkup_GetTag("k=abc;", nullptr, spare, 4), 0);
  EXPECT_STREQ(spare, "xyz");
}

TEST(MarkupSetTag, ReplacesOrAdds) {
  struct Row {
    const char* name;
    const char* text;
    const char* key;
    const char* value;
    int32_t result;
    const char* after;
  };
  const Row rows[] = {
      {"replace first", "image.ppi=72,72;\r\nimage.bpp=24;", "image.ppi", "300,300", 1,
       "image.ppi=300,300;\r\nimage.bpp=24;"},
      {"replace last", "a=1;\r\nimage.bpp=8;", "image.bpp", "24", 1, "a=1;\r\nimage.bpp=24;"},
      {"replace, value without ;", "a=1\r\nb=2;", "a", "xyz", 1, "a=xyz;\r\nb=2;"},
      {"replace keeps the key's case", "Image.BPP=8;", "image.bpp", "24", 1, "Image.BPP=24;"},
      {"add to empty", "", "image.ppi", "300,300", 1, "\r\nimage.ppi=300,300;"},
      {"add after trailing line breaks", "a=1;\r\n\r\n", "b", "2", 1, "a=1;\r\nb=2;"},
      {"key without =", "image.bpp 24;", "image.bpp", "8", 0, "image.bpp 24;"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Buffer text(row.text, 128);
    EXPECT_EQ(pimarkup_SetTag(text.data(), text.size(), row.key, row.value), row.result);
    EXPECT_EQ(text.str(), row.after);
  }
}

TEST(MarkupSetTag, NeverGrowsPastTheBuffer) {
  struct Row {
    const char* name;
    std::string text;
    size_t size;
    const char* key;
    const char* value;
    const char* after;
  };
  const Row rows[] = {
      {"added entry cut", "a=1;", 12, "image.bpp", "24", "a=1;\r\nimage"},
      {"replaced value cut, rest dropped", "k=1;\r\nz=9;", 8, "k", "123456789", "k=12345"},
      {"rest cut", "k=1;\r\nz=9;", 12, "k", "1234", "k=1234;\r\nz="},
      {"size 1", "", 1, "k", "v", ""},
      {"text not terminated in its buffer", "k=1;k=1;k=1;", 8, "z", "2", "k=1;k=1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Buffer text(row.text, row.size);
    EXPECT_EQ(pimarkup_SetTag(text.data(), text.size(), row.key, row.value), 1);
    EXPECT_TRUE(text.terminated());
    EXPECT_EQ(text.str(), row.after);
  }
}

TEST(MarkupSetTag, ValueMayLieInTheSameBuffer) {
  Buffer text("a=1;\r\nb=22;", 64);
  EXPECT_EQ(pimarkup_SetTag(text.data(), text.size(), "a", text.data() + 8), 1);  // "22;"
  EXPECT_EQ(text.str(), "a=22;;\r\nb=22;");
}

TEST(MarkupAppend, TrimsAndJoinsWithALineBreak) {
  struct Row {
    const char* name;
    const char* text;
    const char* fragment;
    size_t size;
    const char* after;
  };
  const Row rows[] = {
      {"join", "a=1;", "b=2;", 64, "a=1;\r\nb=2;"},
      {"both trimmed", " \ta=1;\r\n", "\r\n b=2; \t", 64, "a=1;\r\nb=2;"},
      {"empty text takes the fragment", " \r\n", "  b=2;  ", 64, "b=2;"},
      {"empty fragment", "a=1;\r\n", "  ", 64, "a=1;"},
      {"both empty", "", "", 64, ""},
      {"cut inside the line break", "a=1;", "b=2;", 6, "a=1;"},
      {"cut in the fragment", "a=1;", "b=2;", 9, "a=1;\r\nb="},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Buffer text(row.text, row.size);
    EXPECT_EQ(pimarkup_Append(text.data(), text.size(), row.fragment), 1);
    EXPECT_EQ(text.str(), row.after);
  }
  Buffer text("a", 4);
  EXPECT_EQ(pimarkup_Append(text.data(), 0, "b"), 0);
  EXPECT_EQ(pimarkup_Append(text.data(), text.size(), nullptr), 0);
  EXPECT_EQ(pimarkup_Append(nullptr, 4, "b"), 0);
  EXPECT_EQ(text.str(), "a");
}

TEST(MarkupKnownKeys, BppPpiAndHotspotAreRead) {
  struct Row {
    const char* name;
    const char* text;
    int32_t ppiResult;
    double x, y;
  };
  const Row rows[] = {
      {"ppi pair", "image.ppi=300,150;", 1, 300, 150},
      {"ppcm times 2.54", "image.ppcm=100;", 1, 254, 254},
      {"ppcm pair", "image.ppcm=10,20;", 1, 25.4, 50.8},
      {"dpi", "image.dpi=96;", 1, 96, 96},
      {"ppi before ppcm", "image.ppcm=100;\r\nimage.ppi=72;", 1, 72, 72},
      {"number characters", "image.ppi=x+7.5e1 by 1.5E2;", 1, 75, 150},
      {"y below 1 is x", "image.ppi=200,0.5;", 1, 200, 200},
      {"x below 1 fails", "image.ppi=0.5,200;", 0, -1, -1},
      {"negative fails", "image.ppi=-72;", 0, -1, -1},
      {"no number", "image.ppi=;", 0, -1, -1},
      {"absent", "image.bpp=24;", 0, -1, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    double x = -1, y = -1;
    EXPECT_EQ(pimarkup_PpiGet(row.text, &x, &y), row.ppiResult);
    EXPECT_DOUBLE_EQ(x, row.x);
    EXPECT_DOUBLE_EQ(y, row.y);
  }

  int32_t bpp = -1;
  EXPECT_EQ(pimarkup_BppGet("image.bpp=24;", &bpp), 1);
  EXPECT_EQ(bpp, 24);
  EXPECT_EQ(pimarkup_BppGet("image.bpp=rgb 32 bit;", &bpp), 1);
  EXPECT_EQ(bpp, 32);
  EXPECT_EQ(pimarkup_BppGet("image.ppi=72;", &bpp), 1);
  EXPECT_EQ(bpp, 0);
  EXPECT_EQ(pimarkup_BppGet("image.bpp=24;", nullptr), 0);

  int32_t hx = 7, hy = 7;
  EXPECT_EQ(pimarkup_HotspotGet("image.hotspot=-12,34;", &hx, &hy), 1);
  EXPECT_EQ(hx, -12);
  EXPECT_EQ(hy, 34);
  EXPECT_EQ(pimarkup_HotspotGet("image.hotspot=5;", &hx, &hy), 1);
  EXPECT_EQ(hx, 5);
  EXPECT_EQ(hy, 0);
  EXPECT_EQ(pimarkup_HotspotGet("image.ppi=5;", &hx, &hy), 0);
  EXPECT_EQ(hx, 5);
}

TEST(MarkupKnownKeys, SettersWriteTheirFormats) {
  Buffer text("image.ppi=72,72;\r\nimage.bpp=8;", 128);
  EXPECT_EQ(pimarkup_PpiSet(text.data(), text.size(), 299.5, 150.4), 1);
  EXPECT_EQ(pimarkup_BppSet(text.data(), text.size(), 24), 1);
  EXPECT_EQ(pimarkup_HotspotSet(text.data(), text.size(), -3, 4), 1);
  EXPECT_EQ(text.str(), "image.ppi=300,150;\r\nimage.bpp=24;\r\nimage.hotspot=-3,4;");
  // Values far outside the integer range are clamped rather than overflowing.
  EXPECT_EQ(pimarkup_PpiSet(text.data(), text.size(), 1e300, -1e300), 1);
  double x = 0, y = 0;
  EXPECT_EQ(pimarkup_PpiGet(text.data(), &x, &y), 1);
  EXPECT_DOUBLE_EQ(x, 2147483647.0);
  EXPECT_DOUBLE_EQ(y, 2147483647.0) << "y below 1 is taken equal to x";
}

}  // namespace
