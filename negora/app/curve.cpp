// Curve set records and the spline evaluation behind the curve tables.
#include "negora/app/curve.h"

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

double curve_Evaluate(CurveSet* set, int index, double x) {
  if (!curve_Check(set)) return 0;
  x = clamp255(x);
  int curve;
  if (set->kind == kCurveKindRgb) {
    if (index < 0 || index > 2) return x;
    curve = index;
  } else if (set->kind == kCurveKindSingle) {
    curve = 3;
  } else {
    return x;
  }
  const int n = set->counts[curve];
  if (n > 1) x = curve_Spline(n < kCurveMaxPoints ? n : kCurveMaxPoints, set->points[curve], x);
  return clamp255(x);
}

double curve_Spline(int n, const CurvePoint* points, double x) {
  x = clamp255(x);
  if (!points || n < 2 || n > kSplineMaxPoints) return x;

  CurvePoint p[kSplineMaxPoints];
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

  double h[kSplineMaxPoints] = {};
  for (int i = 1; i < n; ++i) {
    h[i] = double(p[i].x) - double(p[i - 1].x);
    if (h[i] == 0) h[i] = 0.01;
  }

  // Second derivatives, zero at both ends; the inner ones from the tridiagonal system.
  double m[kSplineMaxPoints] = {};
  if (n > 2) {
    double diag[kSplineMaxPoints], upper[kSplineMaxPoints], rhs[kSplineMaxPoints];
    for (int i = 1; i <= n - 2; ++i) {
      const double lower = h[i] / 6;
      diag[i] = (h[i] + h[i + 1]) / 3;
      upper[i] = h[i + 1] / 6;
      rhs[i] = (double(p[i + 1].y) - p[i].y) / h[i + 1] - (double(p[i].y) - p[i - 1].y) / h[i];
      if (i > 1) {
        const double f = lower / diag[i - 1];
        diag[i] -= f * upper[i - 1];
        rhs[i] -= f * rhs[i - 1];
      }
    }
    for (int i = n - 2; i >= 1; --i) {
      const double next = i < n - 2 ? upper[i] * m[i + 1] : 0;
      m[i] = (rhs[i] - next) / diag[i];
    }
  }

  // Dense polyline: N steps per interval, N being the last point's x.
  const int steps = p[n - 1].x;
  double x0 = p[0].x, y0 = p[0].y, r = x;
  for (int i = 1; i < n; ++i) {
    for (int k = 1; k <= steps; ++k) {
      const double t = k * h[i] / steps;
      const double sx = p[i - 1].x + t;
      const double u = h[i] - t;
      const double sy =
          ((p[i - 1].y - (h[i] + u) * m[i - 1] / 6 * t) * u + (p[i].y - (h[i] + t) * m[i] / 6 * u) * t) / h[i];
      // Two samples can meet where a zero-width interval follows another one; the line between
      // them has no slope to extend, so the sample itself is the answer there.
      r = sx != x0 ? y0 + (sy - y0) * (x - x0) / (sx - x0) : sy;
      x0 = sx;
      y0 = sy;
      if (x < sx) return r;
    }
  }
  return r;
}
