// The engine's per-pixel arithmetic, shared by every operation that combines pixels (blits, stretches,
// fills): weights, mixing, the raster-operation codes and their combine rules, the compositing modes.
// Everything here is the plain per-pixel definition; faster paths elsewhere must give the same bits.
#pragma once

#include <cstdint>

#include "negora/engine/colour.h"
#include "negora/engine/surface.h"

// Raster-operation codes.
enum RopCode : int32_t {
  kRopCopy = 0,
  kRopOr = 1,
  kRopAnd = 2,
  kRopXor = 3,
  kRopAdd = 4,
  kRopSub = 5,
  kRopInc = 6,
  kRopDec = 7,
  kRopMul = 8,
  kRopDiv = 9,
  kRopOff = 10,
  kRopMin = 11,
  kRopMax = 12,
  kRopDiff = 13,
  kRopOut = 14,
  kRopTex1 = 15,
  kRopTex2 = 16,
  kRopScrn = 17,
  kRopOver = 18,
  kRopDodge = 19,
  kRopBurn = 20,
  kRopLum = 21,
  kRopClr = 22,
  kRopHue = 23,
  kRopSat = 24,
  kRopMask = 253,
  kRopLut = 254,
};

// Blit flags.
constexpr int32_t kFlagModeMask = 0x0F;  // blit_alpha mode: 0 over, 1 behind, 2 colour only
constexpr int32_t kFlagClip = 0x100;
constexpr int32_t kFlagHighQuality = 0x200;
constexpr int32_t kFlagMirror = 0x400;

inline uint32_t px_t(uint32_t p) { return p >> 24; }
inline uint32_t px_r(uint32_t p) { return (p >> 16) & 255; }
inline uint32_t px_g(uint32_t p) { return (p >> 8) & 255; }
inline uint32_t px_b(uint32_t p) { return p & 255; }
inline uint32_t px_make(uint32_t t, uint32_t r, uint32_t g, uint32_t b) { return (t << 24) | (r << 16) | (g << 8) | b; }

// A byte value (usually a transparency) as a blending weight 0..256.
inline uint32_t weight(uint32_t v) { return v + (v >> 7); }

// a at weight 0, b at weight 256: a + floor(w * (b - a) / 256), which equals
// (a * (256 - w) + b * w) >> 8 and stays in 0..255.
inline uint32_t mix(uint32_t a, uint32_t b, uint32_t w) { return (a * (256 - w) + b * w) >> 8; }

// mix on all four channels.
inline uint32_t mix_pixel(uint32_t a, uint32_t b, uint32_t w) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    out |= mix((a >> shift) & 255, (b >> shift) & 255, w) << shift;
  }
  return out;
}

// blit_alpha mode 0: s over d by s's transparency; transparencies multiply.
inline uint32_t composite_over(uint32_t d, uint32_t s) {
  const uint32_t w = weight(px_t(s));
  if (w == 0) return s;
  if (w == 256) return d;
  return px_make((w * px_t(d)) >> 8, mix(px_r(s), px_r(d), w), mix(px_g(s), px_g(d), w), mix(px_b(s), px_b(d), w));
}

// blit_alpha mode 1: s shows only where d is transparent.
inline uint32_t composite_behind(uint32_t d, uint32_t s) {
  const uint32_t w = weight(px_t(d));
  if (w == 0) return d;
  if (w == 256) return s;
  return px_make((w * px_t(s)) >> 8, mix(px_r(d), px_r(s), w), mix(px_g(d), px_g(s), w), mix(px_b(d), px_b(s), w));
}

// blit_alpha mode 2: colour of s, transparency of d.
inline uint32_t composite_colour(uint32_t d, uint32_t s) { return (d & 0xFF000000u) | (s & 0x00FFFFFFu); }

// Modes above 2 composite as mode 0.
inline uint32_t composite(int mode, uint32_t d, uint32_t s) {
  if (mode == 1) return composite_behind(d, s);
  if (mode == 2) return composite_colour(d, s);
  return composite_over(d, s);
}

// What a raster operation reads besides d and s: the blend tables and the thread's checkerboard and
// look-up state. Built once per operation (rop_env).
struct RopEnv {
  const uint8_t* div;
  const uint8_t* over;
  const uint8_t* dodge;
  const uint8_t* burn;
  ThreadContext* context;
};
RopEnv rop_env(ThreadContext* context);

// The checkerboard pixel at destination (x, y): 4 x 4 cells anchored at the Surface's origin.
inline uint32_t checker_at(const ThreadContext* context, int32_t x, int32_t y) {
  return (((x >> 2) + (y >> 2)) & 1) ? context->checker_dark : context->checker_light;
}

// The look-up operation (254) for destination d and source or fill colour s.
uint32_t rop_lut(const ThreadContext* context, uint32_t d, uint32_t s);

// The four-channel-on-three-colours operations 21..24 (colour channels only; returns T = 0).
uint32_t rop_colour_space(int32_t code, uint32_t d, uint32_t s);

// Per colour channel value of codes 4..13 and 17..20.
inline uint32_t rop_channel(int32_t code, uint32_t d, uint32_t s, const RopEnv& env) {
  switch (code) {
    case kRopAdd:
    case kRopInc: {
      const uint32_t v = d + s;
      return v > 255 ? 255 : v;
    }
    case kRopSub:
      return d > s ? d - s : 0;
    case kRopDec: {
      const int v = int(d) - int(255 - s);
      return v < 0 ? 0 : uint32_t(v);
    }
    case kRopMul:
      return (d * weight(s)) >> 8;
    case kRopDiv:
      return env.div[d * 256 + s];
    case kRopOff: {
      const int v = int(d + s) - 128;
      return v < 0 ? 0 : v > 255 ? 255 : uint32_t(v);
    }
    case kRopMin:
      return d < s ? d : s;
    case kRopMax:
      return d > s ? d : s;
    case kRopDiff:
      return d > s ? d - s : s - d;
    case kRopScrn:
      return 255 - (((255 - d) * weight(255 - s)) >> 8);
    case kRopOver:
      return env.over[d * 256 + s];
    case kRopDodge:
      return env.dodge[d * 256 + s];
    case kRopBurn:
      return env.burn[d * 256 + s];
    default:
      return s;
  }
}

inline uint32_t rop_channels3(int32_t code, uint32_t d, uint32_t s, const RopEnv& env) {
  return (rop_channel(code, px_r(d), px_r(s), env) << 16) | (rop_channel(code, px_g(d), px_g(s), env) << 8) |
         rop_channel(code, px_b(d), px_b(s), env);
}

// 1 for the codes that have an entry in the raster-operation table (1..24 without 14, 253, 254).
inline int rop_has_entry(int32_t code) {
  return (code >= kRopOr && code <= kRopSat && code != kRopOut) || code == kRopMask || code == kRopLut;
}

// The raster operation applied by blit_rop to destination pixel d at (x, y) and source pixel s.
// Codes without an entry (0, 14, unknown) copy s.
inline uint32_t rop_pixel(int32_t code, uint32_t d, uint32_t s, const RopEnv& env, int32_t x, int32_t y) {
  switch (code) {
    case kRopOr:
      return d | s;
    case kRopAnd:
      return d & s;
    case kRopXor:
      return d ^ s;
    case kRopAdd: {
      const uint32_t t = px_t(d) + px_t(s);
      return ((t > 255 ? 255 : t) << 24) | rop_channels3(code, d, s, env);
    }
    case kRopSub: {
      const uint32_t t = px_t(d) > px_t(s) ? px_t(d) - px_t(s) : 0;
      return (t << 24) | rop_channels3(code, d, s, env);
    }
    case kRopInc:
    case kRopDec:
    case kRopMul:
    case kRopDiv:
    case kRopOff:
    case kRopMin:
    case kRopMax:
    case kRopDiff:
    case kRopScrn:
    case kRopOver:
    case kRopDodge:
    case kRopBurn:
      return (d & 0xFF000000u) | rop_channels3(code, d, s, env);
    case kRopTex1:
      return mix_pixel(checker_at(env.context, x, y), d, weight(px_t(s)));
    case kRopTex2:
      return mix_pixel(s, checker_at(env.context, x, y), weight(px_t(s)));
    case kRopLum:
    case kRopClr:
    case kRopHue:
    case kRopSat:
      return (d & 0xFF000000u) | rop_colour_space(code, d, s);
    case kRopMask: {
      const uint32_t t = 255 - (((255 - px_t(d)) * (255 - px_t(s)) * 257) >> 16);
      return (t << 24) | (d & 0x00FFFFFFu);
    }
    case kRopLut:
      return rop_lut(env.context, d, s);
    default:
      return s;
  }
}

// blit_rop_alpha's rule for one pixel, with ts the source's (possibly raised) transparency.
// layer = 1 applies the layer compositor's variant (OR/AND/XOR count as opaque colour results and
// code 0 composites like the codes without an entry).
inline uint32_t rop_alpha_pixel(int32_t code, uint32_t d, uint32_t s, uint32_t ts, const RopEnv& env, int32_t x,
                                int32_t y, int layer) {
  if (layer && ts == 255) return d;
  const uint32_t s_eff = (s & 0x00FFFFFFu) | (ts << 24);
  if (!layer && (code == kRopOr || code == kRopAnd || code == kRopXor)) {
    return composite_over(d, rop_pixel(code, d, s, env, x, y));
  }
  if (code == kRopTex1 || code == kRopTex2) return rop_pixel(code, d, s_eff, env, x, y);
  if (!rop_has_entry(code) || code == kRopMask) return composite_over(d, s_eff);
  if (ts == 255) return d;
  const uint32_t r = rop_pixel(code, d, s, env, x, y) & 0x00FFFFFFu;
  if (ts == 0) return r;
  const uint32_t w = weight(ts);
  return px_make((w * px_t(d)) >> 8, mix(px_r(r), px_r(d), w), mix(px_g(r), px_g(d), w), mix(px_b(r), px_b(d), w));
}

// The raster operation with a constant fill colour c instead of a source pixel (the fills' form).
uint32_t rop_fill_pixel(int32_t code, uint32_t d, uint32_t c, const RopEnv& env, int32_t x, int32_t y);
