// Screen scaling and the clock. The resolution is read once: Negora does not follow resolution
// changes while it runs, so every window keeps the sizes it was made with.
#include "negora/toolkit/ui.h"

#include <windows.h>

#include <cstdint>

#include "shared/dpi.h"

static int g_dpi;
static int64_t g_frequency;  // counts per second; 1000 for the tick count

int ui_Dpi() {
  if (!g_dpi) {
    HDC screen = GetDC(nullptr);
    g_dpi = dpi_FromReading(screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96);
    if (screen) ReleaseDC(nullptr, screen);
  }
  return g_dpi;
}

int ui_Scale(int length96) { return dpi_Scale(length96, ui_Dpi()); }

static int64_t frequency() {
  if (!g_frequency) {
    LARGE_INTEGER f;
    g_frequency = QueryPerformanceFrequency(&f) && f.QuadPart > 0 ? f.QuadPart : 1000;
  }
  return g_frequency;
}

int64_t clock_Now() {
  LARGE_INTEGER now;
  if (frequency() != 1000 && QueryPerformanceCounter(&now)) return now.QuadPart;
  return int64_t(GetTickCount64());
}

double clock_Seconds(int64_t a, int64_t b) { return double(b - a) / double(frequency()); }

int clock_MillisOf(double seconds) {
  const double ms = seconds * 1000.0 + 0.5;
  if (!(ms >= -2147483648.0 && ms < 2147483648.0)) return -1;
  return int(ms);
}

int clock_Millis(int64_t a, int64_t b) { return clock_MillisOf(clock_Seconds(a, b)); }
