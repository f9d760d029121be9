// EXIF blocks from and to mark-up text, for the suite's core services DLL. Pure code.
//
// The block is what file-format plug-ins store as is (JPEG APP1, PNG eXIf, WebP EXIF, TIFF): "Exif\0\0"
// and a little-endian TIFF structure with IFD0 (Make, Model, Orientation, DateTime, Artist and the
// pointer to the Exif IFD) and the Exif IFD (ExposureTime, FNumber, ISOSpeedRatings, with
// SensitivityType and ISOSpeed for an ISO of 65535 and more, ExifVersion, the two other dates,
// FocalLength, ColorSpace). Numbers may be in exponent form ("1e+03 mm", "ISO-3.28e+06"). The
// mark-up keys are the ones Negora writes for a photo:
//   exif.make  exif.model  exif.artist  exif.date_time  exif.date_time_original
//   exif.date_time_digitized  exif.exposure_time ("1/400 sec")  exif.aperture ("f/5.6")
//   exif.ISO_speed ("ISO-640")  exif.focal_length ("70 mm")  exif.color_space ("1 (sRGB)")
#pragma once

#include <cstdint>

// Builds the block for the mark-up's keys into out (capacity bytes). A key that is missing, empty or
// does not parse leaves its tag out. The bytes written; when they do not fit, minus the bytes needed
// and nothing written; 0 when the mark-up gives none of the keys or an argument is null.
int32_t coreexif_FromMarkup(const char* markup, void* out, int32_t capacity);

// Reads a block (with or without "Exif\0\0", "II" or "MM" byte order) and sets the keys of the tags
// it holds in the caller's mark-up text of capacity bytes, as pimarkup_SetTag does (the text never
// grows past capacity - 1 characters). The block is outside data: every offset and count is checked
// against size. 1 when at least one key was set, 0 for a malformed block or one without such tags.
int32_t coreexif_ToMarkup(const void* block, int32_t size, char* markup, int32_t capacity);
