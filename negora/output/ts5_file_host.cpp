// The TS5 writer's file access in the native host build (tests and benchmarks): stdio with our own
// 1 MB buffer and the C library's UTC clock. Wide paths are converted to UTF-8.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "negora/output/ts5_write.h"

namespace {
constexpr size_t kChunk = 1 << 20;

std::string toUtf8(const wchar_t* path) {
  std::string out;
  for (; *path; ++path) {
    const uint32_t c = uint32_t(*path);
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}
}  // namespace

struct Ts5File {
  FILE* stream;
  uint8_t* buffer;
  size_t used;
  bool failed;
};

// The file this thread's writer has open (one at a time), for ts5_FileAbandon after a fault.
static thread_local Ts5File* t_open;

static bool flush(Ts5File* file) {
  if (file->failed) return false;
  if (file->used && fwrite(file->buffer, 1, file->used, file->stream) != file->used) file->failed = true;
  file->used = 0;
  return !file->failed;
}

Ts5File* ts5_FileCreate(const wchar_t* path) {
  if (!path) return nullptr;
  FILE* stream = fopen(toUtf8(path).c_str(), "wb");
  if (!stream) return nullptr;
  setvbuf(stream, nullptr, _IONBF, 0);  // our buffer is the only one, so failures show at once
  Ts5File* file = static_cast<Ts5File*>(calloc(1, sizeof(Ts5File)));
  uint8_t* buffer = static_cast<uint8_t*>(malloc(kChunk));
  if (!file || !buffer) {
    free(file);
    free(buffer);
    fclose(stream);
    return nullptr;
  }
  file->stream = stream;
  file->buffer = buffer;
  t_open = file;
  return file;
}

int ts5_FileWrite(Ts5File* file, const void* data, size_t size) {
  if (!file || file->failed) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(data);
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
  if (fclose(file->stream) != 0) ok = false;
  free(file->buffer);
  free(file);
  return ok ? 1 : 0;
}

void ts5_FileAbandon() {
  Ts5File* file = t_open;
  if (!file) return;
  t_open = nullptr;
  fclose(file->stream);
  free(file->buffer);
  free(file);
}

void ts5_UtcNow(Ts5UtcTime* out) {
  const time_t now = time(nullptr);
  struct tm t;
  gmtime_r(&now, &t);
  out->year = uint16_t(t.tm_year + 1900);
  out->month = uint16_t(t.tm_mon + 1);
  out->day = uint16_t(t.tm_mday);
  out->hour = uint16_t(t.tm_hour);
  out->minute = uint16_t(t.tm_min);
  out->second = uint16_t(t.tm_sec);
}
