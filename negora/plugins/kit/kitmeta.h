// The image's metadata for encoders: the mark-up text, the EXIF block the host's core makes of
// it, and the resolution it names.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "negora/output/plugin_api.h"

// The image's mark-up text (its "MARK" metadata entry) into text (capacity bytes), NUL-terminated,
// cut to capacity - 1. Its length, 0 when there is none.
int32_t kitmeta_Markup(flt_IMAGE_S* image, char* text, int32_t capacity);
// The EXIF block that the host's core makes of the mark-up text, into block (capacity bytes): it
// starts with "Exif\0\0" and a TIFF structure. Its size, 0 when there is no mark-up, the host gives
// no block (its core DLL may be missing) or the block does not fit.
int32_t kitmeta_Exif(flt_IMAGE_S* image, const char* markup, uint8_t* block, int32_t capacity);
// The TIFF structure inside an EXIF block that kitmeta_Exif gave (block, size bytes): the bytes after
// "Exif\0\0", as formats that store EXIF data without that prefix take it (PNG's eXIf chunk, WebP's
// EXIF chunk). Their count with *tiff pointing at them, or 0 when the block is too short or they do
// not start with a TIFF header ("II*\0" or "MM\0*"); such a block is left out of those formats.
int32_t kitmeta_ExifTiff(const uint8_t* block, int32_t size, const uint8_t** tiff);
// The resolution the mark-up names (image.ppi and the like) in pixels per inch, rounded; false when
// it names none.
bool kitmeta_Ppi(flt_IMAGE_S* image, const char* markup, uint32_t* x, uint32_t* y);
