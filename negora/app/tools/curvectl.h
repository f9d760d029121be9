// The curve editor: a control of Negora's own (window class "ctrl_curves_disp") that draws the
// curves of a curve set over a grid and edits their points with the mouse. It keeps no curves of its
// own: it asks its parent for the curve set whenever it needs it (UM_GETCURVESET). Left or right
// click on empty space adds a point (up to 20) and drags it, a left click on a point drags it, a
// right click on an inner point removes it; the end points only move up and down. The parent hears
// of edits through WM_COMMAND notifications and shows the coordinates tip it is sent.
#pragma once

#include <windows.h>

#include "negora/app/develop/curve.h"
#include "negora/engine/surface.h"

constexpr wchar_t kCurveControlClass[] = L"ctrl_curves_disp";

enum : UINT {
  UM_GETCURVESET = 0x8840,    // control -> parent (sent): lParam = CurveSetRequest*, the parent fills it
  UM_CURVESCHANGED = 0x8841,  // anyone -> control (posted): redraw, then notify kCurveNotifyChanged
  UM_SHOWTIP = 0x8842,        // control -> parent (sent): lParam = the tip's text
};
// kCurveRedrawMessage (curve.h, 0x801F): posted to the control to rebuild its picture.

// WM_COMMAND notifications to the parent (high word; the low word is the control's id).
enum : WORD {
  kCurveNotifyChanged = 0x101,  // after a button release and after UM_CURVESCHANGED
  kCurveNotifyEditing = 0x102,  // after a button press and during a drag
};

struct CurveSetRequest {
  CurveSet* set;
};

// Registers the control's window class (CS_OWNDC, the given cursor). 1 when it is registered, also
// when it already was.
int curvectl_Register(HINSTANCE instance, HCURSOR cursor);

// Binds a curve set to a control: a set that fails curve_Check or is not of kind 23 is zeroed and
// reset; then the magic, the window and kind 23 are stored, the counts clamped to 2..20, and
// UM_CURVESCHANGED is posted to the control when it exists. 0 for a null set, else 1.
int curve_Bind(HWND control, CurveSet* set);

// Mouse position to curve coordinates for a client area of w x h pixels: cx = x x 255 / w,
// cy = 255 - y x 255 / h (integer division).
void curvectl_ToCurve(int x, int y, int w, int h, int* cx, int* cy);
// The supersampling factor of the picture at a screen resolution: 288 / dpi within 1..3.
int curvectl_Supersampling(int dpi);

// Test-only: the control's picture after its last redraw (client size), or null.
const Surface* curvectl_PictureForTest(HWND control);
