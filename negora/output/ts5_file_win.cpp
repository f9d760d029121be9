// The TS5 writer's file access on Windows: one unshared file, written through a 1 MB buffer in
// chunks (large single writes are slow on some systems), and the UTC clock of the creator record.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "negora/output/ts5_write.h"

namespace {
constexpr size_t kChunk = 1 << 20;
}

struct Ts5File {
  HANDLE handle;
  uint8_t* buffer;  // null: write straight through
  size_t used;
  bool failed;
};

static bool writeAll(Ts5File* file, const uint8_t* data, size_t size) {
  while (size > 0) {
    const DWORD part = DWORD(size < kChunk ? size : kChunk);
    DWORD written = 0;
    if (!WriteFile(file->handle, data, part, &written, nullptr) || written != part) return false;
    data += part;
    size -= part;
  }
  return true;
}

// The file this thread's writer has open (one at a time), for ts5_FileAbandon after a fault.
static thread_local Ts5File* t_open;

static bool flush(Ts5File* file) {
  if (file->failed) return false;
  if (file->used && !writeAll(file, file->buffer, file->used)) file->failed = true;
  file->used = 0;
  return !file->failed;
}

Ts5File* ts5_FileCreate(const wchar_t* path) {
  if (!path) return nullptr;
  HANDLE handle = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  Ts5File* file = static_cast<Ts5File*>(calloc(1, sizeof(Ts5File)));
  if (!file) {
    CloseHandle(handle);
    return nullptr;
  }
  file->handle = handle;
  file->buffer = static_cast<uint8_t*>(malloc(kChunk));
  t_open = file;
  return file;
}

int ts5_FileWrite(Ts5File* file, const void* data, size_t size) {
  if (!file || file->failed) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (!file->buffer) {
    if (!writeAll(file, p, size)) file->failed = true;
    return !file->failed;
  }
  while (size > 0) {
    const size_t room = kChunk - file->used;
    const size_t part = size < room ? size : room;
    memcpy(file->buffer + file->used, p, part);
    file->used += part;
    p += part;
    size -= part;
    if (file->used == kChunk && !flush(file)) return 0;
  }
  return 1;
}

int ts5_FileClose(Ts5File* file) {
  if (!file) return 0;
  if (t_open == file) t_open = nullptr;
  bool ok = flush(file);
  if (!CloseHandle(file->handle)) ok = false;
  free(file->buffer);
  free(file);
  return ok ? 1 : 0;
}

void ts5_FileAbandon() {
  Ts5File* file = t_open;
  if (!file) return;
  t_open = nullptr;
  CloseHandle(file->handle);
  free(file->buffer);
  free(file);
}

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
