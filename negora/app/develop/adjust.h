// Post-development adjustments: the 16-bit developed buffer becomes the shown 8-bit display Surface
// through a sharpness filter on the 16-bit values and per-channel look-up tables (the curve tables,
// then the output tables). The developed buffer is never changed, so every change of curves or
// sharpness is a fresh render. Pure code over the engine's Surface interface.
//
// Calling order: adj_ResetTables once at start-up; after each development adj_BuildOutputTables then
// adj_Render; on each curves update adj_BuildCurveTables, then (when it succeeded)
// adj_BuildOutputTables and adj_Render; on each sharpness update adj_Render.
#pragma once

#include <cstdint>

#include "negora/engine/surface.h"

// The 16-bit RGB result of a development: each pixel three uint16 (red, green, blue); stride in
// bytes (width x 6 for the developed image). Pixels are owned by the develop session.
struct DevelopedBuffer {
  uint32_t width;
  uint32_t height;
  uint32_t stride;
  uint16_t* pixels;
};

enum : int { kAdjRed = 0, kAdjGreen = 1, kAdjBlue = 2 };

constexpr uint32_t kAdjRowBufferPixels = 131072;
constexpr uint32_t kAdjCurveWorkBytes = 0x19800;  // 3 x 4352 doubles

// Curve tables to identity, output tables to min(255, (i + 128) >> 8). Returns 1.
int adj_ResetTables();
// Curve tables from the process-wide curve set: 4096 spline samples per channel, linear between
// them. 0 when the work buffer cannot be had (tables then stay as they were).
int adj_BuildCurveTables();
// Output tables from the curve tables. Returns 1.
int adj_BuildOutputTables();
// Renders the buffer into the Surface, (re)creating the Surface at the buffer's size when it is not
// usable or differs in size. 1 rendered, 0 not (no buffer, no Surface record, creation or lock
// failed). A buffer larger than the engine's Surfaces: the engine makes the Surface proportionally
// smaller and the whole picture is rendered into it by nearest-pixel sampling, the filter working on
// the sampled pixels; nothing is ever written outside the Surface.
int adj_Render(const DevelopedBuffer* buffer, Surface* surface);

// The sharpness amount, 0.0 to 1.0 (kept for the run), and the filter factor k it gives:
// trunc(amount^1.5 x 2 x 4096).
double adj_Amount();
void adj_SetAmount(double amount);
int32_t adj_SharpenFactor(double amount);

// The tables, for the histogram and for tests. channel is kAdjRed, kAdjGreen or kAdjBlue.
const uint16_t* adj_CurveTable(int channel);
const uint8_t* adj_OutputTable(int channel);

// Live-update timing: after a render that took render_ms (-1 when unknown), the next interval is
// render_ms + render_ms / 4 + 10, limited to 20..1000. Returns 1 when the timer should be reset to
// *next_ms, that is when interval_ms x 100 / *next_ms is below 75 or above 133.
int adj_NextInterval(int interval_ms, int render_ms, int* next_ms);
