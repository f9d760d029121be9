// One save request: what the save pipeline hands to the TS5 writer and to the file-format plug-ins,
// and where a writer leaves the reason of a failure. Zero-filled by the caller.
#pragma once

#include <cstdint>

#include "negora/engine/gdi_types.h"

constexpr int kSaveMessageChars = 256;

struct SaveRequest {
  int32_t canvas_width;  // set by flattening to the size of the flat image
  int32_t canvas_height;
  uint8_t img_type;  // PLUGIN_IMGTYPE_ value, 0 for a layered picture
  uint8_t img_subtype;
  uint8_t include_excluded;            // 0: layers marked excluded stay out of a flattened image
  uint8_t quiet;                       // no questions or boxes
  uint8_t plugin_tried;                // a writer was called
  uint8_t flatten_helps;               // the best plug-in error was -15
  uint8_t converted;                   // saved after flattening
  HWND owner;                          // parent of questions and boxes
  wchar_t message[kSaveMessageChars];  // reason of a failure, NUL-terminated
};
