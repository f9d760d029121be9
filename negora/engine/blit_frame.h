// The common frame of every Surface-to-Surface blit and stretch: validation, locking, coordinate
// mapping and the clipped row and column ranges. A blit opens the frame, walks its rows and closes it;
// the scaling operations reuse the same frame with their own per-pixel filters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "negora/engine/surface.h"

struct BlitFrame {
  ThreadContext* context;
  Surface* destination;
  Surface* source;
  int32_t dx0, dy0, dx1, dy1;
  int32_t sx0, sy0, sx1, sy1;
  int32_t first, last;          // destination columns to draw (last < first: nothing)
  int32_t row_first, row_last;  // destination rows to visit (skip rows whose y_index is outside)
  int equal_width;              // sx1 - sx0 == dx1 - dx0: source columns run in order from first
  int locked;                   // both Surfaces locked
};

// Validates, locks both Surfaces and maps coordinates. Returns 0 on failure (frame closed, result
// 0 for the caller), 1 when the caller may walk the rows (possibly none), and then the caller
// must call blit_frame_close. check_extent additionally refuses coordinates beyond +-655,360.
int blit_frame_open(BlitFrame* frame, Surface* destination, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1,
                    Surface* source, int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, int32_t flags,
                    int check_extent);
void blit_frame_close(BlitFrame* frame);

// Source row for destination row y, or null when it falls outside the source.
const uint32_t* blit_frame_source_row(const BlitFrame* frame, int32_t y);
inline uint32_t* blit_frame_destination_row(const BlitFrame* frame, int32_t y) {
  return frame->destination->pixels + size_t(y) * frame->destination->pitch;
}
