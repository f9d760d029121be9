// The colour operations the plug-in host offers its plug-ins (the colour table's convert and
// read_rgb) over the engine's colour conversions. Pure code; the table points at adapters in pisvc.cpp.
#pragma once

#include <cstdint>

// Colour spaces of convert.
enum : int32_t {
  PI_BC_COLORSPACE_RGB = 0,
  PI_BC_COLORSPACE_BGR = 1,
  PI_BC_COLORSPACE_YUV = 2,
  PI_BC_COLORSPACE_CMY = 3,
  PI_BC_COLORSPACE_CMYK = 4,
  PI_BC_COLORSPACE_HSL = 5,
  PI_BC_COLORSPACE_HSV = 6,
  PI_BC_COLORSPACE_HHSL = 7,
  PI_BC_COLORSPACE_HHSV = 8,
};

// read_rgb flags: byte order, and how a fourth byte is taken (bits 1..2).
enum : uint32_t {
  PI_BC_READRGB_LSB_IS_RED = 1,
  PI_BC_READRGB_ALPHA_NORM = 0,
  PI_BC_READRGB_ALPHA_INVT = 2,
  PI_BC_READRGB_ALPHA_NONE = 6,
};

// convert: count pixels in place from cp_in to RGB and from RGB to cp_out (PI_BC_COLORSPACE_*).
// To CMYK: C, M, Y the inverted colour bytes, K their least, each reduced by K, packed
// (C-K)|(M-K)|(Y-K)|K. Returns count; 0 for a null pointer, count < 1 or a space outside 0..8
// (nothing converted).
int32_t picolor_Convert(uint32_t* p_pix, int32_t count, int32_t cp_in, int32_t cp_out);

// read_rgb: packed bytes of bpp bits into pixels (the engine's pixels_from_packed) with red first for
// PI_BC_READRGB_LSB_IS_RED, the fourth byte ignored for ALPHA_NONE and taken as an opacity for
// ALPHA_INVT. The count converted, 0 for a null pointer, count < 1 or an unknown depth.
int32_t picolor_ReadRgb(uint32_t* p_pix, const uint8_t* p_rgb, int32_t count, int32_t bpp, uint32_t flags);
