// Curve set records and the spline evaluation behind the curve tables.
#include "negora/app/develop/curve.h"

#include <cstring>

constexpr int kSplineMaxPoints = 256;

static CurveSet g_curves;

CurveSet* curve_Global() { return &g_curves; }

static double clamp255(double v) {
  if (v < 0) return 0;
  if (v > 255) return 255;
  return v;
}

int curve_Reset(CurveSet* set) {
  if (!set) return 0;
  set->magic = kCurveMagic;
  for (int c = 0; c < 4; ++c) {
    std::memset(set->points[c], 0, sizeof set->points[c]);
    set->points[c][0] = {0, 0};
    set->points[c][1] = {255, 255};
    set->counts[c] = 2;
  }
  if (set->window) curve_PostRedraw(set->window);
  return 1;
}

int curve_Check(CurveSet* set) {
  if (!set || set->magic != kCurveMagic) return 0;
  for (int32_t& n : set->counts) {
    if (n < kCurveMinPoints) n = kCurveMinPoints;
    if (n > kCurveMaxPoints) n = kCurveMaxPoints;
  }
  return 1;
}

// A natural cubic spline through sorted points: the interval widths and the second derivatives.
struct SplineFit {
  int n;
  int steps;  // samples per interval: the last point's x
  CurvePoint p[kSplineMaxPoints];
  double h[kSplineMaxPoints];
  double m[kSplineMaxPoints];
};

// Sorts a copy of the points and solves for the second derivatives. false for null points or a
// count outside 2..256.
static bool spline_fit(int n, const CurvePoint* points, SplineFit* f) {
  if (!points || n < 2 || n > kSplineMaxPoints) return false;
  f->n = n;
  CurvePoint* p = f->p;
  std::memcpy(p, points, sizeof(CurvePoint) * size_t(n));
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = 0; i + 1 < n; ++i) {
      if (p[i + 1].x < p[i].x) {
        const CurvePoint t = p[i];
        p[i] = p[i + 1];
        p[i + 1] = t;
        swapped = true;
      }
    }
  }

  double* h = f->h;
  h[0] = 0;
  for (int i = 1; i < n; ++i) {
    h[i] = double(p[i].x) - double(p[i - 1].x);
    if (h[i] == 0) h[i] = 0.01;
  }

  // Second derivatives, zero at both ends; the inner ones from the tridiagonal system.
  double* m = f->m;
  for (int i = 0; i < n; ++i) m[i] = 0;
  if (n > 2) {
    double diag[kSplineMaxPoints], upper[kSplineMaxPoints], rhs[kSplineMaxPoints];
    for (int i = 1; i <= n - 2; ++i) {
      const double lower = h[i] / 6;
      diag[i] = (h[i] + h[i + 1]) / 3;
      upper[i] = h[i + 1] / 6;
      rhs[i] = (double(p[i + 1].y) - p[i].y) / h[i + 1] - (double(p[i].y) - p[i - 1].y) / h[i];
      if (i > 1) {
        const double factor = lower / diag[i - 1];
        diag[i] -= factor * upper[i - 1];
        rhs[i] -= factor * rhs[i - 1];
      }
    }
    for (int i = n - 2; i >= 1; --i) {
      const double next = i < n - 2 ? upper[i] * m[i + 1] : 0;
      m[i] = (rhs[i] - next) / diag[i];
    }
  }
  f->steps = p[n - 1].x;
  return true;
}

// Sample k (1..steps) of interval i (1..n-1) of the dense polyline.
static inline void spline_sample(const SplineFit* f, int i, int k, double* sx, double* sy) {
  const double t = k * f->h[i] / f->steps;
  const double u = f->h[i] - t;
  *sx = f->p[i - 1].x + t;
  *sy =
      ((f->p[i - 1].y - (f->h[i] + u) * f->m[i - 1] / 6 * t) * u + (f->p[i].y - (f->h[i] + t) * f->m[i] / 6 * u) * t) /
      f->h[i];
}

// The polyline's line from (x0, y0) to (sx, sy) at x. Two samples can meet where a zero-width
// interval follows another one; the line between them has no slope to extend, so the sample itself
// is the answer there.
static inline double spline_line(double x0, double y0, double sx, double sy, double x) {
  return sx != x0 ? y0 + (sy - y0) * (x - x0) / (sx - x0) : sy;
}

double curve_Spline(int n, const CurvePoint* points, double x) {
  x = clamp255(x);
  static SplineFit f;
  if (!spline_fit(n, points, &f)) return x;
  // Dense polyline: N steps per interval, N being the last point's x.
  double x0 = f.p[0].x, y0 = f.p[0].y, r = x;
  for (int i = 1; i < n; ++i) {
    for (int k = 1; k <= f.steps; ++k) {
      double sx, sy;
      spline_sample(&f, i, k, &sx, &sy);
      r = spline_line(x0, y0, sx, sy, x);
      x0 = sx;
      y0 = sy;
      if (x < sx) return r;
    }
  }
  return r;
}

// The curve curve_Evaluate reads for an index, or -1 when it answers x itself.
static int curve_of(const CurveSet* set, int index) {
  if (set->kind == kCurveKindRgb) return index >= 0 && index <= 2 ? index : -1;
  return set->kind == kCurveKindSingle ? 3 : -1;
}

double curve_Evaluate(CurveSet* set, int index, double x) {
  if (!curve_Check(set)) return 0;
  x = clamp255(x);
  const int curve = curve_of(set, index);
  if (curve < 0) return x;
  const int n = set->counts[curve];
  if (n > 1) x = curve_Spline(n < kCurveMaxPoints ? n : kCurveMaxPoints, set->points[curve], x);
  return clamp255(x);
}

// Above this many samples the polyline is not kept: each value is then evaluated on its own.
constexpr int64_t kMaxKeptSamples = int64_t(kCurveMaxPoints - 1) * 256;

int curve_EvaluateRising(CurveSet* set, int index, const double* xs, int count, double* out) {
  if (!xs || !out || count < 0) return 0;
  for (int i = 1; i < count; ++i) {
    if (!(xs[i] >= xs[i - 1])) {
      for (int j = 0; j < count; ++j) out[j] = curve_Evaluate(set, index, xs[j]);
      return 1;
    }
  }
  if (!curve_Check(set)) {
    for (int i = 0; i < count; ++i) out[i] = 0;
    return 1;
  }
  const int curve = curve_of(set, index);
  const int n = curve < 0 ? 0 : set->counts[curve] < kCurveMaxPoints ? set->counts[curve] : kCurveMaxPoints;
  static SplineFit f;
  if (n <= 1 || !spline_fit(n, set->points[curve], &f) || f.steps <= 0) {
    for (int i = 0; i < count; ++i) out[i] = clamp255(xs[i]);
    return 1;
  }
  const int64_t samples = int64_t(n - 1) * f.steps;
  if (samples > kMaxKeptSamples) {
    for (int i = 0; i < count; ++i) out[i] = curve_Evaluate(set, index, xs[i]);
    return 1;
  }
  // The polyline once, with its start point; then one walk along it for all the rising values.
  double px[kMaxKeptSamples + 1], py[kMaxKeptSamples + 1];
  px[0] = f.p[0].x;
  py[0] = f.p[0].y;
  int m = 0;
  for (int i = 1; i < n; ++i) {
    for (int k = 1; k <= f.steps; ++k, ++m) spline_sample(&f, i, k, &px[m + 1], &py[m + 1]);
  }
  int j = 1;  // the first sample to the right of the value, or the last one
  for (int v = 0; v < count; ++v) {
    const double x = clamp255(xs[v]);
    while (j < m && !(x < px[j])) ++j;
    out[v] = clamp255(spline_line(px[j - 1], py[j - 1], px[j], py[j], x));
  }
  return 1;
}
