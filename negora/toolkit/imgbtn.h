// Image buttons: push buttons that show a picture supplied by their parent on top of the system's
// button face. A button is subclassed by imgbtn_Attach; on every paint it asks its parent for the
// picture (UM_BUTTONPICTURE) and draws it over the themed push-button face, or, where the theme gives
// no data, over what the button's own procedure painted. Mouse moves tell the parent to show the
// button's hint (UM_BUTTONHINT). At most 1024 buttons at a time; they share one scratch Surface,
// freed with the last button.
#pragma once

#include <windows.h>

#include <cstdint>

#include "negora/engine/surface.h"

enum : UINT {
  // To the parent before each paint: wParam = the button's control id, lParam = ButtonPicture*
  // (zeroed); the parent fills it or leaves it zero (no picture).
  UM_BUTTONPICTURE = WM_APP + 0x103,
  // To the parent on every mouse move over the button: wParam = the button's control id.
  UM_BUTTONHINT = WM_APP + 0x109,
};

// The picture the parent supplies. Width and height are given at 96 dots per inch.
struct ButtonPicture {
  Surface* picture;
  uint32_t mode;  // kButtonCombine: multiplied onto the face; anything else: alpha-blended
  int32_t x, y, width, height;
};

constexpr uint32_t kButtonCombine = 1;
constexpr int kImageButtonSlots = 1024;

// Button states of the push-button theme part.
enum : int {
  kButtonNormal = 1,
  kButtonHot = 2,
  kButtonPressed = 3,
  kButtonDisabled = 4,
  kButtonDefaulted = 5,  // focused, pointer elsewhere
};

// The state a button is drawn in: disabled wins; then the pointer inside (pressed with the left
// mouse button down); then the focus; else normal.
int imgbtn_State(bool enabled, bool pointer_inside, bool left_button_down, bool focused);

// Makes the button an image button (subclass, theme data of "Button", repaint). 1 when it is one
// (also when it already was); 0 when themes are unavailable or all slots are taken.
int imgbtn_Attach(HWND button);
// imgbtn_Attach, or, where the button cannot be an image button (no theme functions on the system,
// every slot taken), the translated label as its caption: the dialogs leave image buttons' captions
// empty, and several blank buttons side by side could not be told apart. 1 when it is an image button.
int imgbtn_AttachOrLabel(HWND button, const wchar_t* label);
// Puts the button's own procedure back, closes its theme data and frees its slot; the scratch
// Surface goes with the last button. Nothing for a button that is not attached.
void imgbtn_Detach(HWND button);
// Buttons attached now (dead windows purged first).
int imgbtn_Count();

// Test-only: the scratch Surface all buttons paint in, or null while there is none (before the first
// paint and after the last button went).
const Surface* imgbtn_ScratchForTest();
