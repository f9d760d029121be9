// BMP pictures for the suite's core services DLL. Windows only (GDI bitmaps).
//
// Pixels are the engine's: 32-bit 0xTTRRGGBB words, top-down, where the top byte is transparency
// (0 opaque, 255 fully transparent).
#pragma once

#include <windows.h>

#include <cstdint>

// Reads a .bmp file (1, 4, 8, 16, 24 and 32 bits, uncompressed or with bit fields, bottom-up or
// top-down) into a 32-bit top-down DIB section that the caller deletes. Everything in the file is
// checked against its size; pictures over 65536 pixels a side or 216000000 pixels in all, unknown
// layouts and palette indexes past the palette give null.
HBITMAP corebmp_Load(const wchar_t* file);

// Writes any bitmap as a .bmp: 32 bits with an alpha mask when a pixel is not opaque, else 24 bits.
// 1 when written; -12 for a bitmap that cannot be read, -3 when memory runs out, -21 when the file
// cannot be created, -23 when a write falls short (the partial file is deleted).
int32_t corebmp_Save(HBITMAP bitmap, const wchar_t* file);
