// The screen scaling rule in plain integer arithmetic, so that every program rounds alike.
#include "shared/dpi.h"

#include <climits>
#include <cstdint>

int dpi_FromReading(int logPixelsX) {
  const int dpi = logPixelsX / 24 * 24;
  return dpi < 96 ? 96 : dpi;
}

int dpi_Scale(int length96, int dpi) {
  // Two ints multiply exactly in 64 bits.
  const int64_t product = int64_t(length96) * dpi;
  const int64_t scaled = product >= 0 ? (product + 48) / 96 : -((-product + 48) / 96);
  if (scaled > INT_MAX) return INT_MAX;
  if (scaled < INT_MIN) return INT_MIN;
  return int(scaled);
}
