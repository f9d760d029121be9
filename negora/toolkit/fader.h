// Tool windows that fade to a faint glass while the pointer is away: full opacity for 2 seconds after
// the last activity, then a slide down to the low opacity, reached at 4 seconds (hidden there when the
// low opacity is 0). The window's procedure calls fader_Tick on the fader's timer and fader_Wake on
// activity of its own (a click, a new image).
#pragma once

#include <windows.h>

#include <cstdint>

#include "shared/tick.h"

struct Fader {
  HWND window;
  UINT_PTR timer_id;       // the window's timer that drives the ticks
  uint32_t last_activity;  // fader clock, ms
  int interval;            // the timer's current interval, ms (0 before the first)
  int low, high;           // opacities 0..255
  bool pinned;             // never fades
  bool children;           // the pointer over a child window counts as activity
};

// The rule of the fade: the opacity and next timer interval `elapsed_ms` after the last activity,
// and whether the window hides (low opacity 0 or less, reached).
struct FaderStep {
  int opacity;
  int interval;
  bool hide;
};
FaderStep fader_Step(int64_t elapsed_ms, int low, int high);

// Activity now, opacity high, the timer at 25 ms.
void fader_Start(Fader* f);
// One timer tick: activity when the pointer is on the window (or a child, with the children flag),
// then the opacity for the time since the last activity. A pinned window turns opaque (no layering)
// and ticks every 999 ms.
void fader_Tick(Fader* f);
// Activity now: the window shows at high opacity (without activation when it was hidden). A pinned
// window only turns opaque.
void fader_Wake(Fader* f);

// Test-only: the fader clock in ms (null: the system tick count).
void fader_SetClock(TickClock clock);
