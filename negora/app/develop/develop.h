// The develop step's link to the raw decoder: its output parameters from the develop settings, the
// narrow file names they take, and the progress callback. Windows only; the decoder's headers bring
// winsock2.h, so this header includes it ahead of windows.h.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <libraw/libraw_types.h>

#include "negora/app/develop/devset.h"

// The decoder's progress callback: moves the status bar's progress; never cancels.
int app_ProgressHandler(void* data, enum LibRaw_progress stage, int iteration, int expected);

// Bits of develop_SetParams' result: a file that exists but whose name cannot reach the decoder.
enum : int {
  kUnusableDarkFrame = 1,
  kUnusableDeadPixels = 2,
};

// The decoder's output parameters from the develop settings, in the order development sets them.
// dark_frame and bad_pixels receive the narrow forms of the two file names (capacity MAX_PATH * 2
// each) and the parameters point at them, or are null when a name is unusable. Returns the files
// left out although they exist (kUnusable... bits), 0 when none.
int develop_SetParams(libraw_output_params_t* params, const DevelopSettings* settings, char* dark_frame,
                      char* bad_pixels);
// The narrow form of a path that names an existing file of 3 to 259 characters, in the system code
// page (which the decoder opens the two files with). The path goes exactly as it is when the code
// page holds it, else as the file's short name when that converts; never with look-alike characters.
// 1 done; 0 when the path fails those checks (dst empty); -1 when the file exists but neither name
// converts (dst empty).
int develop_NarrowPath(const wchar_t* path, char* dst, int capacity);
// The same in a given code page.
int develop_NarrowPathIn(unsigned code_page, const wchar_t* path, char* dst, int capacity);
// Test-only: 0 makes the two functions above find no short names, as on a volume that keeps none
// (NTFS volumes without 8.3 names); 1, the default, asks the file system.
void develop_UseShortNames(int use);
// Announces, as a warning, the files that the last development went without although they exist
// (their names could not be passed); nothing when there were none.
void develop_AnnounceUnusableFiles();
// Announces, as a warning with its file offset, the first damaged image data that the last
// development decoded past; nothing when the decoder found none.
void develop_AnnounceDataError();
