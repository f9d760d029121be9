// Screen scaling and the clock. Every length on screen is given at 96 dots per inch and passed
// through ui_Scale; every duration is measured with the clock's stamps.
#pragma once

#include <cstdint>

// Horizontal logical pixels per inch of the screen, read once and kept: rounded down to a multiple
// of 24, at least 96 (dpi_FromReading).
int ui_Dpi();
// length x ui_Dpi / 96, rounded to nearest (dpi_Scale at ui_Dpi).
int ui_Scale(int length96);

// The performance counter, or the tick count where there is none.
int64_t clock_Now();
// (b - a) in seconds.
double clock_Seconds(int64_t a, int64_t b);
// clock_Seconds x 1000 + 0.5, truncated; -1 when that does not fit 32 bits.
int clock_Millis(int64_t a, int64_t b);
// The same rule for a number of seconds.
int clock_MillisOf(double seconds);
