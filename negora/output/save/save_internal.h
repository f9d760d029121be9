// Inside the save pipeline: flattening layers into one image, and the writers save_Image calls,
// which a test may replace (a writer that fails or faults, a fixed backup-name generator).
#pragma once

#include <cstdint>

#include "negora/engine/surface.h"
#include "negora/output/save_request.h"
#include "negora/output/ts5_layer.h"

// Draws count layers into flat, a new Surface of the first layer's size (stored in the request's
// canvas size): first the layers without LAYER_OPTION_FLOATING, then those with it; hidden layers,
// and excluded ones unless the request includes them, are skipped. The first layer is a plain copy
// at (0, 0); the others are composited at their positions with their transparency. Pixels no layer
// covers are fully transparent. 1 when flat holds the image (the caller destroys it), 0 otherwise
// (flat left empty).
int save_Flatten(LayerEntry* layers, int count, SaveRequest* request, Surface* flat);

// The writers of one save. ts5 has ts5_Write's form; plugins has the plug-in host's (the layers,
// the request, the path); random gives the backup names' four hexadecimal digits (below 65536).
struct SaveWriters {
  int (*ts5)(LayerEntry* layers, SaveRequest* request, const wchar_t* path);
  int (*plugins)(LayerEntry* layers, SaveRequest* request, const wchar_t* path);
  uint32_t (*random)();
};

// Test-only: replaces the writers (a null member keeps the real one); null restores all of them.
void save_SetTestWriters(const SaveWriters* writers);
