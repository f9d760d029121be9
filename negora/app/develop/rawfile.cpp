// The raw file mapped into memory for the decoder; see rawfile.h.
#include <winsock2.h>
#include <windows.h>

#include <cstdint>

#include <libraw/libraw_const.h>

#include "negora/app/develop/rawfile.h"

int rawfile_Open(const wchar_t* path, RawFile* out) {
  if (!out) return LIBRAW_IO_ERROR;
  *out = RawFile{};
  if (!path) return LIBRAW_IO_ERROR;
  HANDLE file =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LIBRAW_IO_ERROR;
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(file, &size) || size.QuadPart <= 0) {
    CloseHandle(file);
    return LIBRAW_IO_ERROR;
  }
  // The decoder's limit for any raw file, and what a view of this process can span.
  const uint64_t bytes = uint64_t(size.QuadPart);
  if (bytes > LIBRAW_MAX_DNG_RAW_FILE_SIZE || bytes > SIZE_MAX) {
    CloseHandle(file);
    return LIBRAW_TOO_BIG;
  }
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (!mapping) {
    CloseHandle(file);
    return LIBRAW_IO_ERROR;
  }
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (!view) {
    const DWORD error = GetLastError();
    CloseHandle(mapping);
    CloseHandle(file);
    return error == ERROR_NOT_ENOUGH_MEMORY ? LIBRAW_TOO_BIG : LIBRAW_IO_ERROR;
  }
  *out = RawFile{file, mapping, static_cast<const uint8_t*>(view), size_t(bytes)};
  return LIBRAW_SUCCESS;
}

void rawfile_Close(RawFile* file) {
  if (!file) return;
  if (file->data) UnmapViewOfFile(file->data);
  if (file->mapping) CloseHandle(file->mapping);
  if (file->file && file->file != INVALID_HANDLE_VALUE) CloseHandle(file->file);
  *file = RawFile{};
}
