// The TS5 writer's platform file in the native host build (tests and benchmarks): unbuffered stdio
// (the writer has its own buffer, so failures show at once) and the C library's UTC clock. Wide paths
// are converted to UTF-8.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "negora/output/ts5/ts5_write.h"

namespace {

std::string to_utf8(const wchar_t* path) {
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

void* ts5_PlatformCreate(const wchar_t* path) {
  FILE* stream = fopen(to_utf8(path).c_str(), "wb");
  if (stream) setvbuf(stream, nullptr, _IONBF, 0);  // the writer's buffer is the only one
  return stream;
}

bool ts5_PlatformWrite(void* handle, const void* data, size_t size) {
  return fwrite(data, 1, size, static_cast<FILE*>(handle)) == size;
}

bool ts5_PlatformClose(void* handle) { return fclose(static_cast<FILE*>(handle)) == 0; }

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
