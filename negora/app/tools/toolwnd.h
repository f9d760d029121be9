// What the tool windows (camera setup, curves, sharpness, mark-up) share: their fade timer with the
// rule that turns the user's transparency level into the low opacity, their place above the main
// window, the pictures of their image buttons, the live update, and the common body each window's
// procedure falls back to (its slot in the program's records, opening, docking, help, the fader's
// wake-up, the button pictures and the destroy steps).
#pragma once

#include <windows.h>

#include "negora/toolkit/fader.h"
#include "negora/toolkit/imgbtn.h"

constexpr UINT_PTR kToolFadeTimer = 201;
constexpr UINT_PTR kLiveTimer = 2;
constexpr int kLiveStartMs = 20;

// Picture positions in the button bitmap (24 x 24 each).
enum : int {
  kPictureApply = 0,
  kPictureReset = 24,
  kPictureHelp = 48,
  kPictureBrowse = 72,
};

// The captions the tool windows' image buttons get where they cannot show their pictures.
inline constexpr wchar_t kApplyLabel[] = L"Apply";
inline constexpr wchar_t kResetLabel[] = L"Reset";
inline constexpr wchar_t kHelpLabel[] = L"Help";
inline constexpr wchar_t kBrowseLabel[] = L"...";

// An image button of a tool window: its id, the caption it gets where it cannot show its picture,
// and the picture's position in the button bitmap.
struct ToolButton {
  int id;
  const wchar_t* label;
  int picture;
};

// The low opacity for a transparency level: 255 - 75 x level (255, 180, 105, 30 for Off to High);
// levels past High count as High.
int toolwnd_LowOpacity(int level);
// Starts the window's fader: timer 201, high opacity 255, low 128, the pointer over a child counts.
void toolwnd_StartFader(Fader* fader, HWND window);
// The fade timer: low opacity and the pinned flag from the current transparency level (pinned at
// Off), then the fader's tick; a window found below its owner goes back above it.
void toolwnd_Tick(Fader* fader);
// Answers an image button's picture request with the 24 x 24 picture at x of the button bitmap.
void toolwnd_Picture(ButtonPicture* request, int x);
// Raises the shown tool windows (mark-up, camera setup, curves, sharpness) above owner, the main
// window, keeping their order among themselves, where owned windows belong and where Wine does not
// keep them: it raises the main window over them when it is activated after a modal window of its
// own (a file dialog, a message box, the input box, About). Nothing while owner is disabled (a modal
// window of its own is up and stays in front) or a window of another program stands above it (a
// program Negora waits for). The number raised.
int toolwnd_RaiseAll(HWND owner);
// toolwnd_RaiseAll of the tool window's owner when the tool window stands below it. 1 or more when
// windows were raised.
int toolwnd_KeepAboveOwner(HWND tool);

// Live update of the curves and sharpness windows: a control change only marks the window dirty; the
// live timer (id 2) renders a dirty window through UM_STORECONTROLS (which clears the flag) and then
// adapts its own interval to the time the render took, so slow renders never queue up.
struct LiveUpdate {
  HWND window;
  bool dirty;
  int interval;  // ms, the live timer's current interval
};
// Marks the window dirty, runs one tick at once and starts the timer at 20 ms.
void toolwnd_LiveStart(LiveUpdate* live, HWND window);
// The live timer: a dirty window renders, and the interval follows the time it took.
void toolwnd_LiveTick(LiveUpdate* live);
// After a render of render_ms (-1 unknown): the next interval (adj_NextInterval); the timer is set
// anew only when the interval leaves the band of 75..133 % of the current one. 1 when it was set.
int toolwnd_LiveAdapt(LiveUpdate* live, int render_ms);

// One tool window's common state. The window's file fills slot, buttons, button_count, help_topic and
// live_update; the rest is the body's.
struct ToolWindow {
  HWND* slot;  // the program's record of the open window (AppState::curves, ...)
  const ToolButton* buttons;
  int button_count;
  int help_topic;
  bool live_update;  // curves and sharpness: the live timer renders through UM_STORECONTROLS
  Fader fader;
  LiveUpdate live;
};

// WM_INITDIALOG's first steps: the window takes its slot, destroying an older copy of itself, is
// translated, and its buttons get their pictures (or captions).
void toolwnd_Open(ToolWindow* tool, HWND w);
// Docks the window. 1 when it is still the open copy afterwards: the docking pump may have handled a
// command that opened another copy of this window, which destroyed this one on the way.
int toolwnd_Dock(ToolWindow* tool, HWND w);
// Shows the window and starts its fader.
void toolwnd_Show(ToolWindow* tool, HWND w);
// The window's help topic, with the fader woken.
void toolwnd_Help(ToolWindow* tool);
// The messages every tool window answers the same way: WM_HELP, the fade and live timers, the
// mouse's wake-up (which also hides the bubble), UM_DOCK, the button pictures and WM_DESTROY (buttons
// detached, timers stopped, slot cleared). The dialog procedure's result; FALSE for any other message.
INT_PTR toolwnd_Handle(ToolWindow* tool, HWND w, UINT message, WPARAM wParam, LPARAM lParam);
