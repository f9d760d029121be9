// Raster-operation support: the four blend tables, the thread's look-up state (code 254), the
// colour-space operations (21..24), the fill-colour form of every code, the transparency ramp and
// the span helpers that the drawing operations use.
#include <cstring>

#include "negora/engine/blit.h"
#include "negora/engine/engine_internal.h"
#include "negora/engine/platform.h"

constexpr uintptr_t kTableBytes = 65536;
constexpr uintptr_t kLutLargeBytes = 3 * 65536;

static uint8_t* g_tables[4] = {};

static uint8_t limit(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

int blend_tables_build() {
  for (uint8_t*& table : g_tables) {
    if (!table) table = static_cast<uint8_t*>(platform_alloc_zeroed(kTableBytes));
    if (!table) return 0;
  }
  for (int d = 0; d < 256; ++d) {
    for (int s = 0; s < 256; ++s) {
      const int at = d * 256 + s;
      g_tables[kBlendDiv][at] = limit((256 * d) / (s + 1));
      const int over = d <= 127 ? (2 * d * s + 127) / 255 : (65025 - 2 * (255 - d) * (255 - s) + 127) / 255;
      g_tables[kBlendOver][at] = limit(over);
      g_tables[kBlendDodge][at] = limit((256 * d) / (256 - s));
      g_tables[kBlendBurn][at] = s == 0 ? 0 : limit(255 + (d - 255) * 256 / s);
    }
  }
  return 1;
}

void blend_tables_free() {
  for (uint8_t*& table : g_tables) {
    platform_free(table);
    table = nullptr;
  }
}

const uint8_t* blend_table(BlendTable which) { return g_tables[which]; }

RopEnv rop_env(ThreadContext* context) {
  return RopEnv{g_tables[kBlendDiv], g_tables[kBlendOver], g_tables[kBlendDodge], g_tables[kBlendBurn], context};
}

uint32_t rop_lut(const ThreadContext* context, uint32_t d, uint32_t s) {
  const uint8_t* lut = context->lut;
  switch (context->lut_mode) {
    case 1:
    case 2: {
      if (!lut) return s;
      const uint32_t p = context->lut_mode == 1 ? s : d;
      return (d & 0xFF000000u) | uint32_t(lut[px_r(p)]) << 16 | uint32_t(lut[256 + px_g(p)]) << 8 | lut[512 + px_b(p)];
    }
    case 3:
      if (!lut) return s;
      return (d & 0xFF000000u) | uint32_t(lut[px_r(d) * 256 + px_r(s)]) << 16 |
             uint32_t(lut[65536 + px_g(d) * 256 + px_g(s)]) << 8 | lut[131072 + px_b(d) * 256 + px_b(s)];
    case 4: {
      if (!context->pixel_callback) return s;
      LutPixel record = {d, s, context->callback_data_2, 1};
      context->pixel_callback(&record);
      return record.pixel;
    }
    default:
      return s;
  }
}

uint32_t rop_colour_space(int32_t code, uint32_t d, uint32_t s) {
  if (code == kRopLum || code == kRopClr) {
    const uint32_t yd = rgb_to_yuv(d), ys = rgb_to_yuv(s);
    const uint32_t mixed =
        code == kRopLum ? (ys & 0x00FF0000u) | (yd & 0x0000FFFFu) : (yd & 0x00FF0000u) | (ys & 0x0000FFFFu);
    return yuv_to_rgb(mixed) & 0x00FFFFFFu;
  }
  const uint32_t hd = rgb_to_hhsv(d), hs = rgb_to_hhsv(s);
  const uint32_t mixed =
      code == kRopHue ? (hs & 0xFFFF0000u) | (hd & 0x0000FFFFu) : (hd & 0xFFFF00FFu) | (hs & 0x0000FF00u);
  return hhsv_to_rgb(mixed) & 0x00FFFFFFu;
}

// Raster operation 14 in fills: per colour channel d - c when d >= c, else d + c (at most 255).
static uint32_t out_channel(uint32_t d, uint32_t c) { return d >= c ? d - c : (d + c > 255 ? 255 : d + c); }

uint32_t rop_fill_pixel(int32_t code, uint32_t d, uint32_t c, const RopEnv& env, int32_t x, int32_t y) {
  switch (code) {
    case kRopOut:
      return (d & 0xFF000000u) | out_channel(px_r(d), px_r(c)) << 16 | out_channel(px_g(d), px_g(c)) << 8 |
             out_channel(px_b(d), px_b(c));
    default:
      // Every other code reads c exactly as the blits read a source pixel; codes without an entry
      // (0, 25..252, 255) write c.
      return rop_pixel(code, d, c, env, x, y);
  }
}

int engine_set_lut(const LutRequest* request) {
  ThreadContext* context = engine_enter(kResultOk);
  if (!context) return 0;
  if (!request) {
    platform_free(context->lut);
    context->lut = nullptr;
    context->lut_mode = 0;
    return 1;
  }
  if (!engine_record_ok(request, sizeof(LutRequest), alignof(LutRequest))) {
    context->last_error = kResultBadArgument;
    return 0;
  }
  context->lut_mode = request->mode;
  if (request->mode < 1 || request->mode > 4) {
    context->lut_mode = 0;
    platform_free(context->lut);
    context->lut = nullptr;
    return 1;
  }
  if (request->mode == 4) {
    context->pixel_callback = request->callback;
    context->callback_data_1 = request->callback_data_1;
    context->callback_data_2 = request->callback_data_2;
    return 1;
  }
  const uint32_t n = request->count;
  const uint8_t* curves[3] = {request->curve_red, request->curve_green, request->curve_blue};
  if (n < 2 || (!curves[0] && !curves[1] && !curves[2])) {
    context->last_error = kResultBadArgument;
    return 0;
  }
  // The block is always made at the size of mode 3, so that a later switch of mode never finds it
  // too small.
  if (!context->lut) {
    context->lut = static_cast<uint8_t*>(platform_alloc_zeroed(kLutLargeBytes));
    if (!context->lut) {
      context->last_error = kResultNoMemory;
      return 0;
    }
  }
  // Position of a byte value j on the curve: entries i and i2, fraction f (1/256).
  auto position = [n](uint32_t j, uint32_t* i, uint32_t* i2, uint32_t* f) {
    const uint64_t q = uint64_t(j) * n;
    *i = uint32_t(q >> 8);
    *f = uint32_t(q & 255);
    *i2 = *i < n - 1 ? *i + 1 : *i;
  };
  for (int channel = 0; channel < 3; ++channel) {
    const uint8_t* curve = curves[channel];
    if (request->mode != 3) {
      uint8_t* table = context->lut + channel * 256;
      for (uint32_t j = 0; j < 256; ++j) {
        uint32_t i, i2, f;
        position(j, &i, &i2, &f);
        table[j] = curve ? uint8_t((f * curve[i2] + (256 - f) * curve[i]) >> 8) : uint8_t(j);
      }
      continue;
    }
    uint8_t* table = context->lut + channel * 65536;
    for (uint32_t j = 0; j < 256; ++j) {
      uint32_t r, r2, e;
      position(j, &r, &r2, &e);
      for (uint32_t k = 0; k < 256; ++k) {
        if (!curve) {
          table[j * 256 + k] = uint8_t(k);
          continue;
        }
        uint32_t i, i2, f;
        position(k, &i, &i2, &f);
        auto grid = [curve, n](uint32_t row, uint32_t column) { return uint32_t(curve[column + uint64_t(n) * row]); };
        const uint32_t top = (grid(r, i) * (256 - f) + grid(r, i2) * f) / 256;
        const uint32_t bottom = grid(r2, i) * (256 - f) + grid(r2, i2) * f;
        table[j * 256 + k] = uint8_t(((256 - e) * top + e * (bottom / 256)) / 256);
      }
    }
  }
  return 1;
}

uint32_t pixel_lerp(uint32_t a, uint32_t b, uint32_t w) {
  if (a == b) return a;
  if (w > 256) w = 256;
  return mix_pixel(b, a, w);
}

int span_rop_color(uint32_t* row, int32_t x0, int32_t x1, int32_t y, uint32_t colour, int32_t rop,
                   ThreadContext* context) {
  if (!row || !context || x1 < x0) return 0;
  context->pattern_x = uint32_t(x0);
  context->pattern_y = uint32_t(y >> 2);
  if (!rop_has_entry(rop) && rop != kRopOut) {
    for (int32_t x = x0; x <= x1; ++x) row[x] = colour;
    return 1;
  }
  const RopEnv env = rop_env(context);
  for (int32_t x = x0; x <= x1; ++x) row[x] = rop_fill_pixel(rop, row[x], colour, env, x, y);
  return 1;
}

int span_blend_color(uint32_t* row, int32_t x0, int32_t x1, uint32_t colour) {
  if (!row || x1 < x0) return 0;
  const uint32_t w = weight(px_t(colour));
  if (w == 256) return 1;
  for (int32_t x = x0; x <= x1; ++x) row[x] = composite_over(row[x], colour);
  return 1;
}

void transparency_ramp_build(ThreadContext* context, int32_t b) {
  for (int64_t i = 0; i < 256; ++i) {
    const int64_t v = (65535 * int64_t(b) + 32767 + i * (65535 - 257 * int64_t(b))) >> 16;
    context->transparency_ramp[i] = limit(int(v));
  }
}
