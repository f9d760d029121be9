// Reading a ZIP archive that lies in memory (hatchbox's payload inside its own resources), entry by
// index: count, information, locate by name, extract piece by piece with the length and CRC-32
// checks. The archive is never copied; minizip reads it through memory callbacks and does all ZIP
// parsing.
#pragma once

#include <cstddef>
#include <cstdint>

// Reader state; zero it before zip_Open. Only this module looks inside.
struct ZipReader {
  const unsigned char* data;  // the archive
  uint64_t size;
  uint64_t pos;     // read position of the memory callbacks
  void* file;       // minizip handle, null when not open
  uint64_t count;   // number of entries
  uint64_t index;   // entry under minizip's cursor, valid when hasIndex
  uint64_t dirPos;  // its offset in the central directory
  bool hasIndex;
  void* names;           // entry names by folded name, made by the first zip_Locate
  unsigned char* piece;  // zip_ExtractTo's buffer, made by its first call
};

// Receives the next piece of an entry's data; false stops the extraction as failed.
using ZipSink = bool (*)(void* context, const void* data, size_t size);

// What the central directory says about one entry.
struct ZipEntryInfo {
  char name[260];         // UTF-8, cut to 259 bytes
  uint32_t externalAttr;  // DOS attributes for archives made on MS-DOS hosts
  uint64_t uncompressedSize;
  uint64_t compressedSize;
  uint32_t method;  // 0 stored, 8 deflated
  uint32_t flags;   // general-purpose bits: 0x01 encrypted, 0x20 patched data
  uint32_t crc;
};

// Opens the archive of size bytes at data. False when it is no readable single-disk archive.
bool zip_Open(ZipReader* reader, const void* data, uint64_t size);

uint64_t zip_Count(const ZipReader* reader);

// Information about entry index (0-based). False when the index or the record is bad.
bool zip_EntryInfo(ZipReader* reader, uint64_t index, ZipEntryInfo* info);

// Index of the first entry named name (ASCII letter case ignored, whole path compared, names cut to
// 259 bytes as zip_EntryInfo gives them), or -1. The first call reads every name of the central
// directory once; later calls cost one table look-up.
int64_t zip_Locate(ZipReader* reader, const char* name);

// Inflates entry index and hands its data to sink in order, in pieces of at most kZipPieceBytes
// through one buffer that the reader keeps. True, with *size the entry's length, only when the whole
// entry came out with the length and CRC-32 its record states: damage shows only at the end, so on
// false the sink may have received part or all of the data and must discard it.
constexpr size_t kZipPieceBytes = 256 * 1024;
bool zip_ExtractTo(ZipReader* reader, uint64_t index, ZipSink sink, void* context, uint64_t* size);

// Releases everything the reader holds; safe on a reader that never opened.
void zip_Close(ZipReader* reader);
