// Rectangle helpers for the drawing code: rectangles are RECTs whose right and bottom edges are
// exclusive, as the system's; "empty" means no area (right <= left or bottom <= top).
#pragma once

#include <windows.h>

// The rectangle with corners (x0, y0) and (x1, y1), ordered so that left <= right, top <= bottom.
RECT rect_Make(int x0, int y0, int x1, int y1);
// Swaps the edges where left > right or top > bottom.
void rect_Order(RECT* r);
// Moves r by (dx, dy).
void rect_Move(RECT* r, int dx, int dy);
// Orders r, then grows it by dx on the left and right and by dy on the top and bottom (negative
// values shrink it).
void rect_Grow(RECT* r, int dx, int dy);
// The smallest rectangle holding both; an empty one yields the other (two empty ones: b).
RECT rect_Union(const RECT& a, const RECT& b);
// A rectangle of the proportions width : height, as large as fits into area and centred in it; its
// size and offsets are truncated. Without proportions (width or height 0 or less) or without an
// area: the empty rectangle at the area's centre.
RECT rect_Fit(const RECT& area, int width, int height);
