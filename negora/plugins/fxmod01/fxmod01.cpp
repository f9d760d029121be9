// The BMP plug-in (fxmod01.dll): saves ".bmp" and ".dib" files, bottom-up rows padded to 4 bytes.
// An image without transparency is written as 24-bit BGR; one with any transparent pixel as 32-bit
// BGRA with a version 4 header whose bit fields name the alpha mask, so that viewers keep the alpha
// (a plain 32-bit BI_RGB file leaves its fourth byte undefined). Pixels are written exactly as they are.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "negora/plugins/kit/plgkit.h"

namespace {

const KitExtension kExtensions[] = {
    {L".bmp", 200, 200, 0},
    {L".dib", 200, 200, 0},
};

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kV4HeaderBytes = 108;

// The headers of one file as they are written, little-endian in the order of the format.
struct Header {
  uint8_t bytes[kFileHeaderBytes + kV4HeaderBytes];
  uint32_t size;
};

void put16(uint8_t* at, uint32_t v) {
  at[0] = uint8_t(v);
  at[1] = uint8_t(v >> 8);
}
void put32(uint8_t* at, uint32_t v) {
  put16(at, v);
  put16(at + 2, v >> 16);
}

// Pixels per metre of a resolution in pixels per inch, rounded.
uint32_t per_metre(uint32_t ppi) { return uint32_t(ppi / 0.0254 + 0.5); }

Header make_header(uint32_t width, uint32_t height, bool alpha, uint32_t stride, uint32_t ppi_x, uint32_t ppi_y) {
  Header h = {};
  const uint32_t info = alpha ? kV4HeaderBytes : kInfoHeaderBytes;
  h.size = kFileHeaderBytes + info;
  const uint32_t image_bytes = stride * height;
  uint8_t* f = h.bytes;
  f[0] = 'B';
  f[1] = 'M';
  put32(f + 2, h.size + image_bytes);
  put32(f + 10, h.size);
  uint8_t* b = h.bytes + kFileHeaderBytes;
  put32(b + 0, info);
  put32(b + 4, width);
  put32(b + 8, height);  // positive: bottom-up
  put16(b + 12, 1);
  put16(b + 14, alpha ? 32 : 24);
  put32(b + 16, alpha ? BI_BITFIELDS : BI_RGB);
  put32(b + 20, image_bytes);
  put32(b + 24, ppi_x ? per_metre(ppi_x) : 0);
  put32(b + 28, ppi_y ? per_metre(ppi_y) : 0);
  if (alpha) {
    put32(b + 40, 0x00FF0000);  // red
    put32(b + 44, 0x0000FF00);  // green
    put32(b + 48, 0x000000FF);  // blue
    put32(b + 52, 0xFF000000);  // alpha
    put32(b + 56, 0x73524742);  // colour space "sRGB" (LCS_sRGB)
  }
  return h;
}

int32_t save_bmp(flt_IMAGE_S* image) {
  int32_t result = kitpix_CheckImage(image, 0);
  if (result != PLUGIN_OKAY) return result;
  const uint32_t width = image->width;
  const uint32_t height = image->height;
  const bool alpha = kitpix_HasTransparency(image);
  const uint32_t row_bytes = alpha ? width * 4 : width * 3;
  const uint32_t stride = (row_bytes + 3) & ~3u;
  // The file's sizes are 32-bit fields and its height a signed one.
  if (height > 0x7FFFFFFFu || uint64_t(stride) * height > 0xFFFFFFFFull - kFileHeaderBytes - kV4HeaderBytes) {
    return PLUGIN_ERR_BAD_WIDTH;
  }

  char markup[16384];
  kitmeta_Markup(image, markup, int32_t(sizeof markup));
  uint32_t ppi_x = 0, ppi_y = 0;
  kitmeta_Ppi(image, markup, &ppi_x, &ppi_y);
  const Header header = make_header(width, height, alpha, stride, ppi_x, ppi_y);

  uint8_t* row = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, stride));
  if (!row) return kitout_Fail(image, PLUGIN_ERR_OUT_OF_MEM, L"Not enough memory for one row of the image");
  KitOut out;
  result = kitout_Open(&out, image);
  if (result == PLUGIN_OKAY) {
    kitout_Write(&out, header.bytes, header.size);
    for (uint32_t y = height; y-- > 0 && out.error == PLUGIN_OKAY;) {
      if (alpha) {
        kitpix_ToBGRA(kitpix_Row(image, y), width, row);
      } else {
        kitpix_ToBGR(kitpix_Row(image, y), width, row);
      }
      kitout_Write(&out, row, stride);  // the padding bytes stay zero
    }
    result = kitout_Commit(&out);
  }
  HeapFree(GetProcessHeap(), 0, row);
  return result;
}

}  // namespace

extern "C" __declspec(dllexport) int32_t __cdecl flt_CheckSave(flt_CHECK_S* check) {
  return kitcheck_Answer(check, kExtensions, int(sizeof kExtensions / sizeof kExtensions[0]));
}

extern "C" __declspec(dllexport) int32_t __cdecl flt_SaveImage(flt_IMAGE_S* image) { return save_bmp(image); }
