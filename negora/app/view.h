// The workspace's view record and its first, plain form: the display Surface shown whole at the
// current zoom, centred in the workspace, on the workspace's background colour, or "No Image To
// Display" when there is nothing to show. Zoom changes jump (no animation); rulers, scrolling, the
// histogram, the information strip and the message panel belong to the full workspace.
#pragma once

#include <windows.h>

struct ViewRecord {
  HWND workspace;
  double zoom;  // screen pixels per image pixel
};

ViewRecord* view_Record();
// Zeroes the record, keeps the workspace and sets the zoom to 1.0.
void view_Reset(HWND workspace);

// The zoom view_Zoom moves to from zoom: mode 1 the next preset up, 2 the next preset down, 3 the
// value, any other 1.0; then limited to 0.05..64.
double view_NextZoom(double zoom, int mode, double value);
// Changes the zoom (anchor: 1 image centre, 2 client centre, other the cursor; the plain workspace
// always shows the image centred). 1 zoomed in, -1 out, 0 unchanged (within 1 %).
int view_Zoom(int mode, int anchor, double value);
// The zoom that fits an image of w x h into a client area of cw x ch with a margin: with presets,
// the largest preset not above the fit (margin 48), else the exact fit (margin 32).
double view_FitZoom(int w, int h, int cw, int ch, bool preset);
// Fit after opening (presets, no-change band 10 %) and Fit To Window (exact, band 1 %). 1 changed.
int view_FitPreset();
int view_Fit();
// Repaints the workspace: flags 2 invalidate with erasing and update at once, 1 invalidate, 0 none.
int view_Paint(const RECT* rect, int flags);

// The workspace window procedure.
LRESULT CALLBACK view_WorkspaceProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
