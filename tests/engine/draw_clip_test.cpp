// No drawing or stretching operation writes outside its Surface, nor outside the clip rectangle when
// it honours it, whatever the coordinates: random operations on a Surface that wraps the middle of a
// larger buffer, whose border (and, for clipped operations, everything outside the clip) must stay
// as it was. Natively this runs under AddressSanitizer, which also catches reads beyond the buffer.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "negora/engine/draw.h"
#include "negora/engine/pixel.h"
#include "negora/engine/stretch.h"
#include "tests/engine/engine_fixture.h"

namespace {

constexpr int32_t kW = 37, kH = 29, kGuard = 6;
constexpr int32_t kPitch = kW + 2 * kGuard;
constexpr int32_t kRows = kH + 2 * kGuard;

struct Guarded {
  std::vector<uint32_t> buffer = std::vector<uint32_t>(size_t(kPitch) * kRows);
  Surface s = {};
  Guarded() { EXPECT_EQ(1, surface_virtualize(&s, kW, kH, kPitch, buffer.data() + kGuard * kPitch + kGuard)); }
  ~Guarded() { surface_destroy(&s); }
  // Buffer position of Surface pixel (x, y); false for border positions.
  static bool Inside(size_t i, int32_t* x, int32_t* y) {
    *x = int32_t(i % kPitch) - kGuard;
    *y = int32_t(i / kPitch) - kGuard;
    return *x >= 0 && *x < kW && *y >= 0 && *y < kH;
  }
};

struct Op {
  const char* name;
  int honours_clip;  // 0 never, 1 with flag 0x100, 2 always
  std::function<void(Surface*, const int32_t* v, int32_t flags, uint32_t colour, Surface* source)> run;
};

TEST(DrawClip, NothingIsWrittenOutsideTheSurfaceOrTheClip) {
  std::mt19937 rng(2024);
  Path path = {};
  path_reset(&path);
  TestSurface source(23, 17);
  source.FillRandom(rng);
  const Op ops[] = {
      {"fill_rect", 1,
       [](Surface* s, const int32_t* v, int32_t f, uint32_t c, Surface*) {
         fill_rect(s, v[0], v[1], v[2], v[3], c, f);
       }},
      {"fill_rect_alpha", 1,
       [](Surface* s, const int32_t* v, int32_t f, uint32_t c, Surface*) {
         fill_rect_alpha(s, v[0], v[1], v[2], v[3], c, f | kDrawForceBlend);
       }},
      {"fill_rect_rop", 1,
       [](Surface* s, const int32_t* v, int32_t f, uint32_t c, Surface*) {
         fill_rect_rop(s, v[0], v[1], v[2], v[3], c, v[4] & 31, f);
       }},
      {"fill_rect_gradient", 1,
       [](Surface* s, const int32_t* v, int32_t f, uint32_t c, Surface*) {
         fill_rect_gradient(s, v[0], v[1], v[2], v[3], c, ~c, c >> 3, c << 3, f);
       }},
      {"fill_rect_gradient_alpha", 1,
       [](Surface* s, const int32_t* v, int32_t f, uint32_t c, Surface*) {
         fill_rect_gradient_alpha(s, v[0], v[1], v[2], v[3], c, ~c, c >> 3, c << 3, f);
       }},
      {"fill_rect_gradient_rop", 1,
       [](Surface* s, const int32_t* v, int32_t f, uint32_t c, Surface*) {
         fill_rect_gradient_rop(s, v[0], v[1], v[2], v[3], c, ~c, c >> 3, c << 3, v[4] & 31, f);
       }},
      {"fill_ellipse", 0,
       [](Surface* s, const int32_t* v, int32_t, uint32_t c, Surface*) { fill_ellipse(s, v[0], v[1], v[2], v[3], c); }},
      {"fill_ellipse_alpha", 0,
       [](Surface* s, const int32_t* v, int32_t, uint32_t c, Surface*) {
         fill_ellipse_alpha(s, v[0], v[1], v[2], v[3], c);
       }},
      {"fill_ellipse_radial_alpha", 0,
       [](Surface* s, const int32_t* v, int32_t, uint32_t c, Surface*) {
         fill_ellipse_radial_alpha(s, v[0], v[1], v[2], v[3], c, ~c);
       }},
      {"fill_ellipse_rop", 0,
       [](Surface* s, const int32_t* v, int32_t, uint32_t c, Surface*) {
         fill_ellipse_rop(s, v[0], v[1], v[2], v[3], c, ~c, v[4] & 31);
       }},
      {"fill_ellipse_smooth", 0,
       [](Surface* s, const int32_t* v, int32_t, uint32_t c, Surface*) {
         fill_ellipse_smooth(s, v[0], v[1], v[2], v[3], c);
       }},
      {"draw_ellipse_smooth", 0,
       [](Surface* s, const int32_t* v, int32_t, uint32_t c, Surface*) {
         draw_ellipse_smooth(s, v[0], v[1], v[2], v[3], v[5] & 15, c);
       }},
      {"fill_roundrect_smooth", 1,
       [](Surface* s, const int32_t* v, int32_t f, uint32_t c, Surface*) {
         fill_roundrect_smooth(s, v[0], v[1], v[2], v[3], v[5], v[6], c, v[4] & 31, f);
       }},
      {"fill_roundrect_gradient", 0,
       [](Surface* s, const int32_t* v, int32_t, uint32_t c, Surface*) {
         fill_roundrect_gradient(s, v[0], v[1], v[2], v[3], v[5], v[6], c, ~c, c >> 3, c << 3);
       }},
      {"fill_roundrect_gradient_alpha", 0,
       [](Surface* s, const int32_t* v, int32_t, uint32_t c, Surface*) {
         fill_roundrect_gradient_alpha(s, v[0], v[1], v[2], v[3], v[5], v[6], c, ~c, c >> 3, c << 3);
       }},
      {"fill_triangle", 2,
       [](Surface* s, const int32_t* v, int32_t, uint32_t c, Surface*) {
         fill_triangle(s, v[0], v[1], v[2], v[3], v[5], v[6], c);
       }},
      {"fill_triangle_alpha", 2,
       [](Surface* s, const int32_t* v, int32_t, uint32_t c, Surface*) {
         fill_triangle_alpha(s, v[0], v[1], v[2], v[3], v[5], v[6], c);
       }},
      {"draw_line", 1,
       [](Surface* s, const int32_t* v, int32_t f, uint32_t c, Surface*) {
         draw_line(s, v[0], v[1], v[2], v[3], c, f);
       }},
      {"draw_line_alpha", 1,
       [](Surface* s, const int32_t* v, int32_t f, uint32_t c, Surface*) {
         draw_line_alpha(s, v[0], v[1], v[2], v[3], c, f);
       }},
      {"draw_line_rop", 1,
       [](Surface* s, const int32_t* v, int32_t f, uint32_t c, Surface*) {
         draw_line_rop(s, v[0], v[1], v[2], v[3], c, v[4] & 31, f);
       }},
      {"draw_line_smooth", 0,
       [](Surface* s, const int32_t* v, int32_t, uint32_t c, Surface*) {
         draw_line_smooth(s, v[0], v[1], v[2], v[3], v[5] & 31, c);
       }},
      {"draw_rect", 2,
       [](Surface* s, const int32_t* v, int32_t, uint32_t c, Surface*) { draw_rect(s, v[0], v[1], v[2], v[3], c); }},
      {"draw_rect_alpha", 2,
       [](Surface* s, const int32_t* v, int32_t, uint32_t c, Surface*) {
         draw_rect_alpha(s, v[0], v[1], v[2], v[3], c);
       }},
      {"stretch_copy", 1,
       [](Surface* s, const int32_t* v, int32_t f, uint32_t, Surface* src) {
         stretch_copy(s, v[0], v[1], v[2], v[3], src, v[5], v[6], v[7], v[8], f);
       }},
      {"stretch_alpha", 1,
       [](Surface* s, const int32_t* v, int32_t f, uint32_t, Surface* src) {
         stretch_alpha(s, v[0], v[1], v[2], v[3], src, v[5], v[6], v[7], v[8], f);
       }},
      {"stretch_rop", 1,
       [](Surface* s, const int32_t* v, int32_t f, uint32_t, Surface* src) {
         stretch_rop(s, v[0], v[1], v[2], v[3], src, v[5], v[6], v[7], v[8], v[4] & 31, f);
       }},
      {"stretch_layer", 1,
       [](Surface* s, const int32_t* v, int32_t f, uint32_t, Surface* src) {
         stretch_layer(s, v[0], v[1], v[2], v[3], src, v[5], v[6], v[7], v[8], v[4] & 255, v[4] & 31, f);
       }},
  };
  auto coordinate = [&rng](int kind) -> int32_t {
    switch (kind) {
      case 0:
        return int32_t(rng() % 81) - 20;  // around the Surface
      case 1:
        return int32_t(rng() % 2001) - 1000;  // well outside
      case 2:
        return int32_t(rng());  // anywhere in 32 bits
      default:
        return (rng() & 1) ? INT32_MAX : INT32_MIN;
    }
  };
  const int runs_per_op = 300;
  for (const Op& op : ops) {
    SCOPED_TRACE(op.name);
    for (int run = 0; run < runs_per_op; ++run) {
      Guarded g;
      for (uint32_t& p : g.buffer) p = TestSurface::RandomPixel(rng);
      const std::vector<uint32_t> before = g.buffer;
      const int kind = run % 10 < 6 ? 0 : run % 10 < 8 ? 1 : run % 10 < 9 ? 2 : 3;
      int32_t v[9];
      for (int32_t& c : v) c = coordinate(rng() % 4 == 0 ? kind : 0);
      // Degenerate shapes (a single column or row) take paths of their own.
      if (rng() % 8 == 0) v[2] = v[0];
      if (rng() % 8 == 0) v[3] = v[1];
      v[4] = int32_t(rng());
      v[5] = op.name[0] == 's' ? coordinate(0) : coordinate(kind);  // stretch sources stay near
      if (kind == 0) {
        v[5] &= 63;
        v[6] &= 15;
      }
      const int32_t clip[4] = {int32_t(rng() % 50) - 5, int32_t(rng() % 40) - 5, int32_t(rng() % 50) - 5,
                               int32_t(rng() % 40) - 5};
      engine_set_clip(clip[0], clip[1], clip[2], clip[3]);
      const int32_t flags =
          (rng() & 1 ? kFlagClip : 0) | (rng() & 1 ? kDrawExclusive : 0) | (rng() & 1 ? kFlagHighQuality : 0);
      const uint32_t colour = TestSurface::RandomPixel(rng);
      surface_lock(&g.s);
      op.run(&g.s, v, flags, colour, &source.s);
      surface_unlock(&g.s);
      const bool clipped = op.honours_clip == 2 || (op.honours_clip == 1 && (flags & kFlagClip));
      for (size_t i = 0; i < g.buffer.size(); ++i) {
        int32_t x = 0, y = 0;
        const bool inside = Guarded::Inside(i, &x, &y);
        const bool allowed = inside && (!clipped || (x >= clip[0] && x <= clip[2] && y >= clip[1] && y <= clip[3]));
        if (!allowed && g.buffer[i] != before[i]) {
          FAIL() << "wrote (" << x << ", " << y << ") with " << v[0] << "," << v[1] << "," << v[2] << "," << v[3]
                 << " extra " << v[5] << "," << v[6] << "," << v[7] << "," << v[8] << " flags " << flags << " clip "
                 << clip[0] << "," << clip[1] << "," << clip[2] << "," << clip[3];
        }
      }
    }
  }
  // The Path strokes: random points, some far away, pen up here and there.
  for (int run = 0; run < 300; ++run) {
    Guarded g;
    for (uint32_t& p : g.buffer) p = TestSurface::RandomPixel(rng);
    const std::vector<uint32_t> before = g.buffer;
    path_reset(&path);
    const int points = 1 + int(rng() % 12);
    for (int i = 0; i < points; ++i) {
      const int kind = rng() % 8 == 0 ? int(rng() % 4) : 0;
      path_add(&path, coordinate(kind), coordinate(kind));
      path.points[path.count - 1].pen_up = rng() % 5 == 0;
    }
    const int32_t width = rng() % 10 == 0 ? int32_t(rng() % 5000) : int32_t(rng() % 9) - 2;
    switch (run % 3) {
      case 0:
        path_stroke(&g.s, &path, width, TestSurface::RandomPixel(rng));
        break;
      case 1:
        path_stroke_smooth(&g.s, &path, width, TestSurface::RandomPixel(rng));
        break;
      default:
        path_stroke_curve(&g.s, &path, width, int32_t(rng() % 60) - 10);
        break;
    }
    for (size_t i = 0; i < g.buffer.size(); ++i) {
      int32_t x = 0, y = 0;
      if (!Guarded::Inside(i, &x, &y)) {
        ASSERT_EQ(before[i], g.buffer[i]) << "path stroke " << run % 3;
      }
    }
  }
  engine_set_clip(0, 0, 65535, 65535);
  path_free(&path);
}

}  // namespace
