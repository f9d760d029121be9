// The workspace message panel's timing arithmetic: how long the slide-out lasts, where the panel's
// left edge stands at a given moment, and whether an announcement repeats the one still on show.
// Plain integer maths on tick counts (milliseconds, wrapping at 2^32), free of any window, so that it
// also builds natively.
#pragma once

#include <cstdint>

// The slide-out lasts trunc((width + margin) x 6.666666666666667) ms; margin is 20 at 96 dpi.
uint32_t panel_SlideOutTimeFor(int32_t width, int32_t margin);

// The panel's left edge with r = expiry - now (unsigned) and W = width + margin:
// trunc((r x 0.15 / W)^5 x W) - width, held at rest (20 at 96 dpi) once it reaches it. So the panel
// rests at its place until its last W / 0.15 ms and then slides out to the left ever faster.
int32_t panel_SlideOffsetAt(uint32_t expiry, uint32_t now, int32_t width, int32_t margin, int32_t rest);

// What is remembered of a shown text: its length and the wrapping sum of its character codes.
struct PanelKey {
  int32_t length;
  int32_t sum;
};
PanelKey panel_KeyOf(const wchar_t* text);

// The repeat rule: the same text (length and sum) for the same duration while more than three
// quarters of the duration is still to run (expiry - now as a signed difference) changes nothing.
bool panel_IsRepeat(PanelKey key, int32_t ms, PanelKey remembered, int32_t rememberedMs, uint32_t expiry, uint32_t now);
