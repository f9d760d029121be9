// Filtered scaling between Surfaces: the smooth counterparts of the nearest-neighbour blits.
//
// Arguments, results, locking and clipping are those of the blits in blit.h (inclusive rectangles,
// flags last; 1 on success, also when nothing falls inside the clip; 0 with last_error 3 for
// inverted rectangles, unusable Surfaces or source columns entirely outside the source, 2 for a
// lock that failed, 4 for missing work memory). Flag 0x200 (kFlagHighQuality) asks for the better
// filter. Rectangles of the same size fall back to the matching blit.
//
// Filter by case (sw, sh source size, dw, dh destination size of the rectangles):
//   reduces (sw >= dw and sh >= dh), both ratios below 2:  four-sample average; with 0x200 bicubic
//                                                           (stretch_copy and stretch_alpha only)
//   reduces by 2 or more in a direction:                    four-sample average; with 0x200 box average
//   enlarges in a direction:                                bilinear; with 0x200 bicubic
//                                                           (stretch_copy and stretch_alpha only)
// The raster-operation members (stretch_rop, stretch_rop_alpha, stretch_layer) have no bicubic
// filter: where the table names it they use the four-sample average (reductions) or bilinear.
#pragma once

#include <cstdint>

#include "negora/engine/surface.h"

int stretch_copy(Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* source, int32_t sx0,
                 int32_t sy0, int32_t sx1, int32_t sy1, int32_t flags);
// Combines as blit_alpha (mode in the low four bits of flags).
int stretch_alpha(Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* source,
                  int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, int32_t flags);
// Combines as blit_rop; code 0 is stretch_copy.
int stretch_rop(Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* source, int32_t sx0,
                int32_t sy0, int32_t sx1, int32_t sy1, int32_t rop, int32_t flags);
// Combines as blit_rop_alpha; code 0 is stretch_alpha.
int stretch_rop_alpha(Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* source,
                      int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, int32_t rop, int32_t flags);
// Combines as blit_layer: transparency 0 is stretch_rop_alpha; below 0 or from 255 on it draws
// nothing and returns 1.
int stretch_layer(Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* source,
                  int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, int32_t transparency, int32_t rop, int32_t flags);

// The filters, for tests and callers that want to know which one a stretch uses.
enum StretchFilter : int32_t {
  kStretchSameSize = 0,  // falls back to the blit
  kStretchFourSample = 1,
  kStretchBoxFloat = 2,
  kStretchBoxInteger = 3,
  kStretchBilinear = 4,
  kStretchBicubic = 5,
};
// The filter a stretch of these rectangles picks. full_set is 1 for stretch_copy and stretch_alpha,
// 0 for the raster-operation members. Rectangles are taken as given (not validated).
StretchFilter stretch_choose_filter(int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, int32_t sx0, int32_t sy0,
                                    int32_t sx1, int32_t sy1, int32_t flags, int full_set);
