// Pixels in and out of GDI bitmaps for the picture readers and writers of the core services DLL.
#include "negora/core/core_pixels.h"

#include "negora/output/plugin_api.h"

static BITMAPINFO top_down_info(uint32_t width, uint32_t height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = LONG(width);
  info.bmiHeader.biHeight = -LONG(height);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

static bool within_limits(int64_t width, int64_t height) {
  return width >= 1 && height >= 1 && width <= kCoreMaxSide && height <= kCoreMaxSide &&
         uint64_t(width * height) <= kCoreMaxPixels;
}

bool corepix_Fits(uint64_t width, uint64_t height, uint64_t max_bytes, const CoreMemory* memory) {
  if (!within_limits(int64_t(width), int64_t(height))) return false;
  const uint64_t bytes = width * height * 4;
  return bytes <= max_bytes && bytes <= memory->free_address_bytes / 4 && bytes <= memory->free_commit_bytes / 4;
}

HBITMAP corepix_MakeDib(uint32_t width, uint32_t height, uint32_t** bits) {
  *bits = nullptr;
  MEMORYSTATUSEX status = {};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return nullptr;
  const CoreMemory free_memory = {status.ullAvailVirtual, status.ullAvailPageFile};
  if (!corepix_Fits(width, height, kCoreMaxPictureBytes, &free_memory)) return nullptr;
  BITMAPINFO info = top_down_info(width, height);
  void* memory = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
  if (dib && !memory) {
    DeleteObject(dib);
    return nullptr;
  }
  *bits = static_cast<uint32_t*>(memory);
  return dib;
}

int32_t corepix_Read(HBITMAP bitmap, uint32_t** pixels, uint32_t* width, uint32_t* height) {
  *pixels = nullptr;
  if (!bitmap || GetObjectType(bitmap) != OBJ_BITMAP) return PLUGIN_ERR_BAD_IMAGE;
  BITMAP bm = {};
  if (!GetObjectW(bitmap, sizeof bm, &bm)) return PLUGIN_ERR_BAD_IMAGE;
  const int64_t w = bm.bmWidth, h = bm.bmHeight < 0 ? -int64_t(bm.bmHeight) : bm.bmHeight;
  if (!within_limits(w, h)) return PLUGIN_ERR_BAD_IMAGE;
  uint32_t* block = static_cast<uint32_t*>(HeapAlloc(GetProcessHeap(), 0, size_t(w) * size_t(h) * 4));
  if (!block) return PLUGIN_ERR_OUT_OF_MEM;
  BITMAPINFO info = top_down_info(uint32_t(w), uint32_t(h));
  HDC dc = CreateCompatibleDC(nullptr);
  const int rows = dc ? GetDIBits(dc, bitmap, 0, UINT(h), block, &info, DIB_RGB_COLORS) : 0;
  if (dc) DeleteDC(dc);
  if (rows != int(h)) {
    HeapFree(GetProcessHeap(), 0, block);
    return PLUGIN_ERR_BAD_IMAGE;
  }
  *pixels = block;
  *width = uint32_t(w);
  *height = uint32_t(h);
  return PLUGIN_OKAY;
}

bool corepix_HasTransparency(const uint32_t* pixels, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i) {
    if (pixels[i] >> 24) return true;
  }
  return false;
}
