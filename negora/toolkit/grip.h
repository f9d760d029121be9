// The size grip of a resizable tool window: six squares of 2 pixels at a pitch of 3, in rows of 1, 2
// and 3 aligned to the right, the right edge 4 pixels inside the area and the lowest row ending 10
// pixels above its bottom (lengths at 96 dots per inch, scaled).
#pragma once

#include <windows.h>

#include "negora/engine/surface.h"

constexpr int kGripSquares = 6;

// The squares (exclusive right and bottom edges) for the area at the given resolution: the top row's
// square first, then the rows below, each from the right.
void grip_Squares(const RECT& area, int dpi, RECT squares[kGripSquares]);
// Black squares on a device context, at the screen's resolution.
void grip_DrawDc(HDC dc, const RECT& area);
// Squares of colour (0, 32, 64) on a Surface, at the screen's resolution; the caller holds no lock.
// 1 drawn, 0 when the Surface could not be locked.
int grip_DrawSurface(Surface* surface, const RECT& area);
