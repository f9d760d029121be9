// PNG pictures for the suite's core services DLL, through libpng. Windows only (GDI bitmaps).
//
// Pixels are the engine's: 32-bit 0xTTRRGGBB words, top-down, where the top byte is transparency
// (0 opaque, 255 fully transparent); a PNG's alpha is 255 minus that.
#pragma once

#include <windows.h>

#include <cstdint>

// Reads a .png file of any kind into a 32-bit top-down DIB section that the caller deletes. Pictures
// over 65536 pixels a side or 216000000 pixels in all, and damaged files, give null.
HBITMAP corepng_Load(const wchar_t* file);

// Writes any bitmap as a .png: RGBA when a pixel is not opaque, else RGB. 1 when written; -12 for a
// bitmap that cannot be read, -3 when memory runs out, -21 when the file cannot be created, -23 when
// the write fails (the partial file is deleted).
int32_t corepng_Save(HBITMAP bitmap, const wchar_t* file);
