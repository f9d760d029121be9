// The raw file as the decoder reads it: mapped read-only into memory and handed over as a buffer.
// The decoder's own Windows file reader does not report a file that ends early (a half-copied card
// file develops into a mostly black picture); its buffer reader does, as reads past the end give
// nothing. Windows only; the decoder's headers bring winsock2.h, so this header includes it ahead of
// windows.h as develop.h does.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>

// A mapped raw file; all null while closed.
struct RawFile {
  HANDLE file;
  HANDLE mapping;
  const uint8_t* data;
  size_t size;
};

// Maps path read-only. The file is opened for reading with others allowed only to read it, so that
// nothing can shorten it while it is mapped. Returns the decoder's code: LIBRAW_SUCCESS with *out
// filled; LIBRAW_IO_ERROR for a file that cannot be opened or mapped, or is empty; LIBRAW_TOO_BIG
// for one larger than the decoder reads or this process can map; *out stays closed on failure.
int rawfile_Open(const wchar_t* path, RawFile* out);
// Unmaps and closes; a closed record is left alone. The decoder must no longer read the buffer.
void rawfile_Close(RawFile* file);
