// Engine-internal helpers shared by the engine's files; nothing outside negora/engine includes this.
#pragma once

#include <cstdint>

#include "negora/engine/surface.h"

// The calling thread's context with last_error set to category, or null when the engine cannot run
// (start-up refused, or no memory for the context table).
ThreadContext* engine_enter(int32_t category);

// 1 when p is a usable record pointer: not null, aligned, and writable for the whole record.
int engine_record_ok(const void* p, uintptr_t size, uintptr_t alignment);
inline int engine_surface_ok(const Surface* surface) {
  return engine_record_ok(surface, sizeof(Surface), alignof(Surface));
}

// Message of the processor check for a refused level (-1 or 0); 0 for a level that may run.
int engine_refusal_text(int level, const wchar_t** text, const wchar_t** caption);

// The four blend tables (256 x 256, indexed [d * 256 + s]); built by engine start-up.
enum BlendTable { kBlendDiv = 0, kBlendOver = 1, kBlendDodge = 2, kBlendBurn = 3 };
int blend_tables_build();
void blend_tables_free();
const uint8_t* blend_table(BlendTable which);

// Frees a context's own blocks (scratch and lut) and zeroes it.
void context_release(ThreadContext* context);

// Pixel pointer of a wrapped or DIB-backed Surface counts only above the lowest 64 KiB.
constexpr uintptr_t kLowestPixelAddress = 0x10000;
