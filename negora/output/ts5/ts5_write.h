// The TS5 writer: turns the first layer of a layer array into a TS5 file (header, creator record,
// layer record, the compressed data blocks of its layer stream, end record). The coding of the
// pixel part (planar, grey or palette) follows from the pixels; the metadata block follows it.
//
// ts5_Write is what the save pipeline calls (Windows builds: it reads the thorough compression flag
// from the suite configuration). ts5_WriteFile does the same work with the flag given, in every
// build. Both return 1 (one layer written) or 0, and leave the reason of a failure in
// request->message ("Unknown error" on success). A failed write leaves the partial file on disk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "negora/output/save_request.h"
#include "negora/output/ts5/ts5_format.h"
#include "negora/output/ts5_layer.h"

int ts5_Write(LayerEntry* layers, SaveRequest* request, const wchar_t* path);
int ts5_WriteFile(LayerEntry* layers, SaveRequest* request, const wchar_t* path, int thorough);

// --- Record building (pure) ------------------------------------------------------------------------

struct Ts5UtcTime {
  uint16_t year, month, day, hour, minute, second;
};

constexpr size_t kTs5CreatorBuffer = 1024;

// Fills the file header for a request's image type and subtype.
void ts5_FillHeader(const SaveRequest* request, Ts5FileHeader* header);
// Formats the creator text into buffer (at most 1023 characters and a NUL); returns its length.
size_t ts5_FormatCreator(const Ts5UtcTime* time, char* buffer, size_t buffer_size);
// Fills a zeroed layer record from a layer: position (clamped to +-32767), size, options, frame
// delay (only when kind is 2, frame animation), group, transparency and name (at most 31
// characters). Coding, channels and the metadata fields are the caller's.
void ts5_FillLayerRecord(const LayerEntry* layer, uint8_t kind, Ts5LayerRecord* record);

// --- Layer stream (pure) ---------------------------------------------------------------------------

struct Ts5Coding {
  uint8_t coding;                        // kTs5CodingPlanar / Grey / Palette
  uint8_t channels;                      // planes in the pixel part: planar 3-4, grey 1-2, palette 1
  uint16_t palette_count;                // colours in use (palette coding)
  uint32_t palette[kTs5PaletteEntries];  // pixel words in first-seen order, the rest zero
};

// Scans the pixels and chooses the coding: grey when blue = green = red everywhere, one more plane
// with any transparency byte not 0, palette for at most 256 distinct non-grey pixel words whenever
// that is no larger than the planes (width x height x channels >= width x height + 1024).
void ts5_ChooseCoding(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitch, Ts5Coding* out);
// Bytes of the pixel part for a coding.
uint64_t ts5_PixelPartSize(const Ts5Coding* coding, uint32_t width, uint32_t height);
// Writes the pixel part (ts5_PixelPartSize bytes) into dst.
void ts5_FillPixelPart(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitch, const Ts5Coding* coding,
                       uint8_t* dst);

// --- The writer's file: a 1 MB buffer (ts5_file.cpp) over the platform's file (ts5_file_win.cpp,
// ts5_file_host.cpp) ---------------------------------------------------------------------------------

struct Ts5File;
// Creates or replaces the file for writing, unshared. Null on failure.
Ts5File* ts5_FileCreate(const wchar_t* path);
// Buffers and writes; 1 when every byte so far reached the file (or its buffer), 0 otherwise.
int ts5_FileWrite(Ts5File* file, const void* data, size_t size);
// Flushes and closes; 1 when every byte reached the file. Always releases the handle.
int ts5_FileClose(Ts5File* file);
// Closes, without flushing, the file this thread's writer created and has not closed: after a fault
// inside ts5_Write the handle would otherwise stay open, and an open file can be neither deleted nor
// replaced. Nothing when no file is open.
void ts5_FileAbandon();
// The current time in UTC, for the creator record (platform file).
void ts5_UtcNow(Ts5UtcTime* out);

// The platform's side of the file: create or replace unshared for writing (null on failure), write
// every byte (false otherwise), close (false when the close reported a failure).
void* ts5_PlatformCreate(const wchar_t* path);
bool ts5_PlatformWrite(void* handle, const void* data, size_t size);
bool ts5_PlatformClose(void* handle);
