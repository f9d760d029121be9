// Resizing a Surface in place: a new Surface of the asked size receives the old picture, stretched,
// and takes over the caller's record.
#include "negora/engine/pixel.h"
#include "negora/engine/stretch.h"
#include "negora/engine/engine_internal.h"
#include "negora/engine/surface_internal.h"

int surface_resize(Surface* surface, int32_t width, int32_t height, int32_t quality) {
  ThreadContext* context = engine_enter(kResultBadArgument);
  if (!context || !engine_surface_ok(surface) || width <= 0 || height <= 0) return 0;
  context->last_error = kResultOk;
  const int usable = surface_refresh_record(surface);
  if (usable && surface->width == width && surface->height == height) return 1;
  Surface fresh = {};
  const int created = surface_create_record(&fresh, width, height, 0, context);
  if (!created) return 0;
  if (!usable) {
    surface_swap(surface, &fresh);
    if (surface_check_record(&fresh)) surface_destroy_record(&fresh);
    return 1;
  }
  const int reduced = fresh.width != width || fresh.height != height;
  surface_refresh_record(&fresh);
  // The exchange completes even when the stretch fails: the caller gets the new size either way.
  stretch_copy(&fresh, 0, 0, fresh.width - 1, fresh.height - 1, surface, 0, 0, surface->width - 1, surface->height - 1,
               quality == 2 ? kFlagHighQuality : 0);
  surface_destroy_record(surface);
  *surface = fresh;
  context->last_error = kResultOk;
  return reduced ? kResizedSmaller : 1;
}
