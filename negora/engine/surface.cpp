// Surface life cycle: create, wrap, destroy, lock, DC access, check and refresh, swap, copy, compare.
// The system side (DIB sections, DCs) goes through platform.h; GDI-only conversions (adopt a DIB,
// convert any bitmap) live in surface_gdi.cpp, resizing in surface_resize.cpp.
#include <cmath>
#include <cstring>

#include "negora/engine/blit.h"
#include "negora/engine/engine_internal.h"
#include "negora/engine/platform.h"
#include "negora/engine/surface_internal.h"

constexpr uint32_t kDestroyWaitMs = 500;
constexpr uint32_t kDestroyStepMs = 10;

static int pixels_usable(const uint32_t* pixels) { return reinterpret_cast<uintptr_t>(pixels) > kLowestPixelAddress; }

// Re-reads width, height, pitch and pixels of a DIB-backed Surface; one retry after a flush.
int surface_read_geometry(Surface* surface) {
  DibInfo info = {};
  if (!platform_describe_dib(surface->bitmap, &info)) {
    platform_flush();
    platform_yield();
    if (!platform_describe_dib(surface->bitmap, &info)) return 0;
  }
  if (!info.pixels) return 0;
  surface->width = info.width;
  surface->height = info.height < 0 ? -info.height : info.height;
  surface->pitch = info.pitch;
  surface->pixels = info.pixels;
  return 1;
}

int surface_check_record(Surface* surface) {
  switch (surface->kind & 15) {
    case kSurfaceDib: {
      if (platform_is_dc(surface->dc) && platform_is_bitmap(surface->bitmap)) return 1;
      platform_yield();
      platform_flush();
      DibInfo info = {};
      const int bitmap_ok = platform_is_bitmap(surface->bitmap) || platform_describe_dib(surface->bitmap, &info);
      if (!bitmap_ok) return 0;
      if (platform_is_dc(surface->dc)) return 1;
      // The bitmap survived but GDI lost the DC: give the Surface a new one.
      platform_flush();
      if (surface->dc) {
        platform_select(surface->dc, surface->dc_default_bitmap);
        platform_delete_dc(surface->dc);
      }
      surface->dc_default_bitmap = nullptr;
      surface->dc = platform_create_memory_dc();
      if (!surface->dc) return 0;
      surface->dc_default_bitmap = platform_current_bitmap(surface->dc);
      return 1;
    }
    case kSurfaceWrapped:
      return pixels_usable(surface->pixels);
    default:
      return 0;
  }
}

int surface_refresh_record(Surface* surface) {
  if (!surface_check_record(surface)) return 0;
  if ((surface->kind & 15) == kSurfaceDib) {
    platform_flush();
    if (!surface_read_geometry(surface)) return 0;
  }
  return pixels_usable(surface->pixels) && surface->width > 0 && surface->height > 0 &&
         surface->pitch >= uint32_t(surface->width);
}

void surface_destroy_record(Surface* surface) {
  const uint8_t kind = surface->kind & 15;
  if (kind == kSurfaceDib || kind == kSurfaceWrapped) {
    for (uint32_t waited = 0; surface->lock_count && waited < kDestroyWaitMs; waited += kDestroyStepMs) {
      platform_sleep_ms(kDestroyStepMs);
    }
  }
  if (kind == kSurfaceDib) {
    platform_flush();
    if (surface->dc) {
      if (surface->dc_default_bitmap) platform_select(surface->dc, surface->dc_default_bitmap);
      platform_delete_dc(surface->dc);
    }
    // The default bitmap is the system's stock bitmap: deleting it would do nothing, so it is left.
    platform_delete_bitmap(surface->bitmap);
  }
  *surface = Surface{};
}

uint32_t* surface_lock_record(Surface* surface) {
  switch (surface->kind & 15) {
    case kSurfaceWrapped:
      return pixels_usable(surface->pixels) ? surface->pixels : nullptr;
    case kSurfaceDib:
      // 255 nested locks is the most the 8-bit count can hold; a further lock is refused rather
      // than letting the count wrap to 0 (which would let destroy free pixels still in use).
      if (surface->lock_count == 255) return nullptr;
      if (!surface->pixels || surface->lock_count == 0) {
        if (!surface_read_geometry(surface)) return nullptr;
      }
      if (!pixels_usable(surface->pixels)) return nullptr;
      ++surface->lock_count;
      return surface->pixels;
    default:
      return nullptr;
  }
}

int surface_unlock_record(Surface* surface) {
  switch (surface->kind & 15) {
    case kSurfaceWrapped:
      return 1;
    case kSurfaceDib:
      if (surface->lock_count) --surface->lock_count;
      return 1;
    default:
      return 0;
  }
}

// Fits a requested size into the engine's limits. Returns 0 when it had to shrink but exact was
// asked; *reduced says whether it shrank.
static int fit_size(int32_t* width, int32_t* height, int exact, int* reduced) {
  double w = *width, h = *height;
  *reduced = 0;
  if (w > kSurfaceMaxSide) {
    if (exact) return 0;
    h = int32_t(h / w * kSurfaceMaxSide + 0.5);
    w = kSurfaceMaxSide;
    *reduced = 1;
  }
  if (h > kSurfaceMaxSide) {
    if (exact) return 0;
    w = int32_t(w / h * kSurfaceMaxSide + 0.5);
    h = kSurfaceMaxSide;
    *reduced = 1;
  }
  if (w * h > double(kSurfaceMaxPixels)) {
    if (exact) return 0;
    const double s = std::sqrt(double(kSurfaceMaxPixels) / (w * h));
    w = int32_t(w * s);
    h = int32_t(h * s);
    *reduced = 1;
  }
  // A very long, thin request would round its short side to 0; one row or column is kept.
  *width = w < 1 ? 1 : int32_t(w);
  *height = h < 1 ? 1 : int32_t(h);
  return 1;
}

int surface_create_record(Surface* surface, int32_t width, int32_t height, int32_t flags, ThreadContext* context) {
  if (surface_check_record(surface)) surface_destroy_record(surface);
  *surface = Surface{};
  int reduced = 0;
  if (!fit_size(&width, &height, flags & kCreateExact, &reduced)) {
    context->last_error = kResultBadSize;
    return 0;
  }
  surface->dc = platform_create_memory_dc();
  if (!surface->dc) return 0;
  surface->kind = kSurfaceDib;
  surface->bits_per_pixel = 32;
  surface->bitmap = platform_create_dib(surface->dc, width, height);
  surface->dc_default_bitmap = platform_current_bitmap(surface->dc);
  platform_flush();
  if (!surface->bitmap || !platform_is_bitmap(surface->bitmap) || !surface_read_geometry(surface) ||
      !surface_check_record(surface)) {
    context->last_error = kResultNoMemory;
    surface_destroy_record(surface);
    return 0;
  }
  return reduced ? kCreatedSmaller : kCreated;
}

int surface_create(Surface* surface, int32_t width, int32_t height, int32_t flags) {
  ThreadContext* context = engine_enter(kResultBadArgument);
  if (!context || !engine_surface_ok(surface) || width < 1 || height < 1) return 0;
  context->last_error = kResultOk;
  return surface_create_record(surface, width, height, flags, context);
}

int surface_virtualize(Surface* surface, int32_t width, int32_t height, uint32_t pitch, uint32_t* pixels) {
  ThreadContext* context = engine_enter(kResultBadArgument);
  if (!context || !engine_surface_ok(surface)) return 0;
  context->last_error = kResultOk;
  *surface = Surface{};
  surface->width = width;
  surface->height = height;
  surface->pitch = pitch;
  surface->pixels = pixels;
  surface->kind = kSurfaceWrapped;
  return 1;
}

int surface_destroy(Surface* surface) {
  ThreadContext* context = engine_enter(kResultBadArgument);
  if (!context || !engine_surface_ok(surface)) return 0;
  context->last_error = kResultBusy;
  surface_destroy_record(surface);
  context->last_error = kResultOk;
  return 1;
}

uint32_t* surface_lock(Surface* surface) {
  ThreadContext* context = engine_enter(kResultBadArgument);
  if (!context || !engine_surface_ok(surface)) return nullptr;
  uint32_t* pixels = surface_lock_record(surface);
  if (pixels) context->last_error = kResultOk;
  return pixels;
}

int surface_unlock(Surface* surface) {
  ThreadContext* context = engine_enter(kResultBadArgument);
  if (!context || !engine_surface_ok(surface)) return 0;
  const int result = surface_unlock_record(surface);
  if (result) context->last_error = kResultOk;
  return result;
}

HDC surface_get_dc(Surface* surface, HDC* out_dc) {
  ThreadContext* context = engine_enter(kResultBadArgument);
  if (!context || !engine_surface_ok(surface) || (surface->kind & 15) != kSurfaceDib) return nullptr;
  if (!out_dc) {
    context->last_error = kResultBadSize;
    return nullptr;
  }
  if (!surface_read_geometry(surface)) return nullptr;
  if (platform_current_bitmap(surface->dc) != surface->bitmap) {
    platform_select(surface->dc, surface->bitmap);
  }
  *out_dc = surface->dc;
  platform_flush();
  context->last_error = kResultOk;
  return surface->dc;
}

int surface_release_dc(Surface* surface, HDC* in_out_dc) {
  ThreadContext* context = engine_enter(kResultBadArgument);
  if (!context || !engine_surface_ok(surface) || (surface->kind & 15) != kSurfaceDib) return 0;
  platform_flush();
  platform_select(surface->dc, surface->dc_default_bitmap);
  if (in_out_dc) *in_out_dc = nullptr;
  context->last_error = kResultOk;
  return 1;
}

HBITMAP surface_detach_bitmap(Surface* surface) {
  ThreadContext* context = engine_enter(kResultBadArgument);
  if (!context || !engine_surface_ok(surface) || (surface->kind & 15) != kSurfaceDib) return nullptr;
  if (surface->dc && surface->dc_default_bitmap) {
    platform_select(surface->dc, surface->dc_default_bitmap);
  }
  HBITMAP bitmap = surface->bitmap;
  surface->bitmap = nullptr;
  surface_destroy_record(surface);
  context->last_error = kResultOk;
  return bitmap;
}

int surface_refresh(Surface* surface) {
  ThreadContext* context = engine_enter(kResultBadArgument);
  if (!context || !engine_surface_ok(surface)) return 0;
  const int usable = surface_refresh_record(surface);
  if (usable) context->last_error = kResultOk;
  return usable;
}

int surface_check(Surface* surface) {
  ThreadContext* context = engine_enter(kResultBadArgument);
  if (!context || !engine_surface_ok(surface)) return 0;
  const int sound = surface_check_record(surface);
  if (sound) context->last_error = kResultOk;
  return sound;
}

int surface_swap(Surface* a, Surface* b) {
  ThreadContext* context = engine_enter(kResultBadArgument);
  if (!context || !engine_surface_ok(a) || !engine_surface_ok(b)) return 0;
  const Surface held = *a;
  *a = *b;
  *b = held;
  context->last_error = kResultOk;
  return 1;
}

int surface_copy(Surface* destination, Surface* source) {
  ThreadContext* context = engine_enter(kResultBadArgument);
  if (!context || !engine_surface_ok(destination) || !engine_surface_ok(source)) return 0;
  if (destination == source) return surface_refresh_record(source);
  if (!surface_refresh_record(source)) return 0;
  if (!surface_refresh_record(destination) || destination->width != source->width ||
      destination->height != source->height) {
    if (surface_check_record(destination)) surface_destroy_record(destination);
    if (!surface_create_record(destination, source->width, source->height, kCreateExact, context)) {
      return 0;
    }
  }
  uint32_t* to = surface_lock_record(destination);
  uint32_t* from = to ? surface_lock_record(source) : nullptr;
  if (from && destination->pitch == source->pitch && source->pitch == uint32_t(source->width)) {
    std::memcpy(to, from, size_t(source->width) * size_t(source->height) * 4);
    surface_unlock_record(source);
    surface_unlock_record(destination);
    context->last_error = kResultOk;
    return 1;
  }
  if (from) surface_unlock_record(source);
  if (to) surface_unlock_record(destination);
  if (!from) return 0;
  return blit_copy(destination, 0, 0, source->width - 1, source->height - 1, source, 0, 0, source->width - 1,
                   source->height - 1, 0);
}

int surface_compare(Surface* a, Surface* b, SurfaceDiff* out) {
  ThreadContext* context = engine_enter(kResultBadArgument);
  if (!context || !engine_surface_ok(a) || !engine_surface_ok(b) ||
      !engine_record_ok(out, sizeof(SurfaceDiff), alignof(SurfaceDiff))) {
    return -1;
  }
  const uint32_t* pa = nullptr;
  const uint32_t* pb = nullptr;
  if (a->width == b->width && a->height == b->height) {
    pa = surface_lock_record(a);
    pb = pa ? surface_lock_record(b) : nullptr;
  }
  if (!pa || !pb) {
    if (pa) surface_unlock_record(a);
    *out = SurfaceDiff{0, 0, a->width - 1, a->height - 1, 1};
    return -1;
  }
  // The smallest rectangle holding every differing pixel: the same edges as scanning rows from
  // the top and bottom and columns from the left and right.
  int32_t left = 99999999, top = 99999999, right = -99999999, bottom = -99999999;
  for (int32_t y = 0; y < a->height; ++y) {
    const uint32_t* ra = pa + size_t(y) * a->pitch;
    const uint32_t* rb = pb + size_t(y) * b->pitch;
    if (std::memcmp(ra, rb, size_t(a->width) * 4) == 0) continue;
    if (y < top) top = y;
    bottom = y;
    for (int32_t x = 0; x < a->width; ++x) {
      if (ra[x] == rb[x]) continue;
      if (x < left) left = x;
      if (x > right) right = x;
    }
  }
  surface_unlock_record(b);
  surface_unlock_record(a);
  context->last_error = kResultOk;
  const int found = bottom >= 0;
  *out = SurfaceDiff{left, top, right, bottom, uint8_t(found ? 1 : 0)};
  return found;
}

int mem_copy(void* destination, const void* source, uintptr_t count_bytes) {
  if (count_bytes) std::memmove(destination, source, count_bytes);
  return 1;
}

int mem_zero(void* destination, uintptr_t count_bytes) {
  if (count_bytes) std::memset(destination, 0, count_bytes);
  return 1;
}

int mem_fill32(uint32_t* words, uint32_t value, intptr_t first, intptr_t last) {
  if (last < first) return 0;
  for (intptr_t i = first; i <= last; ++i) words[i] = value;
  return 1;
}
