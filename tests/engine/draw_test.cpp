// Exact-pixel drawing: rectangle fills and gradients, flat ellipses, one-pixel lines, outlines and
// triangles, checked against the documented examples and against plain per-pixel references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "negora/engine/blit.h"
#include "negora/engine/draw.h"
#include "tests/engine/engine_fixture.h"

namespace {

constexpr uint32_t kBackground = 0x00102030;
constexpr uint32_t kInk = 0x00F0E0D0;

typedef std::set<std::pair<int32_t, int32_t>> Points;

// Draws on a locked Surface (fills and lines leave locking to their caller).
int Draw(TestSurface& t, const std::function<int(Surface*)>& op) {
  surface_lock(&t.s);
  const int result = op(&t.s);
  surface_unlock(&t.s);
  return result;
}

Points Painted(TestSurface& t, uint32_t background = kBackground) {
  Points out;
  const std::vector<uint32_t> pixels = t.Pixels();
  for (int32_t y = 0; y < t.s.height; ++y)
    for (int32_t x = 0; x < t.s.width; ++x)
      if (pixels[size_t(y) * t.s.width + x] != background) out.insert({x, y});
  return out;
}

Points Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  Points out;
  for (int32_t y = y0; y <= y1; ++y)
    for (int32_t x = x0; x <= x1; ++x) out.insert({x, y});
  return out;
}

void ResetClip() { engine_set_clip(0, 0, 65535, 65535); }

TEST(Draw, DocumentedExamples) {
  ResetClip();
  Points border = Box(0, 0, 4, 4);
  for (const auto& p : Box(1, 1, 3, 3)) border.erase(p);
  struct Row {
    const char* name;
    std::function<int(Surface*)> op;
    int result;
    Points painted;
  } rows[] = {
      {"fill_rect exclusive over (0,0,10,10) fills 10 x 10",
       [](Surface* s) { return fill_rect(s, 0, 0, 10, 10, kInk, kDrawExclusive); }, 1, Box(0, 0, 9, 9)},
      {"fill_rect inclusive fills 11 x 11", [](Surface* s) { return fill_rect(s, 0, 0, 10, 10, kInk, 0); }, 1,
       Box(0, 0, 10, 10)},
      {"fill_rect corners given backwards, exclusive",
       [](Surface* s) { return fill_rect(s, 10, 10, 0, 0, kInk, kDrawExclusive); }, 1, Box(0, 0, 9, 9)},
      {"draw_line (0,0)-(3,1)",
       [](Surface* s) { return draw_line(s, 0, 0, 3, 1, kInk, 0); },
       4,
       {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {"draw_line backwards (3,1)-(0,0)",
       [](Surface* s) { return draw_line(s, 3, 1, 0, 0, kInk, 0); },
       4,
       {{3, 1}, {2, 1}, {1, 0}, {0, 0}}},
      {"draw_rect (0,0,4,4): 16 pixels, 17", [](Surface* s) { return draw_rect(s, 0, 0, 4, 4, kInk); }, 17, border},
      {"draw_rect (5,5,5,9): the vertical line", [](Surface* s) { return draw_rect(s, 5, 5, 5, 9, kInk); }, 5,
       Box(5, 5, 5, 9)},
      {"draw_rect_alpha of an opaque colour is draw_rect",
       [](Surface* s) { return draw_rect_alpha(s, 4, 4, 0, 0, kInk); }, 17, border},
      {"fill_ellipse (0,0,9,9) row 0 and rows 4, 5",
       [](Surface* s) { return fill_ellipse(s, 0, 0, 9, 9, kInk); },
       1,
       {}},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestSurface t(16, 16, kBackground);
    EXPECT_EQ(row.result, Draw(t, row.op));
    const Points painted = Painted(t);
    if (!row.painted.empty()) {
      EXPECT_EQ(row.painted, painted);
      continue;
    }
    for (int32_t x = 0; x < 16; ++x) {
      EXPECT_EQ(x >= 2 && x <= 7, painted.count({x, 0}) == 1) << x;
      EXPECT_EQ(x <= 9, painted.count({x, 4}) == 1) << x;
      EXPECT_EQ(x <= 9, painted.count({x, 5}) == 1) << x;
    }
  }
}

// The flat ellipse's spans, per row, from the single-precision rule.
TEST(Draw, FlatEllipseMatchesItsSpanRuleAndClipsToTheSurface) {
  struct Row {
    int32_t x0, y0, x1, y1;
  } rows[] = {{0, 0, 9, 9}, {3, 2, 30, 11}, {-7, -5, 12, 20}, {20, 3, 5, 25}, {4, 4, 4, 4}, {0, 6, 23, 7}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.x0 << "," << r.y0 << "," << r.x1 << "," << r.y1);
    TestSurface t(24, 18, kBackground);
    ASSERT_EQ(1, Draw(t, [&](Surface* s) { return fill_ellipse(s, r.x0, r.y0, r.x1, r.y1, kInk); }));
    const int32_t x0 = std::min(r.x0, r.x1), x1 = std::max(r.x0, r.x1);
    const int32_t y0 = std::min(r.y0, r.y1), y1 = std::max(r.y0, r.y1);
    const float cx = float(x0 + x1) / 2, cy = float(y0 + y1) / 2;
    const float a = float(x1 - x0 + 1) / 2, b = float(y1 - y0 + 1) / 2;
    Points expected;
    for (int32_t y = std::max(y0, 0); y <= std::min(y1, 17); ++y) {
      const float dy = std::fabs(float(y) - cy);
      const float h = std::sqrt((1 - dy * dy / (b * b)) * (a * a));
      const int32_t xs = std::max(int32_t(cx - h + 0.5f), 0), xe = std::min(int32_t(cx + h + 0.5f), 23);
      for (int32_t x = xs; x <= xe; ++x) expected.insert({x, y});
    }
    EXPECT_EQ(expected, Painted(t));
  }
  TestSurface t(8, 8, kBackground);
  EXPECT_EQ(1, Draw(t, [](Surface* s) { return fill_ellipse(s, 20, 20, 30, 30, kInk); }))
      << "a valid box outside the Surface still succeeds";
  EXPECT_TRUE(Painted(t).empty());
  EXPECT_EQ(1, Draw(t, [](Surface* s) { return fill_ellipse_alpha(s, 0, 0, 7, 7, 0x80FFFFFF); }));
  EXPECT_EQ(composite_over(kBackground, 0x80FFFFFF), t.Get(4, 4));
}

// Four-corner gradient reference: row weights from the given corners, L and R per row, P per pixel.
uint32_t GradientAt(int32_t x, int32_t y, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint32_t c[4]) {
  const uint32_t wy = y1 == y0 ? 128 : uint32_t((int64_t(y - y0) * 256) / (y1 - y0));
  const uint32_t wx = x1 == x0 ? 128 : uint32_t((int64_t(x - x0) * 256) / (x1 - x0));
  return mix_pixel(mix_pixel(c[0], c[2], wy), mix_pixel(c[1], c[3], wy), wx);
}

TEST(Draw, GradientsFollowTheirCornersInEveryForm) {
  ResetClip();
  const uint32_t c[4] = {0x00FF0000, 0x4000FF00, 0x800000FF, 0xFFFFFFFF};
  struct Row {
    const char* name;
    int32_t x0, y0, x1, y1, flags, form, rop;  // form 0 plain, 1 alpha, 2 rop
    int32_t clip[4];
  } rows[] = {
      {"plain", 2, 1, 17, 12, 0, 0, 0, {}},
      {"corners reversed carry their colours", 17, 12, 2, 1, 0, 0, 0, {}},
      {"exclusive keeps the weights of the given corners", 2, 1, 17, 12, kDrawExclusive, 0, 0, {}},
      {"clipped", -5, -3, 25, 19, kFlagClip, 0, 0, {3, 2, 11, 9}},
      {"single column", 6, 0, 6, 13, 0, 0, 0, {}},
      {"composited", 1, 1, 18, 13, 0, 1, 0, {}},
      {"raster operation", 1, 1, 18, 13, 0, 2, kRopDiff, {}},
  };
  std::mt19937 rng(21);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TestSurface t(20, 14);
    t.FillRandom(rng);
    const std::vector<uint32_t> before = t.Pixels();
    if (r.flags & kFlagClip) engine_set_clip(r.clip[0], r.clip[1], r.clip[2], r.clip[3]);
    const int result = Draw(t, [&](Surface* s) {
      switch (r.form) {
        case 1:
          return fill_rect_gradient_alpha(s, r.x0, r.y0, r.x1, r.y1, c[0], c[1], c[2], c[3], r.flags);
        case 2:
          return fill_rect_gradient_rop(s, r.x0, r.y0, r.x1, r.y1, c[0], c[1], c[2], c[3], r.rop, r.flags);
        default:
          return fill_rect_gradient(s, r.x0, r.y0, r.x1, r.y1, c[0], c[1], c[2], c[3], r.flags);
      }
    });
    ResetClip();
    EXPECT_EQ(1, result);
    // Normalise as the fill does, colours travelling with their corners.
    int32_t x0 = r.x0, y0 = r.y0, x1 = r.x1, y1 = r.y1;
    uint32_t k[4] = {c[0], c[1], c[2], c[3]};
    if (x0 > x1) {
      std::swap(x0, x1);
      std::swap(k[0], k[1]);
      std::swap(k[2], k[3]);
    }
    if (y0 > y1) {
      std::swap(y0, y1);
      std::swap(k[0], k[2]);
      std::swap(k[1], k[3]);
    }
    const int32_t last_x = r.flags & kDrawExclusive ? x1 - 1 : x1, last_y = r.flags & kDrawExclusive ? y1 - 1 : y1;
    const RopEnv env = rop_env(engine_thread_context());
    for (int32_t y = 0; y < 14; ++y) {
      for (int32_t x = 0; x < 20; ++x) {
        const uint32_t d = before[size_t(y) * 20 + x];
        bool in = x >= x0 && x <= last_x && y >= y0 && y <= last_y;
        if (r.flags & kFlagClip) in = in && x >= r.clip[0] && x <= r.clip[2] && y >= r.clip[1] && y <= r.clip[3];
        uint32_t expected = d;
        if (in) {
          const uint32_t p = GradientAt(x, y, x0, y0, x1, y1, k);
          expected = r.form == 1 ? composite_over(d, p) : r.form == 2 ? rop_fill_pixel(r.rop, d, p, env, x, y) : p;
        }
        ASSERT_EQ(expected, t.Get(x, y)) << x << "," << y;
      }
    }
  }
  // A single column gets wx = 128: the middle of L and R.
  TestSurface t(4, 3, kBackground);
  Draw(t,
       [](Surface* s) { return fill_rect_gradient(s, 2, 0, 2, 2, 0x00000000, 0x00FFFFFF, 0x00000000, 0x00FFFFFF, 0); });
  EXPECT_EQ(0x007F7F7Fu, t.Get(2, 1));
}

TEST(Draw, RectangleFillFormsAndTheirShortCuts) {
  ResetClip();
  const uint32_t d = 0x80604020;
  struct Row {
    const char* name;
    std::function<int(Surface*)> op;
    uint32_t expected;
  } rows[] = {
      {"fill_rect writes the transparency too", [](Surface* s) { return fill_rect(s, 0, 0, 3, 3, 0xFF123456, 0); },
       0xFF123456},
      {"fill_rect_alpha opaque writes", [](Surface* s) { return fill_rect_alpha(s, 0, 0, 3, 3, 0x00123456, 0); },
       0x00123456},
      {"fill_rect_alpha composites", [](Surface* s) { return fill_rect_alpha(s, 0, 0, 3, 3, 0x80FFFFFF, 0); },
       composite_over(d, 0x80FFFFFF)},
      {"fill_rect_alpha forced blend of opaque",
       [](Surface* s) { return fill_rect_alpha(s, 0, 0, 3, 3, 0x00ABCDEF, kDrawForceBlend); }, 0x00ABCDEF},
      {"fill_rect_rop 0 writes", [](Surface* s) { return fill_rect_rop(s, 0, 0, 3, 3, 0x11111111, kRopCopy, 0); },
       0x11111111},
      {"fill_rect_rop OR sets the top byte",
       [](Surface* s) { return fill_rect_rop(s, 0, 0, 3, 3, 0xFF000000, kRopOr, 0); }, d | 0xFF000000},
      {"fill_rect_rop ADD raises transparency",
       [](Surface* s) { return fill_rect_rop(s, 0, 0, 3, 3, 0x40000000, kRopAdd, 0); }, 0xC0604020},
      {"equal gradient corners are a flat fill",
       [](Surface* s) { return fill_rect_gradient(s, 0, 0, 3, 3, 7, 7, 7, 7, 0); }, 7},
      {"gradient_alpha without transparency is the plain gradient",
       [](Surface* s) { return fill_rect_gradient_alpha(s, 0, 0, 3, 3, 9, 9, 9, 9, 0); }, 9},
      {"gradient_rop 0 is the plain gradient",
       [](Surface* s) { return fill_rect_gradient_rop(s, 0, 0, 3, 3, 5, 5, 5, 5, kRopCopy, 0); }, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestSurface t(4, 4, d);
    EXPECT_EQ(1, Draw(t, row.op));
    for (uint32_t p : t.Pixels()) ASSERT_EQ(row.expected, p);
  }
}

// The one-pixel line rule: nx = dx + sign(dx), ny likewise; step along the longer axis.
Points LineReference(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t w, int32_t h, const int32_t* clip) {
  Points out;
  auto put = [&](int64_t x, int64_t y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    if (clip && (x < clip[0] || x > clip[2] || y < clip[1] || y > clip[3])) return;
    out.insert({int32_t(x), int32_t(y)});
  };
  const int64_t dx = x1 - x0, dy = y1 - y0;
  const int64_t sx = dx > 0 ? 1 : dx < 0 ? -1 : 0, sy = dy > 0 ? 1 : dy < 0 ? -1 : 0;
  const int64_t nx = dx + sx, ny = dy + sy;
  if (dx == 0 && dy == 0) {
    put(x0, y0);
  } else if (std::llabs(ny) < std::llabs(nx)) {
    for (int64_t i = 0; i <= std::llabs(dx); ++i) put(x0 + i * sx, y0 + i * ny / std::llabs(nx));
  } else {
    for (int64_t i = 0; i <= std::llabs(dy); ++i) put(x0 + i * nx / std::llabs(ny), y0 + i * sy);
  }
  return out;
}

// The raster-operation line: len + 1 steps along the truncated single-precision length.
Points RopLineReference(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t w, int32_t h) {
  if (x0 == x1 || y0 == y1) return LineReference(x0, y0, x1, y1, w, h, nullptr);
  Points out;
  const int64_t dx = x1 - x0, dy = y1 - y0;
  const float fdx = float(dx), fdy = float(dy);
  const int64_t len = int64_t(std::sqrt(fdx * fdx + fdy * fdy));
  for (int64_t k = 0; k <= len; ++k) {
    const int64_t x = x0 + k * dx / len, y = y0 + k * dy / len;
    if (x >= 0 && y >= 0 && x < w && y < h) out.insert({int32_t(x), int32_t(y)});
  }
  return out;
}

TEST(Draw, LinesMatchTheStepRuleWhereverTheyLie) {
  ResetClip();
  std::mt19937 rng(99);
  std::uniform_int_distribution<int32_t> near(-25, 65), far(-100000, 100000);
  for (int i = 0; i < 400; ++i) {
    const bool wide = i % 4 == 3;
    const int32_t x0 = wide ? far(rng) : near(rng), y0 = wide ? far(rng) : near(rng);
    // Every seventh line vertical and the next horizontal: their own paths through the code.
    const int32_t x1 = i % 7 == 0 ? x0 : wide ? far(rng) : near(rng);
    const int32_t y1 = i % 7 == 1 ? y0 : wide ? far(rng) : near(rng);
    SCOPED_TRACE(testing::Message() << x0 << "," << y0 << " - " << x1 << "," << y1);
    const bool clipped = i % 3 == 0;
    const int32_t clip[4] = {5, 4, 30, 22};
    if (clipped) engine_set_clip(clip[0], clip[1], clip[2], clip[3]);
    TestSurface t(40, 30, kBackground);
    const int count = Draw(t, [&](Surface* s) { return draw_line(s, x0, y0, x1, y1, kInk, clipped ? kFlagClip : 0); });
    ResetClip();
    const Points expected = LineReference(x0, y0, x1, y1, 40, 30, clipped ? clip : nullptr);
    ASSERT_EQ(expected, Painted(t));
    ASSERT_EQ(int(expected.size()), count);

    TestSurface u(40, 30, 0x00FFFFFF);
    const int rop_count = Draw(u, [&](Surface* s) { return draw_line_rop(s, x0, y0, x1, y1, 0x00010101, kRopSub, 0); });
    const Points rop_expected = RopLineReference(x0, y0, x1, y1, 40, 30);
    ASSERT_EQ(rop_expected, Painted(u, 0x00FFFFFF));
    ASSERT_EQ(int(rop_expected.size()), rop_count);
    // Each pixel once: SUB of 1 applied twice would show 0xFD.
    for (const auto& p : rop_expected) ASSERT_EQ(0x00FEFEFEu, u.Get(p.first, p.second));
  }
}

TEST(Draw, LineFormsCombineLikeTheirBlits) {
  ResetClip();
  TestSurface t(10, 10, 0x40112233);
  EXPECT_EQ(10, Draw(t, [](Surface* s) { return draw_line_alpha(s, 0, 3, 9, 3, 0x80FFFFFF, 0); }));
  EXPECT_EQ(10, Draw(t, [](Surface* s) { return draw_line_alpha(s, 5, 0, 5, 9, 0x80FFFFFF, 0); }));
  EXPECT_EQ(composite_over(0x40112233, 0x80FFFFFF), t.Get(0, 3));
  EXPECT_EQ(composite_over(composite_over(0x40112233, 0x80FFFFFF), 0x80FFFFFF), t.Get(5, 3));
  EXPECT_EQ(7, Draw(t, [](Surface* s) { return draw_line_rop(s, 1, 1, 7, 7, 0x00FF0000, kRopOr, 0); }));
  EXPECT_EQ(0x40FF2233u, t.Get(4, 4));
  EXPECT_EQ(1, Draw(t, [](Surface* s) { return draw_line(s, 8, 8, 8, 8, 0x12, 0); }));
  EXPECT_EQ(0x12u, t.Get(8, 8));
}

// Triangle reference: per row, the x of each edge that spans it (double, + 0.5, truncated), both
// ends of a horizontal edge; always clipped to the clip rectangle.
TEST(Draw, TrianglesMatchTheEdgeRule) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int32_t> coord(-15, 45);
  const int32_t clip[4] = {2, 3, 27, 19};
  for (int i = 0; i < 300; ++i) {
    int32_t v[6];
    for (int32_t& c : v) c = coord(rng);
    if (i % 5 == 0) v[3] = v[1];  // a horizontal edge
    SCOPED_TRACE(testing::Message() << v[0] << "," << v[1] << " " << v[2] << "," << v[3] << " " << v[4] << "," << v[5]);
    const bool clipped = i % 2 == 0;
    if (clipped)
      engine_set_clip(clip[0], clip[1], clip[2], clip[3]);
    else
      ResetClip();
    TestSurface t(30, 22, kBackground);
    const int result = Draw(t, [&](Surface* s) { return fill_triangle(s, v[0], v[1], v[2], v[3], v[4], v[5], kInk); });
    const int32_t lim[4] = {clipped ? clip[0] : 0, clipped ? clip[1] : 0, clipped ? clip[2] : 29,
                            clipped ? clip[3] : 21};
    Points expected;
    const int32_t ymin = std::min({v[1], v[3], v[5]}), ymax = std::max({v[1], v[3], v[5]});
    const bool beside = std::max({v[0], v[2], v[4]}) < 0 || std::min({v[0], v[2], v[4]}) > 29 || ymax < 0 || ymin > 21;
    for (int32_t y = std::max(ymin, lim[1]); !beside && y <= std::min(ymax, lim[3]); ++y) {
      int64_t lo = INT64_MAX, hi = INT64_MIN;
      for (int e = 0; e < 3; ++e) {
        const int32_t xa = v[2 * e], ya = v[2 * e + 1], xb = v[(2 * e + 2) % 6], yb = v[(2 * e + 3) % 6];
        if (y < std::min(ya, yb) || y > std::max(ya, yb)) continue;
        if (ya == yb) {
          lo = std::min<int64_t>({lo, xa, xb});
          hi = std::max<int64_t>({hi, xa, xb});
          continue;
        }
        const int64_t x = int64_t(xa + double(y - ya) * double(xb - xa) / double(yb - ya) + 0.5);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
      for (int64_t x = std::max<int64_t>(lo, lim[0]); x <= std::min<int64_t>(hi, lim[2]); ++x)
        expected.insert({int32_t(x), y});
    }
    ASSERT_EQ(expected, Painted(t));
    ASSERT_EQ(expected.empty() ? 0 : 1, result);
  }
  ResetClip();
  TestSurface t(6, 6, 0x00000000);
  EXPECT_EQ(1, Draw(t, [](Surface* s) { return fill_triangle_alpha(s, 0, 0, 5, 0, 0, 5, 0x80FFFFFF); }));
  EXPECT_EQ(composite_over(0, 0x80FFFFFF), t.Get(1, 1));
  EXPECT_EQ(0u, t.Get(5, 5));
}

TEST(Draw, RefusalsAndBadSurfaces) {
  ResetClip();
  ThreadContext* context = engine_thread_context();
  TestSurface t(10, 10, kBackground);
  struct Row {
    const char* name;
    std::function<int(Surface*)> op;
  } empty[] = {
      {"fill left of the Surface", [](Surface* s) { return fill_rect(s, -9, 0, -1, 9, kInk, 0); }},
      {"exclusive single pixel", [](Surface* s) { return fill_rect(s, 3, 3, 3, 3, kInk, kDrawExclusive); }},
      {"line above the Surface", [](Surface* s) { return draw_line(s, 0, -5, 9, -1, kInk, 0); }},
      {"line crossing only the clip's outside", [](Surface* s) { return draw_line(s, 0, 0, 9, 1, kInk, kFlagClip); }},
      {"outline below", [](Surface* s) { return draw_rect(s, 0, 10, 9, 20, kInk); }},
      {"triangle right of the Surface", [](Surface* s) { return fill_triangle(s, 10, 0, 20, 5, 15, 9, kInk); }},
      {"smooth rounded rectangle with x0 = x1",
       [](Surface* s) { return fill_roundrect_smooth(s, 4, 0, 4, 9, 2, 2, kInk, 0, 0); }},
      {"gradient rounded rectangle with y0 = y1",
       [](Surface* s) { return fill_roundrect_gradient(s, 0, 4, 9, 4, 2, 2, 1, 2, 3, 4); }},
  };
  engine_set_clip(5, 5, 9, 9);
  for (const Row& row : empty) {
    SCOPED_TRACE(row.name);
    surface_lock(&t.s);
    EXPECT_EQ(0, row.op(&t.s));
    EXPECT_EQ(kResultBadSize, context->last_error);
    surface_unlock(&t.s);
  }
  ResetClip();
  EXPECT_TRUE(Painted(t).empty());
  Surface none = {};
  EXPECT_EQ(0, fill_rect(&none, 0, 0, 1, 1, kInk, 0));
  EXPECT_EQ(kResultBadArgument, context->last_error);
  EXPECT_EQ(0, draw_line(nullptr, 0, 0, 1, 1, kInk, 0));
  EXPECT_EQ(0, fill_ellipse(nullptr, 0, 0, 1, 1, kInk));
  EXPECT_EQ(0, draw_rect(nullptr, 0, 0, 1, 1, kInk));
}

}  // namespace
