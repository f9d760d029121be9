// The pictures of the suite's core services DLL as the engine's pixels: 32-bit 0xTTRRGGBB words, top
// down, where the top byte is transparency (0 opaque, 255 fully transparent). Windows only (GDI).
#pragma once

#include <windows.h>

#include <cstdint>

// The largest picture the DLL reads or writes.
constexpr uint32_t kCoreMaxSide = 65536;
constexpr uint64_t kCoreMaxPixels = 216000000;

// The most bytes one read picture's pixels may take in this build. A 32-bit process has 2 GB of
// address space, in pieces, for the program, its development and the picture's copies.
#if defined(_WIN64)
constexpr uint64_t kCoreMaxPictureBytes = kCoreMaxPixels * 4;
#else
constexpr uint64_t kCoreMaxPictureBytes = uint64_t(256) << 20;
#endif

// What the process can still hold: free address space and memory that can still be committed.
struct CoreMemory {
  uint64_t free_address_bytes;
  uint64_t free_commit_bytes;
};

// Whether a picture of width x height 32-bit pixels may be read: within the limits above, within
// max_bytes, and at most a quarter of each figure of memory (the host copies a read picture, and a
// plug-in usually makes more of its size).
bool corepix_Fits(uint64_t width, uint64_t height, uint64_t max_bytes, const CoreMemory* memory);

// A 32-bit top-down DIB section of the size, its pixels in *bits; null when it cannot be made or the
// size does not fit this build and what the process can hold now (corepix_Fits), so that a small
// file's header cannot ask for more memory than the program has.
HBITMAP corepix_MakeDib(uint32_t width, uint32_t height, uint32_t** bits);

// The bitmap's pixels (any GDI bitmap) as 32-bit top-down words in a heap block that the caller frees
// with HeapFree. PLUGIN_OKAY; PLUGIN_ERR_BAD_IMAGE for a bitmap that cannot be read or is outside the
// limits; PLUGIN_ERR_OUT_OF_MEM.
int32_t corepix_Read(HBITMAP bitmap, uint32_t** pixels, uint32_t* width, uint32_t* height);

// Whether any of the count pixels is not fully opaque (transparency byte above 0): the savers write
// an alpha channel only then.
bool corepix_HasTransparency(const uint32_t* pixels, uint64_t count);
