// The TS5 writer's platform file on Windows: one unshared file written in pieces of at most 1 MB,
// and the UTC clock of the creator record.
#include <windows.h>

#include "negora/output/ts5/ts5_write.h"

namespace {
constexpr size_t kPiece = 1 << 20;
}

void* ts5_PlatformCreate(const wchar_t* path) {
  HANDLE handle = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
}

bool ts5_PlatformWrite(void* handle, const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const DWORD part = DWORD(size < kPiece ? size : kPiece);
    DWORD written = 0;
    if (!WriteFile(handle, p, part, &written, nullptr) || written != part) return false;
    p += part;
    size -= part;
  }
  return true;
}

bool ts5_PlatformClose(void* handle) { return CloseHandle(handle) != 0; }

void ts5_UtcNow(Ts5UtcTime* out) {
  SYSTEMTIME t;
  GetSystemTime(&t);
  out->year = t.wYear;
  out->month = t.wMonth;
  out->day = t.wDay;
  out->hour = t.wHour;
  out->minute = t.wMinute;
  out->second = t.wSecond;
}
