// The workspace message panel: a small rounded, translucent panel near the top-left of the workspace
// that shows an announcement (a bold title line and an optional body) for a few seconds, then slides
// out to the left, accelerating, until it has left the workspace. News are blue-grey, alerts (texts
// that carry "error", "warning", "failed" or "out of memory", or their translations) yellow-orange.
// Texts come in the program's own words and are translated as they are drawn.
//
// This module renders the panel, decides when a text is shown again or replaced, tells where the panel
// stands while sliding and handles its close box. The workspace composites it in its paint
// (panel_Draw) and keeps repainting it every 20 ms while panel_Exists(). Lengths are given at 96 dpi
// and scaled with ui_Scale. User-interface thread only.
#pragma once

#include <windows.h>

#include <cstdint>

#include "shared/tick.h"

#include "negora/app/view/panel_calc.h"
#include "negora/engine/surface.h"

constexpr int kPanelTop96 = 52;    // the panel's top edge in the workspace
constexpr int kPanelRestX96 = 20;  // its left edge while it rests
constexpr int kPanelSlideMargin96 = 20;
constexpr int kPanelTextChars = 2048;  // title and body are kept to 2047 characters each

// The panel's part of the view record.
struct PanelState {
  Surface surface;   // the rendered panel with per-pixel transparency; empty when none is shown
  uint32_t expiry;   // tick count at which the panel has slid out completely
  RECT rect;         // where the panel was last drawn, workspace client coordinates
  RECT close_box;    // where its close box was last drawn
  PanelKey key;      // length and character-code sum of the last text shown
  int32_t duration;  // the duration it was shown for, ms
};
PanelState* panel_State();

// Shows text for ms milliseconds (null: removes the panel and redraws when there was one). The same
// text for the same duration while more than three quarters of it is still to run changes nothing.
// Otherwise renders the panel, sets expiry = now + ms + slide-out time and redraws the workspace.
// 1, or 0 when the panel Surface could not be made (then no panel is shown).
int panel_Show(const wchar_t* text, int ms);

// Duration of the slide-out of the current panel: trunc((width + 20) x 6.67) ms; 0 without a panel.
uint32_t panel_SlideOutTime();
// The current panel's left edge in workspace client coordinates now (rests at 20, then slides left).
int32_t panel_SlideOffset();

// Step 9 of the workspace paint. While now is before the expiry: places the panel at (slide offset,
// 52), remembers that rectangle and the close box, and composites the panel onto target (clipped to
// the thread's engine clip rectangle); update, when not null, is widened to hold the panel rectangle.
// At or after the expiry: destroys the panel and clears the expiry. 1 when a panel exists afterwards.
int panel_Draw(Surface* target, RECT* update);

// 1 while a panel Surface exists.
int panel_Exists();
// Where the panel was last drawn (or, before its first paint, where it will be drawn); empty
// (all zero) without a panel.
const RECT* panel_Rect();
// The area a paint must cover to move the panel: the last drawn rectangle joined with where the panel
// stands now. 0 (and an empty rectangle) without a panel.
int panel_UpdateRect(RECT* out);

// A mouse button released at (x, y) in workspace client coordinates. Over the close box, when the
// panel would otherwise take longer than one slide-out time to leave, the expiry becomes now +
// slide-out time and the workspace is redrawn, so the panel slides out at once. 1 when the point was
// over the panel rectangle (the click is the panel's), 0 otherwise.
int panel_ButtonUp(int x, int y);

// Removes the panel at once without redrawing (program end, tests).
void panel_Destroy();

// The tick count the panel runs on: GetTickCount unless a test sets another clock (null restores it).
void panel_SetClock(TickClock clock);
// How the panel redraws the workspace: the shell passes view_Paint, called with a null rectangle and
// flags 2 (redraw at once). Null: the panel redraws nothing.
void panel_SetRepaint(int (*repaint)(const RECT* rect, int flags));
