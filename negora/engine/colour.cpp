// Colour-space conversions of single pixels and the import of packed pixel rows. Integer arithmetic
// only; >> on negative values is an arithmetic shift (floor), as the fixed-point formulas expect.
#include <cstddef>

#include "negora/engine/colour.h"

static int clamp255(int64_t v) { return v < 0 ? 0 : v > 255 ? 255 : int(v); }

static uint32_t keep_t(uint32_t pixel) { return pixel & 0xFF000000u; }

uint32_t rgb_to_yuv(uint32_t pixel) {
  const int r = (pixel >> 16) & 255, g = (pixel >> 8) & 255, b = pixel & 255;
  const int y = (19595 * r + 38470 * g + 7471 * b + 32768) >> 16;
  const int cr = ((32768 * r - 27439 * g - 5329 * b) >> 16) + 128;
  const int cb = ((32768 * b - 11059 * r - 21709 * g) >> 16) + 128;
  return keep_t(pixel) | uint32_t(y) << 16 | uint32_t(cr) << 8 | uint32_t(cb);
}

uint32_t yuv_to_rgb(uint32_t yuv) {
  const int y = (yuv >> 16) & 255, cr = int((yuv >> 8) & 255) - 128, cb = int(yuv & 255) - 128;
  const int r = clamp255((65536 * y + 91881 * cr + 32768) >> 16);
  const int g = clamp255((65536 * y - 46802 * cr - 22553 * cb + 32768) >> 16);
  const int b = clamp255((65536 * y + 116130 * cb + 32768) >> 16);
  return keep_t(yuv) | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

namespace {

struct HueParts {
  int max, min, delta;
  int numerator;  // n of the hue: position within the turn in units of delta
};

}  // namespace

static HueParts hue_parts(uint32_t pixel) {
  const int r = (pixel >> 16) & 255, g = (pixel >> 8) & 255, b = pixel & 255;
  HueParts parts;
  parts.max = r > g ? (r > b ? r : b) : (g > b ? g : b);
  parts.min = r < g ? (r < b ? r : b) : (g < b ? g : b);
  parts.delta = parts.max - parts.min;
  if (r == parts.max) {
    parts.numerator = g - b;
  } else if (g == parts.max) {
    parts.numerator = 2 * parts.delta + b - r;
  } else {
    parts.numerator = 4 * parts.delta + r - g;
  }
  return parts;
}

// Hue of a coloured pixel (delta > 0) in 1/256 turn. Hues just below red (negative positions) come
// out one unit lower than plain rounding would give; the 16-bit form below does the same, so the two
// forms agree with each other.
static uint32_t hue8(const HueParts& p) {
  const int f = (p.numerator * 174080 + p.delta / 2) / p.delta;
  return uint32_t(((f + 2048) >> 12) - (f < 0 ? 1 : 0)) & 255;
}

// Hue in 1/65536 turn, with the same rounding for negative positions.
static uint32_t hue16(const HueParts& p) {
  const int f = (p.numerator * 174760 + p.delta / 2) / p.delta;
  return uint32_t(f >= 0 ? (f + 8) >> 4 : (f + 0xFFFF8) >> 4) & 0xFFFF;
}

static uint32_t hsl_saturation(const HueParts& p, int lightness) {
  const int d = lightness < 128 ? p.max + p.min : 510 - (p.max + p.min);
  const int s = (p.delta * 255 + d / 2) / d;
  return uint32_t(s > 255 ? 255 : s);
}

uint32_t rgb_to_hsl(uint32_t pixel) {
  const HueParts p = hue_parts(pixel);
  const int l = (p.max + p.min + 1) >> 1;
  if (p.delta == 0) return keep_t(pixel) | uint32_t(l);
  return keep_t(pixel) | hue8(p) << 16 | hsl_saturation(p, l) << 8 | uint32_t(l);
}

uint32_t rgb_to_hhsl(uint32_t pixel) {
  const HueParts p = hue_parts(pixel);
  const int l = (p.max + p.min + 1) >> 1;
  if (p.delta == 0) return uint32_t(l);
  return hue16(p) << 16 | hsl_saturation(p, l) << 8 | uint32_t(l);
}

uint32_t rgb_to_hsv(uint32_t pixel) {
  const HueParts p = hue_parts(pixel);
  if (p.max == 0) return keep_t(pixel);
  if (p.delta == 0) return keep_t(pixel) | uint32_t(p.max);
  const uint32_t s = uint32_t((p.delta * 255 + p.max / 2) / p.max);
  return keep_t(pixel) | hue8(p) << 16 | s << 8 | uint32_t(p.max);
}

uint32_t rgb_to_hhsv(uint32_t pixel) {
  const HueParts p = hue_parts(pixel);
  if (p.max == 0) return 0;
  if (p.delta == 0) return uint32_t(p.max);
  const uint32_t s = uint32_t((p.delta * 255 + p.max / 2) / p.max);
  return hue16(p) << 16 | s << 8 | uint32_t(p.max);
}

// One channel of HSL from its 16-bit hue position.
static int hsl_channel(int m1, int m2, int h) {
  const int d = m2 - m1;
  if (h < 10922) return m1 + ((d * h * 6 + 32768) >> 16);
  if (h < 32768) return m2;
  if (h < 43690) return m1 + ((d * (43690 - h) * 6 + 32768) >> 16);
  return m1;
}

static uint32_t hsl16_to_rgb(int hue, int s, int l) {
  const int m2 = l < 128 ? (l * (s + 255) * 257 + 32639) >> 16 : l + s - ((l * s * 257 + 32639) >> 16);
  const int m1 = 2 * l - m2;
  const int r = clamp255(hsl_channel(m1, m2, (hue + 21845) & 0xFFFF));
  const int g = clamp255(hsl_channel(m1, m2, hue));
  const int b = clamp255(hsl_channel(m1, m2, (hue - 21845) & 0xFFFF));
  return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

uint32_t hsl_to_rgb(uint32_t hsl) {
  const int hue = int((hsl >> 16) & 255) * 257;
  return keep_t(hsl) | hsl16_to_rgb(hue, (hsl >> 8) & 255, hsl & 255);
}

uint32_t hhsl_to_rgb(uint32_t hhsl) { return hsl16_to_rgb(int(hhsl >> 16), (hhsl >> 8) & 255, hhsl & 255); }

static uint32_t hsv_by_sector(int sector, int64_t v, int64_t rising, int64_t falling, int64_t low) {
  int64_t r = 0, g = 0, b = 0;
  switch (sector) {
    case 0:
      r = v;
      g = rising;
      b = low;
      break;
    case 1:
      r = falling;
      g = v;
      b = low;
      break;
    case 2:
      r = low;
      g = v;
      b = rising;
      break;
    case 3:
      r = low;
      g = falling;
      b = v;
      break;
    case 4:
      r = rising;
      g = low;
      b = v;
      break;
    default:
      r = v;
      g = low;
      b = falling;
      break;
  }
  return uint32_t(clamp255(r)) << 16 | uint32_t(clamp255(g)) << 8 | uint32_t(clamp255(b));
}

uint32_t hsv_to_rgb(uint32_t hsv) {
  const int64_t hue = (hsv >> 16) & 255, s = (hsv >> 8) & 255, v = hsv & 255;
  const int sector = int((hue * 1542) >> 16);
  const int64_t e = hue * 6 - sector * 255;
  const int64_t low = ((255 - s) * v * 257 + 32768) >> 16;
  const int64_t rising = (((v * (65025 - (255 - e) * s)) >> 8) * 258 + 32768) >> 16;
  const int64_t falling = ((((65025 - e * s) * v) >> 8) * 258 + 32768) >> 16;
  return keep_t(hsv) | hsv_by_sector(sector, v, rising, falling, low);
}

uint32_t hhsv_to_rgb(uint32_t hhsv) {
  const int64_t hue = hhsv >> 16, s = (hhsv >> 8) & 255, v = hhsv & 255;
  const int sector = int((hue * 6) >> 16);
  const int64_t e = hue * 6 - sector * 65535;
  const int64_t low = ((255 - s) * v * 257 + 32768) >> 16;
  const int64_t rising = (((((16646528 - (65280 - e) * s) >> 8) * v) >> 8) * 258 + 32768) >> 16;
  const int64_t falling = (((((16646528 - e * s) >> 8) * v) >> 8) * 258 + 32768) >> 16;
  return hsv_by_sector(sector, v, rising, falling, low);
}

uint32_t cmyk_to_rgb(uint32_t cmyk) {
  const uint32_t k = cmyk & 255;
  auto channel = [k](uint32_t ink) { return 255 - (ink + k > 255 ? 255 : ink + k); };
  return channel(cmyk >> 24) << 16 | channel((cmyk >> 16) & 255) << 8 | channel((cmyk >> 8) & 255);
}

static uint32_t widen5(uint32_t c) { return (c << 3) | (c >> 2); }

static uint32_t widen6(uint32_t c) { return (c << 2) | (c >> 4); }

int32_t pixels_from_packed(uint32_t* destination, const uint8_t* source, int32_t count, int32_t bits_per_pixel,
                           int red_first, int has_alpha, int invert_alpha) {
  if (!destination || !source || count <= 0) return 0;
  switch (bits_per_pixel) {
    case 8:
      for (int32_t i = 0; i < count; ++i) destination[i] = source[i] * 0x010101u;
      return count;
    case 15:
    case 16:
      for (int32_t i = 0; i < count; ++i) {
        const uint32_t word = uint32_t(source[2 * i]) | uint32_t(source[2 * i + 1]) << 8;
        uint32_t high, green;
        if (bits_per_pixel == 15) {
          high = widen5((word >> 10) & 31);
          green = widen5((word >> 5) & 31);
        } else {
          high = widen5((word >> 11) & 31);
          green = widen6((word >> 5) & 63);
        }
        const uint32_t low = widen5(word & 31);
        destination[i] = red_first ? (low << 16 | green << 8 | high) : (high << 16 | green << 8 | low);
      }
      return count;
    case 24:
    case 32: {
      const int step = bits_per_pixel / 8;
      for (int32_t i = 0; i < count; ++i) {
        const uint8_t* p = source + size_t(i) * step;
        const uint32_t r = red_first ? p[0] : p[2];
        const uint32_t b = red_first ? p[2] : p[0];
        uint32_t t = 0;
        if (step == 4 && has_alpha) t = invert_alpha ? 255u - p[3] : p[3];
        destination[i] = t << 24 | r << 16 | uint32_t(p[1]) << 8 | b;
      }
      return count;
    }
    default:
      return 0;
  }
}
