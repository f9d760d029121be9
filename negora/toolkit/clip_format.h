// The two image formats Negora puts on the clipboard: the suite's layer record (registered format
// "Tessaro.Layer"), which keeps full 8-bit transparency, the layer's name and its metadata block,
// and the standard 32-bit bitmap (CF_DIB) for every other program. The records are laid out here so
// that the writer, the tests and the programs that read them agree on every offset.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr wchar_t kClipLayerFormatName[] = L"Tessaro.Layer";
constexpr char kClipLayerMagic[4] = {'C', 'L', 'i', 'P'};
constexpr int kClipNameChars = 64;  // UTF-16 units with the NUL; a longer name is cut to 63

// Header of the layer record; the pixels (width x height words, top row first, no padding, each
// blue, green, red, transparency with 0 opaque) follow it, then the metadata block.
struct ClipLayerHeader {
  char magic[4];  // "CLiP"
  uint32_t width;
  uint32_t height;
  uint32_t reserved;   // 0
  uint32_t meta_size;  // bytes of the metadata block after the pixels, 0 without one
  uint16_t name[kClipNameChars];
};
static_assert(sizeof(ClipLayerHeader) == 148);
static_assert(offsetof(ClipLayerHeader, width) == 4);
static_assert(offsetof(ClipLayerHeader, meta_size) == 16);
static_assert(offsetof(ClipLayerHeader, name) == 20);

constexpr uint32_t kClipLayerHeaderBytes = sizeof(ClipLayerHeader);
constexpr uint32_t kClipLayerSpareBytes = 16;  // allocated beyond the content, zero

// The bitmap copy: a 40-byte BITMAPINFOHEADER (positive height: rows bottom-up; 32 bits; bit fields),
// the red, green and blue masks, then the rows from the bottom up with opacity (255 opaque) in the top
// byte of each pixel.
constexpr uint32_t kClipBitmapInfoBytes = 40;
constexpr uint32_t kClipBitmapMasks[3] = {0x00FF0000, 0x0000FF00, 0x000000FF};
constexpr uint32_t kClipBitmapPixelOffset = kClipBitmapInfoBytes + sizeof(kClipBitmapMasks);
constexpr uint32_t kClipBitmapSlackBytes = 104;  // allocated beyond the pixels, zero

// Content bytes of a layer record (header, pixels, metadata), or 0 when the sizes cannot be held in
// memory of this process.
size_t clip_LayerBytes(uint32_t width, uint32_t height, uint32_t meta_size);
// Bytes allocated for a bitmap copy (pixels and the slack that holds header and masks), or 0.
size_t clip_BitmapBytes(uint32_t width, uint32_t height);

// Fills a layer record at dst (clip_LayerBytes bytes): header, the pixels of rows of pitch words,
// the metadata block. name is UTF-16, cut to 63 units; null gives an empty name.
void clip_FillLayer(uint8_t* dst, const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitch,
                    const uint16_t* name, const void* meta, uint32_t meta_size);
// Fills a bitmap copy at dst (zeroed, clip_BitmapBytes bytes) from rows of pitch words.
void clip_FillBitmap(uint8_t* dst, const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitch);
