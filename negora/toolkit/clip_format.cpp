// Builders of the two clipboard image records (see clip_format.h). Pure: the clipboard calls live in
// clip.cpp.
#include "negora/toolkit/clip_format.h"

#include <cstring>

static size_t fits(uint64_t bytes) { return bytes > uint64_t(SIZE_MAX) / 2 ? 0 : size_t(bytes); }

size_t clip_LayerBytes(uint32_t width, uint32_t height, uint32_t meta_size) {
  if (!width || !height) return 0;
  return fits(uint64_t(kClipLayerHeaderBytes) + uint64_t(width) * height * 4 + meta_size);
}

size_t clip_BitmapBytes(uint32_t width, uint32_t height) {
  if (!width || !height) return 0;
  return fits(uint64_t(width) * height * 4 + kClipBitmapSlackBytes);
}

static void put32(uint8_t* dst, uint32_t value) { memcpy(dst, &value, 4); }

void clip_FillLayer(uint8_t* dst, const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitch,
                    const uint16_t* name, const void* meta, uint32_t meta_size) {
  ClipLayerHeader header = {};
  memcpy(header.magic, kClipLayerMagic, 4);
  header.width = width;
  header.height = height;
  header.meta_size = meta ? meta_size : 0;
  for (int i = 0; name && i < kClipNameChars - 1 && name[i]; ++i) header.name[i] = name[i];
  memcpy(dst, &header, sizeof header);
  uint8_t* out = dst + kClipLayerHeaderBytes;
  const size_t row = size_t(width) * 4;
  for (uint32_t y = 0; y < height; ++y) memcpy(out + y * row, pixels + size_t(y) * pitch, row);
  if (header.meta_size) memcpy(out + row * height, meta, header.meta_size);
}

void clip_FillBitmap(uint8_t* dst, const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitch) {
  put32(dst, kClipBitmapInfoBytes);  // biSize
  put32(dst + 4, width);             // biWidth
  put32(dst + 8, height);            // biHeight, positive: bottom-up
  dst[12] = 1;                       // biPlanes
  dst[14] = 32;                      // biBitCount
  put32(dst + 16, 3);                // biCompression: BI_BITFIELDS
  put32(dst + 20, width * height * 4);
  for (int i = 0; i < 3; ++i) put32(dst + kClipBitmapInfoBytes + 4 * i, kClipBitmapMasks[i]);
  uint32_t* out = reinterpret_cast<uint32_t*>(dst + kClipBitmapPixelOffset);
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t* in = pixels + size_t(height - 1 - y) * pitch;
    uint32_t* row = out + size_t(y) * width;
    for (uint32_t x = 0; x < width; ++x) row[x] = in[x] ^ 0xFF000000u;  // transparency to opacity
  }
}
