// Colour filters: look-up tables, colour matrix, convolution (divisor rules, edges, masks, rounding,
// in-place use) and softening.
#include <gtest/gtest.h>

#include "negora/engine/colour.h"
#include "tests/engine/engine_fixture.h"

namespace {

int32_t LastError() { return engine_thread_context()->last_error; }

TEST(FilterTranslate, AppliesPresentTablesWithinTheClampedRectangle) {
  uint8_t invert[256], plus1[256];
  for (int i = 0; i < 256; ++i) {
    invert[i] = uint8_t(255 - i);
    plus1[i] = uint8_t(i == 255 ? 255 : i + 1);
  }
  TestSurface t(3, 2, 0x10203040);
  EXPECT_EQ(1, filter_translate(&t.s, 1, -5, 9, 0, plus1, nullptr, invert, nullptr));
  EXPECT_EQ((std::vector<uint32_t>{0x10203040, 0x10DF3041, 0x10DF3041, 0x10203040, 0x10203040, 0x10203040}),
            t.Pixels());
  EXPECT_EQ(0, filter_translate(&t.s, 0, 0, 2, 1, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(kResultBadSize, LastError());
  EXPECT_EQ(0, filter_translate(nullptr, 0, 0, 2, 1, plus1, nullptr, nullptr, nullptr));
  EXPECT_EQ(kResultBadArgument, LastError());
}

TEST(FilterTransform, IdentityKeepsAndMatrixMixes) {
  std::mt19937 rng(5);
  TestSurface t(5, 4);
  t.FillRandom(rng);
  const std::vector<uint32_t> before = t.Pixels();
  const double identity[4][5] = {{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 1, 0}};
  EXPECT_EQ(1, filter_transform(&t.s, 0, 0, 4, 3, identity));
  EXPECT_EQ(before, t.Pixels());
  // Swap blue and red, halve green (truncated), push T beyond 255 and blue below 0.
  const double m[4][5] = {{0, 0, 1, 0, -0.5}, {0, 0.5, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 0, 0, 1, 300}};
  TestSurface one(1, 1, 0x20000301);
  EXPECT_EQ(1, filter_transform(&one.s, 0, 0, 0, 0, m));
  EXPECT_EQ(0xFF010100u, one.Get(0, 0));
  EXPECT_EQ(0, filter_transform(&one.s, 0, 0, 0, 0, nullptr));
}

TEST(FilterConvolute, DivisorRules) {
  TestSurface src(3, 1), dst(3, 1, 0);
  src.Load({0x00000000, 0x00000090, 0x00000000});
  struct Row {
    const char* name;
    std::vector<int32_t> kernel;
    int32_t columns, rows;
    int result;
    std::vector<uint32_t> expected;
  } rows[] = {
      {"sum is the divisor", {1, 1, 1}, 3, 1, 1, {0x30, 0x30, 0x30}},
      {"negative sizes are taken as absolute", {1, 1, 1}, -3, -1, 1, {0x30, 0x30, 0x30}},
      {"zero sum: mean of absolute values", {-1, 2, -1}, 3, 1, 1, {0x00, 0xFF, 0x00}},
      {"zero sum whose mean truncates to 0 fails", {0, -1, 0, -1, 4, -1, 0, -1, 0}, 3, 3, 0, {}},
      {"single cell copies", {7}, 1, 1, 1, {0x00, 0x90, 0x00}},
      {"no cells fails", {1}, 0, 3, 0, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    dst.Fill(0x55555555);
    EXPECT_EQ(row.result, filter_convolute(&dst.s, 0, 0, 2, 0, &src.s, row.kernel.data(), row.columns, row.rows, 1));
    if (row.result) {
      std::vector<uint32_t> got = dst.Pixels();
      for (uint32_t& p : got) p &= 0xFF;
      EXPECT_EQ(row.expected, got);
    } else {
      EXPECT_EQ(std::vector<uint32_t>(3, 0x55555555), dst.Pixels());
    }
  }
  std::vector<int32_t> big(4097, 1);
  EXPECT_EQ(0, filter_convolute(&dst.s, 0, 0, 2, 0, &src.s, big.data(), 4097, 1, 0));
}

TEST(FilterConvolute, AveragesWithRepeatedEdgesAndMasks) {
  TestSurface src(3, 3), dst(3, 3, 0);
  src.Load({9, 0, 0, 0, 0, 0, 0, 0, 18});
  const int32_t ones[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(1, filter_convolute(&dst.s, 0, 0, 2, 2, &src.s, ones, 3, 3, 0));
  // Corner (0, 0) sees the 9 four times through the repeated edges: 36 / 9 = 4.
  EXPECT_EQ((std::vector<uint32_t>{4, 2, 0, 2, 3, 4, 0, 4, 8}), dst.Pixels());
  // Only the green byte takes the result; the others keep the source's bytes.
  src.Load(std::vector<uint32_t>(9, 0x11223344));
  src.Set(1, 1, 0x11225544);
  EXPECT_EQ(1, filter_convolute(&dst.s, 1, 1, 1, 1, &src.s, ones, 3, 3, 2));
  EXPECT_EQ(0x11223744u, dst.Get(1, 1));  // (8 * 0x33 + 0x55) / 9 = 54.8 -> 55
}

TEST(FilterConvolute, RoundsHalvesToEvenAndRunsInPlaceOnTheOriginal) {
  TestSurface src(4, 1), dst(4, 1);
  src.Load({1, 2, 3, 4});
  const int32_t pair[2] = {1, 1};
  EXPECT_EQ(1, filter_convolute(&dst.s, 0, 0, 3, 0, &src.s, pair, 2, 1, 1));
  EXPECT_EQ((std::vector<uint32_t>{2, 2, 4, 4}), dst.Pixels());  // 1.5, 2.5, 3.5, 4
  TestSurface row(3, 1);
  row.Load({0, 90, 0});
  const int32_t three[3] = {1, 1, 1};
  EXPECT_EQ(1, filter_convolute(&row.s, 0, 0, 2, 0, &row.s, three, 3, 1, 1));
  EXPECT_EQ((std::vector<uint32_t>{30, 30, 30}), row.Pixels());
}

TEST(FilterSoften, PullsEachPixelAFifthTowardsItsPredecessor) {
  TestSurface t(2, 1);
  t.Load({0x00000000, 0xFFFFFFFF});
  EXPECT_EQ(1, filter_soften(&t.s, 5, 5));
  // Left to right: 255 -> 204; right to left: 0 -> 41; one-pixel columns stay.
  EXPECT_EQ((std::vector<uint32_t>{0x29292929, 0xCCCCCCCC}), t.Pixels());
  TestSurface flat(4, 3, 0x80808080);
  EXPECT_EQ(1, filter_soften(&flat.s, 3, 2));
  EXPECT_EQ(std::vector<uint32_t>(12, 0x80808080), flat.Pixels());
  EXPECT_EQ(0, filter_soften(&flat.s, -1, 2));
  EXPECT_EQ(0, filter_soften(&flat.s, 2, -1));
}

}  // namespace
