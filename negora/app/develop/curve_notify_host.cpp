// The host build has no windows: a bound control cannot exist there.
#include "negora/app/develop/curve.h"

void curve_PostRedraw(HWND) {}
