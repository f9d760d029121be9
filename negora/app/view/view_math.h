// The workspace's arithmetic, free of windows so that it also builds natively: zoom presets, steps
// and fits, the mapping between image and client coordinates, the scroll bars' ranges in 1/1024
// pixel, placing an image point under a client point, the animation frame rule, the mouse wheel's
// choice of action, the scroll bar messages, the information strip's text, the histogram's counts
// and the rulers' ticks. The window side lives in view*.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

// The distance (unscaled pixels) between the client origin and the image origin at scroll 0.
constexpr int kViewOrigin = 20;
constexpr double kViewMinZoom = 0.05;
constexpr double kViewMaxZoom = 64.0;
constexpr int kZoomPresetCount = 21;
extern const double kZoomPresets[kZoomPresetCount];

// A zoom below 0.0001 is taken as 1.0 wherever it is used.
double view_UsableZoom(double zoom);
// The zoom view_Zoom moves to from zoom: kViewZoomUp the first preset above zoom x 1.001, kViewZoomDown
// the last preset below zoom x 0.999 (none: zoom), kViewZoomTo the value, any other mode 1.0; then
// limited to 0.05..64.
double view_NextZoom(double zoom, int mode, double value);

// The zoom modes of view_NextZoom and view_Zoom; any other mode means 100 %.
enum ViewZoomMode : int {
  kViewZoomUp = 1,    // the next preset up
  kViewZoomDown = 2,  // the next preset down
  kViewZoomTo = 3,    // the value given
};
// The zoom that fits an image of w x h into a client area of cw x ch: with presets, the largest
// preset not above the fit with a 48-pixel margin; without, the exact fit with a 32-pixel margin.
// Limited to 0.05..64; 1.0 for an image without pixels.
double view_FitZoom(int w, int h, int cw, int ch, bool preset);
// True when a and b lie within the band of each other (a / b < band and b / a < band).
bool view_WithinBand(double a, double b, double band);

// Image coordinate i at the client: trunc(i x zoom + 20 - scroll).
int view_ToClient(double i, double zoom, double scroll);
// The image coordinate under client coordinate c: the integer part of (c - 20 + scroll) / zoom,
// minus 1 when the quotient is negative.
int view_ToImage(int c, double zoom, double scroll);
// The client span of the image span i0..i1 (inclusive): first = view_ToClient(i0),
// last = trunc((i1 - i0 + 1) x zoom + first) - 1.
void view_MapSpan(int i0, int i1, double zoom, double scroll, int* first, int* last);

// One scroll bar in 1/1024 pixel, each value saturated to the int range.
struct ViewBar {
  int min, max, page, pos;
};
// The bar for an image side of size pixels in a client side of client pixels (rounded down to even
// here), with the system's thumb width t.
ViewBar view_BarFor(int size, int client, double zoom, double scroll, int thumb);

// The offsets that put image point (a, b) under client point (c, d): the bounded halving iteration
// (at most 25 rounds, done when both corrections are below 0.2 after more than 6 rounds), starting
// from offsets 0.
void view_PlaceOffsets(double a, double b, int c, int d, double zoom, double* scrollX, double* scrollY);

// The animation frame rule: the fraction of an animation e ms after it began (0..1), whether it is
// finished, whether one runs at all, and the new average after a final paint of p ms.
constexpr double kViewAnimationMs = 100.0;
constexpr double kViewAnimationLimitMs = 50.0;
double view_AnimationFraction(double elapsedMs, double averageMs);
bool view_Animates(bool animationOff, double averageMs);
double view_NextAverage(double averageMs, double paintMs);

// What a wheel turn does, from the keys held and the suite's "wheel scrolls" option.
enum ViewWheelAction { kWheelZoom = 0, kWheelScrollVertical = 1, kWheelScrollHorizontal = 2 };
ViewWheelAction view_WheelAction(bool shift, bool ctrl, bool wheelScrolls);

// The new position of a scroll bar message (SB_* code; positions in 1/1024 pixel): line +-1,
// page +-64, thumb track the tracking position, top the minimum, bottom the maximum, others
// unchanged; never below the minimum.
int view_BarMessagePosition(int code, int pos, int trackPos, int min, int max);

// The information strip's text into dst (capacity characters): " --- no image loaded --- " for an
// empty workspace (w or h 0; the caller translates it), otherwise "%i × %i px, x/y=%i:%i | <count>"
// and, when camera is not null, " | %s, ISO-%i" with camera (make and model) and iso. The length.
int view_InfoText(wchar_t* dst, int capacity, int w, int h, const wchar_t* camera, int iso);
// The pixel count as the strip writes it ("%.4g GP", "%.4g MP", "%.3g MP", "%.4g kP", "%i px").
int view_PixelCountText(wchar_t* dst, int capacity, int64_t count);
// The aspect terms of w x h, width term first (8:5 shown as 16:10). 0 when none can be formed.
int view_AspectTerms(int w, int h, int* wTerm, int* hTerm);

// Histogram counts of every (w / 256 + 1)-th pixel of every (h / 128 + 1)-th row: red, green and
// blue, 256 bins each. The largest count (at least 1).
uint32_t view_CountHistogram(const uint32_t* pixels, int w, int h, size_t pitch, uint32_t counts[3][256]);
// The top row of a bin's bar in the 256-high picture: 255 - round(sqrt(count / m) x 255).
int view_HistogramTop(uint32_t count, uint32_t m);

// Ruler ticks: the step in screen pixels (zoom x 10, times 10 until at least 2) and the thickness.
double view_TickStep(double zoom);
int view_TickWidth(double zoom);
struct ViewTick {
  int pos;   // client coordinate along the ruler
  bool big;  // every tenth tick
};
// The ticks at start + k x step within from..to (inclusive), leaving out start, the image centre
// and the image end. Writes at most capacity; returns the number written.
int view_RulerTicks(double start, double step, int centre, int end, int from, int to, ViewTick* out, int capacity);
