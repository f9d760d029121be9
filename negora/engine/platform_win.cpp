// The engine's operating-system interface on Windows: GDI memory DCs and 32-bpp top-down DIB
// sections, the global heap, thread ids and the context table's critical section.
#include <windows.h>

#include "negora/engine/platform.h"

// LCS_sRGB ('sRGB'), spelled out: the system header writes it as a multi-character constant.
constexpr DWORD kColourSpaceSrgb = 0x73524742;

static CRITICAL_SECTION g_lock;

HDC platform_create_memory_dc() {
  HDC display = CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
  if (!display) return nullptr;
  HDC dc = CreateCompatibleDC(display);
  DeleteDC(display);
  return dc;
}

void platform_delete_dc(HDC dc) {
  if (dc) DeleteDC(dc);
}

HBITMAP platform_create_dib(HDC dc, int32_t width, int32_t height) {
  BITMAPV5HEADER header = {};
  header.bV5Size = sizeof(BITMAPV5HEADER);  // 124
  header.bV5Width = width;
  header.bV5Height = -height;  // top-down
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_RGB;
  header.bV5XPelsPerMeter = 3780;
  header.bV5YPelsPerMeter = 3780;
  header.bV5RedMask = 0x00FF0000;
  header.bV5GreenMask = 0x0000FF00;
  header.bV5BlueMask = 0x000000FF;
  header.bV5AlphaMask = 0xFF000000;
  header.bV5CSType = kColourSpaceSrgb;
  void* bits = nullptr;
  return CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
}

void platform_delete_bitmap(HBITMAP bitmap) {
  if (bitmap) DeleteObject(bitmap);
}

HBITMAP platform_select(HDC dc, HBITMAP bitmap) { return static_cast<HBITMAP>(SelectObject(dc, bitmap)); }

HBITMAP platform_current_bitmap(HDC dc) { return static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP)); }

int platform_describe_dib(HBITMAP bitmap, DibInfo* out) {
  DIBSECTION section = {};
  if (!bitmap || GetObjectW(bitmap, sizeof(section), &section) != sizeof(section)) return 0;
  out->width = section.dsBm.bmWidth;
  out->height = section.dsBmih.biHeight;
  out->pitch = static_cast<uint32_t>(section.dsBm.bmWidthBytes) / 4;
  out->pixels = static_cast<uint32_t*>(section.dsBm.bmBits);
  out->planes = section.dsBm.bmPlanes;
  out->bits_per_pixel = section.dsBm.bmBitsPixel;
  out->compression = section.dsBmih.biCompression;
  return 1;
}

int platform_is_dc(HDC dc) {
  DWORD type = dc ? GetObjectType(dc) : 0;
  return type == OBJ_DC || type == OBJ_MEMDC;
}

int platform_is_bitmap(HBITMAP bitmap) { return bitmap && GetObjectType(bitmap) == OBJ_BITMAP; }

void platform_flush() { GdiFlush(); }

void platform_sleep_ms(uint32_t ms) { Sleep(ms); }

void platform_yield() { SwitchToThread(); }

int platform_is_writable(const void* p, uintptr_t size) {
  const DWORD writable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  uintptr_t at = reinterpret_cast<uintptr_t>(p);
  const uintptr_t end = at + size;
  if (!p || end < at) return 0;
  while (at < end) {
    MEMORY_BASIC_INFORMATION info = {};
    if (VirtualQuery(reinterpret_cast<void*>(at), &info, sizeof(info)) != sizeof(info)) return 0;
    if (info.State != MEM_COMMIT || !(info.Protect & writable) || (info.Protect & (PAGE_GUARD | PAGE_NOACCESS))) {
      return 0;
    }
    at = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
  }
  return 1;
}

void* platform_alloc_zeroed(uintptr_t size) { return GlobalAlloc(GPTR, size); }

void platform_free(void* p) {
  if (p) GlobalFree(p);
}

uint32_t platform_thread_id() { return GetCurrentThreadId(); }

int platform_thread_alive(uint32_t thread_id) {
  HANDLE thread = OpenThread(THREAD_ALL_ACCESS, FALSE, thread_id);
  if (!thread) return 0;
  DWORD code = 0;
  int alive = 1;
  if (GetExitCodeThread(thread, &code) && code != STILL_ACTIVE) alive = 0;
  CloseHandle(thread);
  return alive;
}

int platform_lock_init() { return InitializeCriticalSectionAndSpinCount(&g_lock, 4000) ? 1 : 0; }

void platform_lock_delete() { DeleteCriticalSection(&g_lock); }

void platform_lock_enter() { EnterCriticalSection(&g_lock); }

void platform_lock_leave() { LeaveCriticalSection(&g_lock); }

void platform_fatal_box(HWND owner, const wchar_t* text, const wchar_t* caption) {
  MessageBoxW(owner, text, caption, MB_OK | MB_ICONERROR | MB_TOPMOST | MB_TASKMODAL);
}
