// The image operations the plug-in host offers its plug-ins, on the engine's Surfaces: the option
// bits of the image table's blit and fill mapped onto the engine's blits, stretches, tiles and fills,
// and the look-up, matrix and convolution filters with the plug-in's argument forms. Pure code: the
// image table's slots (pisvc_image.cpp) unwrap the plug-in's image records and call these.
//
// Plug-ins are outside code, so every rectangle is checked before the engine sees it: corners in
// order (x0 <= x1, y0 <= y1), every coordinate within +-kPiCoordLimit, and a blit's source rectangle
// inside its source Surface. A bad rectangle gives 0 with nothing drawn. Destination rectangles may
// reach past the Surface: the engine clips them to it.
#pragma once

#include <cstdint>

#include "negora/engine/surface.h"
#include "negora/output/plugin_consts.h"

constexpr int32_t kPiCoordLimit = 131072;  // twice the widest Surface
constexpr int32_t kPiKernelMinSide = 2;
constexpr int32_t kPiKernelMaxSide = 32;

// The engine raster operation for a plug-in's code; codes outside the table give 0 (copy).
int32_t pibasic_Rop(uint32_t code);

// Whether x0..x1, y0..y1 is an ordered rectangle within +-kPiCoordLimit.
bool pibasic_RectOk(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// blit: with PI_BI_BLIT_STRETCH a filtered stretch (high quality with PI_BI_BLIT_HQ_STRETCH),
// otherwise with a tile flag a tiling (mirrored with PI_BI_BLIT_TILE_INVERT; the raster operation is
// not used), otherwise a one-to-one blit. PI_BI_BLIT_ALPHABLEND composites by the source's
// transparency, PI_BI_BLIT_RASTEROP combines by the raster operation param, both together combine
// and then composite. The engine's result; 0 for a bad rectangle or Surface.
int pibasic_Blit(Surface* dst, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* src, int32_t sx0,
                 int32_t sy0, int32_t sx1, int32_t sy1, uint32_t options, uint32_t param);

// fill: the shape of the low four bits (rectangle, ellipse, rounded rectangle with corner sizes
// param1 and param2 of 0..65536; others a rectangle). A raster operation in bits 16..23 other than
// copy wins over PI_BI_FILL_ALPHABLEND, which composites by the colour's transparency.
// PI_BI_FILL_GRADIENT shades between color1..4 (top left, top right, bottom left, bottom right; an
// ellipse goes from color1 at its centre to color2 at its edge). The Surface is locked for the call.
int pibasic_Fill(Surface* img, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color1, uint32_t color2,
                 uint32_t color3, uint32_t color4, uint32_t options, int32_t param1, int32_t param2);

// translate: the 256-entry tables by byte position (lut_r for byte 0, lut_g byte 1, lut_b byte 2,
// lut_a byte 3); a null table leaves its byte. 0 when all four are null.
int pibasic_Translate(Surface* img, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* lut_r,
                      const uint8_t* lut_g, const uint8_t* lut_b, const uint8_t* lut_a);

// transform: 20 floats, four rows of five; row j gives output byte j (blue, green, red,
// transparency) as m0*b0 + m1*b1 + m2*b2 + m3*b3 + m4.
int pibasic_Transform(Surface* img, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const float* matrix_5x4);

// convolute: the matrix of mat_cols x mat_rows floats (each 2..32) row by row, channel mask as the
// engine's. The engine weighs whole numbers divided by their sum: a matrix of whole numbers is
// passed as it is; fractional weights are scaled by a power of two and rounded first, which keeps
// their ratios. Non-finite weights and weights beyond 2^20 fail.
int pibasic_Convolute(Surface* dst, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Surface* src, const float* matrix,
                      int32_t mat_cols, int32_t mat_rows, uint32_t mask);
