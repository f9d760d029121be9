// The develop step's link to the raw decoder: its output parameters from the develop settings, the
// narrow file names they take, and the progress callback. Windows only; the decoder's headers bring
// winsock2.h, so this header includes it ahead of windows.h.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <libraw/libraw_types.h>

#include "negora/app/devset.h"

// The decoder's progress callback: moves the status bar's progress; never cancels.
int app_ProgressHandler(void* data, enum LibRaw_progress stage, int iteration, int expected);

// The decoder's output parameters from the develop settings, in the order development sets them.
// dark_frame and bad_pixels receive the narrow forms of the two file names (capacity MAX_PATH * 2
// each) and the parameters point at them, or are null when a name is unusable.
void develop_SetParams(libraw_output_params_t* params, const DevelopSettings* settings,
                       char* dark_frame, char* bad_pixels);
// The narrow (ANSI code page) form of a path that names an existing file of 3 to 259 characters.
// 0 when the path fails those checks or cannot be expressed in the code page.
int develop_NarrowPath(const wchar_t* path, char* dst, int capacity);
