// The colour operations the plug-in host offers its plug-ins (the colour table's convert and
// read_rgb) over the engine's colour conversions. Pure code; the table points at adapters in pisvc.cpp.
#pragma once

#include <cstdint>

#include "negora/output/plugin_consts.h"

// convert: count pixels in place from cp_in to RGB and from RGB to cp_out (PI_BC_COLORSPACE_*).
// To CMYK: C, M, Y the inverted colour bytes, K their least, each reduced by K, packed
// (C-K)|(M-K)|(Y-K)|K. Returns count; 0 for a null pointer, count < 1 or a space outside 0..8
// (nothing converted).
int32_t picolor_Convert(uint32_t* p_pix, int32_t count, int32_t cp_in, int32_t cp_out);

// read_rgb: packed bytes of bpp bits into pixels (the engine's pixels_from_packed) with red first for
// PI_BC_READRGB_LSB_IS_RED, the fourth byte ignored for ALPHA_NONE and taken as an opacity for
// ALPHA_INVT. The count converted, 0 for a null pointer, count < 1 or an unknown depth.
int32_t picolor_ReadRgb(uint32_t* p_pix, const uint8_t* p_rgb, int32_t count, int32_t bpp, uint32_t flags);
