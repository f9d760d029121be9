// The shield bitmap: the system's shield icon drawn large and reduced with high quality, so that the
// small version stays crisp whatever sizes the icon resource offers.
#include "negora/toolkit/shield.h"

#include <cstdint>

#include "negora/engine/surface.h"

constexpr int kDrawSide = 64;
constexpr uint32_t kBackground = 0xFF9999CC;  // fully transparent
constexpr WORD kShieldIconId = 32518;         // the system's shield icon

// The icon's colour and alpha at kDrawSide x kDrawSide into the Surface, composited over the
// transparent background. 0 when the icon's bits cannot be read.
static int draw_icon(HICON icon, Surface* surface) {
  ICONINFO info = {};
  if (!GetIconInfo(icon, &info)) return 0;
  int ok = 0;
  Surface colour = {}, mask = {};
  const uint32_t* c = nullptr;
  const uint32_t* m = nullptr;
  if (info.hbmColor && surface_from_bitmap(&colour, info.hbmColor) && colour.width == kDrawSide &&
      colour.height == kDrawSide) {
    c = surface_lock(&colour);
  }
  if (c) {
    bool has_alpha = false;
    for (int y = 0; y < kDrawSide; ++y) {
      for (int x = 0; x < kDrawSide; ++x) has_alpha = has_alpha || (c[y * colour.pitch + x] >> 24) != 0;
    }
    if (info.hbmMask && surface_from_bitmap(&mask, info.hbmMask) && mask.width == kDrawSide &&
        mask.height == kDrawSide) {
      m = surface_lock(&mask);
    }
    uint32_t* px = surface_lock(surface);
    if (px) {
      for (int y = 0; y < kDrawSide; ++y) {
        for (int x = 0; x < kDrawSide; ++x) {
          const uint32_t p = c[y * colour.pitch + x];
          uint32_t alpha = has_alpha ? p >> 24 : (m && (m[y * mask.pitch + x] & 0xFFFFFF)) ? 0 : 255;
          px[y * surface->pitch + x] = alpha ? ((255 - alpha) << 24) | (p & 0xFFFFFF) : kBackground;
        }
      }
      surface_unlock(surface);
      ok = 1;
    }
    if (m) surface_unlock(&mask);
    surface_unlock(&colour);
  }
  if (mask.kind) surface_destroy(&mask);
  if (colour.kind) surface_destroy(&colour);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return ok;
}

HBITMAP shield_CreateBitmap() {
  HICON icon =
      static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(kShieldIconId), IMAGE_ICON, kDrawSide, kDrawSide, 0));
  if (!icon) return nullptr;
  Surface big = {};
  HBITMAP result = nullptr;
  const int side = GetSystemMetrics(SM_CXSMICON) > 0 ? GetSystemMetrics(SM_CXSMICON) : 16;
  if (surface_create(&big, kDrawSide, kDrawSide, kCreateExact) && draw_icon(icon, &big) &&
      surface_resize(&big, side, side, 2)) {
    // Premultiplied into a Surface of its own, whose DIB section then leaves it as the result.
    Surface small = {};
    const uint32_t* src = surface_lock(&big);
    uint32_t* dst = src && surface_create(&small, side, side, kCreateExact) ? surface_lock(&small) : nullptr;
    if (dst) {
      for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
          const uint32_t p = src[y * big.pitch + x];
          const uint32_t a = 255 - (p >> 24);
          const uint32_t r = ((p >> 16) & 255) * a / 255, g = ((p >> 8) & 255) * a / 255, b = (p & 255) * a / 255;
          dst[y * small.pitch + x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
      }
      surface_unlock(&small);
      result = surface_detach_bitmap(&small);
    }
    if (small.kind) surface_destroy(&small);
    if (src) surface_unlock(&big);
  }
  if (big.kind) surface_destroy(&big);
  DestroyIcon(icon);
  return result;
}
