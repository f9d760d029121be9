// The camera's own preview of a raw file, made into pixels for the workspace while the photo
// develops: a JPEG preview decoded at the smallest scale that still covers the workspace, a bitmap
// preview taken as it is, then turned the way the developed photo will be. Previews come from
// files of any origin: every size is checked before memory is taken, the JPEG decoder's errors come
// back here as a result (never leaving the decoding function any other way), and a decode that runs
// past its time budget is given up. A preview that fails any check is simply not shown. Windows only
// (the JPEG library of the Windows builds).
#pragma once

#include <cstddef>
#include <cstdint>

#include "negora/engine/surface.h"

// Bounds of a preview that is read at all: its stored bytes, its pixels as stored, and the time a
// JPEG decode may take.
constexpr int64_t kPreviewMaxBytes = int64_t(64) << 20;
constexpr int64_t kPreviewMaxPixels = 120000000;
constexpr int kPreviewDecodeMs = 400;

// Decoded preview pixels, 0x00RRGGBB (opaque), top-down, width x height words without padding.
// pixels is the caller's (preview_Free).
struct PreviewPixels {
  int32_t width;
  int32_t height;
  uint32_t* pixels;
};

enum : int {
  kPreviewOk = 1,
  kPreviewDamaged = 0,   // the data does not decode cleanly (truncated, corrupt, wrong layout)
  kPreviewRefused = -1,  // a size beyond the bounds above, or out of memory
  kPreviewSlow = -2,     // the decode ran past its time budget
};

// The JPEG scale in eighths (1..8) for a w x h JPEG shown fitted into cover_w x cover_h pixels (both
// in the stored orientation): the smallest that still gives at least as many pixels as are shown,
// 8 when the preview is shown at full size or larger, or when no cover size is known.
int preview_JpegEighths(int w, int h, int cover_w, int cover_h);
// Decodes a JPEG preview (size bytes at data) at preview_JpegEighths' scale. budget_ms bounds the
// decode (0: kPreviewDecodeMs). A kPreview... result; *out is filled only with kPreviewOk.
int preview_DecodeJpeg(const uint8_t* data, size_t size, int cover_w, int cover_h, int budget_ms, PreviewPixels* out);
// A bitmap preview: w x h pixels of `colors` (1 or 3) samples of `bits` (8, or 16 in the machine's
// order as the raw decoder gives them) each, row by row without padding, in size bytes. A kPreview... result.
int preview_FromBitmap(const uint8_t* data, size_t size, int w, int h, int colors, int bits, PreviewPixels* out);
// The pixels turned by the raw decoder's flip code (bit 4 swaps the axes, then bit 2 turns the rows
// upside down and bit 1 mirrors the columns, as the decoder turns the developed image) into a new
// Surface (*out zeroed first). 1 done, 0 out of memory (*out stays empty).
int preview_Orient(const PreviewPixels* in, int flip, Surface* out);
// Releases the pixels; an empty record is left alone.
void preview_Free(PreviewPixels* pixels);
