// The option and code values of the image and colour service tables, part of the published plug-in
// interface (plugin_api.h includes this file). Plain constants without any system header, so that
// the host's pure code shares them.
#pragma once

#include <cstdint>

// blit options.
enum : uint32_t {
  PI_BI_BLIT_STRETCH = 1,
  PI_BI_BLIT_HQ_STRETCH = 2,
  PI_BI_BLIT_ALPHABLEND = 0x10,
  PI_BI_BLIT_RASTEROP = 0x20,
  PI_BI_BLIT_TILE_NORMAL = 0x10000,
  PI_BI_BLIT_TILE_INVERT = 0x20000,
};

// fill options: the shape in the low four bits, the raster operation in bits 16..23.
enum : uint32_t {
  PI_BI_FILL_RECTANGLE = 0,
  PI_BI_FILL_ELLIPSE = 1,
  PI_BI_FILL_ROUNDRECT = 2,
  PI_BI_FILL_ALPHABLEND = 0x10,
  PI_BI_FILL_GRADIENT = 0x20,
};

// Raster operations of blit's param and fill's bits 16..23.
enum : uint32_t {
  PI_BI_FILL_RASTEROP_NONE = 0,
  PI_BI_FILL_RASTEROP_OR = 1,
  PI_BI_FILL_RASTEROP_AND = 2,
  PI_BI_FILL_RASTEROP_XOR = 3,
  PI_BI_FILL_RASTEROP_ADD = 4,
  PI_BI_FILL_RASTEROP_SUB = 5,
  PI_BI_FILL_RASTEROP_INC = 6,
  PI_BI_FILL_RASTEROP_DEC = 7,
  PI_BI_FILL_RASTEROP_MUL = 8,
  PI_BI_FILL_RASTEROP_OUT = 9,
  PI_BI_FILL_RASTEROP_OFF = 0x0A,
  PI_BI_FILL_RASTEROP_HUE = 0x0B,
  PI_BI_FILL_RASTEROP_CLR = 0x0C,
  PI_BI_FILL_RASTEROP_LUM = 0x0D,
  PI_BI_FILL_RASTEROP_SCRN = 0x0E,
  PI_BI_FILL_RASTEROP_MASK = 0x0F,
  PI_BI_FILL_RASTEROP_TEX1 = 0x10,
  PI_BI_FILL_RASTEROP_TEX2 = 0x11,
  PI_BI_FILL_RASTEROP_DIV = 0x12,
  PI_BI_FILL_RASTEROP_DIFF = 0x13,
  PI_BI_FILL_RASTEROP_MIN = 0x14,
  PI_BI_FILL_RASTEROP_MAX = 0x15,
  PI_BI_FILL_RASTEROP_SAT = 0x16,
  PI_BI_FILL_RASTEROP_OVER = 0x17,
};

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
