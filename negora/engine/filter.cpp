// Whole-rectangle colour filters: per-byte look-up tables, a colour matrix, a convolution and the
// light smoothing pass.
#include <cmath>
#include <cstring>

#include "negora/engine/blit.h"
#include "negora/engine/colour.h"
#include "negora/engine/engine_internal.h"
#include "negora/engine/platform.h"
#include "negora/engine/surface_internal.h"

constexpr int32_t kMaxKernelCells = 4096;

namespace {

struct Rect {
  int32_t x0, y0, x1, y1;
};

}  // namespace

static Rect clamp_rect(const Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return Rect{x0 < 0 ? 0 : x0, y0 < 0 ? 0 : y0, x1 > surface->width - 1 ? surface->width - 1 : x1,
              y1 > surface->height - 1 ? surface->height - 1 : y1};
}

// Locks a Surface for a filter; sets last_error 2 and gives null when that fails.
static uint32_t* lock_for_filter(Surface* surface, ThreadContext* context) {
  context->last_error = kResultBadArgument;
  if (!engine_surface_ok(surface) || !surface_refresh_record(surface)) return nullptr;
  uint32_t* pixels = surface_lock_record(surface);
  if (pixels) context->last_error = kResultOk;
  return pixels;
}

int filter_translate(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* table0,
                     const uint8_t* table1, const uint8_t* table2, const uint8_t* table3) {
  ThreadContext* context = engine_enter(kResultBadSize);
  if (!context) return 0;
  if (!table0 && !table1 && !table2 && !table3) return 0;
  uint32_t* pixels = lock_for_filter(surface, context);
  if (!pixels) return 0;
  const uint8_t* tables[4] = {table0, table1, table2, table3};
  const Rect r = clamp_rect(surface, x0, y0, x1, y1);
  for (int32_t y = r.y0; y <= r.y1; ++y) {
    uint32_t* row = pixels + size_t(y) * surface->pitch;
    for (int32_t x = r.x0; x <= r.x1; ++x) {
      uint32_t p = row[x];
      for (int k = 0; k < 4; ++k) {
        if (!tables[k]) continue;
        const int shift = 8 * k;
        p = (p & ~(255u << shift)) | uint32_t(tables[k][(p >> shift) & 255]) << shift;
      }
      row[x] = p;
    }
  }
  surface_unlock_record(surface);
  return 1;
}

int filter_transform(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const double matrix[4][5]) {
  ThreadContext* context = engine_enter(kResultBadArgument);
  if (!context || !matrix) return 0;
  uint32_t* pixels = lock_for_filter(surface, context);
  if (!pixels) return 0;
  const Rect r = clamp_rect(surface, x0, y0, x1, y1);
  for (int32_t y = r.y0; y <= r.y1; ++y) {
    uint32_t* row = pixels + size_t(y) * surface->pitch;
    for (int32_t x = r.x0; x <= r.x1; ++x) {
      const uint32_t p = row[x];
      const double b[4] = {double(p & 255), double((p >> 8) & 255), double((p >> 16) & 255), double(p >> 24)};
      uint32_t out = 0;
      for (int j = 0; j < 4; ++j) {
        double v = matrix[j][0] * b[0] + matrix[j][1] * b[1] + matrix[j][2] * b[2] + matrix[j][3] * b[3] + matrix[j][4];
        // NaN from a broken matrix counts as 0.
        v = v > 255.0 ? 255.0 : v >= 0.0 ? v : 0.0;
        out |= uint32_t(v) << (8 * j);
      }
      row[x] = out;
    }
  }
  surface_unlock_record(surface);
  return 1;
}

static int32_t clamp_index(int64_t v, int32_t last) { return v < 0 ? 0 : v > last ? last : int32_t(v); }

int filter_convolute(Surface* destination, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Surface* source,
                     const int32_t* kernel, int32_t columns, int32_t rows, uint32_t channel_mask) {
  ThreadContext* context = engine_enter(kResultBadArgument);
  if (!context || !kernel) return 0;
  const int64_t cols = columns < 0 ? -int64_t(columns) : columns;
  const int64_t rws = rows < 0 ? -int64_t(rows) : rows;
  const int64_t n = cols * rws;
  context->last_error = kResultBadSize;
  if (n < 1 || n > kMaxKernelCells) return 0;
  if (n == 1) return blit_copy(destination, x0, y0, x1, y1, source, x0, y0, x1, y1, 0);
  int64_t sum = 0, sum_abs = 0;
  for (int64_t k = 0; k < n; ++k) {
    sum += kernel[k];
    sum_abs += kernel[k] < 0 ? -int64_t(kernel[k]) : kernel[k];
  }
  const int64_t divisor = sum != 0 ? sum : sum_abs / n;
  if (divisor == 0) return 0;
  float* weights = static_cast<float*>(platform_alloc_zeroed(uintptr_t(n) * sizeof(float)));
  if (!weights) {
    context->last_error = kResultNoMemory;
    return 0;
  }
  for (int64_t k = 0; k < n; ++k) weights[k] = float(kernel[k]) / float(divisor);
  uint32_t* to = lock_for_filter(destination, context);
  const uint32_t* from = to ? lock_for_filter(source, context) : nullptr;
  if (!from) {
    if (to) surface_unlock_record(destination);
    platform_free(weights);
    return 0;
  }
  // Convolving a Surface into itself reads from a copy, so every result uses the original pixels.
  uint32_t* copy = nullptr;
  uint32_t source_pitch = source->pitch;
  if (from == to) {
    const uintptr_t bytes = uintptr_t(source->width) * uintptr_t(source->height) * 4;
    copy = static_cast<uint32_t*>(platform_alloc_zeroed(bytes));
    if (copy) {
      for (int32_t y = 0; y < source->height; ++y) {
        std::memcpy(copy + size_t(y) * source->width, from + size_t(y) * source->pitch, size_t(source->width) * 4);
      }
      from = copy;
      source_pitch = uint32_t(source->width);
    }
  }
  if (from == to) {
    surface_unlock_record(source);
    surface_unlock_record(destination);
    platform_free(weights);
    context->last_error = kResultNoMemory;
    return 0;
  }
  const uint32_t mask = (channel_mask & 15) == 0 ? 15 : channel_mask & 15;
  const int64_t left = -((cols - 1) / 2), top = -((rws - 1) / 2);
  const int32_t last_x = source->width - 1, last_y = source->height - 1;
  const int32_t y_first = y0 < 0 ? 0 : y0;
  const int32_t y_last = y1 > destination->height - 1 ? destination->height - 1 : y1;
  const int32_t x_first = x0 < 0 ? 0 : x0;
  const int32_t x_last = x1 > destination->width - 1 ? destination->width - 1 : x1;
  for (int32_t y = y_first; y <= y_last; ++y) {
    uint32_t* out = to + size_t(y) * destination->pitch;
    for (int32_t x = x_first; x <= x_last; ++x) {
      float acc[4] = {0, 0, 0, 0};
      const float* w = weights;
      for (int64_t ky = 0; ky < rws; ++ky) {
        const uint32_t* row = from + size_t(clamp_index(y + top + ky, last_y)) * source_pitch;
        for (int64_t kx = 0; kx < cols; ++kx, ++w) {
          const uint32_t p = row[clamp_index(x + left + kx, last_x)];
          acc[0] += *w * float(p & 255);
          acc[1] += *w * float((p >> 8) & 255);
          acc[2] += *w * float((p >> 16) & 255);
          acc[3] += *w * float(p >> 24);
        }
      }
      uint32_t result = from[size_t(clamp_index(y, last_y)) * source_pitch + clamp_index(x, last_x)];
      for (int c = 0; c < 4; ++c) {
        if (!(mask & (1u << c))) continue;
        const float v = std::nearbyint(acc[c]);
        const uint32_t byte = v > 255.0f ? 255u : v >= 0.0f ? uint32_t(v) : 0u;
        result = (result & ~(255u << (8 * c))) | byte << (8 * c);
      }
      out[x] = result;
    }
  }
  platform_free(copy);
  surface_unlock_record(source);
  surface_unlock_record(destination);
  platform_free(weights);
  context->last_error = kResultOk;
  return 1;
}

// One smoothing step: c pulled about a fifth of the way towards the previous value prev.
static uint32_t soften_step(uint32_t prev, uint32_t c) {
  const int32_t p = int32_t(prev) * 256, c256 = int32_t(c) * 256;
  const int32_t v = ((((p - c256) * 819) >> 12) + c256 + 128) >> 8;
  return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

static uint32_t soften_pixel(uint32_t prev, uint32_t c) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    out |= soften_step((prev >> shift) & 255, (c >> shift) & 255) << shift;
  }
  return out;
}

// One pass along count pixels spaced step apart, each pulled towards its predecessor's value
// before the pass.
static void soften_line(uint32_t* first, int64_t count, int64_t step) {
  uint32_t previous = first[0];
  for (int64_t i = 1; i < count; ++i) {
    uint32_t* p = first + i * step;
    const uint32_t before = *p;
    *p = soften_pixel(previous, before);
    previous = before;
  }
}

int filter_soften(Surface* surface, int32_t last_column, int32_t last_row) {
  ThreadContext* context = engine_enter(kResultBadSize);
  if (!context || last_column < 0 || last_row < 0) return 0;
  uint32_t* pixels = lock_for_filter(surface, context);
  if (!pixels) return 0;
  const int32_t a = last_column > surface->width - 1 ? surface->width - 1 : last_column;
  const int32_t b = last_row > surface->height - 1 ? surface->height - 1 : last_row;
  const int64_t pitch = surface->pitch;
  for (int32_t y = 0; y <= b; ++y) {
    uint32_t* row = pixels + y * pitch;
    soften_line(row, a + 1, 1);
    soften_line(row + a, a + 1, -1);
  }
  for (int32_t x = 0; x <= a; ++x) {
    soften_line(pixels + x, b + 1, pitch);
    soften_line(pixels + b * pitch + x, b + 1, -pitch);
  }
  surface_unlock_record(surface);
  return 1;
}
