// Reading a ZIP archive that lies in memory (hatchbox's payload inside its own resources), entry by
// index: count, information, locate by name, extract into a new block with the CRC-32 check. The
// archive is never copied; minizip reads it through memory callbacks and does all ZIP parsing.
#pragma once

#include <cstddef>
#include <cstdint>

// Reader state; zero it before zip_Open. Only this module looks inside.
struct ZipReader {
  const unsigned char* data;  // the archive
  uint64_t size;
  uint64_t pos;               // read position of the memory callbacks
  void* file;                 // minizip handle, null when not open
  uint64_t count;             // number of entries
  uint64_t index;             // entry under minizip's cursor, valid when hasIndex
  uint64_t dirPos;            // its offset in the central directory
  bool hasIndex;
};

// What the central directory says about one entry.
struct ZipEntryInfo {
  char name[260];             // UTF-8, cut to 259 bytes
  uint32_t externalAttr;      // DOS attributes for archives made on MS-DOS hosts
  uint64_t uncompressedSize;
  uint64_t compressedSize;
  uint32_t method;            // 0 stored, 8 deflated
  uint32_t flags;             // general-purpose bits: 0x01 encrypted, 0x20 patched data
  uint32_t crc;
};

// Opens the archive of size bytes at data. False when it is no readable single-disk archive.
bool zip_Open(ZipReader* reader, const void* data, uint64_t size);

uint64_t zip_Count(const ZipReader* reader);

// Information about entry index (0-based). False when the index or the record is bad.
bool zip_EntryInfo(ZipReader* reader, uint64_t index, ZipEntryInfo* info);

// Index of the first entry named name (letter case ignored, whole path compared), or -1.
int64_t zip_Locate(ZipReader* reader, const char* name);

// Inflates entry index into a new block of its uncompressed size (freed with zip_Free) and sets
// *size. Null when the entry is encrypted, patched, of another method, damaged, or its data does
// not match its length or CRC-32.
void* zip_Extract(ZipReader* reader, uint64_t index, size_t* size);

void zip_Free(void* block);

// Releases everything the reader holds; safe on a reader that never opened.
void zip_Close(ZipReader* reader);
