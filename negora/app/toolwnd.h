// What the tool windows (camera setup, curves, sharpness, mark-up) share: their fade timer with the
// rule that turns the user's transparency level into the low opacity, and the pictures of their
// image buttons.
#pragma once

#include <windows.h>

#include "negora/toolkit/fader.h"
#include "negora/toolkit/imgbtn.h"

constexpr UINT_PTR kToolFadeTimer = 201;

// Picture positions in the button bitmap (24 x 24 each).
enum : int {
  kPictureApply = 0,
  kPictureReset = 24,
  kPictureHelp = 48,
  kPictureBrowse = 72,
};

// The low opacity for a transparency level: 255 - 75 x level (255, 180, 105, 30 for Off to High);
// levels past High count as High.
int toolwnd_LowOpacity(int level);
// Starts the window's fader: timer 201, high opacity 255, low 128, the pointer over a child counts.
void toolwnd_StartFader(Fader* fader, HWND window);
// The fade timer: low opacity and the pinned flag from the current transparency level (pinned at
// Off), then the fader's tick.
void toolwnd_Tick(Fader* fader);
// Answers an image button's picture request with the 24 x 24 picture at x of the button bitmap.
void toolwnd_Picture(ButtonPicture* request, int x);
