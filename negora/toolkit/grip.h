// The size grip of a resizable tool window and the sizing rules of the program's resizable windows.
// The grip: six squares of 2 pixels at a pitch of 3, in rows of 1, 2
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

// The WM_SIZING rule: moves the dragged edges of the window rectangle so that the client area keeps
// at least minClient pixels in each direction, with the frame sizes clamped to 0..32 and 0..96.
void grip_LimitSizing(RECT* window, WPARAM edge, int frameWidth, int frameHeight, int minClient);
// The WM_SIZING rule above applied to a window, from its current frame sizes.
void grip_LimitWindowSizing(HWND wnd, WPARAM edge, RECT* window, int minClient);
// Whether the screen point of a WM_NCHITTEST lies in the lower-right side x side pixels of the
// window's client area, the corner that sizes a window that is not maximized.
bool grip_InSizeCorner(HWND wnd, LPARAM point, int side);
