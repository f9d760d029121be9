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
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = kDrawSide;
  bi.bmiHeader.biHeight = -kDrawSide;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  static uint32_t colour[kDrawSide * kDrawSide];
  static uint32_t mask[kDrawSide * kDrawSide];
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc && info.hbmColor && GetDIBits(dc, info.hbmColor, 0, kDrawSide, colour, &bi, DIB_RGB_COLORS) == kDrawSide) {
    bool has_alpha = false;
    for (uint32_t p : colour) has_alpha = has_alpha || (p >> 24) != 0;
    bool mask_ok = info.hbmMask && GetDIBits(dc, info.hbmMask, 0, kDrawSide, mask, &bi, DIB_RGB_COLORS) == kDrawSide;
    uint32_t* px = surface_lock(surface);
    if (px) {
      for (int y = 0; y < kDrawSide; ++y) {
        for (int x = 0; x < kDrawSide; ++x) {
          const uint32_t c = colour[y * kDrawSide + x];
          uint32_t alpha = has_alpha ? c >> 24 : (mask_ok && (mask[y * kDrawSide + x] & 0xFFFFFF)) ? 0 : 255;
          px[y * surface->pitch + x] = alpha ? ((255 - alpha) << 24) | (c & 0xFFFFFF) : kBackground;
        }
      }
      surface_unlock(surface);
      ok = 1;
    }
  }
  if (dc) DeleteDC(dc);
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
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = side;
    bi.bmiHeader.biHeight = -side;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    result = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    const uint32_t* src = surface_lock(&big);
    if (result && bits && src) {
      auto* dst = static_cast<uint32_t*>(bits);
      for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
          const uint32_t p = src[y * big.pitch + x];
          const uint32_t a = 255 - (p >> 24);
          const uint32_t r = ((p >> 16) & 255) * a / 255, g = ((p >> 8) & 255) * a / 255, b = (p & 255) * a / 255;
          dst[y * side + x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
      }
    } else if (result) {
      DeleteObject(result);
      result = nullptr;
    }
    if (src) surface_unlock(&big);
  }
  if (big.kind) surface_destroy(&big);
  DestroyIcon(icon);
  return result;
}
