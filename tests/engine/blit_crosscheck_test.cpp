// Randomised cross-check: every blit (block copies, equal-width rows, gathered rows, the SSE2
// paths, the opaque and transparent short cuts) against a plain per-pixel reference written here
// from the definitions, on random Surfaces, rectangles, clips and codes.
#include <gtest/gtest.h>

#include <cmath>

#include "negora/engine/blit.h"
#include "negora/engine/colour.h"
#include "tests/engine/engine_fixture.h"

namespace {

int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

uint32_t Ch(uint32_t p, int i) { return (p >> (8 * i)) & 255; }
uint32_t W(uint32_t v) { return v + (v >> 7); }
uint32_t Mix(uint32_t a, uint32_t b, uint32_t w) {
  return uint32_t(int64_t(a) + FloorDiv(int64_t(w) * (int64_t(b) - int64_t(a)), 256));
}
uint32_t Pack(const uint32_t c[4]) { return c[0] | c[1] << 8 | c[2] << 16 | c[3] << 24; }
uint32_t Clamp(int64_t v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); }

uint32_t TableValue(int code, int64_t d, int64_t s) {
  switch (code) {
    case 9:
      return Clamp((256 * d) / (s + 1));
    case 18:
      return Clamp(d <= 127 ? (2 * d * s + 127) / 255 : (65025 - 2 * (255 - d) * (255 - s) + 127) / 255);
    case 19:
      return Clamp((256 * d) / (256 - s));
    default:
      return s == 0 ? 0 : Clamp(255 + (d - 255) * 256 / s);  // burn
  }
}

uint32_t RefChannel(int code, uint32_t d, uint32_t s) {
  switch (code) {
    case 4:
    case 6:
      return Clamp(int64_t(d) + s);
    case 5:
      return Clamp(int64_t(d) - s);
    case 7:
      return Clamp(int64_t(d) - (255 - int64_t(s)));
    case 8:
      return (d * W(s)) >> 8;
    case 10:
      return Clamp(int64_t(d) + s - 128);
    case 11:
      return std::min(d, s);
    case 12:
      return std::max(d, s);
    case 13:
      return d > s ? d - s : s - d;
    case 17:
      return 255 - (((255 - d) * W(255 - s)) >> 8);
    default:
      return TableValue(code, d, s);
  }
}

uint32_t Checker(int32_t x, int32_t y) {
  const ThreadContext* c = engine_thread_context();
  return ((x >> 2) + (y >> 2)) % 2 == 0 ? c->checker_light : c->checker_dark;
}

uint32_t MixPixel(uint32_t a, uint32_t b, uint32_t w) {
  uint32_t c[4];
  for (int i = 0; i < 4; ++i) c[i] = Mix(Ch(a, i), Ch(b, i), w);
  return Pack(c);
}

bool HasEntry(int code) { return (code >= 1 && code <= 24 && code != 14) || code == 253 || code == 254; }

uint32_t RefRop(int code, uint32_t d, uint32_t s, int32_t x, int32_t y) {
  const uint32_t td = d >> 24, ts = s >> 24;
  switch (code) {
    case 1:
      return d | s;
    case 2:
      return d & s;
    case 3:
      return d ^ s;
    case 15:
      return MixPixel(Checker(x, y), d, W(ts));
    case 16:
      return MixPixel(s, Checker(x, y), W(ts));
    case 21:
    case 22: {
      const uint32_t yd = rgb_to_yuv(d), ys = rgb_to_yuv(s);
      const uint32_t m = code == 21 ? ((ys & 0xFF0000) | (yd & 0xFFFF)) : ((yd & 0xFF0000) | (ys & 0xFFFF));
      return (td << 24) | (yuv_to_rgb(m) & 0xFFFFFF);
    }
    case 23:
    case 24: {
      const uint32_t hd = rgb_to_hhsv(d), hs = rgb_to_hhsv(s);
      const uint32_t m = code == 23 ? ((hs & 0xFFFF0000) | (hd & 0xFFFF)) : ((hd & 0xFFFF00FF) | (hs & 0xFF00));
      return (td << 24) | (hhsv_to_rgb(m) & 0xFFFFFF);
    }
    case 253:
      return (255 - (((255 - td) * (255 - ts) * 257) >> 16)) << 24 | (d & 0xFFFFFF);
    case 254:
      return s;  // no look-up tables set
    default:
      break;
  }
  if (!HasEntry(code)) return s;
  uint32_t c[4];
  for (int i = 0; i < 3; ++i) c[i] = RefChannel(code, Ch(d, i), Ch(s, i));
  c[3] = code == 4 ? Clamp(int64_t(td) + ts) : code == 5 ? Clamp(int64_t(td) - ts) : td;
  return Pack(c);
}

uint32_t RefOver(uint32_t d, uint32_t s) {
  const uint32_t w = W(s >> 24);
  if (w == 0) return s;
  if (w == 256) return d;
  uint32_t c[4];
  for (int i = 0; i < 3; ++i) c[i] = Mix(Ch(s, i), Ch(d, i), w);
  c[3] = (w * (d >> 24)) >> 8;
  return Pack(c);
}

uint32_t RefBlend(int mode, uint32_t d, uint32_t s) {
  if (mode == 2) return (d & 0xFF000000) | (s & 0xFFFFFF);
  if (mode != 1) return RefOver(d, s);
  const uint32_t w = W(d >> 24);
  if (w == 0) return d;
  if (w == 256) return s;
  uint32_t c[4];
  for (int i = 0; i < 3; ++i) c[i] = Mix(Ch(d, i), Ch(s, i), w);
  c[3] = (w * (s >> 24)) >> 8;
  return Pack(c);
}

// blit_rop_alpha (layer = false) and blit_layer (layer = true, ts already raised) for one pixel.
uint32_t RefRopAlpha(int code, uint32_t d, uint32_t s, uint32_t ts, int32_t x, int32_t y, bool layer) {
  if (layer && ts == 255) return d;
  const uint32_t se = (s & 0xFFFFFF) | ts << 24;
  if (!layer && code >= 1 && code <= 3) return RefOver(d, RefRop(code, d, s, x, y));
  if (code == 15 || code == 16) return RefRop(code, d, se, x, y);
  if (!HasEntry(code) || code == 253) return RefOver(d, se);
  if (ts == 255) return d;
  const uint32_t r = RefRop(code, d, s, x, y) & 0xFFFFFF;
  if (ts == 0) return r;
  uint32_t c[4];
  for (int i = 0; i < 3; ++i) c[i] = Mix(Ch(r, i), Ch(d, i), W(ts));
  c[3] = (W(ts) * (d >> 24)) >> 8;
  return Pack(c);
}

struct Params {
  int op;  // 0 copy, 1 alpha, 2 rop, 3 rop_alpha, 4 layer, 5 tile, 6 tile_alpha
  int32_t dx0, dy0, dx1, dy1, sx0, sy0, sx1, sy1;
  int32_t code, b, flags;
};

struct Image {
  int32_t w, h;
  std::vector<uint32_t> p;
  uint32_t& at(int64_t x, int64_t y) { return p[size_t(y * w + x)]; }
};

int RefBlitTile(Image& d, Image& s, const Params& q, const int32_t clip[4]) {
  if (q.sx1 < q.sx0 || q.sy1 < q.sy0 || q.dx1 < q.dx0 || q.dy1 < q.dy0) return 0;
  if ((q.sx0 < 0 && q.sx1 < 0) || (q.sx0 >= s.w && q.sx1 >= s.w)) return 0;
  if (q.dx1 < 0 || q.dx0 > d.w - 1) return 0;
  auto cl = [](int64_t v, int64_t hi) { return v < 0 ? 0 : v > hi ? hi : v; };
  const int64_t tx0 = cl(q.sx0, s.w - 1), tx1 = cl(q.sx1, s.w - 1);
  const int64_t ty0 = cl(q.sy0, s.h - 1), ty1 = cl(q.sy1, s.h - 1);
  const bool mirror = q.flags & kFlagMirror, clipped = q.flags & kFlagClip;
  auto coord = [mirror](int64_t k, int64_t n) {
    if (!mirror) return k % n;
    const int64_t p = k % (2 * n);
    return p < n ? p : 2 * n - 1 - p;
  };
  for (int64_t y = q.dy0; y <= q.dy1; ++y) {
    if (y < 0 || y >= d.h || (clipped && (y < clip[1] || y > clip[3]))) continue;
    for (int64_t x = std::max<int64_t>(q.dx0, 0); x <= std::min<int64_t>(q.dx1, d.w - 1); ++x) {
      if (clipped && (x < clip[0] || x > clip[2])) continue;
      const uint32_t sp = s.at(tx0 + coord(x - q.dx0, tx1 - tx0 + 1), ty0 + coord(y - q.dy0, ty1 - ty0 + 1));
      d.at(x, y) = q.op == 5 ? sp : RefBlend(q.flags & 15, d.at(x, y), sp);
    }
  }
  return 1;
}

int RefBlit(Image& d, Image& s, const Params& q, const int32_t clip[4]) {
  if (q.op >= 5) return RefBlitTile(d, s, q, clip);
  if (q.op == 4 && (q.b < 0 || q.b >= 255)) return 1;
  if (q.sx1 < q.sx0 || q.sy1 < q.sy0 || q.dx1 < q.dx0 || q.dy1 < q.dy0) return 0;
  if ((q.sx0 < 0 && q.sx1 < 0) || (q.sx0 >= s.w && q.sx1 >= s.w)) return 0;
  const int64_t sw = int64_t(q.sx1) - q.sx0 + 1, dw = int64_t(q.dx1) - q.dx0 + 1;
  const int64_t sh = int64_t(q.sy1) - q.sy0 + 1, dh = int64_t(q.dy1) - q.dy0 + 1;
  const double tx = dw > 2 * sw ? 0.5 * sw / dw : (2 * dw < sw ? 0.5 : 0.0);
  const double ty = dh > sh ? 0.5 * sh / dh : (2 * dh < sh ? 0.5 : 0.0);
  auto index = [](int64_t c, int64_t d0, int64_t sn, int64_t dn, int64_t s0, double phase) {
    const double v = (double(c - d0) * double(sn) * (1.0 / double(dn)) + phase) * 256 + 0.000001 + double(s0) * 256;
    return FloorDiv(int64_t(v), 256);
  };
  int64_t first = std::max<int64_t>({q.dx0, 0, q.dx0 + int64_t(std::trunc(-double(q.sx0) * dw / sw))});
  int64_t last = std::min<int64_t>({d.w - 1, q.dx1, q.dx0 + int64_t(std::trunc((s.w - q.sx0 + 0.99999) * dw / sw))});
  while (first <= last && index(first, q.dx0, sw, dw, q.sx0, tx) < 0) ++first;
  while (last >= first && index(last, q.dx0, sw, dw, q.sx0, tx) > s.w - 1) --last;
  const bool clipped = q.flags & kFlagClip;
  if (clipped) {
    first = std::max<int64_t>({first, clip[0], 0});
    last = std::min<int64_t>(last, clip[2]);
  }
  int code = q.code;
  int op = q.op;
  if (op == 2 && code == 0) op = 0;
  if (op == 3 && code == 0) op = 1;
  if (op == 4 && q.b == 0) op = 3;
  if (op == 3 && code == 0) op = 1;
  for (int64_t y = std::max<int64_t>(q.dy0, 0); y <= std::min<int64_t>(q.dy1, 65535); ++y) {
    if (y >= d.h || (clipped && (y < clip[1] || y > clip[3]))) continue;
    const int64_t sy = index(y, q.dy0, sh, dh, q.sy0, ty);
    if (sy < 0 || sy >= s.h) continue;
    for (int64_t x = first; x <= last; ++x) {
      const int64_t sx = index(x, q.dx0, sw, dw, q.sx0, tx);
      const uint32_t sp = s.at(sx, sy);
      uint32_t& dp = d.at(x, y);
      switch (op) {
        case 0:
          dp = sp;
          break;
        case 1:
          dp = RefBlend(q.flags & 15, dp, sp);
          break;
        case 2:
          dp = RefRop(code, dp, sp, int32_t(x), int32_t(y));
          break;
        case 3:
          dp = RefRopAlpha(code, dp, sp, sp >> 24, int32_t(x), int32_t(y), false);
          break;
        default: {
          const uint32_t ts =
              Clamp((65535 * int64_t(q.b) + 32767 + int64_t(sp >> 24) * (65535 - 257 * int64_t(q.b))) >> 16);
          dp = RefRopAlpha(code, dp, sp, ts, int32_t(x), int32_t(y), true);
        }
      }
    }
  }
  return 1;
}

int EngineBlit(Surface* d, Surface* s, const Params& q) {
  switch (q.op) {
    case 0:
      return blit_copy(d, q.dx0, q.dy0, q.dx1, q.dy1, s, q.sx0, q.sy0, q.sx1, q.sy1, q.flags);
    case 1:
      return blit_alpha(d, q.dx0, q.dy0, q.dx1, q.dy1, s, q.sx0, q.sy0, q.sx1, q.sy1, q.flags);
    case 2:
      return blit_rop(d, q.dx0, q.dy0, q.dx1, q.dy1, s, q.sx0, q.sy0, q.sx1, q.sy1, q.code, q.flags);
    case 3:
      return blit_rop_alpha(d, q.dx0, q.dy0, q.dx1, q.dy1, s, q.sx0, q.sy0, q.sx1, q.sy1, q.code, q.flags);
    case 4:
      return blit_layer(d, q.dx0, q.dy0, q.dx1, q.dy1, s, q.sx0, q.sy0, q.sx1, q.sy1, q.b, q.code, q.flags);
    case 5:
      return blit_tile(d, q.dx0, q.dy0, q.dx1, q.dy1, s, q.sx0, q.sy0, q.sx1, q.sy1, q.flags);
    default:
      return blit_tile_alpha(d, q.dx0, q.dy0, q.dx1, q.dy1, s, q.sx0, q.sy0, q.sx1, q.sy1, q.flags);
  }
}

TEST(BlitCrossCheck, EveryBlitMatchesThePerPixelReference) {
  std::mt19937 rng(20240611);
  engine_set_lut(nullptr);
  const int32_t codes[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,  12,  13,
                           14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 253, 254, 99};
  auto pick = [&rng](int32_t lo, int32_t hi) { return lo + int32_t(rng() % uint32_t(hi - lo + 1)); };
  for (int iteration = 0; iteration < 3000; ++iteration) {
    const int32_t dw = pick(1, 48), dh = pick(1, 12), sw = pick(1, 48), sh = pick(1, 12);
    // Most cases run on wrapped memory with rows wider than the picture (cheap, and it checks the
    // pitch); every eighth on DIB-backed Surfaces with their lock counting.
    const bool dib = iteration % 8 == 0;
    const uint32_t dpitch = uint32_t(dw + (dib ? 0 : pick(0, 5)));
    const uint32_t spitch = uint32_t(sw + (dib ? 0 : pick(0, 5)));
    std::vector<uint32_t> dmem(size_t(dpitch) * dh), smem(size_t(spitch) * sh);
    for (uint32_t& p : dmem) p = TestSurface::RandomPixel(rng);
    for (uint32_t& p : smem) p = TestSurface::RandomPixel(rng);
    TestSurface ddib(dib ? dw : 1, dib ? dh : 1), sdib(dib ? sw : 1, dib ? sh : 1);
    Surface dwrap = {}, swrap = {};
    surface_virtualize(&dwrap, dw, dh, dpitch, dmem.data());
    surface_virtualize(&swrap, sw, sh, spitch, smem.data());
    Surface* dst = dib ? &ddib.s : &dwrap;
    Surface* src = dib ? &sdib.s : &swrap;
    auto read = [](Surface* surface) {
      std::vector<uint32_t> out;
      const uint32_t* p = surface_lock(surface);
      for (int32_t y = 0; y < surface->height; ++y)
        for (int32_t x = 0; x < surface->width; ++x) out.push_back(p[size_t(y) * surface->pitch + x]);
      surface_unlock(surface);
      return out;
    };
    if (dib) {
      ddib.FillRandom(rng);
      sdib.FillRandom(rng);
    }
    Params q = {};
    q.op = pick(0, 6);
    q.dx0 = pick(-8, dw + 2);
    q.dy0 = pick(-4, dh + 1);
    q.dx1 = q.dx0 + pick(-1, dw + 8);
    q.dy1 = q.dy0 + pick(-1, dh + 4);
    q.sx0 = pick(-8, sw + 2);
    q.sy0 = pick(-4, sh + 1);
    // Half of the cases share the destination's width (the in-order row path).
    q.sx1 = rng() % 2 ? q.sx0 + (q.dx1 - q.dx0) : q.sx0 + pick(-1, sw + 8);
    q.sy1 = rng() % 2 ? q.sy0 + (q.dy1 - q.dy0) : q.sy0 + pick(-1, sh + 4);
    q.code = codes[rng() % (sizeof(codes) / sizeof(codes[0]))];
    const int32_t bs[] = {0, 1, 77, 128, 204, 254, 255, -3};
    q.b = bs[rng() % 8];
    q.flags = pick(0, 3);
    if (rng() % 3 == 0) q.flags |= kFlagClip;
    if (q.op >= 5 && rng() % 2) q.flags |= kFlagMirror;
    int32_t clip[4] = {pick(-3, dw), pick(-3, dh), 0, 0};
    clip[2] = clip[0] + pick(-1, dw);
    clip[3] = clip[1] + pick(-1, dh);
    engine_set_clip(clip[0], clip[1], clip[2], clip[3]);

    Image ref_d = {dw, dh, read(dst)}, ref_s = {sw, sh, read(src)};
    const std::vector<uint32_t> dmem_before = dmem;
    const int expected = RefBlit(ref_d, ref_s, q, clip);
    SCOPED_TRACE(testing::Message() << "iteration " << iteration << " op " << q.op << " code " << q.code << " b " << q.b
                                    << " flags " << q.flags << " d(" << q.dx0 << "," << q.dy0 << ")-(" << q.dx1 << ","
                                    << q.dy1 << ") s(" << q.sx0 << "," << q.sy0 << ")-(" << q.sx1 << "," << q.sy1
                                    << ") sizes " << dw << "x" << dh << " " << sw << "x" << sh);
    ASSERT_EQ(expected, EngineBlit(dst, src, q));
    ASSERT_EQ(ref_d.p, read(dst));
    ASSERT_EQ(0, dst->lock_count);
    ASSERT_EQ(0, src->lock_count);
    if (!dib) {
      // Nothing outside the picture's rows may change.
      for (int32_t y = 0; y < dh; ++y)
        for (uint32_t x = uint32_t(dw); x < dpitch; ++x)
          ASSERT_EQ(dmem_before[size_t(y) * dpitch + x], dmem[size_t(y) * dpitch + x]);
    }
  }
}

}  // namespace
