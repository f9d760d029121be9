// The save pipeline, as the develop session calls it.
#pragma once

#include "negora/engine/surface.h"
#include "negora/output/save_request.h"
#include "negora/output/ts5_layer.h"

// Saves the layers to path: a ".ts5" name goes to the TS5 writer, any other to the file-format
// plug-ins; an existing file is backed up first and put back on failure. Returns the writer's
// positive result, or 0 with the reason in request->message.
int save_Image(const wchar_t* path, LayerEntry* layers, SaveRequest* request);
