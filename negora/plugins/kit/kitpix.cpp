// The selected layer as encoders need it. Pixels are 32-bit, blue in the lowest byte, then green,
// red and a transparency byte (0 = opaque, 255 = fully transparent); alpha is its complement.
#include "negora/plugins/kit/kitpix.h"

int32_t kitpix_CheckImage(flt_IMAGE_S* image, uint32_t max_side) {
  if (!image || !image->file || !image->file[0]) return PLUGIN_ERR_BAD_PARAM;
  if (!image->lp_pix || image->width == 0 || image->height == 0 || image->pitch < image->width) {
    return PLUGIN_ERR_BAD_IMAGE;
  }
  if (image->width > PLG_FLT_MAX_SURF_WIDTH) return PLUGIN_ERR_BAD_WIDTH;
  if (max_side && (image->width > max_side || image->height > max_side)) return PLUGIN_ERR_BAD_WIDTH;
  return PLUGIN_OKAY;
}

bool kitpix_HasTransparency(const flt_IMAGE_S* image) {
  for (uint32_t y = 0; y < image->height; ++y) {
    const uint32_t* row = kitpix_Row(image, y);
    uint32_t any = 0;
    for (uint32_t x = 0; x < image->width; ++x) any |= row[x];
    if (any & 0xFF000000u) return true;
  }
  return false;
}

void kitpix_ToRGB(const uint32_t* src, uint32_t count, uint8_t* dst) {
  for (uint32_t i = 0; i < count; ++i, dst += 3) {
    const uint32_t p = src[i];
    dst[0] = uint8_t(p >> 16);
    dst[1] = uint8_t(p >> 8);
    dst[2] = uint8_t(p);
  }
}

void kitpix_ToRGBA(const uint32_t* src, uint32_t count, uint8_t* dst) {
  for (uint32_t i = 0; i < count; ++i, dst += 4) {
    const uint32_t p = src[i];
    dst[0] = uint8_t(p >> 16);
    dst[1] = uint8_t(p >> 8);
    dst[2] = uint8_t(p);
    dst[3] = uint8_t(255 - (p >> 24));
  }
}

void kitpix_ToBGR(const uint32_t* src, uint32_t count, uint8_t* dst) {
  for (uint32_t i = 0; i < count; ++i, dst += 3) {
    const uint32_t p = src[i];
    dst[0] = uint8_t(p);
    dst[1] = uint8_t(p >> 8);
    dst[2] = uint8_t(p >> 16);
  }
}

void kitpix_ToBGRA(const uint32_t* src, uint32_t count, uint8_t* dst) {
  for (uint32_t i = 0; i < count; ++i, dst += 4) {
    const uint32_t p = src[i];
    dst[0] = uint8_t(p);
    dst[1] = uint8_t(p >> 8);
    dst[2] = uint8_t(p >> 16);
    dst[3] = uint8_t(255 - (p >> 24));
  }
}

// c * a / 255 + 255 * (255 - a) / 255, rounded: a channel of alpha a over white.
static uint32_t over_white(uint32_t c, uint32_t a) {
  const uint32_t v = c * a + 255 * (255 - a) + 128;
  return (v + (v >> 8)) >> 8;
}

void kitpix_FlattenWhite(const uint32_t* src, uint32_t count, uint32_t* dst) {
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t p = src[i];
    const uint32_t t = p >> 24;
    if (t == 0) {
      dst[i] = p;
      continue;
    }
    const uint32_t a = 255 - t;
    dst[i] = over_white((p >> 16) & 0xFF, a) << 16 | over_white((p >> 8) & 0xFF, a) << 8 | over_white(p & 0xFF, a);
  }
}
