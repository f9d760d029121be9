// Image operations for plug-ins over the engine: rectangle checks, the raster-operation codes, and
// blit, fill and the three filters dispatched to the engine's functions by the plug-in's option bits.
#include "negora/output/hostsvc/pibasic.h"

#include <cmath>
#include <cstdlib>

#include "negora/engine/blit.h"
#include "negora/engine/colour.h"
#include "negora/engine/draw.h"
#include "negora/engine/pixel.h"
#include "negora/engine/stretch.h"

// The engine raster operation of each plug-in code 0x00..0x17.
static const int32_t kRopOfCode[] = {
    kRopCopy, kRopOr,   kRopAnd, kRopXor,  kRopAdd, kRopSub, kRopInc,  kRopDec,   // 0x00..0x07
    kRopMul,  kRopOut,  kRopOff, kRopHue,  kRopClr, kRopLum, kRopScrn, kRopMask,  // 0x08..0x0F
    kRopTex1, kRopTex2, kRopDiv, kRopDiff, kRopMin, kRopMax, kRopSat,  kRopOver,  // 0x10..0x17
};

constexpr int32_t kMaxCorner = 65536;
// Fractional convolution weights are scaled so that the largest is about 2^20: exact enough, and
// 32 x 32 of them cannot overflow the engine's 64-bit sums.
constexpr double kKernelScaleTarget = 1048576.0;

static bool coord_ok(int32_t v) { return v >= -kPiCoordLimit && v <= kPiCoordLimit; }

static bool usable(const Surface* s) { return s && (s->kind & 15) != kSurfaceEmpty && s->width > 0 && s->height > 0; }

// A source rectangle must lie inside its Surface.
static bool inside(const Surface* s, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return x0 >= 0 && y0 >= 0 && x0 <= x1 && y0 <= y1 && x1 < s->width && y1 < s->height;
}

int32_t pibasic_Rop(uint32_t code) {
  return code < sizeof(kRopOfCode) / sizeof(kRopOfCode[0]) ? kRopOfCode[code] : kRopCopy;
}

bool pibasic_RectOk(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return coord_ok(x0) && coord_ok(y0) && coord_ok(x1) && coord_ok(y1) && x0 <= x1 && y0 <= y1;
}

int pibasic_Blit(Surface* dst, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* src, int32_t sx0,
                 int32_t sy0, int32_t sx1, int32_t sy1, uint32_t options, uint32_t param) {
  if (!usable(dst) || !usable(src) || !pibasic_RectOk(dx0, dy0, dx1, dy1) || !inside(src, sx0, sy0, sx1, sy1)) {
    return 0;
  }
  const bool alpha = options & PI_BI_BLIT_ALPHABLEND;
  const bool combine = options & PI_BI_BLIT_RASTEROP;
  const int32_t rop = combine ? pibasic_Rop(param) : kRopCopy;
  if (options & PI_BI_BLIT_STRETCH) {
    const int32_t flags = (options & PI_BI_BLIT_HQ_STRETCH) ? kFlagHighQuality : 0;
    if (combine && alpha) return stretch_rop_alpha(dst, dx0, dy0, dx1, dy1, src, sx0, sy0, sx1, sy1, rop, flags);
    if (combine) return stretch_rop(dst, dx0, dy0, dx1, dy1, src, sx0, sy0, sx1, sy1, rop, flags);
    if (alpha) return stretch_alpha(dst, dx0, dy0, dx1, dy1, src, sx0, sy0, sx1, sy1, flags);
    return stretch_copy(dst, dx0, dy0, dx1, dy1, src, sx0, sy0, sx1, sy1, flags);
  }
  if (options & (PI_BI_BLIT_TILE_NORMAL | PI_BI_BLIT_TILE_INVERT)) {
    const int32_t flags = (options & PI_BI_BLIT_TILE_INVERT) ? kFlagMirror : 0;
    if (alpha) return blit_tile_alpha(dst, dx0, dy0, dx1, dy1, src, sx0, sy0, sx1, sy1, flags);
    return blit_tile(dst, dx0, dy0, dx1, dy1, src, sx0, sy0, sx1, sy1, flags);
  }
  if (combine && alpha) return blit_rop_alpha(dst, dx0, dy0, dx1, dy1, src, sx0, sy0, sx1, sy1, rop, 0);
  if (combine) return blit_rop(dst, dx0, dy0, dx1, dy1, src, sx0, sy0, sx1, sy1, rop, 0);
  if (alpha) return blit_alpha(dst, dx0, dy0, dx1, dy1, src, sx0, sy0, sx1, sy1, 0);
  return blit_copy(dst, dx0, dy0, dx1, dy1, src, sx0, sy0, sx1, sy1, 0);
}

static int fill_shape(Surface* img, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint32_t c[4],
                      uint32_t options, int32_t param1, int32_t param2) {
  const uint32_t shape = options & 15;
  const bool gradient = options & PI_BI_FILL_GRADIENT;
  const int32_t rop = pibasic_Rop((options >> 16) & 255);
  const bool alpha = rop == kRopCopy && (options & PI_BI_FILL_ALPHABLEND);
  if (shape == PI_BI_FILL_ELLIPSE) {
    const uint32_t edge = gradient ? c[1] : c[0];
    if (rop != kRopCopy) return fill_ellipse_rop(img, x0, y0, x1, y1, c[0], edge, rop);
    if (gradient) {
      return alpha ? fill_ellipse_radial_alpha(img, x0, y0, x1, y1, c[0], edge)
                   : fill_ellipse_radial(img, x0, y0, x1, y1, c[0], edge);
    }
    return alpha ? fill_ellipse_alpha(img, x0, y0, x1, y1, c[0]) : fill_ellipse(img, x0, y0, x1, y1, c[0]);
  }
  if (shape == PI_BI_FILL_ROUNDRECT) {
    if (param1 < 0 || param2 < 0 || param1 > kMaxCorner || param2 > kMaxCorner) return 0;
    // The engine's rounded rectangles blend only in their gradient form: a flat colour blends as a
    // gradient of four equal corners. A raster operation has no gradient form.
    if (rop != kRopCopy || (!gradient && !alpha)) {
      return fill_roundrect_smooth(img, x0, y0, x1, y1, param1, param2, c[0], rop, 0);
    }
    const uint32_t tr = gradient ? c[1] : c[0], bl = gradient ? c[2] : c[0], br = gradient ? c[3] : c[0];
    return alpha ? fill_roundrect_gradient_alpha(img, x0, y0, x1, y1, param1, param2, c[0], tr, bl, br)
                 : fill_roundrect_gradient(img, x0, y0, x1, y1, param1, param2, c[0], tr, bl, br);
  }
  if (gradient) {
    if (rop != kRopCopy) return fill_rect_gradient_rop(img, x0, y0, x1, y1, c[0], c[1], c[2], c[3], rop, 0);
    return alpha ? fill_rect_gradient_alpha(img, x0, y0, x1, y1, c[0], c[1], c[2], c[3], 0)
                 : fill_rect_gradient(img, x0, y0, x1, y1, c[0], c[1], c[2], c[3], 0);
  }
  if (rop != kRopCopy) return fill_rect_rop(img, x0, y0, x1, y1, c[0], rop, 0);
  return alpha ? fill_rect_alpha(img, x0, y0, x1, y1, c[0], 0) : fill_rect(img, x0, y0, x1, y1, c[0], 0);
}

int pibasic_Fill(Surface* img, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color1, uint32_t color2,
                 uint32_t color3, uint32_t color4, uint32_t options, int32_t param1, int32_t param2) {
  if (!usable(img) || !pibasic_RectOk(x0, y0, x1, y1)) return 0;
  if (!surface_lock(img)) return 0;
  const uint32_t colours[4] = {color1, color2, color3, color4};
  const int result = fill_shape(img, x0, y0, x1, y1, colours, options, param1, param2);
  surface_unlock(img);
  return result;
}

int pibasic_Translate(Surface* img, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* lut_r,
                      const uint8_t* lut_g, const uint8_t* lut_b, const uint8_t* lut_a) {
  if (!usable(img) || !pibasic_RectOk(x0, y0, x1, y1)) return 0;
  return filter_translate(img, x0, y0, x1, y1, lut_r, lut_g, lut_b, lut_a);
}

int pibasic_Transform(Surface* img, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const float* matrix_5x4) {
  if (!usable(img) || !matrix_5x4 || !pibasic_RectOk(x0, y0, x1, y1)) return 0;
  double matrix[4][5];
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 5; ++i) matrix[j][i] = matrix_5x4[j * 5 + i];
  }
  return filter_transform(img, x0, y0, x1, y1, matrix);
}

int pibasic_Convolute(Surface* dst, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Surface* src, const float* matrix,
                      int32_t mat_cols, int32_t mat_rows, uint32_t mask) {
  if (!usable(dst) || !usable(src) || !matrix || !pibasic_RectOk(x0, y0, x1, y1)) return 0;
  if (mat_cols < kPiKernelMinSide || mat_cols > kPiKernelMaxSide || mat_rows < kPiKernelMinSide ||
      mat_rows > kPiKernelMaxSide) {
    return 0;
  }
  const int32_t n = mat_cols * mat_rows;
  double largest = 0;
  bool whole = true;
  for (int32_t k = 0; k < n; ++k) {
    const double v = matrix[k];
    if (!std::isfinite(v)) return 0;
    if (std::fabs(v) > largest) largest = std::fabs(v);
    if (v != std::trunc(v)) whole = false;
  }
  if (largest > kKernelScaleTarget) return 0;
  double scale = 1;
  if (!whole) {
    while (largest * scale * 2 <= kKernelScaleTarget) scale *= 2;
  }
  int32_t kernel[kPiKernelMaxSide * kPiKernelMaxSide];
  for (int32_t k = 0; k < n; ++k) kernel[k] = int32_t(std::lround(double(matrix[k]) * scale));
  return filter_convolute(dst, x0, y0, x1, y1, src, kernel, mat_cols, mat_rows, mask);
}
