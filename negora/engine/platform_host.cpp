// The engine's operating-system interface in the native host build: a memory-only stand-in for GDI
// memory DCs and DIB sections (plain heap blocks with the same geometry rules), Linux thread ids and a
// mutex. It exists so that the pixel code and the Surface life cycle run natively under the
// sanitizers; nothing here draws or shows anything.
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "negora/engine/platform.h"

namespace {

struct HostBitmap {
  int32_t width;
  int32_t height;
  uint32_t pitch;
  uint32_t* pixels;
};

struct HostDc {
  HBITMAP selected;
};

}  // namespace

static std::mutex g_objects_lock;
static std::set<const void*> g_dcs;
static std::set<const void*> g_bitmaps;
static HostBitmap g_stock_bitmap = {1, 1, 1, nullptr};
static std::mutex g_engine_lock;

static HostBitmap* bitmap_of(HBITMAP handle) { return reinterpret_cast<HostBitmap*>(handle); }

HDC platform_create_memory_dc() {
  HostDc* dc = new (std::nothrow) HostDc{reinterpret_cast<HBITMAP>(&g_stock_bitmap)};
  if (!dc) return nullptr;
  std::lock_guard<std::mutex> guard(g_objects_lock);
  g_dcs.insert(dc);
  return reinterpret_cast<HDC>(dc);
}

void platform_delete_dc(HDC handle) {
  std::lock_guard<std::mutex> guard(g_objects_lock);
  if (g_dcs.erase(handle)) delete reinterpret_cast<HostDc*>(handle);
}

HBITMAP platform_create_dib(HDC, int32_t width, int32_t height) {
  if (width < 1 || height < 1) return nullptr;
  // Rows of a 32-bpp DIB section are exactly width pixels apart.
  const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
  uint32_t* pixels = static_cast<uint32_t*>(std::malloc(bytes));
  if (!pixels) return nullptr;
  HostBitmap* bitmap = new (std::nothrow) HostBitmap{width, height, uint32_t(width), pixels};
  if (!bitmap) {
    std::free(pixels);
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(g_objects_lock);
  g_bitmaps.insert(bitmap);
  return reinterpret_cast<HBITMAP>(bitmap);
}

void platform_delete_bitmap(HBITMAP handle) {
  std::lock_guard<std::mutex> guard(g_objects_lock);
  if (!g_bitmaps.erase(handle)) return;  // stock or unknown objects are not deleted
  HostBitmap* bitmap = bitmap_of(handle);
  std::free(bitmap->pixels);
  delete bitmap;
}

HBITMAP platform_select(HDC handle, HBITMAP bitmap) {
  std::lock_guard<std::mutex> guard(g_objects_lock);
  if (!g_dcs.count(handle) || !bitmap) return nullptr;
  HostDc* dc = reinterpret_cast<HostDc*>(handle);
  HBITMAP previous = dc->selected;
  dc->selected = bitmap;
  return previous;
}

HBITMAP platform_current_bitmap(HDC handle) {
  std::lock_guard<std::mutex> guard(g_objects_lock);
  if (!g_dcs.count(handle)) return nullptr;
  return reinterpret_cast<HostDc*>(handle)->selected;
}

int platform_describe_dib(HBITMAP handle, DibInfo* out) {
  std::lock_guard<std::mutex> guard(g_objects_lock);
  if (!g_bitmaps.count(handle)) return 0;
  const HostBitmap* bitmap = bitmap_of(handle);
  out->width = bitmap->width;
  out->height = -bitmap->height;
  out->pitch = bitmap->pitch;
  out->pixels = bitmap->pixels;
  out->planes = 1;
  out->bits_per_pixel = 32;
  out->compression = 0;
  return 1;
}

int platform_is_dc(HDC handle) {
  std::lock_guard<std::mutex> guard(g_objects_lock);
  return g_dcs.count(handle) ? 1 : 0;
}

int platform_is_bitmap(HBITMAP handle) {
  std::lock_guard<std::mutex> guard(g_objects_lock);
  return (g_bitmaps.count(handle) || handle == reinterpret_cast<HBITMAP>(&g_stock_bitmap)) ? 1 : 0;
}

void platform_flush() {}

void platform_sleep_ms(uint32_t ms) { usleep(ms * 1000); }

void platform_yield() { std::this_thread::yield(); }

// Asks the kernel instead of touching the memory: the bytes go through a pipe out of the range
// and back into it, and a range that cannot be read or written makes the system call fail with
// EFAULT rather than fault. The same bytes are written back, so the record is unchanged.
int platform_is_writable(const void* p, uintptr_t size) {
  uintptr_t at = reinterpret_cast<uintptr_t>(p);
  if (!p || at + size < at) return 0;
  static int fds[2] = {-1, -1};
  static std::mutex pipe_lock;
  std::lock_guard<std::mutex> guard(pipe_lock);
  if (fds[0] < 0 && pipe2(fds, O_CLOEXEC) != 0) return 0;
  unsigned char buffer[256];
  for (uintptr_t done = 0; done < size;) {
    const size_t part = size - done < sizeof(buffer) ? size - done : sizeof(buffer);
    unsigned char* range = static_cast<unsigned char*>(const_cast<void*>(p)) + done;
    if (write(fds[1], range, part) != ssize_t(part)) return 0;
    if (read(fds[0], buffer, part) != ssize_t(part)) return 0;
    if (write(fds[1], buffer, part) != ssize_t(part)) return 0;
    if (read(fds[0], range, part) != ssize_t(part)) {
      ssize_t drained = read(fds[0], buffer, part);
      (void)drained;
      return 0;
    }
    done += part;
  }
  return 1;
}

void* platform_alloc_zeroed(uintptr_t size) { return std::calloc(1, size); }

void platform_free(void* p) { std::free(p); }

uint32_t platform_thread_id() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

int platform_thread_alive(uint32_t thread_id) {
  char path[64];
  std::snprintf(path, sizeof(path), "/proc/self/task/%u", thread_id);
  return access(path, F_OK) == 0 ? 1 : 0;
}

int platform_lock_init() { return 1; }

void platform_lock_delete() {}

void platform_lock_enter() { g_engine_lock.lock(); }

void platform_lock_leave() { g_engine_lock.unlock(); }

void platform_fatal_box(HWND, const wchar_t* text, const wchar_t* caption) {
  std::fprintf(stderr, "%ls: %ls\n", caption, text);
}
