// Putting a DIB-backed Surface on a device context (Windows builds only). GDI ignores the
// transparency byte: whatever the colour channels hold reaches the screen.
#include <windows.h>

#include "negora/engine/blit.h"
#include "negora/engine/engine_internal.h"
#include "negora/engine/platform.h"
#include "negora/engine/surface_internal.h"

int blit_to_dc(HDC hdc, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, Surface* source, int32_t sx0, int32_t sy0,
               int32_t sx1, int32_t sy1) {
  ThreadContext* context = engine_enter(kResultBadArgument);
  if (!context || !hdc || !engine_surface_ok(source) || (source->kind & 15) != kSurfaceDib ||
      !surface_check_record(source)) {
    return 0;
  }
  context->last_error = kResultOk;
  platform_flush();
  const int selected_here = platform_current_bitmap(source->dc) != source->bitmap;
  if (selected_here) platform_select(source->dc, source->bitmap);
  const int dw = dx1 - dx0 + 1, dh = dy1 - dy0 + 1;
  const int sw = sx1 - sx0 + 1, sh = sy1 - sy0 + 1;
  BOOL done;
  if (dw == sw && dh == sh) {
    done = BitBlt(hdc, dx0, dy0, dw, dh, source->dc, sx0, sy0, SRCCOPY);
  } else {
    done = StretchBlt(hdc, dx0, dy0, dw, dh, source->dc, sx0, sy0, sw, sh, SRCCOPY);
  }
  if (selected_here) platform_select(source->dc, source->dc_default_bitmap);
  return done ? 1 : 0;
}
