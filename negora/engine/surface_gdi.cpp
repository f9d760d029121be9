// Surfaces made from existing GDI bitmaps (Windows builds only): adopting a 32-bpp DIB section as
// it is, and converting any bitmap into a new Surface.
#include <windows.h>

#include "negora/engine/engine_internal.h"
#include "negora/engine/platform.h"
#include "negora/engine/surface_internal.h"

constexpr int kStretchAttempts = 10;

int surface_adopt_dib(Surface* surface, HBITMAP bitmap) {
  ThreadContext* context = engine_enter(kResultBadArgument);
  if (!context || !engine_surface_ok(surface) || !bitmap) return 0;
  context->last_error = kResultOk;
  if (surface_check_record(surface)) surface_destroy_record(surface);
  *surface = Surface{};
  DibInfo info = {};
  if (!platform_describe_dib(bitmap, &info) || info.planes != 1 || info.bits_per_pixel != 32 ||
      info.compression != BI_RGB || info.width >= 65536 || info.height >= 65536 || info.height <= -65536) {
    context->last_error = kResultBadSize;
    return 0;
  }
  HDC dc = platform_create_memory_dc();
  if (!dc) return 0;
  surface->dc = dc;
  surface->bitmap = bitmap;
  surface->kind = kSurfaceDib;
  surface->bits_per_pixel = 32;
  surface->dc_default_bitmap = platform_current_bitmap(dc);
  platform_flush();
  if (!surface_read_geometry(surface) || !surface_check_record(surface)) {
    // Refused: the caller keeps the bitmap.
    surface->bitmap = nullptr;
    surface_destroy_record(surface);
    return 0;
  }
  return 1;
}

int surface_from_bitmap(Surface* surface, HBITMAP bitmap) {
  ThreadContext* context = engine_enter(kResultBadArgument);
  if (!context || !engine_surface_ok(surface) || !bitmap) return 0;
  BITMAP description = {};
  if (!GetObjectW(bitmap, sizeof(description), &description)) return 0;
  context->last_error = kResultOk;
  const int32_t width = description.bmWidth < 0 ? -description.bmWidth : description.bmWidth;
  const int32_t height = description.bmHeight < 0 ? -description.bmHeight : description.bmHeight;
  if (width < 1 || height < 1) return 0;
  if (!surface_create_record(surface, width, height, 0, context)) return 0;
  if (!surface_refresh_record(surface)) {
    surface_destroy_record(surface);
    return 0;
  }
  const int reduced = surface->width != width || surface->height != height;
  HBITMAP used = bitmap;
  HBITMAP scaled = nullptr;
  if (reduced) {
    scaled =
        static_cast<HBITMAP>(CopyImage(bitmap, IMAGE_BITMAP, surface->width, surface->height, LR_CREATEDIBSECTION));
    BITMAP check = {};
    if (scaled && GetObjectW(scaled, sizeof(check), &check)) {
      used = scaled;
      description = check;
    } else if (scaled) {
      DeleteObject(scaled);
      scaled = nullptr;
    }
  }
  int rows = 0;
  if (uint32_t* pixels = surface_lock_record(surface)) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = surface->width;
    info.bmiHeader.biHeight = -surface->height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = DWORD(surface->width) * DWORD(surface->height) * 4;
    rows = GetDIBits(surface->dc, used, 0, UINT(surface->height), pixels, &info, DIB_RGB_COLORS);
    surface_unlock_record(surface);
  }
  if (rows <= 0) {
    // The system would not hand the rows over: draw the bitmap onto the Surface instead.
    platform_select(surface->dc, surface->bitmap);
    HDC second = CreateCompatibleDC(surface->dc);
    HGDIOBJ previous = second ? SelectObject(second, used) : nullptr;
    const int mode = SetStretchBltMode(surface->dc, HALFTONE);
    SetBrushOrgEx(surface->dc, 0, 0, nullptr);
    BOOL drawn = FALSE;
    for (int attempt = 0; second && !drawn && attempt < kStretchAttempts; ++attempt) {
      if (attempt) {
        GdiFlush();
        Sleep(10);
      }
      drawn = StretchBlt(surface->dc, 0, 0, surface->width, surface->height, second, 0, 0, description.bmWidth,
                         description.bmHeight < 0 ? -description.bmHeight : description.bmHeight, SRCCOPY);
    }
    SetStretchBltMode(surface->dc, mode);
    if (second) {
      SelectObject(second, previous);
      DeleteDC(second);
    }
    GdiFlush();
    platform_select(surface->dc, surface->dc_default_bitmap);
    if (!drawn) {
      if (scaled) DeleteObject(scaled);
      surface_destroy_record(surface);
      return 0;
    }
  }
  const int depth = description.bmPlanes * description.bmBitsPixel;
  if (depth != 32 && depth != 16) {
    if (uint32_t* pixels = surface_lock_record(surface)) {
      for (int32_t y = 0; y < surface->height; ++y) {
        uint32_t* row = pixels + size_t(y) * surface->pitch;
        for (int32_t x = 0; x < surface->width; ++x) row[x] &= 0x00FFFFFFu;
      }
      surface_unlock_record(surface);
    }
  }
  if (scaled) DeleteObject(scaled);
  return reduced ? kCreatedSmaller : kCreated;
}
