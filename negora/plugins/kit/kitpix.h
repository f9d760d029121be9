// The selected layer: checking it before encoding and converting its rows of 0xTTRRGGBB pixels
// (T = transparency, 0 = opaque) into the byte orders encoders take.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "negora/output/plugin_api.h"

// PLUGIN_OKAY when the selected layer can be encoded at all: PLUGIN_ERR_BAD_PARAM without a target
// file, PLUGIN_ERR_BAD_IMAGE for a zero-sized or missing image or a pitch below the width,
// PLUGIN_ERR_BAD_WIDTH past PLG_FLT_MAX_SURF_WIDTH or past max_side (a format's own limit, 0 for
// none) in either direction.
int32_t kitpix_CheckImage(flt_IMAGE_S* image, uint32_t max_side);
// Row y of the selected layer (top row 0).
inline const uint32_t* kitpix_Row(const flt_IMAGE_S* image, uint32_t y) {
  return image->lp_pix + size_t(y) * image->pitch;
}

// Any pixel of the selected layer not fully opaque (transparency byte above 0).
bool kitpix_HasTransparency(const flt_IMAGE_S* image);
// One row of count pixels into packed bytes; alpha is 255 - transparency.
void kitpix_ToRGB(const uint32_t* src, uint32_t count, uint8_t* dst);
void kitpix_ToRGBA(const uint32_t* src, uint32_t count, uint8_t* dst);
void kitpix_ToBGR(const uint32_t* src, uint32_t count, uint8_t* dst);
void kitpix_ToBGRA(const uint32_t* src, uint32_t count, uint8_t* dst);
// One row blended onto white: the result is opaque 0x00RRGGBB, for formats without alpha.
void kitpix_FlattenWhite(const uint32_t* src, uint32_t count, uint32_t* dst);
