// The stretch filters behind one row interface, for stretch.cpp. Engine-internal.
//
// A filter is opened once per stretch on an open blit frame, then asked for the destination rows in
// increasing order (the box and four-sample filters carry the previous box's last source row from
// row to row, the bicubic filter keeps horizontally filtered source rows for the next rows).
#pragma once

#include <cstdint>

#include "negora/engine/blit_frame.h"
#include "negora/engine/stretch.h"

struct StretchFilterState {
  StretchFilter kind;
  const BlitFrame* frame;
  int32_t count;         // destination columns first..last
  int32_t previous_row;  // last source row of the previous box (four-sample, box)
  int32_t* column_a;     // four-sample: middle column; box: first column
  int32_t* column_b;     // four-sample and box: last column (inside the source)
  uint64_t* sums;        // box: four channel sums per column (64 bits: a whole photo may
                         // fall into one box)
  float* powers;         // bicubic: t, t^2, t^3 per column
  uint32_t* cache[4];    // bicubic: horizontally filtered source rows
  int32_t cache_row[4];  // their source rows (-1 free)
  uint32_t* row_buffer;  // count pixels for the caller's combination step
  void* block;           // the one work allocation
};

// Prepares the filter; 0 when the work memory cannot be allocated.
int stretch_filter_open(StretchFilterState* state, StretchFilter kind, const BlitFrame* frame);
void stretch_filter_close(StretchFilterState* state);
// Writes the filtered pixels of destination row y, columns frame->first..last, to out. 0 when the
// row is skipped (its source rows lie outside the source).
int stretch_filter_row(StretchFilterState* state, int32_t y, uint32_t* out);
