// The explode flash: a short burst at a clicked point. A 256 x 256 pixel window of class
// "guifx_Explode" (topmost, never activated, transparent to the mouse) is centred on the point and
// shows the screen that was under it, blown up with a strength that follows the fifth power of the
// elapsed part of 150 ms; then it destroys itself. Runs on the calling thread's message loop.
#pragma once

#include <windows.h>

#include <cstdint>

constexpr int kExplodeSize = 256;
constexpr int kExplodeMs = 150;

// The effect's strength 0..1 after elapsed_ms: (elapsed / 150)^5, 1 from 150 ms on.
double fx_ExplodeStrength(int64_t elapsed_ms);
// Starts the flash at a point of the window's client area (null: the window's centre). The flash
// window, or null when it could not be made (nothing is shown then).
HWND fx_Explode(HWND window, const POINT* point);
