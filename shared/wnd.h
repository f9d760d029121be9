// Window placement (centring, top-right alignment, exact client size, opacity), finding a process's
// main window, and the two message pumps that keep windows alive during long work on the UI thread.
// All functions act on the calling thread's windows and message queue.
#pragma once

#include <windows.h>

// What wnd_FindMainWindowOfProcess looks for (processId) and what it found (found, else untouched).
struct WndSearch {
  DWORD processId;
  HWND found;
};

// Centres the window over the reference window (may be null or the desktop), or over the reference's
// monitor when that is missing or minimised. False when wnd is not a window.
bool wnd_CenterOver(HWND wnd, HWND ref);

// Puts the window's right edge dx pixels left of the main window's right edge (the desktop when
// there is no main window or it is minimised) and its top edge dy pixels below its top edge.
void wnd_AlignTopRight(HWND wnd, int dx, int dy);

// The program's main window, the reference of wnd_AlignTopRight.
void wnd_SetMainWindow(HWND wnd);
HWND wnd_MainWindow();

// Sizes the window so that its client area is w x h pixels. Always true.
bool wnd_SetClientSize(HWND wnd, int w, int h);

// Opacity 0..255 makes the window layered with that alpha; 256 and above makes it opaque again.
// Returns the result of the last system call.
BOOL wnd_SetOpacity(HWND wnd, int alpha);

// EnumWindows callback; lParam points to a WndSearch. Stops at the first visible top-level window
// without owner that belongs to the process.
BOOL CALLBACK wnd_FindMainWindowOfProcess(HWND wnd, LPARAM lParam);

// Dispatches every waiting message. False when a quit message was met (it is posted again).
bool wnd_PumpMessages();

// Like wnd_PumpMessages, but user input and activation messages are dropped, not dispatched.
// limitMs 0: until the queue is empty; otherwise also ends once limitMs have passed since the call.
// False when a quit message was met (it is posted again).
bool wnd_DrainMessages(DWORD limitMs = 0);
