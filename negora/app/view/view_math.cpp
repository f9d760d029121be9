// The workspace's arithmetic (see view_math.h). No windows here: the same code runs in the program
// and natively under the sanitizers.
#include "negora/app/view/view_math.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cwchar>

#include "negora/app/develop/markup.h"

const double kZoomPresets[kZoomPresetCount] = {0.01, 0.02, 0.03, 0.05, 0.07, 0.1, 0.2, 0.3, 0.5, 0.7, 1,
                                               2,    3,    4,    5,    8,    10,  16,  24,  32,  64};

constexpr double kSmallestZoom = 0.0001;
constexpr int kPlaceRounds = 25;
constexpr int kPlaceMinRounds = 6;
constexpr double kPlaceDone = 0.2;
constexpr double kPlaceBias = 1000000.0;

static double limit_zoom(double zoom) { return std::clamp(zoom, kViewMinZoom, kViewMaxZoom); }

// Saturates a 64-bit value to the int range (scroll bars of very large images at high zoom).
static int saturate(double v) {
  if (!(v == v)) return 0;
  if (v >= double(INT_MAX)) return INT_MAX;
  if (v <= double(INT_MIN)) return INT_MIN;
  return int(v);
}

double view_UsableZoom(double zoom) { return zoom < kSmallestZoom || !std::isfinite(zoom) ? 1.0 : zoom; }

double view_NextZoom(double zoom, int mode, double value) {
  double next = zoom;
  if (mode == kViewZoomUp) {
    for (double p : kZoomPresets) {
      if (p > zoom * 1.001) {
        next = p;
        break;
      }
    }
  } else if (mode == kViewZoomDown) {
    for (double p : kZoomPresets) {
      if (p < zoom * 0.999) next = p;
    }
  } else if (mode == kViewZoomTo) {
    // A value that is no number (a damaged caller's) leaves the zoom alone.
    next = std::isfinite(value) ? value : zoom;
  } else {
    next = 1.0;
  }
  return limit_zoom(next);
}

double view_FitZoom(int w, int h, int cw, int ch, bool preset) {
  if (w <= 0 || h <= 0) return 1.0;
  const int margin = preset ? 48 : 32;
  double f = std::min(std::abs(cw - margin) / double(w), std::abs(ch - margin) / double(h));
  if (preset) {
    double best = -1;
    for (double p : kZoomPresets) {
      if (p <= f) best = p;
    }
    if (best > 0) f = best;
  }
  return limit_zoom(f);
}

bool view_WithinBand(double a, double b, double band) { return a / b < band && b / a < band; }

int view_ToClient(double i, double zoom, double scroll) { return saturate(i * zoom + kViewOrigin - scroll); }

int view_ToImage(int c, double zoom, double scroll) {
  const double q = (c - kViewOrigin + scroll) / view_UsableZoom(zoom);
  const int i = saturate(q);
  return q < 0 ? i - 1 : i;
}

void view_MapSpan(int i0, int i1, double zoom, double scroll, int* first, int* last) {
  *first = view_ToClient(i0, zoom, scroll);
  *last = saturate((double(i1) - i0 + 1) * zoom + *first) - 1;
}

ViewBar view_BarFor(int size, int client, double zoom, double scroll, int thumb) {
  const int c = client & ~1;
  const double extent = std::trunc((double(size) - 1) * zoom);
  ViewBar bar;
  bar.min = saturate((-double(thumb) - c / 2) * 1024.0);
  bar.max = saturate((c / 2 + extent) * 1024.0);
  bar.page = saturate(double(c) * 1024.0);
  bar.pos = saturate(std::trunc(scroll * 1024.0));
  return bar;
}

void view_PlaceOffsets(double a, double b, int c, int d, double zoom, double* scrollX, double* scrollY) {
  const double z = view_UsableZoom(zoom);
  const double bias = std::trunc(z * kPlaceBias);
  const double cb = c + bias, db = d + bias;
  double sx = 0, sy = 0;
  for (int round = 1; round <= kPlaceRounds; ++round) {
    const double gx = ((cb - (kViewOrigin - sx)) / z - kPlaceBias - (a + 0.5)) * z * 0.5;
    const double gy = ((db - (kViewOrigin - sy)) / z - kPlaceBias - (b + 0.5)) * z * 0.5;
    sx -= gx;
    sy -= gy;
    if (std::fabs(gx) < kPlaceDone && std::fabs(gy) < kPlaceDone && round > kPlaceMinRounds) break;
  }
  *scrollX = sx;
  *scrollY = sy;
}

double view_AnimationFraction(double elapsedMs, double averageMs) {
  return std::clamp(elapsedMs / (averageMs * 0.5 + kViewAnimationMs), 0.0, 1.0);
}

bool view_Animates(bool animationOff, double averageMs) { return !animationOff && averageMs <= kViewAnimationLimitMs; }

double view_NextAverage(double averageMs, double paintMs) { return (paintMs - averageMs) * 0.5 + averageMs; }

ViewWheelAction view_WheelAction(bool shift, bool ctrl, bool wheelScrolls) {
  if (shift && !ctrl) return kWheelScrollHorizontal;
  if (ctrl && !shift) return kWheelZoom;
  if (ctrl && shift) return wheelScrolls ? kWheelZoom : kWheelScrollVertical;
  return wheelScrolls ? kWheelScrollVertical : kWheelZoom;
}

int view_BarMessagePosition(int code, int pos, int trackPos, int min, int max) {
  // SB_LINEUP 0, SB_LINEDOWN 1, SB_PAGEUP 2, SB_PAGEDOWN 3, SB_THUMBTRACK 5, SB_TOP 6, SB_BOTTOM 7.
  int64_t next = pos;
  switch (code) {
    case 0:
      next = int64_t(pos) - 1;
      break;
    case 1:
      next = int64_t(pos) + 1;
      break;
    case 2:
      next = int64_t(pos) - 64;
      break;
    case 3:
      next = int64_t(pos) + 64;
      break;
    case 5:
      next = trackPos;
      break;
    case 6:
      next = min;
      break;
    case 7:
      next = max;
      break;
    default:
      break;
  }
  if (next < min) next = min;
  return int(std::min<int64_t>(next, INT_MAX));
}

// The length of what swprintf wrote into a buffer of capacity characters: a result that is
// negative or does not fit (some libraries return the length needed) leaves a cut, terminated text.
static int written(wchar_t* dst, int capacity, int result) {
  if (result >= 0 && result < capacity) return result;
  dst[capacity - 1] = 0;
  return int(std::wcslen(dst));
}

int view_PixelCountText(wchar_t* dst, int capacity, int64_t count) {
  if (!dst || capacity <= 0) return 0;
  const double n = double(count);
  int len;
  if (count >= 1000000000) {
    len = std::swprintf(dst, size_t(capacity), L"%.4g GP", n / 1e9);
  } else if (count > 1000000) {
    len = std::swprintf(dst, size_t(capacity), L"%.4g MP", n / 1e6);
  } else if (count > 333000) {
    len = std::swprintf(dst, size_t(capacity), L"%.3g MP", n / 1e6);
  } else if (count > 1000) {
    len = std::swprintf(dst, size_t(capacity), L"%.4g kP", n / 1000.0);
  } else {
    len = std::swprintf(dst, size_t(capacity), L"%i px", int(count));
  }
  return written(dst, capacity, len);
}

int view_AspectTerms(int w, int h, int* wTerm, int* hTerm) {
  if (w <= 0 || h <= 0) return 0;
  const int longer = std::max(w, h), shorter = std::min(w, h);
  int num = 0, den = 0;
  if (!app_Fraction(double(longer) / shorter, 16, &num, &den)) return 0;
  if (std::min(num, den) == 5) {
    num *= 2;
    den *= 2;
  }
  *wTerm = w >= h ? num : den;
  *hTerm = w >= h ? den : num;
  return 1;
}

int view_InfoText(wchar_t* dst, int capacity, int w, int h, const wchar_t* camera, int iso) {
  if (!dst || capacity <= 0) return 0;
  dst[0] = 0;
  if (w <= 0 || h <= 0) {
    return written(dst, capacity, std::swprintf(dst, size_t(capacity), L"%ls", L" --- no image loaded --- "));
  }
  int a = 0, b = 0;
  wchar_t count[32];
  view_PixelCountText(count, 32, int64_t(w) * h);
  int len;
  if (view_AspectTerms(w, h, &a, &b)) {
    len = std::swprintf(dst, size_t(capacity), L"%i \u00D7 %i px, x/y=%i:%i | %ls", w, h, a, b, count);
  } else {
    len = std::swprintf(dst, size_t(capacity), L"%i \u00D7 %i px | %ls", w, h, count);
  }
  len = written(dst, capacity, len);
  if (camera && len < capacity - 1) {
    len += written(dst + len, capacity - len,
                   std::swprintf(dst + len, size_t(capacity - len), L" | %ls, ISO-%i", camera, iso));
  }
  return len;
}

uint32_t view_CountHistogram(const uint32_t* pixels, int w, int h, size_t pitch, uint32_t counts[3][256]) {
  for (int c = 0; c < 3; ++c) std::fill(counts[c], counts[c] + 256, 0u);
  if (pixels && w > 0 && h > 0) {
    const int dx = w / 256 + 1, dy = h / 128 + 1;
    for (int y = 0; y < h; y += dy) {
      const uint32_t* row = pixels + size_t(y) * pitch;
      for (int x = 0; x < w; x += dx) {
        const uint32_t p = row[x];
        ++counts[0][(p >> 16) & 255];
        ++counts[1][(p >> 8) & 255];
        ++counts[2][p & 255];
      }
    }
  }
  uint32_t m = 1;
  for (int c = 0; c < 3; ++c) m = std::max(m, *std::max_element(counts[c], counts[c] + 256));
  return m;
}

int view_HistogramTop(uint32_t count, uint32_t m) {
  if (m == 0) m = 1;
  return 255 - int(std::lround(std::sqrt(double(count) / m) * 255.0));
}

double view_TickStep(double zoom) {
  double s = view_UsableZoom(zoom) * 10.0;
  while (s < 2.0) s *= 10.0;
  return s;
}

int view_TickWidth(double zoom) { return std::max(0, int(zoom + 0.2) - 1) + 1; }

int view_RulerTicks(double start, double step, int centre, int end, int from, int to, ViewTick* out, int capacity) {
  if (!(step > 0) || to < from) return 0;
  int n = 0;
  const double k0 = std::ceil((from - start) / step);
  for (double k = k0; n < capacity; k += 1) {
    const double p = start + k * step;
    if (p > to) break;
    const int pos = int(std::floor(p));
    if (pos < from || pos == int(std::floor(start)) || pos == centre || pos == end) continue;
    const double tenth = std::fmod(k, 10.0);
    out[n].pos = pos;
    out[n].big = tenth == 0;
    ++n;
  }
  return n;
}
