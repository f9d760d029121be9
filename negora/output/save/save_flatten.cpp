// Flattening a layered picture into one image for writers that take a single flat layer. Pure
// computation over the engine, so that it also builds natively.
#include <cstddef>

#include "negora/engine/blit.h"
#include "negora/output/save/save_internal.h"

// Blank canvas: fully transparent, so that pixels no layer covers carry no stale memory.
constexpr uint32_t kEmptyPixel = 0xFF000000u;

static int clear(Surface* flat) {
  uint32_t* pixels = surface_lock(flat);
  if (!pixels) return 0;
  for (int32_t y = 0; y < flat->height; ++y) {
    mem_fill32(pixels + size_t(y) * flat->pitch, kEmptyPixel, 0, flat->width - 1);
  }
  surface_unlock(flat);
  return 1;
}

static bool skipped(const LayerEntry* layer, const SaveRequest* request) {
  if (layer->options & LAYER_OPTION_HIDDEN) return true;
  return (layer->options & LAYER_OPTION_EXCLUDED) && !request->include_excluded;
}

static int draw_layer(Surface* flat, LayerEntry* layer, bool first) {
  Surface* s = &layer->surface;
  if (first) return blit_copy(flat, 0, 0, s->width - 1, s->height - 1, s, 0, 0, s->width - 1, s->height - 1, 0);
  // Layer blend modes beyond normal have no numbers of their own here: every layer composites as
  // normal, weighted by its own and the layer's transparency.
  return blit_layer(flat, layer->x, layer->y, layer->x + s->width - 1, layer->y + s->height - 1, s, 0, 0, s->width - 1,
                    s->height - 1, layer->transparency, 0, 0);
}

int save_Flatten(LayerEntry* layers, int count, SaveRequest* request, Surface* flat) {
  if (!layers || count < 1 || !request || !flat) return 0;
  Surface* base = &layers[0].surface;
  if (!surface_check(base) || base->width < 1 || base->height < 1) return 0;
  *flat = Surface{};
  if (surface_create(flat, base->width, base->height, kCreateExact) != kCreated) {
    if (flat->kind) surface_destroy(flat);
    *flat = Surface{};
    return 0;
  }
  request->canvas_width = flat->width;
  request->canvas_height = flat->height;
  int ok = clear(flat);
  for (int round = 0; round < 2 && ok; ++round) {
    const bool floating = round == 1;
    for (int i = 0; i < count && ok; ++i) {
      LayerEntry* layer = &layers[i];
      if (((layer->options & LAYER_OPTION_FLOATING) != 0) != floating || skipped(layer, request)) continue;
      if (!surface_check(&layer->surface)) continue;
      ok = draw_layer(flat, layer, i == 0);
    }
  }
  if (!ok) {
    surface_destroy(flat);
    *flat = Surface{};
    return 0;
  }
  return 1;
}
