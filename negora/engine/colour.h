// Colour spaces and colour filters: conversions between engine pixels (0xTTRRGGBB) and packed YUV,
// HSL, HSV (8-bit and 16-bit hue) and CMYK, the import of packed pixel rows, and whole-rectangle
// filters (look-up tables, colour matrix, convolution, softening).
//
// Packings: YUV T|Y|Cr|Cb; HSL T|H|S|L; HSV T|H|S|V; HHSL H16|S|L; HHSV H16|S|V (the 16-bit-hue forms
// carry no transparency and give T = 0 back); CMYK (C-K)|(M-K)|(Y-K)|K.
#pragma once

#include <cstdint>

struct Surface;

uint32_t rgb_to_yuv(uint32_t pixel);
uint32_t yuv_to_rgb(uint32_t yuv);
uint32_t rgb_to_hsl(uint32_t pixel);
uint32_t hsl_to_rgb(uint32_t hsl);
uint32_t rgb_to_hhsl(uint32_t pixel);
uint32_t hhsl_to_rgb(uint32_t hhsl);
uint32_t rgb_to_hsv(uint32_t pixel);
uint32_t hsv_to_rgb(uint32_t hsv);
uint32_t rgb_to_hhsv(uint32_t pixel);
uint32_t hhsv_to_rgb(uint32_t hhsv);
uint32_t cmyk_to_rgb(uint32_t cmyk);

// Converts count packed pixels of 8, 15, 16, 24 or 32 bits into engine pixels. Returns count, or 0
// for a null pointer, count <= 0 or another depth.
int32_t pixels_from_packed(uint32_t* destination, const uint8_t* source, int32_t count, int32_t bits_per_pixel,
                           int red_first, int has_alpha, int invert_alpha);

// Replaces byte k of every pixel in the rectangle by table_k[byte k] (byte 0 blue ... 3
// transparency) for each table given. 0 when all four are null or the Surface cannot be locked.
int filter_translate(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* table0,
                     const uint8_t* table1, const uint8_t* table2, const uint8_t* table3);
// matrix[j][0..4]: output byte j = m0*b0 + m1*b1 + m2*b2 + m3*b3 + m4, clamped and truncated.
int filter_transform(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const double matrix[4][5]);
// Convolves the source around each destination pixel of the rectangle with a kernel of
// |columns| x |rows| (row by row). channel_mask: bit 0 blue .. bit 3 transparency; 0 or 15 all.
int filter_convolute(Surface* destination, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Surface* source,
                     const int32_t* kernel, int32_t columns, int32_t rows, uint32_t channel_mask);
// Four smoothing passes over (0, 0)..(last_column, last_row).
int filter_soften(Surface* surface, int32_t last_column, int32_t last_row);
