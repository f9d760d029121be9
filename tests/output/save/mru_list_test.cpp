// The recent-files list without the file system: moving entries first, dropping the oldest,
// thumbnails centred with the image's proportions, and the hand-over marker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "negora/output/save/mru.h"
#include "tests/engine/engine_fixture.h"

namespace {

std::u16string pathOf(const MruEntry& e) { return std::u16string(reinterpret_cast<const char16_t*>(e.path)); }

std::u16string name(int i) { return u"C:\\photos\\p" + std::u16string(1, char16_t(u'A' + i)) + u".cr2"; }

// A list holding names 0..n-1, most recent first, each thumbnail marked with its index.
MruList* filledList(int n) {
  static MruList list;
  list = MruList{};
  for (int i = n - 1; i >= 0; --i) {
    const std::u16string p = name(i);
    mru_PutFirst(&list, -1, reinterpret_cast<const uint16_t*>(p.c_str()));
    list.entries[0].thumb[0] = uint32_t(i);
  }
  return &list;
}

std::vector<std::u16string> paths(const MruList* list) {
  std::vector<std::u16string> out;
  for (const MruEntry& e : list->entries) out.push_back(pathOf(e));
  return out;
}

TEST(MruList, PuttingFirstMovesTheRightEntries) {
  MruList* list = filledList(16);
  std::vector<std::u16string> before = paths(list);

  // The third moves first with its thumbnail; the other 15 keep their order.
  mru_PutFirst(list, 2, nullptr);
  std::vector<std::u16string> expected = before;
  expected.erase(expected.begin() + 2);
  expected.insert(expected.begin(), before[2]);
  EXPECT_EQ(paths(list), expected);
  EXPECT_EQ(list->entries[0].thumb[0], 2u);
  EXPECT_EQ(list->entries[3].thumb[0], 3u);

  // Found first: nothing moves.
  before = paths(list);
  mru_PutFirst(list, 0, reinterpret_cast<const uint16_t*>(u"C:\\other.cr2"));
  EXPECT_EQ(paths(list), before);

  // A 17th distinct path drops the oldest; the new first entry starts without a thumbnail.
  const std::u16string added = u"C:\\photos\\new.cr2";
  mru_PutFirst(list, -1, reinterpret_cast<const uint16_t*>(added.c_str()));
  std::vector<std::u16string> shifted = {added};
  shifted.insert(shifted.end(), before.begin(), before.end() - 1);
  EXPECT_EQ(paths(list), shifted);
  EXPECT_EQ(list->entries[0].thumb[0], 0u);
  EXPECT_EQ(list->entries[0].thumb_width, 0);
}

TEST(MruList, ALongPathIsCutAndTheLastEntryMovesToo) {
  MruList* list = filledList(16);
  const std::u16string last = pathOf(list->entries[15]);
  mru_PutFirst(list, 15, nullptr);
  EXPECT_EQ(pathOf(list->entries[0]), last);
  EXPECT_EQ(pathOf(list->entries[1]), name(0));

  const std::u16string longPath(400, u'x');
  mru_PutFirst(list, -1, reinterpret_cast<const uint16_t*>(longPath.c_str()));
  EXPECT_EQ(pathOf(list->entries[0]).size(), 259u);
  mru_PutFirst(list, 16, nullptr);  // out of range: nothing happens
  EXPECT_EQ(pathOf(list->entries[0]).size(), 259u);
}

TEST(MruList, ThumbnailRectangleKeepsProportionsCentredAndTruncated) {
  struct Row {
    const char* name;
    int32_t w, h;
    int32_t rect[4];
  } rows[] = {
      {"square", 500, 500, {0, 0, 64, 64}},
      {"landscape 2:1", 128, 64, {0, 16, 64, 32}},
      {"portrait 1:2", 50, 100, {16, 0, 32, 64}},
      {"sample photo", 3522, 2348, {0, 11, 64, 42}},
      {"fractions truncated", 100, 30, {0, 22, 64, 19}},
      {"tiny", 3, 2, {0, 11, 64, 42}},
      {"too narrow to draw", 1000, 10, {0, 32, 64, 0}},
      {"empty", 0, 10, {0, 0, 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int32_t r[4];
    mru_ThumbnailRect(row.w, row.h, r);
    EXPECT_EQ(std::vector<int32_t>(r, r + 4), std::vector<int32_t>(row.rect, row.rect + 4));
  }
}

TEST(MruList, ThumbnailIsTheImageCentredOnWhite) {
  struct Row {
    const char* name;
    int32_t w, h;
  } rows[] = {{"landscape", 100, 30}, {"portrait", 40, 90}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Left half red, right half blue, opaque.
    TestSurface image(row.w, row.h, 0x000000FF);
    uint32_t* p = surface_lock(&image.s);
    for (int y = 0; y < row.h; ++y)
      for (int x = 0; x < row.w / 2; ++x) p[size_t(y) * image.s.pitch + x] = 0x00FF0000;
    surface_unlock(&image.s);
    MruEntry entry = {};
    ASSERT_EQ(1, mru_DrawThumbnail(&entry, &image.s));
    EXPECT_EQ(entry.thumb_width, 64);
    EXPECT_EQ(entry.thumb_height, 64);
    int32_t r[4];
    mru_ThumbnailRect(row.w, row.h, r);
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        const uint32_t v = entry.thumb[y * 64 + x];
        const bool inside = x >= r[0] && x < r[0] + r[2] && y >= r[1] && y < r[1] + r[3];
        if (!inside) {
          ASSERT_EQ(v, 0xFFFFFFFFu) << x << "," << y;
          continue;
        }
        ASSERT_EQ(v >> 24, 0u) << x << "," << y;
        // Away from the seam, each half keeps its colour.
        if (x < r[0] + r[2] / 2 - 2) {
          EXPECT_EQ(v, 0x00FF0000u) << x << "," << y;
        }
        if (x > r[0] + r[2] / 2 + 1) {
          EXPECT_EQ(v, 0x000000FFu) << x << "," << y;
        }
      }
    }
  }
}

TEST(MruList, AnUnusableImageLeavesAWhiteThumbnail) {
  MruEntry entry = {};
  entry.thumb[100] = 0x1234;
  Surface none = {};
  EXPECT_EQ(0, mru_DrawThumbnail(&entry, &none));
  EXPECT_EQ(entry.thumb[100], 0xFFFFFFFFu);
  EXPECT_EQ(entry.thumb_width, 64);
  EXPECT_EQ(0, mru_DrawThumbnail(nullptr, &none));
}

TEST(MruList, HandOverMarkerInAnyCase) {
  struct Row {
    const char16_t* path;
    bool marked;
  } rows[] = {
      {u"C:\\t\\_tes_shellout_1.cr2", true}, {u"C:\\t\\x_TES_ShellOut_.cr2", true},
      {u"C:\\_tes_shellout_\\a.cr2", true},  {u"C:\\t\\_tes_shellout.cr2", false},
      {u"C:\\t\\tes_shellout_.cr2", false},  {u"", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(mru_IsShelloutPath(reinterpret_cast<const uint16_t*>(row.path)), row.marked)
        << std::string(row.path, row.path + std::char_traits<char16_t>::length(row.path));
  }
  EXPECT_FALSE(mru_IsShelloutPath(nullptr));
}

}  // namespace
