// Tells a bound curve control to rebuild its picture after its curve set changed.
#include <windows.h>

#include "negora/app/develop/curve.h"

void curve_PostRedraw(HWND window) {
  if (window && IsWindow(window)) PostMessageW(window, kCurveRedrawMessage, 0, 0);
}
