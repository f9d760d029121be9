// The workspace: the child window that shows the display Surface at any zoom from 5 % to 6400 %,
// scrolled in 1/1024 pixel, with rulers along its top and left edges, an information strip at the
// lower right, a colour histogram at the lower left and the message panel near the top. Everything
// is painted into an off-screen back buffer (view_Paint); WM_PAINT only copies it to the window.
// Zooming, fitting and scrolling are animated for about a tenth of a second unless animations are
// off or painting is slow. User-interface thread only.
#pragma once

#include <windows.h>

#include <cstdint>

#include "negora/app/view/view_math.h"
#include "negora/engine/surface.h"

constexpr UINT kViewTimerId = 1;
constexpr UINT kViewTimerSlowMs = 500;
constexpr UINT kViewTimerPanelMs = 20;
constexpr int kViewHistogramSide = 258;

// The view record (one per process, zero at start-up). The display Surface itself belongs to the
// develop session (app_Session()->display); the panel's fields to the message panel.
struct ViewRecord {
  HWND workspace;
  Surface back;         // the off-screen picture of the whole workspace; from the first paint on
  Surface histogram;    // 258 x 258, from the first histogram build on
  RECT histogram_rect;  // where the histogram was last drawn (empty: not drawn)
  double zoom;          // screen pixels per image pixel
  double scroll_x, scroll_y;
  RECT last_client;  // the client rectangle of the last paint
  POINT grab;        // the image point a left-button drag holds
  uint32_t buttons;  // held while the workspace has the capture: 1 left, 2 right
  int32_t wheel;     // wheel delta not yet used
};

// Process-wide timing of the animations; the averages start at 5 ms.
struct ViewTiming {
  double zoom_ms;    // average duration of a zoom or fit animation's final paint
  double scroll_ms;  // the same for scrolling (kept within 10..1000)
  UINT timer_ms;     // the workspace timer's interval
  int frames;        // frames painted by the last animation, the final one included (tests)
  bool keep_scaled;  // keep the reduced image and the histogram's bars between paints (tests
                     // compare with it off)
};

ViewRecord* view_Record();
ViewTiming* view_Timing();
// Zeroes the record (its back buffer and histogram Surfaces stay allocated, to be painted whole
// again), keeps the workspace, sets the zoom to 1.0, resets the scroll position and builds the
// (empty) histogram.
void view_Reset(HWND workspace);

// Writes a bar only where its page, range or position (by a whole pixel or more) differs. 1 when a
// bar was changed.
int view_UpdateScrollBars(int redraw);
// Sets the scroll offsets so that the image point (ix, iy) lies under the client point (cx, cy).
// 1 when the bars needed no change afterwards.
int view_PlacePoint(double ix, double iy, int cx, int cy);
// Puts the image centre at the client centre. Returns 1.
int view_Centre();
// Scrolls by (dx, dy) pixels, animated. As view_PlacePoint.
int view_ScrollBy(double dx, double dy);
// The point that stays in place while the zoom changes.
enum ViewZoomAnchor : int {
  kViewAnchorMouse = 0,   // the image point under the mouse cursor
  kViewAnchorImage = 1,   // the image centre
  kViewAnchorClient = 2,  // the client centre
};
// Changes the zoom: mode a ViewZoomMode (other: 100 %), anchor a ViewZoomAnchor (other: the mouse).
// 1 zoomed in, -1 out, 0 unchanged (within 1 %).
int view_Zoom(int mode, int anchor, double value);
// Fit after opening (a preset, no-change band 10 %) and Fit To Window (exact, band 1 %). 1 changed.
int view_FitPreset();
int view_Fit();
// The fit after opening at once, without animation, then the whole workspace painted now: the
// camera preview takes the place the developed photo will have before any frame is lost.
void view_FitPresetNow();
// Sets the zoom and scroll position as they were (a view given back) and paints the workspace now.
void view_Restore(double zoom, double scroll_x, double scroll_y);
// What view_Paint does with the window once the back buffer is painted.
enum ViewPaintFlags : int {
  kViewPaintOnly = 0,   // nothing: the window is not touched
  kViewPaintLater = 1,  // invalidate without erasing
  kViewPaintNow = 2,    // invalidate with erasing and update at once (3 does the same)
};
// Paints rect (null: the whole client area, after the image may have changed) into the back buffer,
// then does what flags says (ViewPaintFlags). 1 painted, 0 not.
int view_Paint(const RECT* rect, int flags);
// Rebuilds the histogram picture from the display Surface and repaints its rectangle. Returns 1.
int view_BuildHistogram();

// The main window's WM_MOUSEWHEEL: delta and the key state (MK_SHIFT, MK_CONTROL).
void view_MouseWheel(int delta, int keys);

// The workspace window procedure.
LRESULT CALLBACK view_WorkspaceProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
// Hides the bubble, loads a menu resource, tracks its submenu at the cursor and posts the chosen
// command to the main window. The command, or 0.
int app_PopupMenu(int menuId);
