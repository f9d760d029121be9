// The pictures of the suite's core services DLL as the engine's pixels: 32-bit 0xTTRRGGBB words, top
// down, where the top byte is transparency (0 opaque, 255 fully transparent). Windows only (GDI).
#pragma once

#include <windows.h>

#include <cstdint>

// The largest picture the DLL reads or writes.
constexpr uint32_t kCoreMaxSide = 65536;
constexpr uint64_t kCoreMaxPixels = 216000000;

// A 32-bit top-down DIB section of the size (within the limits above), its pixels in *bits; null when
// it cannot be made.
HBITMAP corepix_MakeDib(uint32_t width, uint32_t height, uint32_t** bits);

// The bitmap's pixels (any GDI bitmap) as 32-bit top-down words in a heap block that the caller frees
// with HeapFree. PLUGIN_OKAY; PLUGIN_ERR_BAD_IMAGE for a bitmap that cannot be read or is outside the
// limits; PLUGIN_ERR_OUT_OF_MEM.
int32_t corepix_Read(HBITMAP bitmap, uint32_t** pixels, uint32_t* width, uint32_t* height);
