// Curve sets and the spline behind the curve tables.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "negora/app/develop/curve.h"

namespace {

CurveSet ValidSet(uint32_t kind = kCurveKindRgb) {
  CurveSet set = {};
  set.kind = kind;
  curve_Reset(&set);
  return set;
}

// The natural cubic spline itself, from a dense linear solve (no tridiagonal shortcut), for
// comparison with the polyline reading.
double TrueSpline(const std::vector<CurvePoint>& p, double x) {
  const int n = int(p.size());
  std::vector<double> h(n, 0), m(n, 0);
  for (int i = 1; i < n; ++i) h[i] = p[i].x - p[i - 1].x;
  const int k = n - 2;
  std::vector<std::vector<double>> a(k, std::vector<double>(k + 1, 0));
  for (int r = 0; r < k; ++r) {
    const int i = r + 1;
    if (r > 0) a[r][r - 1] = h[i] / 6;
    a[r][r] = (h[i] + h[i + 1]) / 3;
    if (r + 1 < k) a[r][r + 1] = h[i + 1] / 6;
    a[r][k] = double(p[i + 1].y - p[i].y) / h[i + 1] - double(p[i].y - p[i - 1].y) / h[i];
  }
  for (int c = 0; c < k; ++c)
    for (int r = c + 1; r < k; ++r) {
      const double f = a[r][c] / a[c][c];
      for (int j = c; j <= k; ++j) a[r][j] -= f * a[c][j];
    }
  for (int r = k - 1; r >= 0; --r) {
    double s = a[r][k];
    for (int j = r + 1; j < k; ++j) s -= a[r][j] * m[j + 1];
    m[r + 1] = s / a[r][r];
  }
  for (int i = 1; i < n; ++i) {
    if (x <= p[i].x || i == n - 1) {
      const double t = x - p[i - 1].x, u = p[i].x - x;
      return m[i - 1] * u * u * u / (6 * h[i]) + m[i] * t * t * t / (6 * h[i]) +
             (p[i - 1].y / h[i] - m[i - 1] * h[i] / 6) * u + (p[i].y / h[i] - m[i] * h[i] / 6) * t;
    }
  }
  return 0;
}

TEST(Curve, ResetGivesFourStraightCurvesAndCheckClampsCounts) {
  CurveSet set = {};
  EXPECT_EQ(0, curve_Check(&set));
  EXPECT_EQ(0.0, curve_Evaluate(&set, 0, 100));  // invalid set
  set.kind = kCurveKindRgb;
  set.channel_mask = kCurveMaskRed;
  ASSERT_EQ(1, curve_Reset(&set));
  EXPECT_EQ(kCurveMagic, set.magic);
  EXPECT_EQ(kCurveKindRgb, set.kind);
  EXPECT_EQ(kCurveMaskRed, set.channel_mask);
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(2, set.counts[c]);
    EXPECT_EQ(0, set.points[c][0].x);
    EXPECT_EQ(0, set.points[c][0].y);
    EXPECT_EQ(255, set.points[c][1].x);
    EXPECT_EQ(255, set.points[c][1].y);
  }
  set.counts[0] = 0;
  set.counts[1] = 21;
  set.counts[2] = -7;
  set.counts[3] = 20;
  EXPECT_EQ(1, curve_Check(&set));
  EXPECT_EQ(2, set.counts[0]);
  EXPECT_EQ(20, set.counts[1]);
  EXPECT_EQ(2, set.counts[2]);
  EXPECT_EQ(20, set.counts[3]);
}

TEST(Curve, EvaluateSelectsTheCurveByKindAndIndex) {
  CurveSet set = ValidSet();
  set.points[0][1].y = 0;    // blue flat at 0
  set.points[1][0].y = 255;  // green flat at 255 (from (0,255) to (255,255))
  set.points[2][0].y = 255;  // red inverted
  set.points[2][1].y = 0;
  set.points[3][0].y = 100;  // curve 3 flat at 100
  set.points[3][1].y = 100;
  EXPECT_NEAR(0, curve_Evaluate(&set, 0, 200), 1e-9);
  EXPECT_NEAR(255, curve_Evaluate(&set, 1, 20), 1e-9);
  EXPECT_NEAR(55, curve_Evaluate(&set, 2, 200), 1e-9);
  EXPECT_NEAR(77, curve_Evaluate(&set, 3, 77), 1e-9);  // kind 23 has no curve 3
  EXPECT_NEAR(77, curve_Evaluate(&set, -1, 77), 1e-9);
  EXPECT_NEAR(255, curve_Evaluate(&set, 2, -40), 1e-9);  // x clamped to 0 first
  set.kind = kCurveKindSingle;
  EXPECT_NEAR(100, curve_Evaluate(&set, 0, 10), 1e-9);  // curve 3 whatever the index
  EXPECT_NEAR(100, curve_Evaluate(&set, 2, 250), 1e-9);
  set.kind = 5;
  EXPECT_NEAR(42, curve_Evaluate(&set, 0, 42), 1e-9);
  EXPECT_NEAR(255, curve_Evaluate(&set, 0, 300), 1e-9);
}

TEST(Curve, EvaluateClampsAnOvershootingSpline) {
  CurveSet set = ValidSet();
  set.counts[0] = 4;
  set.points[0][0] = {0, 0};
  set.points[0][1] = {20, 255};
  set.points[0][2] = {40, 0};
  set.points[0][3] = {255, 0};
  double top = 0, bottom = 255;
  for (double x = 0; x <= 255; x += 0.5) {
    const double v = curve_Evaluate(&set, 0, x);
    top = std::max(top, v);
    bottom = std::min(bottom, v);
  }
  EXPECT_EQ(255, top);  // the spline itself rises above 255 near x = 20
  EXPECT_EQ(0, bottom);
}

TEST(Spline, FollowsTheNaturalCubicSpline) {
  struct Row {
    const char* name;
    std::vector<CurvePoint> points;
  } rows[] = {
      {"three points", {{0, 0}, {128, 200}, {255, 255}}},
      {"s-curve", {{0, 0}, {64, 40}, {192, 215}, {255, 255}}},
      {"uneven", {{0, 30}, {10, 80}, {100, 90}, {180, 20}, {255, 250}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (double x = 0; x <= 255; x += 3.7) {
      const double got = curve_Spline(int(row.points.size()), row.points.data(), x);
      EXPECT_NEAR(TrueSpline(row.points, x), got, 0.05) << "x = " << x;
    }
    for (const CurvePoint& p : row.points)
      EXPECT_NEAR(p.y, curve_Spline(int(row.points.size()), row.points.data(), p.x), 1e-6);
  }
}

TEST(Spline, SortsItsPointsAndExtendsTheEndSteps) {
  const CurvePoint sorted[] = {{0, 10}, {100, 180}, {255, 240}};
  const CurvePoint shuffled[] = {{255, 240}, {0, 10}, {100, 180}};
  for (double x : {0.0, 33.3, 100.0, 199.9, 255.0})
    EXPECT_DOUBLE_EQ(curve_Spline(3, sorted, x), curve_Spline(3, shuffled, x));

  // Left of the first point: the first step's line, here of slope 1 through (50, 50).
  const CurvePoint diagonal[] = {{50, 50}, {200, 200}};
  EXPECT_NEAR(0, curve_Spline(2, diagonal, 0), 1e-9);
  EXPECT_NEAR(20, curve_Spline(2, diagonal, 20), 1e-9);
  // Right of the last sample: the last step's line.
  EXPECT_NEAR(255, curve_Spline(2, diagonal, 255), 1e-9);
}

TEST(Spline, DegenerateInputs) {
  const CurvePoint line[] = {{0, 0}, {255, 255}};
  struct Row {
    const char* name;
    int n;
    const CurvePoint* points;
    double x;
    double expected;
  } rows[] = {
      {"null points", 2, nullptr, 77, 77}, {"one point", 1, line, 77, 77}, {"too many points", 257, line, 77, 77},
      {"x above 255", 2, line, 300, 255},  {"x below 0", 2, line, -5, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_NEAR(row.expected, curve_Spline(row.n, row.points, row.x), 1e-9);
  }

  // Last point at x = 0: no steps at all, so the input comes back.
  const CurvePoint at_zero[] = {{0, 10}, {0, 200}};
  for (double x : {0.0, 1.0, 128.0, 255.0}) EXPECT_EQ(x, curve_Spline(2, at_zero, x));

  // Points sharing one x: widths become 0.01 and the result stays finite and in range.
  const CurvePoint same_x[] = {{100, 0}, {100, 128}, {100, 255}};
  const CurvePoint same_x_one[] = {{1, 0}, {1, 128}, {1, 255}};
  for (double x : {0.0, 50.0, 100.0, 100.005, 200.0, 255.0}) {
    const double a = curve_Spline(3, same_x, x);
    const double b = curve_Spline(3, same_x_one, x);
    EXPECT_TRUE(std::isfinite(a)) << x;
    EXPECT_TRUE(std::isfinite(b)) << x;
  }
  CurveSet set = ValidSet();
  set.counts[1] = 3;
  set.points[1][0] = {1, 0};
  set.points[1][1] = {1, 128};
  set.points[1][2] = {1, 255};
  for (double x = 0; x <= 255; x += 0.25) {
    const double v = curve_Evaluate(&set, 1, x);
    EXPECT_TRUE(v >= 0 && v <= 255) << x;
  }
}

}  // namespace

// The curve tables read each curve at 4096 rising values from one polyline: every value must be the
// one curve_Evaluate gives on its own, for straight, bent, crowded, unsorted and odd curves.
TEST(Curve, RisingEvaluationGivesExactlyTheSingleValues) {
  std::vector<double> xs(4096);
  for (int s = 0; s < 4096; ++s) xs[size_t(s)] = s * 255 * (1.0 / 4095);
  std::vector<CurveSet> sets;
  sets.push_back(ValidSet());
  CurveSet bent = ValidSet();
  bent.counts[1] = 3;
  bent.points[1][1] = bent.points[1][0];
  bent.points[1][0] = {128, 200};  // stored out of order
  bent.points[1][2] = {255, 255};
  sets.push_back(bent);
  uint32_t seed = 7;
  const auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return int32_t(seed >> 24);
  };
  for (int round = 0; round < 20; ++round) {
    CurveSet set = ValidSet();
    for (int c = 0; c < 3; ++c) {
      set.counts[c] = 2 + round % 19;
      for (int i = 0; i < set.counts[c]; ++i) set.points[c][i] = {next(), next()};
      if (round % 3 == 0) set.points[c][1].x = set.points[c][0].x;  // a zero-width interval
    }
    sets.push_back(set);
  }
  CurveSet endsAtZero = ValidSet();
  endsAtZero.points[0][1] = {0, 255};
  sets.push_back(endsAtZero);
  CurveSet single = ValidSet(kCurveKindSingle);
  single.points[3][1] = {200, 40};
  sets.push_back(single);
  CurveSet invalid = {};
  sets.push_back(invalid);
  CurveSet foreign = ValidSet(5);
  sets.push_back(foreign);
  CurveSet wide = ValidSet();
  wide.points[2][1] = {4000, 255};  // beyond the range a curve editor makes
  sets.push_back(wide);

  std::vector<double> fast(xs.size());
  for (size_t k = 0; k < sets.size(); ++k) {
    for (int index = -1; index <= 3; ++index) {
      CurveSet copy = sets[k];
      ASSERT_EQ(curve_EvaluateRising(&copy, index, xs.data(), int(xs.size()), fast.data()), 1);
      for (size_t i = 0; i < xs.size(); ++i) {
        CurveSet again = sets[k];
        ASSERT_EQ(fast[i], curve_Evaluate(&again, index, xs[i])) << "set " << k << " index " << index << " x " << xs[i];
      }
    }
  }
  // Values not in rising order are still right.
  const double mixed[3] = {200, 10, 128};
  double out[3];
  ASSERT_EQ(curve_EvaluateRising(&bent, 1, mixed, 3, out), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(out[i], curve_Evaluate(&bent, 1, mixed[i]));
}
