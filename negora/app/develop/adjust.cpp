// Tables, sharpness filter and the render of the developed buffer into the display Surface.
//
// The filter reads each pixel's upper and left neighbours before filtering (the row buffer keeps
// the previous row's unfiltered values), so every row depends only on the source: bands of rows can
// be rendered by separate threads, each with its own part of the row buffer, and the result is the
// same as one pass from top to bottom.
#include "negora/app/develop/adjust.h"

#include <cmath>
#include <cstdlib>

#include "negora/app/develop/curve.h"

#ifdef _OPENMP
#include <omp.h>
#endif

constexpr int kSamples = 4096;
constexpr int kSampleRow = 4352;
// Below this many pixels a second thread costs more than it saves.
constexpr uint64_t kParallelMinPixels = 1u << 20;

static uint16_t g_curve[3][65536];
static uint8_t g_output[3][65536];
static uint16_t g_row[kAdjRowBufferPixels * 3];
static double g_amount = 0.0;

// The Surface the last render created and the buffer size it was made for: a buffer too large for
// the engine gets a smaller Surface, which must not be made again on every render.
static struct {
  const Surface* surface;
  uint32_t buffer_width, buffer_height;
  int32_t width, height;
} g_made;

int adj_ResetTables() {
  for (uint32_t i = 0; i < 65536; ++i) {
    const uint32_t out = (i + 128) >> 8;
    for (int c = 0; c < 3; ++c) {
      g_curve[c][i] = uint16_t(i);
      g_output[c][i] = uint8_t(out > 255 ? 255 : out);
    }
  }
  return 1;
}

int adj_BuildCurveTables() {
  double* work = static_cast<double*>(std::calloc(1, kAdjCurveWorkBytes));
  if (!work) return 0;
  double* rows[3] = {work, work + kSampleRow, work + 2 * kSampleRow};  // red, green, blue
  CurveSet* set = curve_Global();
  static double xs[kSamples];
  for (int s = 0; s < kSamples; ++s) xs[s] = s * 255 * (1.0 / 4095);
  curve_EvaluateRising(set, 2, xs, kSamples, rows[kAdjRed]);
  curve_EvaluateRising(set, 1, xs, kSamples, rows[kAdjGreen]);
  curve_EvaluateRising(set, 0, xs, kSamples, rows[kAdjBlue]);
  for (uint32_t v = 0; v < 65536; ++v) {
    const uint32_t i = v >> 4;
    const uint32_t j = v > 65519 ? 4095 : i + 1;
    const double f = (v & 15) * 0.0625;
    for (int c = 0; c < 3; ++c) {
      const double* S = rows[c];
      double t = ((S[j] - S[i]) * f + S[i]) * 65535 * (1.0 / 255) + 0.5;
      if (!(t >= 0)) t = 0;  // curve values are 0..255; this only keeps the conversion defined
      if (t > 65535) t = 65535;
      g_curve[c][v] = uint16_t(t);
    }
  }
  std::free(work);
  return 1;
}

int adj_BuildOutputTables() {
  for (int c = 0; c < 3; ++c) {
    for (uint32_t i = 0; i < 65536; ++i) {
      const uint32_t v = uint32_t(g_curve[c][i]) + 128;
      g_output[c][i] = uint8_t(v >= 65280 ? 255 : v >> 8);
    }
  }
  return 1;
}

double adj_Amount() { return g_amount; }

void adj_SetAmount(double amount) {
  if (!(amount >= 0)) amount = 0;
  if (amount > 1) amount = 1;
  g_amount = amount;
}

int32_t adj_SharpenFactor(double amount) {
  if (!(amount > 0)) return 0;
  if (amount > 1) amount = 1;
  return int32_t(std::trunc(std::pow(amount, 1.5) * 2 * 4096));
}

const uint16_t* adj_CurveTable(int channel) { return channel >= 0 && channel < 3 ? g_curve[channel] : nullptr; }

const uint8_t* adj_OutputTable(int channel) { return channel >= 0 && channel < 3 ? g_output[channel] : nullptr; }

int adj_NextInterval(int interval_ms, int render_ms, int* next_ms) {
  int64_t next = render_ms < 0 ? 20 : int64_t(render_ms) + render_ms / 4 + 10;
  if (next < 20) next = 20;
  if (next > 1000) next = 1000;
  if (next_ms) *next_ms = int32_t(next);
  const int64_t ratio = int64_t(interval_ms) * 100 / next;
  return ratio < 75 || ratio > 133;
}

static inline uint32_t shown(uint32_t r, uint32_t g, uint32_t b) {
  return uint32_t(g_output[kAdjRed][r]) << 16 | uint32_t(g_output[kAdjGreen][g]) << 8 | g_output[kAdjBlue][b];
}

static inline int32_t sharpen(int32_t v, int32_t up, int32_t left, int32_t k) {
  const int32_t s = v + (((up + left - 2 * v) * k + 2048) >> 12);
  return s < 0 ? 0 : (s > 65535 ? 65535 : s);
}

// One row of `width` pixels; `up` holds the previous row's unfiltered values and receives this
// row's.
static void render_row(const uint16_t* src, uint16_t* up, uint32_t* out, uint32_t width, int32_t k) {
  if (k < 1) {
    for (uint32_t x = 0; x < width; ++x, src += 3) out[x] = shown(src[0], src[1], src[2]);
    return;
  }
  int32_t lr = src[0], lg = src[1], lb = src[2];
  for (uint32_t x = 0; x < width; ++x, src += 3, up += 3) {
    const int32_t r = src[0], g = src[1], b = src[2];
    const int32_t r2 = sharpen(r, up[0], lr, k);
    const int32_t g2 = sharpen(g, up[1], lg, k);
    const int32_t b2 = sharpen(b, up[2], lb, k);
    up[0] = uint16_t(r);
    up[1] = uint16_t(g);
    up[2] = uint16_t(b);
    lr = r;
    lg = g;
    lb = b;
    out[x] = shown(uint32_t(r2), uint32_t(g2), uint32_t(b2));
  }
}

static inline const uint16_t* source_row(const DevelopedBuffer* b, uint32_t y) {
  return reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(b->pixels) + uint64_t(y) * b->stride);
}

static void copy_row(uint16_t* dst, const uint16_t* src, uint32_t width) {
  for (uint32_t i = 0; i < width * 3; ++i) dst[i] = src[i];
}

// Rows [y0, y1) of a Surface of the buffer's own size.
static void render_band(const DevelopedBuffer* b, uint32_t* pixels, uint32_t pitch, uint32_t y0, uint32_t y1,
                        uint16_t* up, int32_t k) {
  if (k >= 1) copy_row(up, source_row(b, y0 ? y0 - 1 : 0), b->width);
  for (uint32_t y = y0; y < y1; ++y) render_row(source_row(b, y), up, pixels + uint64_t(y) * pitch, b->width, k);
}

// A Surface smaller than the buffer: each Surface pixel takes the buffer pixel at
// (x * W / w, y * H / h); the filter works on the sampled pixels.
static void render_sampled(const DevelopedBuffer* b, uint32_t* pixels, uint32_t pitch, uint32_t width, uint32_t height,
                           int32_t k) {
  uint16_t* up = g_row;
  uint16_t* gathered = g_row + (kAdjRowBufferPixels / 2) * 3;
  for (uint32_t y = 0; y < height; ++y) {
    const uint16_t* src = source_row(b, uint32_t(uint64_t(y) * b->height / height));
    for (uint32_t x = 0; x < width; ++x) {
      const uint16_t* p = src + 3 * (uint64_t(x) * b->width / width);
      gathered[3 * x] = p[0];
      gathered[3 * x + 1] = p[1];
      gathered[3 * x + 2] = p[2];
    }
    if (y == 0 && k >= 1) copy_row(up, gathered, width);
    render_row(gathered, up, pixels + uint64_t(y) * pitch, width, k);
  }
}

static int ensure_surface(const DevelopedBuffer* b, Surface* surface) {
  const int32_t want_w = b->width > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(b->width);
  const int32_t want_h = b->height > 0x7FFFFFFFu ? 0x7FFFFFFF : int32_t(b->height);
  const bool usable = surface_refresh(surface) != 0;
  if (usable && surface->width == want_w && surface->height == want_h) return 1;
  if (usable && g_made.surface == surface && g_made.buffer_width == b->width && g_made.buffer_height == b->height &&
      surface->width == g_made.width && surface->height == g_made.height)
    return 1;
  if (!usable) {
    if (surface->kind) surface_destroy(surface);
    *surface = Surface{};
  }
  if (!surface_create(surface, want_w, want_h, 0)) return 0;
  g_made = {surface, b->width, b->height, surface->width, surface->height};
  return 1;
}

int adj_Render(const DevelopedBuffer* buffer, Surface* surface) {
  if (!buffer || !buffer->pixels || !surface) return 0;
  if (!buffer->width || !buffer->height || buffer->stride / 6 < buffer->width) return 0;
  if (!ensure_surface(buffer, surface)) return 0;
  const int32_t k = adj_SharpenFactor(g_amount);
  uint32_t* pixels = surface_lock(surface);
  if (!pixels) return 0;
  const uint32_t width = uint32_t(surface->width), height = uint32_t(surface->height);
  const uint32_t pitch = surface->pitch;
  if (width != buffer->width || height != buffer->height) {
    if (width <= buffer->width && height <= buffer->height && width <= kAdjRowBufferPixels / 2)
      render_sampled(buffer, pixels, pitch, width, height, k);
    surface_unlock(surface);
    return width <= buffer->width && height <= buffer->height ? 1 : 0;
  }

  int bands = 1;
#ifdef _OPENMP
  if (uint64_t(width) * height >= kParallelMinPixels) {
    bands = omp_get_max_threads();
    const int room = int(kAdjRowBufferPixels / width);
    if (bands > room) bands = room;
    if (bands > int(height)) bands = int(height);
    if (bands < 1) bands = 1;
  }
#pragma omp parallel for schedule(static) num_threads(bands) if (bands > 1)
#endif
  for (int band = 0; band < bands; ++band) {
    const uint32_t y0 = uint32_t(uint64_t(height) * band / bands);
    const uint32_t y1 = uint32_t(uint64_t(height) * (band + 1) / bands);
    render_band(buffer, pixels, pitch, y0, y1, g_row + size_t(band) * width * 3, k);
  }
  surface_unlock(surface);
  return 1;
}
