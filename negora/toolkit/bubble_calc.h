// The notification bubble's arithmetic: which fonts it uses, where it stands beside the pointer, when
// its Surface can be kept, how it fades and which texts read as a problem. Free of any window, so that
// it also builds natively.
#pragma once

#include <cstdint>

// The fonts: Segoe UI 13 (title) and 12 (body) when installed, else Calibri 14, else Arial 12; the
// body is italic in the two fall-backs. Heights at 96 dpi.
struct BubbleFonts {
  const wchar_t* face;
  int title_height96;
  int body_height96;
  bool body_italic;
};
BubbleFonts bubble_ChooseFonts(bool segoeInstalled, bool calibriInstalled);

// Top-left corner of the bubble for the pointer at (px, py), a content width w and title height th,
// with right and bottom the usable monitor edges: right of and below the pointer where the bubble
// fits, otherwise left of it or above it. gap = 24, room = 48, back = 30 at 96 dpi (scaled by the
// caller).
struct BubblePlace {
  int32_t x, y;
};
struct BubbleGaps {
  int32_t gap, room, back;
};
BubblePlace bubble_PlaceAt(int32_t px, int32_t py, int32_t w, int32_t th, bool hasBody, int32_t right, int32_t bottom,
                           BubbleGaps gaps);

// Whether a Surface of sw x sh can be kept for a window of width x height: at least that size and at
// most a quarter (rounded as below) beyond it.
bool bubble_SurfaceFits(int32_t sw, int32_t sh, int32_t width, int32_t height);
// The size a Surface is made in otherwise: a quarter beyond the window, so that small changes keep it.
void bubble_SurfaceSize(int32_t width, int32_t height, int32_t* sw, int32_t* sh);

// The bubble's opacity after elapsed ms over the same window: 232 for two seconds, then fading
// linearly to 0 over three; the timer interval that goes with it (249, 25 or 999 ms).
int32_t bubble_OpacityAt(int32_t elapsedMs);
int32_t bubble_IntervalAt(int32_t elapsedMs);

// 1 when the text holds "error", "warning" or "fail" in any letter case.
int bubble_IsProblem(const wchar_t* text);
