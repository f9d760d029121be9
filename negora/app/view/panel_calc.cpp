// Timing arithmetic of the workspace message panel (see panel_calc.h).
#include "negora/app/view/panel_calc.h"

#include <cmath>

constexpr double kSlideMsPerPixel = 6.666666666666667;
constexpr double kSlidePixelsPerMs = 0.15;

uint32_t panel_SlideOutTimeFor(int32_t width, int32_t margin) {
  const double w = double(width) + double(margin);
  if (w <= 0) return 0;
  return uint32_t(w * kSlideMsPerPixel);
}

int32_t panel_SlideOffsetAt(uint32_t expiry, uint32_t now, int32_t width, int32_t margin, int32_t rest) {
  const double w = double(width) + double(margin);
  if (w <= 0) return rest;
  const uint32_t r = expiry - now;
  const double q = double(r) * kSlidePixelsPerMs / w;
  // Once q passes 1 the fifth power outgrows any workspace: the panel is at rest. Stopping here also
  // keeps the double far from the range where the conversion to an integer is undefined.
  if (q > 2.0) return rest;
  const double x = std::trunc(std::pow(q, 5.0) * w) - double(width);
  return x >= double(rest) ? rest : int32_t(x);
}

PanelKey panel_KeyOf(const wchar_t* text) {
  PanelKey key = {0, 0};
  if (!text) return key;
  uint32_t sum = 0;
  int32_t n = 0;
  for (; text[n]; ++n) sum += uint32_t(uint16_t(text[n]));
  key.length = n;
  key.sum = int32_t(sum);
  return key;
}

bool panel_IsRepeat(PanelKey key, int32_t ms, PanelKey remembered, int32_t rememberedMs, uint32_t expiry,
                    uint32_t now) {
  if (key.length != remembered.length || key.sum != remembered.sum || ms != rememberedMs) return false;
  const int64_t left = int32_t(expiry - now);
  return left > int64_t(ms) * 3 / 4;
}
