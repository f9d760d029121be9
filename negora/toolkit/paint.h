// Small shape painters for the toolkit's own pictures (status bar, about box): filled rounded boxes
// with a vertical colour ramp, and vertical ramps multiplied onto a picture. Colours are Surface
// pixels 0xTTRRGGBB (T transparency, 0 opaque); shapes are composited over what is there. Rectangles
// are inclusive and clipped to the Surface.
#pragma once

#include <cstdint>

#include "negora/engine/surface.h"

// A box with corners of the given radius, coloured from top to bottom by a linear ramp, edges
// antialiased. 0 when the Surface cannot be locked.
int paint_RoundBox(Surface* surface, int x0, int y0, int x1, int y1, int radius, uint32_t top, uint32_t bottom);

// Every pixel's colour channels multiplied by a colour that runs linearly from top to bottom
// (0xRRGGBB each; white leaves the picture unchanged).
int paint_MultiplyRamp(Surface* surface, int x0, int y0, int x1, int y1, uint32_t top, uint32_t bottom);

// One pixel composited over the Surface's pixel at (x, y) with an extra coverage 0..256.
void paint_Blend(Surface* surface, uint32_t* pixels, int x, int y, uint32_t colour, int coverage);
