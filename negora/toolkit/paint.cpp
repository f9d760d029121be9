// Shape painters over locked Surfaces. Straight (not premultiplied) colours, as everywhere in the
// engine; transparency T of a source pixel weakens it, the destination keeps its own T.
#include "negora/toolkit/paint.h"

#include <algorithm>
#include <cmath>

static uint32_t lerp(uint32_t a, uint32_t b, int num, int den) {
  if (den <= 0) return a;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int ca = int((a >> shift) & 255), cb = int((b >> shift) & 255);
    out |= uint32_t(ca + (cb - ca) * num / den) << shift;
  }
  return out;
}

void paint_Blend(Surface* s, uint32_t* px, int x, int y, uint32_t colour, int coverage) {
  if (x < 0 || y < 0 || x >= s->width || y >= s->height || coverage <= 0) return;
  const int opacity = (255 - int(colour >> 24)) * std::min(coverage, 256) / 256;  // 0..255
  uint32_t& d = px[size_t(y) * s->pitch + x];
  uint32_t out = d & 0xFF000000;
  for (int shift = 0; shift < 24; shift += 8) {
    const int cd = int((d >> shift) & 255), cs = int((colour >> shift) & 255);
    out |= uint32_t(cd + (cs - cd) * opacity / 255) << shift;
  }
  d = out;
}

int paint_RoundBox(Surface* s, int x0, int y0, int x1, int y1, int radius, uint32_t top, uint32_t bottom) {
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  uint32_t* px = surface_lock(s);
  if (!px) return 0;
  const double r = std::max(0, std::min(radius, std::min(x1 - x0, y1 - y0) / 2));
  const double left = x0, right = x1 + 1.0, upper = y0, lower = y1 + 1.0;
  for (int y = std::max(0, y0); y <= std::min(y1, s->height - 1); ++y) {
    const uint32_t colour = lerp(top, bottom, y - y0, std::max(1, y1 - y0));
    for (int x = std::max(0, x0); x <= std::min(x1, s->width - 1); ++x) {
      // Coverage from 4 x 4 samples near the corners; full inside the straight parts.
      const double cx = std::clamp(x + 0.5, left + r, right - r);
      const double cy = std::clamp(y + 0.5, upper + r, lower - r);
      int coverage = 256;
      if (r > 0 && (std::abs(cx - (x + 0.5)) > 1e-9 || std::abs(cy - (y + 0.5)) > 1e-9)) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy) {
          for (int sx = 0; sx < 4; ++sx) {
            const double qx = x + (sx + 0.5) / 4 - cx, qy = y + (sy + 0.5) / 4 - cy;
            if (qx * qx + qy * qy <= r * r) ++hits;
          }
        }
        coverage = hits * 16;
      }
      paint_Blend(s, px, x, y, colour, coverage);
    }
  }
  surface_unlock(s);
  return 1;
}

int paint_MultiplyRamp(Surface* s, int x0, int y0, int x1, int y1, uint32_t top, uint32_t bottom) {
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  uint32_t* px = surface_lock(s);
  if (!px) return 0;
  for (int y = std::max(0, y0); y <= std::min(y1, s->height - 1); ++y) {
    const uint32_t m = lerp(top, bottom, y - y0, std::max(1, y1 - y0));
    for (int x = std::max(0, x0); x <= std::min(x1, s->width - 1); ++x) {
      uint32_t& d = px[size_t(y) * s->pitch + x];
      uint32_t out = d & 0xFF000000;
      for (int shift = 0; shift < 24; shift += 8) {
        out |= (((d >> shift) & 255) * (((m >> shift) & 255) + 1) >> 8) << shift;
      }
      d = out;
    }
  }
  surface_unlock(s);
  return 1;
}
