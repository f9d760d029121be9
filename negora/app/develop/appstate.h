// The program's process-wide records: its folders, its three main windows, the tool windows and the
// shared resources. They sit at the bottom of the application so that every room (the session, the
// workspace, the tool windows, the shell) can reach them without reaching up.
#pragma once

#include <windows.h>

#include "negora/engine/surface.h"

constexpr int kMruEntries = 16;

// The program's process-wide records. Zero until start-up fills them; they live until the process ends.
struct AppState {
  HINSTANCE instance;
  wchar_t module_file[MAX_PATH];
  wchar_t program_folder[MAX_PATH];  // no trailing separator
  wchar_t plugin_folder[MAX_PATH];
  wchar_t user_data_folder[MAX_PATH];
  HWND main, workspace, status_bar;
  HWND camera_setup, curves, sharpness, markup;  // tool windows; null when closed
  HCURSOR cursor;                                // cursor resource 115
  Surface status_image;                          // bitmap 111, the status bar background
  Surface button_images;                         // bitmap 112, four 24 x 24 button images
  HBITMAP shield;                                // may be null
  HBITMAP mru_bitmaps[kMruEntries];
};
AppState* app_State();
