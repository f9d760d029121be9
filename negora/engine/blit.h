// Blits and raster operations between Surfaces, the blit onto a device context, tiling, the
// thread's look-up state, and the span helpers the drawing operations use.
//
// Blits take (destination, dx0, dy0, dx1, dy1, source, sx0, sy0, sx1, sy1, [extra,] flags) with
// inclusive rectangles and return 1 on success (also when nothing falls inside the clip), 0 on
// failure. They lock and unlock both Surfaces themselves. Different sizes scale by nearest neighbour.
// Flags: 0x100 clip to the thread's clip rectangle; low four bits the blit_alpha mode (0 over,
// 1 behind, 2 colour only); 0x400 mirrored tiling.
#pragma once

#include <cstdint>

#include "negora/engine/pixel.h"
#include "negora/engine/surface.h"

int blit_copy(Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* source, int32_t sx0,
              int32_t sy0, int32_t sx1, int32_t sy1, int32_t flags);
int blit_alpha(Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* source, int32_t sx0,
               int32_t sy0, int32_t sx1, int32_t sy1, int32_t flags);
int blit_rop(Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* source, int32_t sx0,
             int32_t sy0, int32_t sx1, int32_t sy1, int32_t rop, int32_t flags);
int blit_rop_alpha(Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* source,
                   int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, int32_t rop, int32_t flags);
// As blit_rop_alpha with the source's transparency raised by b (0..254); b >= 255 or < 0 draws
// nothing and returns 1.
int blit_layer(Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* source, int32_t sx0,
               int32_t sy0, int32_t sx1, int32_t sy1, int32_t transparency, int32_t rop, int32_t flags);
int blit_tile(Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* source, int32_t sx0,
              int32_t sy0, int32_t sx1, int32_t sy1, int32_t flags);
int blit_tile_alpha(Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* source,
                    int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, int32_t flags);
// BitBlt (same size) or StretchBlt of a DIB-backed Surface's rectangle onto hdc. GDI's result.
int blit_to_dc(HDC hdc, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* source, int32_t sx0, int32_t sy0,
               int32_t sx1, int32_t sy1);

// Request of engine_set_lut. Curves hold count bytes each (count * count in mode 3); null means
// identity.
struct LutRequest {
  uint32_t mode;
  uint32_t count;
  const uint8_t* curve_red;
  const uint8_t* curve_green;
  const uint8_t* curve_blue;
  LutCallback callback;
  uintptr_t callback_data_1;
  uintptr_t callback_data_2;
};
// Sets (or with null clears) the calling thread's look-up state for raster operation 254.
int engine_set_lut(const LutRequest* request);

// Per channel, all four: b + floor((a - b) * weight / 256); a when a equals b.
uint32_t pixel_lerp(uint32_t a, uint32_t b, uint32_t weight);
// Raster operation with a constant colour over row[x0..x1] of row index y.
int span_rop_color(uint32_t* row, int32_t x0, int32_t x1, int32_t y, uint32_t colour, int32_t rop,
                   ThreadContext* context);
// colour composited over row[x0..x1] by its transparency (blit_alpha mode 0).
int span_blend_color(uint32_t* row, int32_t x0, int32_t x1, uint32_t colour);
// Fills the thread's transparency ramp for an extra transparency b.
void transparency_ramp_build(ThreadContext* context, int32_t b);

// Fills the coordinate tables of context for one blit and gives the destination column range
// [*first, *last] (*last < *first when nothing maps). 0 when the scratch block cannot be allocated.
int map_coordinates(ThreadContext* context, const Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1,
                    int32_t dy1, const Surface* source, int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1,
                    int32_t* first, int32_t* last);
