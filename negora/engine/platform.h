// What the engine asks of the operating system, behind one small interface: the Windows build
// implements it with GDI and kernel32 (platform_win.cpp), the native host build with plain memory
// (platform_host.cpp), so that the same Surface and pixel code runs in both. Engine-internal.
#pragma once

#include <cstdint>

#include "negora/engine/gdi_types.h"

// Geometry of a DIB section as the system describes it.
struct DibInfo {
  int32_t width;
  int32_t height;  // as stored: negative for top-down
  uint32_t pitch;  // pixels per row
  uint32_t* pixels;
  uint16_t planes;
  uint16_t bits_per_pixel;
  uint32_t compression;  // 0 = uncompressed
};

// Memory DC compatible with the display (null on failure).
HDC platform_create_memory_dc();
void platform_delete_dc(HDC dc);
// A 32-bpp top-down DIB section of width x height; its pixels are not cleared. Null on failure.
HBITMAP platform_create_dib(HDC dc, int32_t width, int32_t height);
void platform_delete_bitmap(HBITMAP bitmap);
// Selects bitmap into dc and returns the bitmap that was selected before.
HBITMAP platform_select(HDC dc, HBITMAP bitmap);
HBITMAP platform_current_bitmap(HDC dc);
int platform_describe_dib(HBITMAP bitmap, DibInfo* out);
int platform_is_dc(HDC dc);
int platform_is_bitmap(HBITMAP bitmap);
void platform_flush();
void platform_sleep_ms(uint32_t ms);
void platform_yield();

// 1 when [p, p + size) is committed memory that may be written (checked without touching it).
int platform_is_writable(const void* p, uintptr_t size);

// Zero-filled memory from the process heap; null on failure.
void* platform_alloc_zeroed(uintptr_t size);
void platform_free(void* p);

uint32_t platform_thread_id();
// 0 when the thread is known to have ended; 1 when it runs or cannot be asked.
int platform_thread_alive(uint32_t thread_id);

// The engine's one lock around the context table.
int platform_lock_init();
void platform_lock_delete();
void platform_lock_enter();
void platform_lock_leave();

// The processor check's fatal message box (error icon, topmost, task-modal).
void platform_fatal_box(HWND owner, const wchar_t* text, const wchar_t* caption);
