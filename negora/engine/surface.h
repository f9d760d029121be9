// Surfaces: the engine's one in-memory image, its life cycle, the per-thread engine state and
// engine start-up.
//
// A pixel is a 32-bit word 0xTTRRGGBB (memory order B, G, R, T); T is a transparency (0 opaque,
// 255 fully transparent) and colours are straight, never premultiplied. Rows are top-down; row y
// starts at pixels + y * pitch (pitch in pixels). The pixel pointer is valid between surface_lock and
// surface_unlock.
//
// Results: 0 (or null) means failure. Every operation also records a result category in the calling
// thread's ThreadContext::last_error (the kResult* values below).
#pragma once

#include <cstdint>

#include "negora/engine/gdi_types.h"

// Result categories kept in ThreadContext::last_error.
enum : int32_t {
  kResultOk = 1,
  kResultBadArgument = 2,  // unusable Surface or argument (null, not writable, a lock that failed)
  kResultBadSize = 3,      // bad size or rectangle
  kResultNoMemory = 4,     // a scratch, lut or work buffer could not be allocated
  kResultBusy = 5,         // waiting while a Surface is released
};

// Surface kinds (low four bits of Surface::kind).
enum : uint8_t {
  kSurfaceEmpty = 0,
  kSurfaceDib = 1,      // the engine owns the DIB section and its memory DC
  kSurfaceWrapped = 2,  // the caller owns the pixel memory
};

// Limits of Surfaces the engine creates.
constexpr int32_t kSurfaceMaxSide = 65536;
constexpr int64_t kSurfaceMaxPixels = 216000000;

// surface_create flags.
constexpr int32_t kCreateExact = 1;

// surface_create / surface_from_bitmap results.
constexpr int kCreated = 1;
constexpr int kCreatedSmaller = 3;
// surface_resize result when the new Surface had to be made smaller than asked.
constexpr int kResizedSmaller = 99;

// One image. Zero-filled when empty; a caller zeroes a fresh record before its first create, adopt,
// from_bitmap or virtualize, since those first free what the record may still hold.
struct Surface {
  int32_t width;
  int32_t height;
  uint32_t pitch;          // distance between rows in pixels, at least width
  uint32_t* pixels;        // first pixel of row 0
  uint8_t kind;            // kSurfaceEmpty / kSurfaceDib / kSurfaceWrapped
  uint8_t bits_per_pixel;  // 32 for DIB-backed Surfaces; informational
  uint8_t lock_count;      // nesting depth of surface_lock on a DIB-backed Surface
  uint8_t reserved;
  HDC dc;                     // memory DC owned by the Surface
  HBITMAP bitmap;             // the 32-bit top-down DIB section owned by the Surface
  HBITMAP dc_default_bitmap;  // the DC's own bitmap, selected back whenever the DIB is deselected
  uint32_t owner_thread;      // always zero
  uint32_t reserved2;
};

// Look-up callback of raster operation 254 in mode 4: record->pixel holds the destination pixel on
// entry and the result on return; record->other is the source pixel or the fill colour.
struct LutPixel {
  uint32_t pixel;
  uint32_t other;
  uintptr_t data;  // callback_data_2 of the look-up request
  uint32_t count;  // always 1
};
typedef void (*LutCallback)(LutPixel* record);

// Per-thread engine state. Found by thread id; see engine_thread_context.
struct ThreadContext {
  uint32_t thread_id;                          // 0 marks a free slot
  int32_t clip_x0, clip_y0, clip_x1, clip_y1;  // inclusive; honoured by operations given flag 0x100
  int32_t last_error;                          // result category of the last operation
  uint32_t checker_light, checker_dark;        // checkerboard pixels of the texture raster ops
  uint32_t pattern_x, pattern_y;               // pattern cursor: column and cell row of the span
  uint8_t* scratch;                            // coordinate tables, allocated on first use
  int32_t* x_index;
  uint8_t* x_fraction;
  int32_t* y_index;
  uint8_t* y_fraction;
  uint8_t transparency_ramp[256];
  uint32_t lut_mode;  // 0 none, 1..4 as set by engine_set_lut
  uint8_t* lut;       // look-up tables of modes 1..3
  LutCallback pixel_callback;
  uintptr_t callback_data_1, callback_data_2;
};

// Difference record of surface_compare (inclusive rectangle).
struct SurfaceDiff {
  int32_t left, top, right, bottom;
  uint8_t flag;  // 1 when the rectangle is meaningful
};

// --- Engine ---------------------------------------------------------------------------------------

// Starts the engine (counted). Refuses processors without MMX or SSE2; with an owner window it says
// so in a message box first. 1 ready, 0 unusable.
int engine_startup(HWND owner);
// Stops the engine at once, whatever the start-up count, and frees every thread's state.
int engine_shutdown();
// The calling thread's context (starts the engine when needed). Never null while memory lasts.
ThreadContext* engine_thread_context();
int engine_set_clip(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Processor level found at start-up: -1 no MMX, 0 MMX, 2 SSE2, 3 SSE3, 4 SSSE3.
int engine_processor_level();

// --- Surfaces -------------------------------------------------------------------------------------

// flags bit 0 (kCreateExact): refuse instead of shrinking an oversized request.
// 0 failed, 1 created as asked, 3 created smaller than asked. The new pixels are not cleared.
int surface_create(Surface* surface, int32_t width, int32_t height, int32_t flags);
// Takes ownership of a 32-bpp uncompressed DIB section; 0 refuses and the caller keeps the bitmap.
int surface_adopt_dib(Surface* surface, HBITMAP bitmap);
// Copies any bitmap into a new Surface; the caller keeps the bitmap. 0 failed, 1 copied, 3 reduced.
int surface_from_bitmap(Surface* surface, HBITMAP bitmap);
// Wraps caller memory (kept alive by the caller until the Surface is destroyed). Returns 1.
int surface_virtualize(Surface* surface, int32_t width, int32_t height, uint32_t pitch, uint32_t* pixels);
int surface_destroy(Surface* surface);
uint32_t* surface_lock(Surface* surface);
int surface_unlock(Surface* surface);
// Selects the DIB section into the Surface's DC and hands the DC out (also through *out_dc).
HDC surface_get_dc(Surface* surface, HDC* out_dc);
int surface_release_dc(Surface* surface, HDC* in_out_dc);
// Takes the DIB section out of the Surface (the caller then owns it) and destroys the Surface.
HBITMAP surface_detach_bitmap(Surface* surface);
int surface_refresh(Surface* surface);
int surface_check(Surface* surface);
// quality 2 = high-quality stretch. 0 failed, 1 done, 99 done but smaller than asked.
int surface_resize(Surface* surface, int32_t width, int32_t height, int32_t quality);
int surface_swap(Surface* a, Surface* b);
int surface_copy(Surface* destination, Surface* source);
// 1 differences found, 0 identical, -1 not comparable (sizes differ or a lock failed).
int surface_compare(Surface* a, Surface* b, SurfaceDiff* out);

// --- Memory helpers (behave as the standard copy and fill) ----------------------------------------

int mem_copy(void* destination, const void* source, uintptr_t count_bytes);
int mem_zero(void* destination, uintptr_t count_bytes);
// Writes value to words[first..last] inclusive; 0 when last < first.
int mem_fill32(uint32_t* words, uint32_t value, intptr_t first, intptr_t last);
