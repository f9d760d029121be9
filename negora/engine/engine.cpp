// Engine start-up and shutdown, the processor check, and the per-thread contexts.
//
// Contexts live in a table of 64 slots found by thread id (a linear search under one lock). A thread
// without a slot first reclaims the slots of threads that have ended; when all 64 belong to live
// threads, a further block of 64 slots is chained on, so every thread keeps its own clip, scratch and
// look-up state however many threads draw (blocks are never moved, so context pointers stay valid
// until shutdown).
#include <cpuid.h>
#include <emmintrin.h>
#include <pmmintrin.h>
#include <tmmintrin.h>

#include "negora/engine/engine_internal.h"
#include "negora/engine/platform.h"

namespace {

constexpr int kSlotsPerBlock = 64;

struct ContextBlock {
  ThreadContext slots[kSlotsPerBlock];
  ContextBlock* next;
};

}  // namespace

static int g_startup_count = 0;
static int g_processor_level = -1;
static ContextBlock* g_contexts = nullptr;

// Each probe runs only when CPUID reports the feature, so a missing feature is never executed.
__attribute__((target("sse2"))) static int probe_sse2() {
  __m128i v = _mm_add_epi32(_mm_set1_epi32(20), _mm_set1_epi32(22));
  return _mm_cvtsi128_si32(v) == 42;
}

__attribute__((target("sse3"))) static int probe_sse3() {
  __m128 v = _mm_hadd_ps(_mm_set_ps(4.0f, 3.0f, 2.0f, 1.0f), _mm_setzero_ps());
  return _mm_cvtss_f32(v) == 3.0f;
}

__attribute__((target("ssse3"))) static int probe_ssse3() {
  __m128i v = _mm_abs_epi32(_mm_set1_epi32(-7));
  return _mm_cvtsi128_si32(v) == 7;
}

static int detect_processor_level() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return -1;
  if (!(edx & (1u << 23))) return -1;
  int level = 0;
  if (!(edx & (1u << 26)) || !probe_sse2()) return level;
  level = 2;
  if (!(ecx & 1u) || !probe_sse3()) return level;
  level = 3;
  if (!(ecx & (1u << 9)) || !probe_ssse3()) return level;
  return 4;
}

static void free_contexts() {
  ContextBlock* block = g_contexts;
  g_contexts = nullptr;
  while (block) {
    for (ThreadContext& context : block->slots) context_release(&context);
    ContextBlock* next = block->next;
    platform_free(block);
    block = next;
  }
}

static ThreadContext* find_slot(uint32_t id) {
  for (ContextBlock* block = g_contexts; block; block = block->next) {
    for (ThreadContext& context : block->slots) {
      if (context.thread_id == id) return &context;
    }
  }
  return nullptr;
}

static void reclaim_dead_slots() {
  for (ContextBlock* block = g_contexts; block; block = block->next) {
    for (ThreadContext& context : block->slots) {
      if (context.thread_id && !platform_thread_alive(context.thread_id)) context_release(&context);
    }
  }
}

// Caller holds the lock.
static ThreadContext* claim_slot(uint32_t id) {
  if (!g_contexts) {
    g_contexts = static_cast<ContextBlock*>(platform_alloc_zeroed(sizeof(ContextBlock)));
    if (!g_contexts) return nullptr;
  }
  if (ThreadContext* own = find_slot(id)) return own;
  reclaim_dead_slots();
  ThreadContext* free_slot = find_slot(0);
  if (!free_slot) {
    ContextBlock* last = g_contexts;
    while (last->next) last = last->next;
    last->next = static_cast<ContextBlock*>(platform_alloc_zeroed(sizeof(ContextBlock)));
    if (!last->next) return nullptr;
    free_slot = &last->next->slots[0];
  }
  free_slot->thread_id = id;
  return free_slot;
}

int engine_refusal_text(int level, const wchar_t** text, const wchar_t** caption) {
  if (level < 0) {
    *text = L"The installed CPU does not support MMX";
    *caption = L"Fatal Error - No MMX";
    return 1;
  }
  if (level < 2) {
    *text = L"The installed CPU does not support SSE2";
    *caption = L"Fatal Error - No SSE2";
    return 1;
  }
  return 0;
}

int engine_startup(HWND owner) {
  if (g_startup_count >= 1) {
    ++g_startup_count;
    return 1;
  }
  g_startup_count = 1;
  if (!platform_lock_init()) {
    g_startup_count = 0;
    return 0;
  }
  free_contexts();
  g_processor_level = detect_processor_level();
  const wchar_t* text = nullptr;
  const wchar_t* caption = nullptr;
  if (engine_refusal_text(g_processor_level, &text, &caption)) {
    if (owner) platform_fatal_box(owner, text, caption);
    engine_shutdown();
    return 0;
  }
  ThreadContext* context = engine_thread_context();
  if (!context) {
    engine_shutdown();
    return 0;
  }
  context->last_error = kResultOk;
  context->checker_light = 0xCCCCCC;
  context->checker_dark = 0x777777;
  if (!blend_tables_build()) {
    engine_shutdown();
    return 0;
  }
  return 1;
}

int engine_shutdown() {
  // A refused start-up also ends here; it leaves the count at 0 so that the next call tries again
  // and fails the same way instead of running without blend tables.
  if (g_startup_count == 0 && !g_contexts) return 1;
  g_startup_count = 0;
  platform_lock_delete();
  free_contexts();
  blend_tables_free();
  return 1;
}

ThreadContext* engine_thread_context() {
  if (g_startup_count < 1 && !engine_startup(nullptr)) return nullptr;
  const uint32_t id = platform_thread_id();
  platform_lock_enter();
  ThreadContext* context = claim_slot(id);
  platform_lock_leave();
  return context;
}

int engine_set_clip(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  ThreadContext* context = engine_enter(kResultOk);
  if (!context) return 0;
  context->clip_x0 = x0;
  context->clip_y0 = y0;
  context->clip_x1 = x1;
  context->clip_y1 = y1;
  return 1;
}

int engine_processor_level() { return g_processor_level; }

ThreadContext* engine_enter(int32_t category) {
  ThreadContext* context = engine_thread_context();
  if (context) context->last_error = category;
  return context;
}

int engine_record_ok(const void* p, uintptr_t size, uintptr_t alignment) {
  if (!p || reinterpret_cast<uintptr_t>(p) % alignment) return 0;
  return platform_is_writable(p, size);
}

void context_release(ThreadContext* context) {
  platform_free(context->scratch);
  platform_free(context->lut);
  *context = ThreadContext{};
}
