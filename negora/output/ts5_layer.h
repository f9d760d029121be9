// One layer as handed to the TS5 writer and to save plug-ins, and the layer option bits.
#pragma once

#include <cstdint>

#include "negora/engine/surface.h"

// Layer option bits; the low byte carries the blend mode.
enum : uint16_t {
  LAYER_BLEND_NORM = 0x0000,
  LAYER_OPTION_HIDDEN = 0x0100,
  LAYER_OPTION_LOCKED = 0x0200,
  LAYER_OPTION_EXCLUDED = 0x0400,
  LAYER_OPTION_PROTECT = 0x0800,
  LAYER_OPTION_CLICKTHRU = 0x1000,
  LAYER_OPTION_FLOATING = 0x2000,
};

constexpr int kLayerNameChars = 32;

struct LayerEntry {
  int32_t x;
  int32_t y;
  Surface surface;                // the layer's pixels (the record itself, not a pointer)
  wchar_t name[kLayerNameChars];  // UTF-16 on Windows
  uint16_t options;
  uint16_t frame_delay;  // frame animations only
  uint8_t group_id;
  uint8_t transparency;
  int32_t meta_size;  // bytes of the metadata block, 0 without one
  void* meta_data;    // metadata block (null, or owned by the caller)
};
