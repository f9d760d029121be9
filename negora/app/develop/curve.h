// The curve set: up to four tone curves of 2..20 points each (coordinates 0..255) and their
// evaluation as a natural cubic spline read off a dense polyline. Pure code; only curve_Reset tells
// a bound control window to redraw (curve_notify_*.cpp).
#pragma once

#include <cstdint>

#include "negora/engine/gdi_types.h"

constexpr uint32_t kCurveMagic = 0x46AB86BC;
constexpr uint32_t kCurveKindRgb = 23;     // curves 0, 1, 2: blue, green, red
constexpr uint32_t kCurveKindSingle = 19;  // curve 3 alone
constexpr int kCurvePointRoom = 22;
constexpr int kCurveMaxPoints = 20;
constexpr int kCurveMinPoints = 2;
constexpr uint32_t kCurveRedrawMessage = 0x801F;  // posted to the bound curve control

// Channel mask bits of CurveSet::channel_mask.
enum : uint32_t { kCurveMaskBlue = 1, kCurveMaskGreen = 2, kCurveMaskRed = 4 };

struct CurvePoint {
  int32_t x;
  int32_t y;
};

struct CurveSet {
  uint32_t magic;         // kCurveMagic when valid
  uint32_t kind;          // kCurveKindRgb or kCurveKindSingle
  uint32_t channel_mask;  // which curves the editor changes
  HWND window;            // the curve control bound to the record, or null
  int32_t counts[4];
  CurvePoint points[4][kCurvePointRoom];
};

// The process-wide curve set (zero, that is invalid, at start).
CurveSet* curve_Global();

// Makes the record valid with four straight curves (0,0)-(255,255); a bound control is told to
// redraw. Kind and channel mask are kept. Returns 1 (0 for null).
int curve_Reset(CurveSet* set);
// 0 when the record is not valid; otherwise clamps every count into 2..20 and returns 1.
int curve_Check(CurveSet* set);
// The value (0..255) of curve `index` at x; 0 for an invalid set.
double curve_Evaluate(CurveSet* set, int index, double x);
// curve_Evaluate at count values in rising order, into out: the same values, with the spline's dense
// polyline made once instead of once per value (the curve tables take 4096 values per curve).
// Values not in rising order are evaluated one by one. 0 for null arrays.
int curve_EvaluateRising(CurveSet* set, int index, const double* xs, int count, double* out);
// The natural cubic spline through n points (any order) at x; x itself for null points or n outside
// 2..256.
double curve_Spline(int n, const CurvePoint* points, double x);

// Posts the redraw message to a bound curve control that still exists (nothing in the host build).
void curve_PostRedraw(HWND window);
