// The notification bubble: Negora's pointer-following hint. A small borderless, translucent, rounded
// window beside the mouse pointer with a one-line title and an optional body. It never takes focus,
// lets the mouse through, stays fully visible for two seconds while the pointer rests over the window
// it was shown for, then fades out over three seconds, and disappears at once when the pointer moves
// to another window. Texts that report a problem are drawn in warm colours.
//
// One bubble window per process, made on the first non-empty bubble_Show. User-interface thread only.
#pragma once

#include <windows.h>

#include <cstdint>

#include "negora/engine/surface.h"
#include "negora/toolkit/bubble_calc.h"

constexpr UINT kBubbleShowMessage = WM_APP + 1;     // lParam: the text (const wchar_t*)
constexpr UINT kBubblePresentMessage = WM_APP + 2;  // present the prepared picture
constexpr int kBubbleTextChars = 513;               // title and body: 512 characters each

// What the bubble holds; read-only outside bubble.cpp.
struct BubbleState {
  HWND window;
  wchar_t title[kBubbleTextChars];  // title and body as drawn: translated
  wchar_t body[kBubbleTextChars];
  wchar_t shown[2 * kBubbleTextChars];  // the text as last given, for the same-text rule
  POINT pointer;                        // pointer position at the last show
  HWND under;                           // window under the pointer at the last show
  int32_t elapsed_ms;
  int32_t interval_ms;
  int32_t opacity;  // constant opacity of the layered window, 0..232
  int problem;
  int destroy_pending;
  HFONT title_font, body_font;
  Surface surface;  // the rendered bubble, premultiplied for the layered window; kept between shows
  RECT rect;        // the window's screen rectangle at the last show
};
const BubbleState* bubble_State();

// With a non-empty text: makes the window when there is none and shows the text beside the pointer
// (nothing happens when the text and the pointer position are those of the last show). The text is
// given in the program's own words and shown translated; the problem colours follow the words given.
// With an empty or null text: hides the bubble (opacity 0) and forgets its texts. 1 done, 0 when the
// window could not be made.
int bubble_Show(const wchar_t* text);
// Hides the window.
void bubble_Hide();
// Destroys the window (retrying up to 10 times 500 ms apart) and marks it for destruction on its next
// timer tick in case that failed.
void bubble_Destroy();

// One timer tick, as the window's timer runs it (tests drive the fade with it).
void bubble_Tick();
