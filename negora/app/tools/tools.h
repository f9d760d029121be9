// The tool windows (camera setup, curves, sharpness, mark-up) as the rest of the program sees them:
// the messages the shell sends them, their creation, and their docking at the lower right of the
// workspace.
#pragma once

#include <windows.h>

// Private messages between the shell and the tool windows.
enum : UINT {
  UM_LOADCONTROLS = WM_APP + 1,    // camera setup window and pages: fill the controls
  UM_STORECONTROLS = WM_APP + 2,   // read the controls back; to the status bar: lParam = progress
  UM_DOCK = WM_APP + 3,            // tool windows: dock yourself (app_DockToolWindow)
  UM_REFRESHMARKUP = WM_APP + 11,  // mark-up window: reload the mark-up text
  UM_STOREMARKUP = WM_APP + 12,    // mark-up window: write the edited text back; answers the characters cut
};

// The camera setup window (dialog 130), replacing an older one. The window, or null.
HWND app_CreateCameraSetup();
// One page of the camera setup window (dialogs 131 to 135) as a child of parent. The page, or null.
HWND app_CreateSetupPage(HWND parent, int dialog);
// The curves window (dialog 125), replacing an older one; registers the curve editor's class first.
HWND app_CreateCurves();
// The sharpness window (dialog 124), replacing an older one. The window, or null.
HWND app_CreateSharpness();
// The mark-up window (dialog 121), replacing an older one. The window, or null.
HWND app_CreateMarkupWindow();
// Reloads the mark-up window's text, or creates the window when there is none.
void app_RefreshMarkup();

// Docks a tool window at the lower right of the workspace, clear of the others. The result of the move.
int app_DockToolWindow(HWND tool);
// Hides the tool windows, then docks and shows each. Returns 1.
int app_DockAll();
