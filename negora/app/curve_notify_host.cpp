// The host build has no windows: a bound control cannot exist there.
#include "negora/app/curve.h"

void curve_PostRedraw(HWND) {}
