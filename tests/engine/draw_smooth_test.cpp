// Anti-aliased drawing: the truncating single-precision arithmetic against the processor's own
// round-toward-zero mode, the coverage rasterizer (smooth ellipse against a reference, the
// half-covered pixel, the half-pixel start of even widths), rounded rectangles, rings, Paths and
// span_rop_coverage.
#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "negora/engine/blit.h"
#include "negora/engine/draw.h"
#include "negora/engine/draw_internal.h"
#include "negora/engine/truncated_float.h"
#include "tests/engine/engine_fixture.h"

namespace {

constexpr uint32_t kBackground = 0x00C0D0E0;

int Draw(TestSurface& t, const std::function<int(Surface*)>& op) {
  surface_lock(&t.s);
  const int result = op(&t.s);
  surface_unlock(&t.s);
  return result;
}

// The processor's single-precision arithmetic with MXCSR set to round toward zero. Each operation is
// one instruction in volatile assembly, so the compiler can neither fold it nor move it out of the
// scope that switches the rounding mode.
struct TruncatingScope {
  unsigned saved;
  TruncatingScope() : saved(_mm_getcsr()) { _mm_setcsr((saved & ~0x6000u) | 0x6000u); }
  ~TruncatingScope() { _mm_setcsr(saved); }
};
float HwAdd(float a, float b) {
  asm volatile("addss %1, %0" : "+x"(a) : "x"(b));
  return a;
}
float HwSub(float a, float b) {
  asm volatile("subss %1, %0" : "+x"(a) : "x"(b));
  return a;
}
float HwMul(float a, float b) {
  asm volatile("mulss %1, %0" : "+x"(a) : "x"(b));
  return a;
}
float HwDiv(float a, float b) {
  asm volatile("divss %1, %0" : "+x"(a) : "x"(b));
  return a;
}
float HwSqrt(float a) {
  asm volatile("sqrtss %0, %0" : "+x"(a));
  return a;
}

TEST(DrawSmooth, TruncatingArithmeticMatchesTheProcessorsMode) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> unit(-1, 1);
  std::uniform_int_distribution<int> exponent(-30, 40), small(-600, 600);
  auto operand = [&](int kind) -> float {
    switch (kind % 3) {
      case 0:
        return std::ldexp(unit(rng), exponent(rng));
      case 1:
        return float(small(rng)) + (rng() & 1 ? 0.5f : 0.0f);
      default:
        return float(small(rng)) * 8 + 4;
    }
  };
  int mismatches = 0;
  for (int i = 0; i < 200000 && mismatches < 5; ++i) {
    const float a = operand(i), b = operand(i / 3 + 1);
    float hw[5];
    {
      TruncatingScope scope;
      hw[0] = HwAdd(a, b);
      hw[1] = HwSub(a, b);
      hw[2] = HwMul(a, b);
      hw[3] = b != 0 ? HwDiv(a, b) : 0;
      hw[4] = HwSqrt(std::fabs(a));
    }
    const double emulated[5] = {rz_add(a, b), rz_sub(a, b), rz_mul(a, b), b != 0 ? rz_div(a, b) : 0,
                                rz_sqrt(std::fabs(a))};
    for (int k = 0; k < 5; ++k) {
      if (double(hw[k]) != emulated[k]) {
        ++mismatches;
        ADD_FAILURE() << "operation " << k << " of " << a << ", " << b << ": " << hw[k] << " vs " << emulated[k];
      }
    }
  }
}

// --- A reference rasterizer ----------------------------------------------------------------------------

typedef std::function<bool(int64_t j, int64_t* s, int64_t* e)> IntervalFn;

// Groups of eight subpixel rows from j0, each applied to the pixel row of its last subpixel row:
// coverage is the count of subpixel columns per pixel, result coverage_pixel(d, colour, count).
std::vector<uint32_t> ReferenceCoverage(std::vector<uint32_t> pixels, int32_t w, int32_t h, int64_t j0, int64_t j1,
                                        uint32_t colour, const IntervalFn& interval) {
  for (int64_t first = j0; first <= j1; first += 8) {
    const int64_t last = std::min(first + 7, j1);
    const int64_t row = last >> 3;
    std::vector<int> count(size_t(w), 0);
    for (int64_t j = first; j <= last; ++j) {
      int64_t s = 0, e = 0;
      if (!interval(j, &s, &e)) continue;
      for (int64_t c = std::max<int64_t>(s, 0); c <= std::min<int64_t>(e, 8 * int64_t(w) - 1); ++c) {
        ++count[size_t(c >> 3)];
      }
    }
    if (row < 0 || row >= h) continue;
    for (int32_t x = 0; x < w; ++x) {
      uint32_t& p = pixels[size_t(row) * w + x];
      if (count[x]) p = count[x] >= 64 ? colour : mix_pixel(p, colour, uint32_t(count[x]) * 4);
    }
  }
  return pixels;
}

TEST(DrawSmooth, SmoothEllipseMatchesTheTruncatingReference) {
  struct Box {
    int32_t x0, y0, x1, y1;
  } boxes[] = {{0, 0, 9, 9}, {2, 3, 30, 14}, {-6, -4, 11, 25}, {25, 18, 7, 1}, {5, 5, 5, 5}, {1, 2, 2, 20}};
  for (const Box& b : boxes) {
    SCOPED_TRACE(testing::Message() << b.x0 << "," << b.y0 << "," << b.x1 << "," << b.y1);
    TestSurface t(32, 24, kBackground);
    const uint32_t colour = 0x20304050;
    ASSERT_EQ(1, Draw(t, [&](Surface* s) { return fill_ellipse_smooth(s, b.x0, b.y0, b.x1, b.y1, colour); }));
    const int64_t x0 = std::min(b.x0, b.x1), x1 = std::max(b.x0, b.x1);
    const int64_t y0 = std::min(b.y0, b.y1), y1 = std::max(b.y0, b.y1);
    const int64_t sx0 = 8 * x0, sx1 = 8 * x1 + 7, sy0 = 8 * y0, sy1 = 8 * y1 + 7;
    std::vector<uint32_t> expected;
    {
      TruncatingScope scope;
      const float cx = HwDiv(float(sx0 + sx1), 2), cy = HwDiv(float(sy0 + sy1), 2);
      const float a = HwDiv(float(sx1 - sx0 + 1), 2), bb = HwDiv(float(sy1 - sy0 + 1), 2);
      const float a2 = HwMul(a, a), b2 = HwMul(bb, bb);
      expected = ReferenceCoverage(std::vector<uint32_t>(32 * 24, kBackground), 32, 24, sy0, sy1, colour,
                                   [&](int64_t j, int64_t* s, int64_t* e) {
                                     const float d = HwSub(float(j), cy);
                                     const float m = HwSub(1, HwDiv(HwMul(d, d), b2));
                                     if (m < 0) return false;
                                     const float h = HwSqrt(HwMul(m, a2));
                                     *s = int64_t(HwSub(cx, h));
                                     *e = int64_t(HwAdd(cx, h));
                                     return true;
                                   });
    }
    EXPECT_EQ(expected, t.Pixels());
  }
}

TEST(DrawSmooth, RadialGradientMatchesTheTruncatingReference) {
  struct Box {
    int32_t x0, y0, x1, y1;
  } boxes[] = {{0, 0, 20, 10}, {3, 2, 18, 19}, {-5, -3, 14, 9}, {9, 9, 2, 2}};
  const uint32_t centre = 0x00000000, edge = 0x80FFFFFF;
  for (const Box& b : boxes) {
    SCOPED_TRACE(testing::Message() << b.x0 << "," << b.y0 << "," << b.x1 << "," << b.y1);
    TestSurface t(22, 21, kBackground);
    ASSERT_EQ(1, Draw(t, [&](Surface* s) { return fill_ellipse_radial(s, b.x0, b.y0, b.x1, b.y1, centre, edge); }));
    const int32_t x0 = std::min(b.x0, b.x1), x1 = std::max(b.x0, b.x1);
    const int32_t y0 = std::min(b.y0, b.y1), y1 = std::max(b.y0, b.y1);
    TruncatingScope scope;
    const float cx = HwDiv(float(x0 + x1), 2), cy = HwDiv(float(y0 + y1), 2);
    const float a = HwDiv(float(x1 - x0 + 1), 2), bb = HwDiv(float(y1 - y0 + 1), 2);
    const float a2 = HwMul(a, a), b2 = HwMul(bb, bb);
    for (int32_t y = 0; y < 21; ++y) {
      for (int32_t x = 0; x < 22; ++x) {
        const uint32_t p = t.Get(x, y);
        if (p == kBackground) continue;  // the span rule is the flat ellipse's, tested there
        const float dy = std::fabs(HwSub(float(y), cy));
        const float u = HwSub(HwAdd(float(x), 0.5f), cx);
        const float sum =
            HwAdd(HwDiv(HwMul(HwMul(u, u), 16777216.0f), a2), HwDiv(HwMul(HwMul(dy, dy), 16777216.0f), b2));
        const int64_t r = std::min<int64_t>(int64_t(HwSqrt(sum)), 4096);
        ASSERT_EQ(mix_pixel(centre, edge, uint32_t(r >> 4)), p) << x << "," << y;
        // Where the normalised radius reaches 1 the pixel is the edge colour.
        const double nx = (x + 0.5 - (x0 + x1) / 2.0) / ((x1 - x0 + 1) / 2.0);
        const double ny = (y - (y0 + y1) / 2.0) / ((y1 - y0 + 1) / 2.0);
        if (nx * nx + ny * ny >= 1.0001) {
          ASSERT_EQ(edge, p) << x << "," << y;
        }
      }
    }
  }
}

TEST(DrawSmooth, HalfCoveredPixelsAndTheHalfPixelStartOfEvenWidths) {
  const uint32_t d = 0x00204060, c = 0x00E0C0A0;
  // A vertical line two wide centred on pixel 5 covers pixels 4 and 6 half: coverage 32 of 64.
  TestSurface t(12, 16, d);
  ASSERT_EQ(1, Draw(t, [&](Surface* s) { return draw_line_smooth(s, 5, 2, 5, 12, 2, c); }));
  EXPECT_EQ(mix_pixel(d, c, 128), t.Get(4, 6));
  EXPECT_EQ(c, t.Get(5, 6));
  EXPECT_EQ(mix_pixel(d, c, 128), t.Get(6, 6));
  EXPECT_EQ(d, t.Get(3, 6));
  EXPECT_EQ(d, t.Get(7, 6));
  // A horizontal line two wide on row 5 starts half a pixel into row 4: its first group of
  // subpixel rows (7 of them covered) lands on row 5, the second (all 8) on row 6, the last single
  // row on row 6 again. Row 4 stays untouched.
  TestSurface u(16, 12, d);
  ASSERT_EQ(1, Draw(u, [&](Surface* s) { return draw_line_smooth(s, 2, 5, 12, 5, 2, c); }));
  EXPECT_EQ(d, u.Get(7, 4));
  EXPECT_EQ(mix_pixel(d, c, 224), u.Get(7, 5));
  EXPECT_EQ(c, u.Get(7, 6));
  EXPECT_EQ(d, u.Get(7, 7));
  // An odd width starts on a pixel boundary: one pixel wide covers row 5 alone in the middle.
  TestSurface v(16, 12, d);
  ASSERT_EQ(1, Draw(v, [&](Surface* s) { return draw_line_smooth(s, 2, 5, 12, 5, 1, c); }));
  EXPECT_EQ(d, v.Get(7, 4));
  EXPECT_EQ(mix_pixel(d, c, 224), v.Get(7, 5));  // subpixel rows 41..47 of 40..47
  EXPECT_EQ(mix_pixel(d, c, 32), v.Get(7, 6));   // subpixel row 48
  EXPECT_EQ(0, Draw(v, [&](Surface* s) { return draw_line_smooth(s, 2, 5, 12, 5, -1, c); }));
}

TEST(DrawSmooth, SpanRopCoverage) {
  ThreadContext* context = engine_thread_context();
  const uint32_t d = 0x40806040, colour = 0x00203040;
  const RopEnv env = rop_env(context);
  struct Row {
    const char* name;
    int32_t rop;
    uint8_t coverage;
  } rows[] = {{"none", kRopSub, 0},
              {"half", kRopSub, 32},
              {"full", kRopSub, 64},
              {"over full", kRopSub, 200},
              {"copy at a quarter", kRopCopy, 16},
              {"unknown code copies", 99, 48},
              {"add, one subpixel", kRopAdd, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    uint32_t pixels[3] = {d, d, d};
    const uint8_t coverage[3] = {row.coverage, row.coverage, row.coverage};
    EXPECT_EQ(1, span_rop_coverage(pixels, 1, 1, 0, coverage, colour, row.rop, context));
    const uint32_t r = rop_fill_pixel(row.rop, d, colour, env, 1, 0);
    const uint32_t expected = row.coverage >= 64 ? r : mix_pixel(d, r, row.coverage * 4u);
    EXPECT_EQ(expected, pixels[1]);
    EXPECT_EQ(d, pixels[0]);
    EXPECT_EQ(d, pixels[2]);
  }
}

TEST(DrawSmooth, RoundedRectangles) {
  engine_set_clip(0, 0, 65535, 65535);
  const uint32_t c = 0x00102030;
  // Without corners every pixel of the box is fully covered.
  TestSurface plain(20, 12, kBackground), flat(20, 12, kBackground);
  ASSERT_EQ(1, Draw(plain, [&](Surface* s) { return fill_roundrect_smooth(s, 17, 9, 2, 1, 0, 0, c, 0, 0); }));
  ASSERT_EQ(1, Draw(flat, [&](Surface* s) { return fill_rect(s, 2, 1, 17, 9, c, 0); }));
  EXPECT_EQ(flat.Pixels(), plain.Pixels());
  // The exclusive flag leaves out the last row and column.
  TestSurface exclusive(20, 12, kBackground);
  ASSERT_EQ(1, Draw(exclusive,
                    [&](Surface* s) { return fill_roundrect_smooth(s, 2, 1, 17, 9, 0, 0, c, 0, kDrawExclusive); }));
  EXPECT_EQ(c, exclusive.Get(16, 8));
  EXPECT_EQ(kBackground, exclusive.Get(17, 8));
  EXPECT_EQ(kBackground, exclusive.Get(16, 9));
  // Corners of 4: the corner pixel stays clear, edge middles and inside are full, the rounding is
  // partial, and the shape is mirror-symmetric. The raster operation applies (SUB).
  TestSurface round(20, 14, 0x00FFFFFF);
  ASSERT_EQ(
      1, Draw(round, [&](Surface* s) { return fill_roundrect_smooth(s, 1, 1, 18, 12, 4, 4, 0x00102030, kRopSub, 0); }));
  const uint32_t full = 0x00EFDFCF;
  EXPECT_EQ(0x00FFFFFFu, round.Get(1, 1));
  EXPECT_EQ(full, round.Get(9, 1));
  EXPECT_EQ(full, round.Get(1, 6));
  EXPECT_EQ(full, round.Get(9, 6));
  const uint32_t partial = round.Get(2, 2);
  EXPECT_NE(full, partial);
  EXPECT_NE(0x00FFFFFFu, partial);
  for (int32_t y = 1; y <= 12; ++y)
    for (int32_t x = 1; x <= 18; ++x) ASSERT_EQ(round.Get(x, y), round.Get(19 - x, y)) << x << "," << y;
}

TEST(DrawSmooth, GradientRoundedRectangles) {
  const uint32_t tl = 0x00FF0000, tr = 0x0000FF00, bl = 0x000000FF, br = 0x80FFFFFF;
  // Corners below 1 in both directions are the rectangle gradient.
  TestSurface a(16, 10, kBackground), b(16, 10, kBackground);
  ASSERT_EQ(1, Draw(a, [&](Surface* s) { return fill_roundrect_gradient(s, 14, 8, 1, 1, 0, 0, tl, tr, bl, br); }));
  ASSERT_EQ(1, Draw(b, [&](Surface* s) { return fill_rect_gradient(s, 14, 8, 1, 1, tl, tr, bl, br, 0); }));
  EXPECT_EQ(b.Pixels(), a.Pixels());
  // Inside, a pixel is mix(mix(tl, tr, wx), mix(bl, br, wx), wy) with the subpixel weights, and the
  // composited form lays that over the destination.
  TestSurface g(16, 10, kBackground), h(16, 10, kBackground);
  ASSERT_EQ(1, Draw(g, [&](Surface* s) { return fill_roundrect_gradient(s, 1, 1, 14, 8, 3, 3, tl, tr, bl, br); }));
  ASSERT_EQ(1,
            Draw(h, [&](Surface* s) { return fill_roundrect_gradient_alpha(s, 1, 1, 14, 8, 3, 3, tl, tr, bl, br); }));
  for (int32_t y : {4, 5, 8}) {
    for (int32_t x : {5, 9, 14}) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      if (y == 8 && x == 14) continue;  // a rounded corner
      const uint32_t wx = uint32_t((x - 1) * 2048 / (8 * 13 + 7));
      const uint32_t wy = uint32_t((8 * (y - 1) + 7) * 256 / (8 * 7 + 7));
      const uint32_t p = mix_pixel(mix_pixel(tl, tr, wx), mix_pixel(bl, br, wx), wy);
      EXPECT_EQ(p, g.Get(x, y));
      EXPECT_EQ(composite_over(kBackground, p), h.Get(x, y));
    }
  }
  EXPECT_EQ(kBackground, g.Get(0, 0));
  EXPECT_NE(mix_pixel(tl, tr, 0), g.Get(1, 1)) << "the corner pixel is only partly covered";
}

TEST(DrawSmooth, RingsAndTheirFallBack) {
  TestSurface ring(24, 24, kBackground), filled(24, 24, kBackground), smooth(24, 24, kBackground);
  const uint32_t c = 0x00000000;
  // A width beyond half the box fills the ellipse.
  ASSERT_EQ(1, Draw(filled, [&](Surface* s) { return draw_ellipse_smooth(s, 2, 2, 21, 13, 8, c); }));
  ASSERT_EQ(1, Draw(smooth, [&](Surface* s) { return fill_ellipse_smooth(s, 2, 2, 21, 13, c); }));
  EXPECT_EQ(smooth.Pixels(), filled.Pixels());
  ASSERT_EQ(1, Draw(ring, [&](Surface* s) { return draw_ellipse_smooth(s, 2, 2, 21, 21, 2, c); }));
  EXPECT_EQ(kBackground, ring.Get(11, 11)) << "the middle stays open";
  EXPECT_EQ(kBackground, ring.Get(0, 0));
  for (const auto& p : {std::pair<int, int>{11, 3}, {3, 11}, {20, 11}, {11, 20}}) {
    EXPECT_NE(kBackground, ring.Get(p.first, p.second)) << p.first << "," << p.second;
  }
}

TEST(DrawSmooth, PathBlocksGrowByTheRule) {
  Path path = {};
  EXPECT_EQ(1, path_add(&path, 1, 2)) << "a zeroed record starts its own block";
  EXPECT_EQ(1024u, path.capacity_bytes);
  EXPECT_EQ(1, path_reset(&path));
  EXPECT_EQ(0, path.count);
  EXPECT_EQ(1024u, path.capacity_bytes);
  for (int32_t i = 0; i < 85; ++i) ASSERT_EQ(1, path_add(&path, i, -i));
  EXPECT_EQ(1024u, path.capacity_bytes) << "85 points of 12 bytes fit 1024";
  path.points[3].pen_up = 1;
  ASSERT_EQ(1, path_add(&path, 85, -85));
  EXPECT_EQ(2048u, path.capacity_bytes) << "room for 85 + 8 points, rounded up";
  for (int32_t i = 86; i < 171; ++i) ASSERT_EQ(1, path_add(&path, i, -i));
  EXPECT_EQ(3072u, path.capacity_bytes);
  ASSERT_EQ(171, path.count);
  for (int32_t i = 0; i < 171; ++i) {
    ASSERT_EQ(i, path.points[i].x);
    ASSERT_EQ(-i, path.points[i].y);
    ASSERT_EQ(i == 3 ? 1 : 0, path.points[i].pen_up);
  }
  EXPECT_EQ(1, path_free(&path));
  EXPECT_EQ(nullptr, path.points);
  EXPECT_EQ(0, path.count);
  EXPECT_EQ(0, path_add(nullptr, 0, 0));
}

Path MakePath(std::initializer_list<PathPoint> points) {
  Path path = {};
  path_reset(&path);
  for (const PathPoint& p : points) {
    path_add(&path, p.x, p.y);
    path.points[path.count - 1].pen_up = p.pen_up;
  }
  return path;
}

TEST(DrawSmooth, PenUpStartsANewStrokeInEveryStroke) {
  // (2, 3) -> (20, 3) with pen up at the second point -> (20, 14): only the vertical segment.
  Path path = MakePath({{2, 3, 0}, {20, 3, 1}, {20, 14, 0}});
  const uint32_t white = 0x00FFFFFF, colour = 0x00404040;
  struct Row {
    const char* name;
    std::function<int(Surface*)> op;
  } rows[] = {
      {"smooth", [&](Surface* s) { return path_stroke_smooth(s, &path, 2, colour); }},
      {"capsules", [&](Surface* s) { return path_stroke(s, &path, 3, colour); }},
      {"one-pixel lines", [&](Surface* s) { return path_stroke(s, &path, 0, colour); }},
      {"curve", [&](Surface* s) { return path_stroke_curve(s, &path, 2, 100); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestSurface t(24, 18, white);
    EXPECT_EQ(1, row.op(&t.s));  // strokes lock the Surface themselves
    EXPECT_EQ(0, t.s.lock_count);
    for (int32_t x = 5; x <= 15; ++x) ASSERT_EQ(white, t.Get(x, 3)) << x;
    EXPECT_NE(white, t.Get(20, 8));
  }
  path_free(&path);
}

TEST(DrawSmooth, PathStrokeForms) {
  const uint32_t white = 0x00FFFFFF, colour = 0x00102040;
  Path path = MakePath({{1, 1, 0}, {12, 7, 0}, {3, 15, 0}});
  // Width 0 is each segment as a SUB line.
  TestSurface a(16, 18, white), b(16, 18, white);
  ASSERT_EQ(1, path_stroke(&a.s, &path, 0, colour));
  Draw(b, [&](Surface* s) {
    draw_line_rop(s, 1, 1, 12, 7, colour, kRopSub, 0);
    return draw_line_rop(s, 12, 7, 3, 15, colour, kRopSub, 0);
  });
  EXPECT_EQ(b.Pixels(), a.Pixels());
  // A negative width in the smooth stroke is path_stroke.
  TestSurface c(16, 18, white);
  ASSERT_EQ(1, path_stroke_smooth(&c.s, &path, -1, colour));
  EXPECT_EQ(b.Pixels(), c.Pixels());
  // The wide stroke subtracts the colour along the segments; far pixels stay.
  TestSurface d(16, 18, white);
  ASSERT_EQ(1, path_stroke(&d.s, &path, 3, colour));
  EXPECT_EQ(0x00EFDFBFu, d.Get(1, 1));
  EXPECT_EQ(white, d.Get(15, 0));
  // The curve blends towards its colour, leaves pixels of that colour alone and stops at the last
  // column.
  TestSurface e(16, 18, white);
  e.Set(6, 4, 0x80667788);
  ASSERT_EQ(1, path_stroke_curve(&e.s, &path, 2, 9));
  EXPECT_EQ(0x80667788u, e.Get(6, 4));
  EXPECT_EQ(kCurveColour, e.Get(8, 5) & 0x00FFFFFFu);
  for (int32_t y = 0; y < 18; ++y)
    for (int32_t x = 10; x < 16; ++x) ASSERT_EQ(white, e.Get(x, y)) << x << "," << y;
  // Failures: no segment, no Path, a bad Surface.
  Path single = MakePath({{3, 3, 0}});
  EXPECT_EQ(0, path_stroke_smooth(&e.s, &single, 2, colour));
  EXPECT_EQ(0, path_stroke(&e.s, nullptr, 2, colour));
  EXPECT_EQ(0, path_stroke_curve(nullptr, &path, 2, 9));
  EXPECT_EQ(0, e.s.lock_count);
  path_free(&single);
  path_free(&path);
}

}  // namespace

// The anti-aliased strokes visit, on each row, only the capsules near it: the pixels must be those of
// testing every capsule on every row, for long wandering paths with pen-up breaks, both widths, both
// strokes and clipped edges.
TEST(DrawSmooth, SortedSweepDrawsWhatTheFullScanDraws) {
  std::mt19937 rng(11);
  for (int round = 0; round < 40; ++round) {
    Path path = {};
    path_reset(&path);
    const int n = 2 + int(rng() % 120);
    int32_t x = int32_t(rng() % 60), y = int32_t(rng() % 60);
    for (int i = 0; i < n; ++i) {
      x += int32_t(rng() % 21) - 10;
      y += int32_t(rng() % 21) - 10;
      path_add(&path, x, y);
      path.points[path.count - 1].pen_up = uint8_t(rng() % 9 == 0);
    }
    const int32_t width = 1 + int32_t(rng() % 7);
    const uint32_t colour = TestSurface::RandomPixel(rng);
    for (int curve = 0; curve < 2; ++curve) {
      TestSurface sorted(64, 64, 0x00FFFFFF), plain(64, 64, 0x00FFFFFF);
      const auto stroke = [&](TestSurface& t) {
        return curve ? path_stroke_curve(&t.s, &path, width, 50) : path_stroke_smooth(&t.s, &path, width, colour);
      };
      path_SweepForTest(1);
      const int a = stroke(sorted);
      path_SweepForTest(0);
      const int b = stroke(plain);
      path_SweepForTest(1);
      ASSERT_EQ(a, b) << round;
      ASSERT_EQ(sorted.Pixels(), plain.Pixels()) << "round " << round << (curve ? " curve" : " smooth");
    }
    path_free(&path);
  }
}
