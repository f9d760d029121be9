// The stretch family against a plain per-pixel reference of each filter, the filter choice, the
// same-size fall-backs, uniform sources, failures, and surface_resize's use of the stretch.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "negora/engine/blit.h"
#include "negora/engine/stretch.h"
#include "tests/engine/engine_fixture.h"

namespace {

struct Rect {
  int32_t x0, y0, x1, y1;
};

// The coordinate tables and column range the engine maps for a stretch (map_coordinates is the
// blits' own, tested with them).
struct Tables {
  std::vector<int32_t> xi, yi;
  std::vector<uint8_t> xf, yf;
  int32_t first = 0, last = -1;
};

Tables MapTables(Surface* dst, Rect d, Surface* src, Rect s) {
  ThreadContext* context = engine_thread_context();
  Tables t;
  EXPECT_EQ(1, map_coordinates(context, dst, d.x0, d.y0, d.x1, d.y1, src, s.x0, s.y0, s.x1, s.y1, &t.first, &t.last));
  t.xi.assign(context->x_index, context->x_index + 65537);
  t.yi.assign(context->y_index, context->y_index + 65537);
  t.xf.assign(context->x_fraction, context->x_fraction + 65537);
  t.yf.assign(context->y_fraction, context->y_fraction + 65537);
  return t;
}

uint32_t Channel(uint32_t p, int k) { return (p >> (8 * k)) & 255; }

// Reference filters, written per pixel and per channel from the filters' definitions. Each returns
// false for a row the filter skips.
struct Reference {
  std::vector<uint32_t> src;
  int32_t w, h;
  const Tables& t;
  uint32_t At(int32_t x, int32_t y) const { return src[size_t(y) * w + x]; }
  int32_t Clamp(int32_t v, int32_t last) const { return v < 0 ? 0 : v > last ? last : v; }

  // Boxes: rows previous last + 1 .. y_index[y + 1] - 1, columns likewise from x_index.
  int32_t PrevRow(int32_t row_first) const { return std::max(t.yi[row_first] - 1, -1); }
  int32_t PrevCol() const { return std::max(t.xi[t.first] - 1, -1); }

  bool FourSample(int32_t y, int32_t* prev_row, std::vector<uint32_t>* out) const {
    const int32_t lr = t.yi[y + 1] - 1;
    const int32_t prev = *prev_row;
    const bool inside = lr >= 0 && lr < h;
    *prev_row = inside ? lr : std::max(prev, lr);
    if (!inside) return false;
    const int32_t mr = std::min((prev + lr + 1) >> 1, h - 1);
    int32_t pc = PrevCol();
    out->clear();
    for (int32_t x = t.first; x <= t.last; ++x) {
      const int32_t lc = std::max(t.xi[x + 1] - 1, 0);
      const int32_t mc = (pc + lc + 1) >> 1;
      pc = lc;
      const uint32_t s[4] = {At(Clamp(mc, w - 1), mr), At(Clamp(lc, w - 1), mr), At(Clamp(mc, w - 1), lr),
                             At(Clamp(lc, w - 1), lr)};
      uint32_t f = 0;
      for (int k = 0; k < 4; ++k) {
        f |= ((Channel(s[0], k) + Channel(s[1], k) + Channel(s[2], k) + Channel(s[3], k)) >> 2) << (8 * k);
      }
      out->push_back(f);
    }
    return true;
  }

  bool Box(int32_t y, int32_t* prev_row, std::vector<uint32_t>* out) const {
    const int32_t lr = t.yi[y + 1] - 1;
    const int32_t prev = *prev_row;
    const bool inside = lr >= 0 && lr < h;
    *prev_row = inside ? lr : std::max(prev, lr);
    if (!inside) return false;
    int32_t pc = PrevCol();
    out->clear();
    for (int32_t x = t.first; x <= t.last; ++x) {
      const int32_t lc = std::max(t.xi[x + 1] - 1, 0);
      uint64_t sum[4] = {}, n = 0;
      for (int32_t r = std::max(prev + 1, 0); r <= std::min(lr, h - 1); ++r) {
        for (int32_t c = std::max(pc + 1, 0); c <= std::min(lc, w - 1); ++c) {
          for (int k = 0; k < 4; ++k) sum[k] += Channel(At(c, r), k);
          ++n;
        }
      }
      uint32_t f = 0;
      if (n <= 1) {
        f = At(Clamp(lc, w - 1), lr);
      } else {
        for (int k = 0; k < 4; ++k) f |= uint32_t(sum[k] / n) << (8 * k);
      }
      pc = lc;
      out->push_back(f);
    }
    return true;
  }

  bool Bilinear(int32_t y, std::vector<uint32_t>* out) const {
    const int32_t r = t.yi[y];
    if (r < 0 || r >= h) return false;
    const int32_t r2 = r < h - 1 ? r + 1 : r;
    const uint32_t fy = t.yf[y];
    out->clear();
    for (int32_t x = t.first; x <= t.last; ++x) {
      const int32_t c = t.xi[x], c2 = c < w - 1 ? c + 1 : c;
      const uint32_t fx = t.xf[x], g = (fx * fy) >> 8;
      const uint32_t wt[4] = {256 - fx - fy + g, fx - g, fy - g, g};
      const uint32_t p[4] = {At(c, r), At(c2, r), At(c, r2), At(c2, r2)};
      uint32_t f = 0;
      for (int k = 0; k < 4; ++k) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v += Channel(p[i], k) * wt[i];
        f |= (v >> 8) << (8 * k);
      }
      out->push_back(f);
    }
    return true;
  }

  static int Cubic(float y0, float y1, float y2, float y3, float t) {
    const float a0 = y3 - y2 - y0 + y1, a1 = y0 - y1 - a0, a2 = y2 - y0, a3 = y1;
    const float v = a0 * (t * t * t) + a1 * (t * t) + a2 * t + a3;
    const float r = std::nearbyint(v);
    return r < 0 ? 0 : r > 255 ? 255 : int(r);
  }

  bool Bicubic(int32_t y, std::vector<uint32_t>* out) const {
    const int32_t r = t.yi[y];
    if (r < 0 || r >= h) return false;
    const float ty = float(t.yf[y]) / 256;
    out->clear();
    for (int32_t x = t.first; x <= t.last; ++x) {
      const int32_t c = t.xi[x];
      const float tx = float(t.xf[x]) / 256;
      uint32_t f = 0;
      for (int k = 0; k < 4; ++k) {
        float rows[4];
        for (int i = 0; i < 4; ++i) {
          const int32_t rr = Clamp(r - 1 + i, h - 1);
          float s[4];
          for (int j = 0; j < 4; ++j) s[j] = float(Channel(At(Clamp(c - 1 + j, w - 1), rr), k));
          rows[i] = float(Cubic(s[0], s[1], s[2], s[3], tx));
        }
        f |= uint32_t(Cubic(rows[0], rows[1], rows[2], rows[3], ty)) << (8 * k);
      }
      out->push_back(f);
    }
    return true;
  }
};

// Runs the reference filter over the destination rectangle (frame rows without clipping) and
// calls put(x, y, f) for each filtered pixel.
void ReferenceStretch(StretchFilter filter, TestSurface& dst, Rect d, TestSurface& src, Rect s,
                      const std::function<void(int32_t, int32_t, uint32_t)>& put) {
  const Tables t = MapTables(&dst.s, d, &src.s, s);
  const Reference ref{src.Pixels(), src.s.width, src.s.height, t};
  const int32_t row_first = std::max(d.y0, 0), row_last = std::min(d.y1, dst.s.height - 1);
  int32_t prev_row = ref.PrevRow(row_first);
  std::vector<uint32_t> out;
  for (int32_t y = row_first; y <= row_last; ++y) {
    bool ok = false;
    switch (filter) {
      case kStretchFourSample:
        ok = ref.FourSample(y, &prev_row, &out);
        break;
      case kStretchBoxFloat:
      case kStretchBoxInteger:
        ok = ref.Box(y, &prev_row, &out);
        break;
      case kStretchBilinear:
        ok = ref.Bilinear(y, &out);
        break;
      case kStretchBicubic:
        ok = ref.Bicubic(y, &out);
        break;
      default:
        break;
    }
    if (!ok) continue;
    for (int32_t x = t.first; x <= t.last; ++x) put(x, y, out[size_t(x - t.first)]);
  }
}

enum Member { kCopy, kAlpha, kRop, kRopAlpha, kLayer };

int RunMember(Member m, TestSurface& dst, Rect d, TestSurface& src, Rect s, int32_t flags, int32_t rop, int32_t b) {
  switch (m) {
    case kCopy:
      return stretch_copy(&dst.s, d.x0, d.y0, d.x1, d.y1, &src.s, s.x0, s.y0, s.x1, s.y1, flags);
    case kAlpha:
      return stretch_alpha(&dst.s, d.x0, d.y0, d.x1, d.y1, &src.s, s.x0, s.y0, s.x1, s.y1, flags);
    case kRop:
      return stretch_rop(&dst.s, d.x0, d.y0, d.x1, d.y1, &src.s, s.x0, s.y0, s.x1, s.y1, rop, flags);
    case kRopAlpha:
      return stretch_rop_alpha(&dst.s, d.x0, d.y0, d.x1, d.y1, &src.s, s.x0, s.y0, s.x1, s.y1, rop, flags);
    case kLayer:
      return stretch_layer(&dst.s, d.x0, d.y0, d.x1, d.y1, &src.s, s.x0, s.y0, s.x1, s.y1, b, rop, flags);
  }
  return -1;
}

// What a member makes of destination pixel d and filtered pixel f (the blits' per-pixel rules).
uint32_t Combine(Member m, uint32_t d, uint32_t f, int32_t flags, int32_t rop, int32_t b, int32_t x, int32_t y) {
  ThreadContext* context = engine_thread_context();
  const RopEnv env = rop_env(context);
  switch (m) {
    case kCopy:
      return f;
    case kAlpha:
      return composite(flags & 15, d, f);
    case kRop:
      return rop_pixel(rop, d, f, env, x, y);
    case kRopAlpha:
      return rop_alpha_pixel(rop, d, f, px_t(f), env, x, y, 0);
    case kLayer:
      transparency_ramp_build(context, b);
      return rop_alpha_pixel(rop, d, f, context->transparency_ramp[px_t(f)], env, x, y, 1);
  }
  return 0;
}

struct Case {
  const char* name;
  Member member;
  int32_t src_w, src_h;
  Rect s;
  int32_t dst_w, dst_h;
  Rect d;
  int32_t flags, rop, b;
  StretchFilter filter;  // the filter this member must pick
};

TEST(Stretch, EveryMemberPicksItsFilterAndMatchesTheReference) {
  const Case cases[] = {
      {"200x100 to 100x50, four-sample",
       kCopy,
       200,
       100,
       {0, 0, 199, 99},
       100,
       50,
       {0, 0, 99, 49},
       0,
       0,
       0,
       kStretchFourSample},
      {"200x100 to 100x50 hq copy: box",
       kCopy,
       200,
       100,
       {0, 0, 199, 99},
       100,
       50,
       {0, 0, 99, 49},
       0x200,
       0,
       0,
       kStretchBoxFloat},
      {"200x100 to 100x50 hq rop: box",
       kRop,
       200,
       100,
       {0, 0, 199, 99},
       100,
       50,
       {0, 0, 99, 49},
       0x200,
       kRopAdd,
       0,
       kStretchBoxInteger},
      {"150x100 to 100x80 hq copy: bicubic",
       kCopy,
       150,
       100,
       {0, 0, 149, 99},
       100,
       80,
       {0, 0, 99, 79},
       0x200,
       0,
       0,
       kStretchBicubic},
      {"150x100 to 100x80 hq alpha: bicubic",
       kAlpha,
       150,
       100,
       {0, 0, 149, 99},
       100,
       80,
       {0, 0, 99, 79},
       0x200,
       0,
       0,
       kStretchBicubic},
      {"150x100 to 100x80 hq rop: four-sample",
       kRop,
       150,
       100,
       {0, 0, 149, 99},
       100,
       80,
       {0, 0, 99, 79},
       0x200,
       kRopSub,
       0,
       kStretchFourSample},
      {"150x100 to 100x80 without hq",
       kAlpha,
       150,
       100,
       {0, 0, 149, 99},
       100,
       80,
       {0, 0, 99, 79},
       1,
       0,
       0,
       kStretchFourSample},
      {"10x10 to 40x40: bilinear", kCopy, 10, 10, {0, 0, 9, 9}, 40, 40, {0, 0, 39, 39}, 0, 0, 0, kStretchBilinear},
      {"10x10 to 40x40 hq copy: bicubic",
       kCopy,
       10,
       10,
       {0, 0, 9, 9},
       40,
       40,
       {0, 0, 39, 39},
       0x200,
       0,
       0,
       kStretchBicubic},
      {"10x10 to 40x40 hq rop alpha: bilinear",
       kRopAlpha,
       10,
       10,
       {0, 0, 9, 9},
       40,
       40,
       {0, 0, 39, 39},
       0x200,
       kRopMul,
       0,
       kStretchBilinear},
      {"10x10 to 40x40 hq layer: bilinear",
       kLayer,
       10,
       10,
       {0, 0, 9, 9},
       40,
       40,
       {0, 0, 39, 39},
       0x200,
       kRopDiff,
       77,
       kStretchBilinear},
      {"uneven boxes 97x61 to 13x7 hq",
       kCopy,
       97,
       61,
       {0, 0, 96, 60},
       13,
       7,
       {0, 0, 12, 6},
       0x200,
       0,
       0,
       kStretchBoxFloat},
      {"uneven four-sample 97x61 to 13x7",
       kRopAlpha,
       97,
       61,
       {0, 0, 96, 60},
       13,
       7,
       {0, 0, 12, 6},
       0,
       kRopScrn,
       0,
       kStretchFourSample},
      {"beyond 64: integer box", kAlpha, 300, 20, {0, 0, 299, 19}, 4, 5, {0, 0, 3, 4}, 0x200, 0, 0, kStretchBoxInteger},
      {"enlarge one way, reduce the other",
       kCopy,
       100,
       10,
       {0, 0, 99, 9},
       50,
       40,
       {0, 0, 49, 39},
       0,
       0,
       0,
       kStretchBilinear},
      {"layer reduction",
       kLayer,
       64,
       64,
       {0, 0, 63, 63},
       20,
       20,
       {0, 0, 19, 19},
       0x200,
       kRopMax,
       120,
       kStretchBoxInteger},
      {"source part and offset destination",
       kAlpha,
       80,
       60,
       {10, 5, 69, 44},
       50,
       40,
       {-7, 3, 31, 50},
       0x200,
       0,
       0,
       kStretchBicubic},
      {"source rectangle beyond the source",
       kCopy,
       40,
       30,
       {-10, -6, 49, 35},
       30,
       30,
       {2, 2, 25, 21},
       0,
       0,
       0,
       kStretchFourSample},
      {"source rectangle beyond, hq box",
       kCopy,
       40,
       30,
       {-10, -6, 49, 35},
       30,
       30,
       {2, 2, 17, 13},
       0x200,
       0,
       0,
       kStretchBoxFloat},
      {"enlarge beyond the source",
       kRop,
       12,
       9,
       {-3, -2, 14, 11},
       40,
       40,
       {0, 0, 39, 39},
       0x200,
       kRopXor,
       0,
       kStretchBilinear},
  };
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int full = c.member == kCopy || c.member == kAlpha;
    EXPECT_EQ(c.filter,
              stretch_choose_filter(c.d.x0, c.d.y0, c.d.x1, c.d.y1, c.s.x0, c.s.y0, c.s.x1, c.s.y1, c.flags, full));
    TestSurface src(c.src_w, c.src_h), dst(c.dst_w, c.dst_h);
    src.FillRandom(rng);
    dst.FillRandom(rng);
    std::vector<uint32_t> expected = dst.Pixels();
    const std::vector<uint32_t> before = expected;
    ReferenceStretch(c.filter, dst, c.d, src, c.s, [&](int32_t x, int32_t y, uint32_t f) {
      uint32_t& p = expected[size_t(y) * c.dst_w + x];
      p = Combine(c.member, before[size_t(y) * c.dst_w + x], f, c.flags, c.rop, c.b, x, y);
    });
    ASSERT_EQ(1, RunMember(c.member, dst, c.d, src, c.s, c.flags, c.rop, c.b));
    EXPECT_EQ(expected, dst.Pixels());
    EXPECT_EQ(0, src.s.lock_count);
    EXPECT_EQ(0, dst.s.lock_count);
  }
}

TEST(Stretch, HalfSizeReductionIsTheMeanOfEachTwoByTwoBlock) {
  std::mt19937 rng(11);
  TestSurface src(200, 100), dst(100, 50);
  src.FillRandom(rng);
  for (int32_t flags : {0, 0x200}) {
    SCOPED_TRACE(flags);
    ASSERT_EQ(1, stretch_copy(&dst.s, 0, 0, 99, 49, &src.s, 0, 0, 199, 99, flags));
    for (int32_t y = 0; y < 50; y += 7) {
      for (int32_t x = 0; x < 100; x += 3) {
        uint32_t expected = 0;
        for (int k = 0; k < 4; ++k) {
          const uint32_t sum = Channel(src.Get(2 * x, 2 * y), k) + Channel(src.Get(2 * x + 1, 2 * y), k) +
                               Channel(src.Get(2 * x, 2 * y + 1), k) + Channel(src.Get(2 * x + 1, 2 * y + 1), k);
          expected |= (sum / 4) << (8 * k);
        }
        ASSERT_EQ(expected, dst.Get(x, y)) << x << "," << y;
      }
    }
  }
}

TEST(Stretch, SameSizeFallsBackToTheBlits) {
  std::mt19937 rng(3);
  TestSurface src(30, 20);
  src.FillRandom(rng);
  const Rect s = {3, 2, 22, 17}, d = {5, -4, 24, 11};
  for (Member m : {kCopy, kAlpha, kRop, kRopAlpha, kLayer}) {
    SCOPED_TRACE(int(m));
    TestSurface a(26, 16), b(26, 16);
    a.FillRandom(rng);
    b.Load(a.Pixels());
    ASSERT_EQ(1, RunMember(m, a, d, src, s, 0x200 | 1, kRopOver, 90));
    switch (m) {
      case kCopy:
        blit_copy(&b.s, d.x0, d.y0, d.x1, d.y1, &src.s, s.x0, s.y0, s.x1, s.y1, 0x201);
        break;
      case kAlpha:
        blit_alpha(&b.s, d.x0, d.y0, d.x1, d.y1, &src.s, s.x0, s.y0, s.x1, s.y1, 0x201);
        break;
      case kRop:
        blit_rop(&b.s, d.x0, d.y0, d.x1, d.y1, &src.s, s.x0, s.y0, s.x1, s.y1, kRopOver, 0x201);
        break;
      case kRopAlpha:
        blit_rop_alpha(&b.s, d.x0, d.y0, d.x1, d.y1, &src.s, s.x0, s.y0, s.x1, s.y1, kRopOver, 0x201);
        break;
      case kLayer:
        blit_layer(&b.s, d.x0, d.y0, d.x1, d.y1, &src.s, s.x0, s.y0, s.x1, s.y1, 90, kRopOver, 0x201);
        break;
    }
    EXPECT_EQ(b.Pixels(), a.Pixels());
  }
}

TEST(Stretch, CodeZeroAndLayerTransparencyChooseTheOtherMembers) {
  std::mt19937 rng(5);
  TestSurface src(150, 100);
  src.FillRandom(rng);
  // stretch_rop with code 0 is stretch_copy (bicubic with 0x200); stretch_layer with b = 0 is
  // stretch_rop_alpha, and with code 0 that is stretch_alpha.
  TestSurface a(100, 80), b(100, 80, 0x11223344);
  ASSERT_EQ(1, stretch_rop(&a.s, 0, 0, 99, 79, &src.s, 0, 0, 149, 99, kRopCopy, 0x200));
  ASSERT_EQ(1, stretch_copy(&b.s, 0, 0, 99, 79, &src.s, 0, 0, 149, 99, 0x200));
  EXPECT_EQ(b.Pixels(), a.Pixels());
  a.Fill(0x40102030);
  b.Fill(0x40102030);
  ASSERT_EQ(1, stretch_layer(&a.s, 0, 0, 99, 79, &src.s, 0, 0, 149, 99, 0, kRopCopy, 0x200));
  ASSERT_EQ(1, stretch_alpha(&b.s, 0, 0, 99, 79, &src.s, 0, 0, 149, 99, 0x200));
  EXPECT_EQ(b.Pixels(), a.Pixels());
  // b outside 0..254 draws nothing and succeeds.
  const std::vector<uint32_t> before = a.Pixels();
  EXPECT_EQ(1, stretch_layer(&a.s, 0, 0, 99, 79, &src.s, 0, 0, 149, 99, 255, kRopAdd, 0));
  EXPECT_EQ(1, stretch_layer(&a.s, 0, 0, 99, 79, &src.s, 0, 0, 149, 99, -1, kRopAdd, 0));
  EXPECT_EQ(before, a.Pixels());
}

TEST(Stretch, UniformSourcesStayUniformUnderEveryFilter) {
  struct Row {
    const char* name;
    int32_t sw, sh, dw, dh, flags;
  } rows[] = {
      {"four-sample", 37, 29, 11, 13, 0},         {"box float", 37, 29, 11, 13, 0x200},
      {"box integer", 200, 9, 3, 2, 0x200},       {"bilinear", 7, 5, 31, 23, 0},
      {"bicubic enlarging", 7, 5, 31, 23, 0x200}, {"bicubic reducing", 30, 20, 17, 13, 0x200},
      {"1x1 enlarged", 1, 1, 23, 17, 0},          {"1x1 enlarged hq", 1, 1, 23, 17, 0x200},
      {"box of three 255s", 3, 1, 1, 1, 0x200},
  };
  for (const Row& row : rows) {
    for (uint32_t value : {0xFFFFFFFFu, 0x00000000u, 0x80FF7F01u, 0x12345678u}) {
      SCOPED_TRACE(row.name);
      TestSurface src(row.sw, row.sh, value), dst(row.dw, row.dh, 0x5A5A5A5A);
      ASSERT_EQ(1, stretch_copy(&dst.s, 0, 0, row.dw - 1, row.dh - 1, &src.s, 0, 0, row.sw - 1, row.sh - 1, row.flags));
      for (uint32_t p : dst.Pixels()) ASSERT_EQ(value, p);
      dst.Fill(0x5A5A5A5A);
      ASSERT_EQ(1, stretch_rop(&dst.s, 0, 0, row.dw - 1, row.dh - 1, &src.s, 0, 0, row.sw - 1, row.sh - 1, kRopOr,
                               row.flags));
      for (uint32_t p : dst.Pixels()) ASSERT_EQ(value | 0x5A5A5A5Au, p);
    }
  }
}

TEST(Stretch, WholePhotoIntoOnePixelAveragesWithoutOverflow) {
  // 17.2 million pixels of 255 sum to more than 2^32 per channel.
  TestSurface src(4200, 4100, 0x00FFFFFF), dst(1, 1, 0);
  ASSERT_EQ(1, stretch_copy(&dst.s, 0, 0, 0, 0, &src.s, 0, 0, 4199, 4099, 0x200));
  EXPECT_EQ(0x00FFFFFFu, dst.Get(0, 0));
}

TEST(Stretch, FailuresAndEmptyClips) {
  TestSurface src(20, 20, 0x00AABBCC), dst(10, 10, 0x01020304);
  ThreadContext* context = engine_thread_context();
  struct Row {
    const char* name;
    Rect d, s;
    int expected, error;
  } rows[] = {
      {"inverted destination", {9, 0, 0, 9}, {0, 0, 19, 19}, 0, kResultBadSize},
      {"inverted source", {0, 0, 9, 9}, {0, 19, 19, 0}, 0, kResultBadSize},
      {"source columns left of the source", {0, 0, 9, 9}, {-40, 0, -21, 19}, 0, kResultBadSize},
      {"source columns right of the source", {0, 0, 9, 9}, {20, 0, 39, 19}, 0, kResultBadSize},
      {"destination outside", {20, 20, 29, 29}, {0, 0, 19, 19}, 1, kResultOk},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (int32_t flags : {0, 0x200}) {
      EXPECT_EQ(row.expected, stretch_copy(&dst.s, row.d.x0, row.d.y0, row.d.x1, row.d.y1, &src.s, row.s.x0, row.s.y0,
                                           row.s.x1, row.s.y1, flags));
      EXPECT_EQ(row.error, context->last_error);
    }
  }
  EXPECT_EQ(0, stretch_alpha(nullptr, 0, 0, 9, 9, &src.s, 0, 0, 19, 19, 0));
  Surface empty = {};
  EXPECT_EQ(0, stretch_rop(&dst.s, 0, 0, 9, 9, &empty, 0, 0, 19, 19, kRopAdd, 0));
  engine_set_clip(50, 50, 60, 60);
  EXPECT_EQ(1, stretch_copy(&dst.s, 0, 0, 9, 9, &src.s, 0, 0, 19, 19, 0x300));
  engine_set_clip(0, 0, 65535, 65535);
  for (uint32_t p : dst.Pixels()) EXPECT_EQ(0x01020304u, p);
  EXPECT_EQ(0, src.s.lock_count);
  EXPECT_EQ(0, dst.s.lock_count);
}

TEST(Stretch, ResizeUsesTheFilteredStretch) {
  std::mt19937 rng(9);
  for (int32_t quality : {0, 2}) {
    SCOPED_TRACE(quality);
    TestSurface t(150, 100), copy(150, 100), expected(100, 80);
    t.FillRandom(rng);
    copy.Load(t.Pixels());
    ASSERT_EQ(1, stretch_copy(&expected.s, 0, 0, 99, 79, &copy.s, 0, 0, 149, 99, quality == 2 ? 0x200 : 0));
    ASSERT_EQ(1, surface_resize(&t.s, 100, 80, quality));
    EXPECT_EQ(expected.Pixels(), t.Pixels());
  }
}

}  // namespace
