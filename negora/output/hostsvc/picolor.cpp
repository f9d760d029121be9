// Colour operations for plug-ins: conversions between colour spaces through RGB (the engine's
// conversions, with the CMY forms and the RGB-to-CMYK direction done here) and the packed-row reader.
#include "negora/output/hostsvc/picolor.h"

#include "negora/engine/colour.h"

static uint32_t swap_red_blue(uint32_t p) { return (p & 0xFF00FF00u) | ((p >> 16) & 255) | ((p & 255) << 16); }

// The colour bytes inverted, transparency kept.
static uint32_t invert_colour(uint32_t p) { return p ^ 0x00FFFFFFu; }

static uint32_t rgb_to_cmyk(uint32_t p) {
  const uint32_t c = 255 - ((p >> 16) & 255), m = 255 - ((p >> 8) & 255), y = 255 - (p & 255);
  uint32_t k = c < m ? c : m;
  if (y < k) k = y;
  return ((c - k) << 24) | ((m - k) << 16) | ((y - k) << 8) | k;
}

static uint32_t to_rgb(uint32_t p, int32_t space) {
  switch (space) {
    case PI_BC_COLORSPACE_BGR:
      return swap_red_blue(p);
    case PI_BC_COLORSPACE_YUV:
      return yuv_to_rgb(p);
    case PI_BC_COLORSPACE_CMY:
      return invert_colour(p);
    case PI_BC_COLORSPACE_CMYK:
      return cmyk_to_rgb(p);
    case PI_BC_COLORSPACE_HSL:
      return hsl_to_rgb(p);
    case PI_BC_COLORSPACE_HSV:
      return hsv_to_rgb(p);
    case PI_BC_COLORSPACE_HHSL:
      return hhsl_to_rgb(p);
    case PI_BC_COLORSPACE_HHSV:
      return hhsv_to_rgb(p);
    default:
      return p;
  }
}

static uint32_t from_rgb(uint32_t p, int32_t space) {
  switch (space) {
    case PI_BC_COLORSPACE_BGR:
      return swap_red_blue(p);
    case PI_BC_COLORSPACE_YUV:
      return rgb_to_yuv(p);
    case PI_BC_COLORSPACE_CMY:
      return invert_colour(p);
    case PI_BC_COLORSPACE_CMYK:
      return rgb_to_cmyk(p);
    case PI_BC_COLORSPACE_HSL:
      return rgb_to_hsl(p);
    case PI_BC_COLORSPACE_HSV:
      return rgb_to_hsv(p);
    case PI_BC_COLORSPACE_HHSL:
      return rgb_to_hhsl(p);
    case PI_BC_COLORSPACE_HHSV:
      return rgb_to_hhsv(p);
    default:
      return p;
  }
}

static bool space_ok(int32_t space) { return space >= PI_BC_COLORSPACE_RGB && space <= PI_BC_COLORSPACE_HHSV; }

int32_t picolor_Convert(uint32_t* p_pix, int32_t count, int32_t cp_in, int32_t cp_out) {
  if (!p_pix || count < 1 || !space_ok(cp_in) || !space_ok(cp_out)) return 0;
  for (int32_t i = 0; i < count; ++i) p_pix[i] = from_rgb(to_rgb(p_pix[i], cp_in), cp_out);
  return count;
}

int32_t picolor_ReadRgb(uint32_t* p_pix, const uint8_t* p_rgb, int32_t count, int32_t bpp, uint32_t flags) {
  if (!p_pix || !p_rgb || count < 1) return 0;
  const uint32_t alpha = flags & PI_BC_READRGB_ALPHA_NONE;
  return pixels_from_packed(p_pix, p_rgb, count, bpp, (flags & PI_BC_READRGB_LSB_IS_RED) ? 1 : 0,
                            alpha != PI_BC_READRGB_ALPHA_NONE, alpha == PI_BC_READRGB_ALPHA_INVT);
}
