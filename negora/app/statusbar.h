// The status bar: the status text (a title and a rest, coloured as a warning when the text says
// so), the progress bar of long work, and the zoom indicator with its menu and zoom buttons.
#pragma once

#include <windows.h>

constexpr int kStatusTextChars = 260;

// Whether a status text is a warning: it contains "error", "warning", "fail" or "::App!" in any case.
bool statusbar_IsWarning(const wchar_t* text);

// The two parts of a status text as the bar shows them: CR LF becomes LF and each TAB " | "; the
// title runs to the first LF, every further LF of the rest becomes "... "; both trimmed of blanks,
// TABs, CR and LF. title and rest hold kStatusTextChars characters.
void statusbar_SplitText(const wchar_t* text, wchar_t* title, wchar_t* rest);

// What a point of the zoom indicator does in a bar of the given client width and height (scaled
// lengths): 0 nothing (outside), 1 the zoom menu, 2 zoom in (upper half of the last 12 pixels),
// 3 zoom out (lower half).
int statusbar_ZoomHit(int x, int y, int width, int height);

// Where the status text goes in a bar width pixels wide at the resolution dpi, for a title and a
// rest (rest_cx 0: none) of the measured widths: the title from left, the rest from rest_x, both up
// to right; the small square before the rest at square_x, side square_side, centred in the line.
struct StatusTextLayout {
  int left, right, rest_x, square_x, square_side;
};
StatusTextLayout statusbar_TextLayout(int width, int title_cx, int rest_cx, int dpi);

// The status bar's side of app_SetStatusText and app_SetProgress. 0 when there is no status bar.
int statusbar_SetText(const wchar_t* text);
int statusbar_SetProgress(int value);

// The bar's state, for tests and diagnostics.
bool statusbar_Warning();
int statusbar_Progress();

LRESULT CALLBACK statusbar_Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
