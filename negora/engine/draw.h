// Vector drawing on Surfaces: rectangle fills (flat, four-corner gradient, raster operation,
// transparency), ellipses (flat, radial gradient, anti-aliased), anti-aliased rounded rectangles,
// triangles, one-pixel and thick lines, rectangle outlines, elliptical rings and polylines (Path).
//
// Colours are full pixel words 0xTTRRGGBB. Rectangles are inclusive corner pairs in any order
// (gradient corner colours travel with their corners when corners are swapped). Flags, where an
// operation takes them: bit 0 (kDrawExclusive) leaves out column x1 and row y1 (gradient weights
// still use the given corners); 0x100 (kFlagClip) clips to the thread's clip rectangle. Ellipse
// fills never clip to the clip rectangle; triangles and outlines always do.
//
// Results: 1 on success (lines: the number of pixels set; outlines: that count with bit 0 set);
// 0 when nothing is left to draw after normalisation and clipping (last_error 3), for an unusable
// Surface (2) or missing work memory (4). The flat and radial ellipse fills return 1 for any usable
// Surface. Fills and lines do not lock the Surface: the caller holds a lock around them. The Path
// strokes lock and unlock it themselves.
#pragma once

#include <cstdint>

#include "negora/engine/surface.h"

constexpr int32_t kDrawExclusive = 1;
// fill_rect_alpha: blend even an opaque colour (span_blend_color) instead of writing it.
constexpr int32_t kDrawForceBlend = 0x20000;
// The colour of path_stroke_curve.
constexpr uint32_t kCurveColour = 0x667788;

// --- Rectangles --------------------------------------------------------------------------------------

int fill_rect(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, int32_t flags);
int fill_rect_alpha(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, int32_t flags);
int fill_rect_gradient(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c_tl, uint32_t c_tr,
                       uint32_t c_bl, uint32_t c_br, int32_t flags);
int fill_rect_gradient_alpha(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c_tl,
                             uint32_t c_tr, uint32_t c_bl, uint32_t c_br, int32_t flags);
int fill_rect_rop(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, int32_t rop,
                  int32_t flags);
int fill_rect_gradient_rop(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c_tl,
                           uint32_t c_tr, uint32_t c_bl, uint32_t c_br, int32_t rop, int32_t flags);

// --- Ellipses (bounding box) -------------------------------------------------------------------------

int fill_ellipse(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour);
int fill_ellipse_alpha(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour);
int fill_ellipse_radial(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c_centre,
                        uint32_t c_edge);
int fill_ellipse_radial_alpha(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c_centre,
                              uint32_t c_edge);
int fill_ellipse_rop(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t c_centre,
                     uint32_t c_edge, int32_t rop);
int fill_ellipse_smooth(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour);
// A ring of the given line width inside the box; a width beyond half the box fills it instead.
int draw_ellipse_smooth(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width,
                        uint32_t colour);

// --- Rounded rectangles (anti-aliased; corner sizes in pixels) ---------------------------------------

int fill_roundrect_smooth(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t corner_x,
                          int32_t corner_y, uint32_t colour, int32_t rop, int32_t flags);
int fill_roundrect_gradient(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t corner_x,
                            int32_t corner_y, uint32_t c_tl, uint32_t c_tr, uint32_t c_bl, uint32_t c_br);
int fill_roundrect_gradient_alpha(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t corner_x,
                                  int32_t corner_y, uint32_t c_tl, uint32_t c_tr, uint32_t c_bl, uint32_t c_br);

// --- Triangles (always clipped to the clip rectangle) ------------------------------------------------

int fill_triangle(Surface* surface, int32_t xa, int32_t ya, int32_t xb, int32_t yb, int32_t xc, int32_t yc,
                  uint32_t colour);
int fill_triangle_alpha(Surface* surface, int32_t xa, int32_t ya, int32_t xb, int32_t yb, int32_t xc, int32_t yc,
                        uint32_t colour);

// --- Lines and outlines ------------------------------------------------------------------------------

int draw_line(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, int32_t flags);
int draw_line_alpha(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, int32_t flags);
int draw_line_rop(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour, int32_t rop,
                  int32_t flags);
// Anti-aliased line of the given width (pixels) between pixel centres, with round caps.
int draw_line_smooth(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width, uint32_t colour);
int draw_rect(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour);
int draw_rect_alpha(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour);

// --- Paths -------------------------------------------------------------------------------------------

// One point of a Path. pen_up nonzero starts a new stroke: the segment ending here is not drawn.
struct PathPoint {
  int32_t x;
  int32_t y;
  uint8_t pen_up;
};

// A polyline. points is a heap block of capacity_bytes (1024 after path_reset); a zeroed record is
// an empty Path. Release with path_free.
struct Path {
  int32_t count;
  PathPoint* points;
  uint32_t capacity_bytes;
};

// Empties the Path and gives it a fresh 1024-byte block. 1, or 0 without memory.
int path_reset(Path* path);
int path_free(Path* path);
// Appends (x, y) with pen_up 0, growing the block to room for count + 8 points rounded up to
// 1024 bytes when full. 0 without memory (the Path keeps its points).
int path_add(Path* path, int32_t x, int32_t y);
// Strokes every segment with raster operation SUB: width > 0 as capsules at pixel resolution,
// otherwise as one-pixel lines.
int path_stroke(Surface* surface, const Path* path, int32_t width, uint32_t colour);
// Anti-aliased stroke with raster operation SUB; a negative width is path_stroke.
int path_stroke_smooth(Surface* surface, const Path* path, int32_t width, uint32_t colour);
// The curves control's anti-aliased curve in kCurveColour, up to and including last_column.
int path_stroke_curve(Surface* surface, const Path* path, int32_t width, int32_t last_column);

// --- Coverage spans ----------------------------------------------------------------------------------

// For row[x0..x1] of row index y with coverage counts coverage[x] (0..64 and more):
// r = the raster operation of colour over the pixel (code 0 and codes without an entry: colour);
// coverage >= 64 writes r, less writes mix(d, r, coverage * 4). The counts are left as they are.
int span_rop_coverage(uint32_t* row, int32_t x0, int32_t x1, int32_t y, const uint8_t* coverage, uint32_t colour,
                      int32_t rop, ThreadContext* context);
