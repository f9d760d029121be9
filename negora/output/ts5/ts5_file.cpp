// The TS5 writer's file: one file at a time per thread, written through a 1 MB buffer (large single
// writes are slow on some systems, and many small ones are slow everywhere) over the platform's plain
// create, write and close. Without memory for the buffer every write goes straight through.
#include <cstdlib>
#include <cstring>

#include "negora/output/ts5/ts5_write.h"

namespace {
constexpr size_t kChunk = 1 << 20;
}

struct Ts5File {
  void* handle;
  uint8_t* buffer;  // null: write straight through
  size_t used;
  bool failed;
};

// The file this thread's writer has open (one at a time), for ts5_FileAbandon after a fault.
static thread_local Ts5File* g_open;

static bool flush(Ts5File* file) {
  if (file->failed) return false;
  if (file->used && !ts5_PlatformWrite(file->handle, file->buffer, file->used)) file->failed = true;
  file->used = 0;
  return !file->failed;
}

static void release(Ts5File* file) {
  free(file->buffer);
  free(file);
}

Ts5File* ts5_FileCreate(const wchar_t* path) {
  if (!path) return nullptr;
  void* handle = ts5_PlatformCreate(path);
  if (!handle) return nullptr;
  Ts5File* file = static_cast<Ts5File*>(calloc(1, sizeof(Ts5File)));
  if (!file) {
    ts5_PlatformClose(handle);
    return nullptr;
  }
  file->handle = handle;
  file->buffer = static_cast<uint8_t*>(malloc(kChunk));
  g_open = file;
  return file;
}

int ts5_FileWrite(Ts5File* file, const void* data, size_t size) {
  if (!file || file->failed) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (!file->buffer) {
    if (!ts5_PlatformWrite(file->handle, p, size)) file->failed = true;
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
  if (g_open == file) g_open = nullptr;
  bool ok = flush(file);
  if (!ts5_PlatformClose(file->handle)) ok = false;
  release(file);
  return ok ? 1 : 0;
}

void ts5_FileAbandon() {
  Ts5File* file = g_open;
  if (!file) return;
  g_open = nullptr;
  ts5_PlatformClose(file->handle);
  release(file);
}
