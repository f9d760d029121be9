// Shared by the workspace's files (view*.cpp) and nothing else.
#pragma once

#include <windows.h>

#include "negora/app/view/view.h"

// The display Surface when it holds an image, else null.
Surface* view_Image();
// What the workspace shows: the display Surface, or while a photo develops its camera preview, which
// stands in for the photo at the photo's size (width x height; surface holds the preview's own,
// smaller pixels). False when there is nothing to show.
struct ViewShown {
  Surface* surface;
  int width, height;
  bool preview;
};
bool view_Shown(ViewShown* out);
// The zoom as used (a value below 0.0001 counts as 1.0).
double view_CurrentZoom();
// The workspace's client rectangle (empty without a workspace).
RECT view_ClientRect();
// The client rectangle (inclusive corners) of a whole w x h image at the current zoom and scroll.
void view_ImageRect(int w, int h, int* left, int* top, int* right, int* bottom);

// Runs an animation by the frame rule: frame(u) sets the state for fraction u (0..1) and paints;
// the last call has u = 1 and its duration updates *average (limited to 10..1000 ms for scrolling).
typedef void (*ViewFrame)(double u, void* context);
void view_Animate(double* average, bool scrolling, ViewFrame frame, void* context);

// view_Paint without dropping the reduced picture: the workspace's own repaints (animation frames,
// scrolling, dragging, the timer), which leave the image as it is.
int view_Repaint(const RECT* rect, int flags);
// The back buffer holds no picture of the current view: the next paint paints it whole, and WM_PAINT
// paints it before copying.
void view_StaleBack();
// Forgets the reduced picture kept between paints (the image may hold other pixels now), and frees it.
void view_DropReduced();
void view_FreeReduced();
// Frees the histogram's bars kept filtered to the box between paints.
void view_FreeHistogramBars();

// Parts of the paint, each clipped to the engine clip rectangle (the update area). The back buffer is
// locked by the caller.
void view_DrawEmpty(Surface* back, const RECT& client, const RECT& update);
void view_DrawInfoStrip(Surface* back, const RECT& client, const RECT& update);
void view_DrawHistogram(Surface* back, const RECT& client);
void view_DrawRulers(Surface* back, const RECT& client);
void view_DrawFinish(Surface* back, const RECT& client);
// A Surface over the update area of the locked back buffer, so that drawings without a clip flag
// stay inside it: pixel (x, y) of the result is (x + update.left, y + update.top) of the back buffer.
int view_ClipView(Surface* back, const RECT& update, Surface* out);

// Window messages.
void view_OnScrollMessage(int bar, WPARAM wp);
bool view_OnMouse(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
void view_OnTimer(HWND wnd);
void view_CopyToWindow(HWND wnd);
// Panel hooks of the paint and the mouse.
int view_PanelArea(RECT* out);
int view_PanelDraw(Surface* back, RECT* update);
int view_PanelExists();
int view_PanelButtonUp(int x, int y);
bool view_OverPanel(int x, int y);
