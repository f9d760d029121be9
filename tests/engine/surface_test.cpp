// Surface life cycle, engine start-up and per-thread contexts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include "negora/engine/blit.h"
#include "negora/engine/engine_internal.h"
#include "negora/engine/surface.h"
#include "tests/engine/engine_fixture.h"

namespace {

int32_t LastError() { return engine_thread_context()->last_error; }

bool IsEmpty(const Surface& s) {
  const Surface zero = {};
  return std::memcmp(&s, &zero, sizeof(Surface)) == 0;
}

// One page of memory that can be read but not written.
struct ReadOnlyPage {
  void* p = nullptr;
  ReadOnlyPage() {
#if defined(_WIN32)
    p = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    std::memset(p, 0, 4096);
    DWORD old = 0;
    VirtualProtect(p, 4096, PAGE_READONLY, &old);
#else
    p = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    std::memset(p, 0, 4096);
    mprotect(p, 4096, PROT_READ);
#endif
  }
  ~ReadOnlyPage() {
#if defined(_WIN32)
    VirtualFree(p, 0, MEM_RELEASE);
#else
    munmap(p, 4096);
#endif
  }
};

TEST(SurfaceCreate, FitsSizesIntoTheLimits) {
  struct Row {
    const char* name;
    int32_t w, h, flags;
    int result;
    int32_t out_w, out_h;
  } rows[] = {
      {"small exact", 3, 2, kCreateExact, 1, 3, 2},
      {"too wide shrinks proportionally", 70000, 1000, 0, 3, 65536, 936},
      {"too wide in exact mode fails", 70000, 1000, kCreateExact, 0, 0, 0},
      {"too tall shrinks", 1000, 70000, 0, 3, 936, 65536},
      {"too many pixels scales both sides", 20000, 20000, 0, 3, 14696, 14696},
      {"too many pixels in exact mode fails", 20000, 20000, kCreateExact, 0, 0, 0},
      {"largest side exactly", 65536, 1, kCreateExact, 1, 65536, 1},
      {"a thin line keeps one row", 200000, 1, 0, 3, 65536, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Surface s = {};
    EXPECT_EQ(row.result, surface_create(&s, row.w, row.h, row.flags));
    EXPECT_EQ(row.out_w, s.width);
    EXPECT_EQ(row.out_h, s.height);
    if (row.result) {
      EXPECT_EQ(kSurfaceDib, s.kind);
      EXPECT_EQ(32, s.bits_per_pixel);
      EXPECT_GE(s.pitch, uint32_t(s.width));
      EXPECT_NE(nullptr, s.dc);
      EXPECT_NE(nullptr, s.bitmap);
    } else {
      EXPECT_TRUE(IsEmpty(s));
    }
    surface_destroy(&s);
    EXPECT_TRUE(IsEmpty(s));
  }
}

TEST(SurfaceCreate, RefusesBadArguments) {
  Surface s = {};
  for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-3, 4}, std::pair{4, -1}}) {
    EXPECT_EQ(0, surface_create(&s, w, h, 0));
    EXPECT_EQ(kResultBadArgument, LastError());
    EXPECT_TRUE(IsEmpty(s));
  }
  EXPECT_EQ(0, surface_create(nullptr, 4, 4, 0));
  EXPECT_EQ(kResultBadArgument, LastError());
}

TEST(SurfaceCreate, ReplacesWhatTheRecordHeld) {
  Surface s = {};
  ASSERT_EQ(1, surface_create(&s, 8, 8, 0));
  ASSERT_EQ(1, surface_create(&s, 3, 5, 0));
  EXPECT_EQ(3, s.width);
  EXPECT_EQ(5, s.height);
  surface_destroy(&s);  // the sanitizer build reports the first Surface if it leaked
}

TEST(SurfacePointers, UnwritableRecordsAreRefusedWithoutEffect) {
  ReadOnlyPage page;
  Surface* ro = static_cast<Surface*>(page.p);
  uint32_t pixels[4] = {};
  EXPECT_EQ(0, surface_create(ro, 4, 4, 0));
  EXPECT_EQ(kResultBadArgument, LastError());
  EXPECT_EQ(0, surface_virtualize(ro, 2, 2, 2, pixels));
  EXPECT_EQ(0, surface_destroy(ro));
  EXPECT_EQ(nullptr, surface_lock(ro));
  EXPECT_EQ(0, surface_unlock(ro));
  EXPECT_EQ(0, surface_check(ro));
  EXPECT_EQ(0, surface_refresh(ro));
  EXPECT_EQ(0, surface_destroy(nullptr));
  EXPECT_EQ(nullptr, surface_lock(nullptr));
  TestSurface good(2, 2, 7);
  EXPECT_EQ(0, surface_swap(&good.s, ro));
  EXPECT_EQ(0, blit_copy(&good.s, 0, 0, 1, 1, ro, 0, 0, 1, 1, 0));
  EXPECT_EQ(0, blit_copy(ro, 0, 0, 1, 1, &good.s, 0, 0, 1, 1, 0));
  EXPECT_EQ(0, blit_copy(nullptr, 0, 0, 1, 1, &good.s, 0, 0, 1, 1, 0));
  EXPECT_TRUE(IsEmpty(*ro));
  EXPECT_EQ(7u, good.Get(1, 1));
}

TEST(SurfaceLock, CountsNestingAndNeverGoesBelowZero) {
  TestSurface t(4, 4);
  uint32_t* p = surface_lock(&t.s);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(p, surface_lock(&t.s));
  EXPECT_EQ(p, surface_lock(&t.s));
  EXPECT_EQ(3, t.s.lock_count);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(1, surface_unlock(&t.s));
  EXPECT_EQ(0, t.s.lock_count);
  const auto start = std::chrono::steady_clock::now();
  Surface moved = t.s;
  t.s = Surface{};
  EXPECT_EQ(1, surface_destroy(&moved));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

TEST(SurfaceLock, RefusesA256thNestedLockInsteadOfWrapping) {
  TestSurface t(2, 2);
  for (int i = 0; i < 255; ++i) ASSERT_NE(nullptr, surface_lock(&t.s));
  EXPECT_EQ(nullptr, surface_lock(&t.s));
  EXPECT_EQ(255, t.s.lock_count);
  for (int i = 0; i < 255; ++i) surface_unlock(&t.s);
  EXPECT_EQ(0, t.s.lock_count);
}

TEST(SurfaceDestroy, WaitsForAHeldLockAtMostHalfASecond) {
  Surface s = {};
  ASSERT_EQ(1, surface_create(&s, 2, 2, 0));
  ASSERT_NE(nullptr, surface_lock(&s));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(1, surface_destroy(&s));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(450));
  EXPECT_LT(waited, std::chrono::milliseconds(2000));
  EXPECT_TRUE(IsEmpty(s));
}

TEST(SurfaceWrapped, UsesCallerMemoryAndRefusesLowPointers) {
  uint32_t memory[6] = {1, 2, 3, 4, 5, 6};
  Surface s = {};
  ASSERT_EQ(1, surface_virtualize(&s, 2, 2, 3, memory));
  EXPECT_EQ(kSurfaceWrapped, s.kind);
  EXPECT_EQ(0, s.bits_per_pixel);
  EXPECT_EQ(memory, surface_lock(&s));
  EXPECT_EQ(0, s.lock_count);
  EXPECT_EQ(1, surface_unlock(&s));
  EXPECT_EQ(1, surface_check(&s));
  EXPECT_EQ(1, surface_refresh(&s));
  HDC dc = nullptr;
  EXPECT_EQ(nullptr, surface_get_dc(&s, &dc));
  EXPECT_EQ(1, surface_destroy(&s));
  EXPECT_EQ(4u, memory[3]);

  Surface low = {};
  ASSERT_EQ(1, surface_virtualize(&low, 2, 2, 2, reinterpret_cast<uint32_t*>(uintptr_t(0x1000))));
  EXPECT_EQ(nullptr, surface_lock(&low));
  EXPECT_EQ(0, surface_check(&low));
  EXPECT_EQ(0, surface_refresh(&low));
  TestSurface other(2, 2);
  EXPECT_EQ(0, blit_copy(&other.s, 0, 0, 1, 1, &low, 0, 0, 1, 1, 0));
}

TEST(SurfaceDc, HandsOutAndTakesBackTheDc) {
  TestSurface t(4, 4);
  EXPECT_EQ(nullptr, surface_get_dc(&t.s, nullptr));
  EXPECT_EQ(kResultBadSize, LastError());
  HDC dc = nullptr;
  EXPECT_EQ(t.s.dc, surface_get_dc(&t.s, &dc));
  EXPECT_EQ(t.s.dc, dc);
  EXPECT_EQ(1, surface_release_dc(&t.s, &dc));
  EXPECT_EQ(nullptr, dc);
}

TEST(SurfaceCompare, FindsTheRectangleOfDifferences) {
  struct Row {
    const char* name;
    std::vector<std::pair<int, int>> changed;
    int result;
    SurfaceDiff expected;
  } rows[] = {
      {"identical", {}, 0, {99999999, 99999999, -99999999, -99999999, 0}},
      {"one pixel", {{3, 2}}, 1, {3, 2, 3, 2, 1}},
      {"two corners", {{1, 4}, {5, 0}}, 1, {1, 0, 5, 4, 1}},
      {"whole frame", {{0, 0}, {6, 4}}, 1, {0, 0, 6, 4, 1}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestSurface a(7, 5, 0x11223344), b(7, 5, 0x11223344);
    // Differences only in the transparency byte count too.
    for (auto [x, y] : row.changed) b.Set(x, y, 0x12223344);
    SurfaceDiff diff = {};
    EXPECT_EQ(row.result, surface_compare(&a.s, &b.s, &diff));
    EXPECT_EQ(row.expected.flag, diff.flag);
    if (row.result) {
      EXPECT_EQ(row.expected.left, diff.left);
      EXPECT_EQ(row.expected.top, diff.top);
      EXPECT_EQ(row.expected.right, diff.right);
      EXPECT_EQ(row.expected.bottom, diff.bottom);
    }
    EXPECT_EQ(0, a.s.lock_count);
    EXPECT_EQ(0, b.s.lock_count);
  }
}

TEST(SurfaceCompare, DifferentSizesAreNotComparable) {
  TestSurface a(7, 5), b(5, 7);
  SurfaceDiff diff = {};
  EXPECT_EQ(-1, surface_compare(&a.s, &b.s, &diff));
  EXPECT_EQ(0, diff.left);
  EXPECT_EQ(0, diff.top);
  EXPECT_EQ(6, diff.right);
  EXPECT_EQ(4, diff.bottom);
  EXPECT_EQ(1, diff.flag);
  EXPECT_EQ(0, a.s.lock_count);
}

TEST(SurfaceResize, SameSizeKeepsPixelsAndOversizeReportsReduction) {
  TestSurface t(3, 2, 0xABCDEF);
  uint32_t* before = t.s.pixels;
  EXPECT_EQ(1, surface_resize(&t.s, 3, 2, 2));
  EXPECT_EQ(before, t.s.pixels);
  EXPECT_EQ(0xABCDEFu, t.Get(2, 1));
  EXPECT_EQ(0, surface_resize(&t.s, 0, 2, 0));
  EXPECT_EQ(kResizedSmaller, surface_resize(&t.s, 70000, 10, 0));
  EXPECT_EQ(65536, t.s.width);
  EXPECT_EQ(9, t.s.height);
  EXPECT_EQ(0xABCDEFu, t.Get(65535, 8));
}

TEST(SurfaceResize, CarriesThePictureAndCreatesWhenEmpty) {
  TestSurface t(2, 2);
  t.Load({1, 2, 3, 4});
  EXPECT_EQ(1, surface_resize(&t.s, 4, 4, 0));
  // Enlarged bilinearly: rows sample the source at 0.25, 0.75, 1.25, 1.75, columns at 0, 0.5, 1, 1.5.
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 4, 4, 3, 3, 4, 4}), t.Pixels());
  Surface empty = {};
  EXPECT_EQ(1, surface_resize(&empty, 5, 6, 0));
  EXPECT_EQ(5, empty.width);
  EXPECT_EQ(1, surface_destroy(&empty));
}

TEST(SurfaceCopy, CopiesIntoNewOrWrappedDestinations) {
  TestSurface source(3, 2);
  source.Load({1, 2, 3, 4, 5, 6});
  Surface fresh = {};
  EXPECT_EQ(1, surface_copy(&fresh, &source.s));
  EXPECT_EQ(3, fresh.width);
  EXPECT_EQ(kSurfaceDib, fresh.kind);
  SurfaceDiff diff = {};
  EXPECT_EQ(0, surface_compare(&fresh, &source.s, &diff));
  surface_destroy(&fresh);

  // A wrapped destination of the right size keeps its kind and its (wider) pitch.
  uint32_t memory[8] = {};
  Surface wrapped = {};
  surface_virtualize(&wrapped, 3, 2, 4, memory);
  EXPECT_EQ(1, surface_copy(&wrapped, &source.s));
  EXPECT_EQ(kSurfaceWrapped, wrapped.kind);
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 0, 4, 5, 6, 0}), std::vector<uint32_t>(memory, memory + 8));
  Surface empty = {};
  EXPECT_EQ(0, surface_copy(&fresh, &empty));
}

TEST(SurfaceSwap, ExchangesRecords) {
  TestSurface a(2, 2, 1), b(3, 3, 2);
  EXPECT_EQ(1, surface_swap(&a.s, &b.s));
  EXPECT_EQ(3, a.s.width);
  EXPECT_EQ(2u, a.Get(0, 0));
  EXPECT_EQ(1u, b.Get(0, 0));
}

TEST(MemHelpers, BehaveAsCopyAndFill) {
  uint32_t words[6] = {};
  EXPECT_EQ(1, mem_fill32(words, 9, 1, 3));
  EXPECT_EQ((std::vector<uint32_t>{0, 9, 9, 9, 0, 0}), std::vector<uint32_t>(words, words + 6));
  EXPECT_EQ(0, mem_fill32(words, 5, 3, 2));
  uint8_t bytes[40];
  for (int i = 0; i < 40; ++i) bytes[i] = uint8_t(i);
  EXPECT_EQ(1, mem_copy(bytes + 1, bytes, 35));  // overlapping ranges behave as a move
  EXPECT_EQ(0, bytes[1]);
  EXPECT_EQ(34, bytes[35]);
  EXPECT_EQ(1, mem_zero(bytes, 40));
  EXPECT_EQ(0, bytes[39]);
}

TEST(Engine, StartupCountsAndShutdownRestartsOnDemand) {
  EXPECT_EQ(1, engine_startup(nullptr));
  EXPECT_EQ(1, engine_startup(nullptr));
  EXPECT_GE(engine_processor_level(), 2);
  EXPECT_EQ(1, engine_shutdown());
  // Any operation starts the engine again; the starting thread gets the checkerboard colours.
  TestSurface t(2, 2);
  ThreadContext* context = engine_thread_context();
  EXPECT_EQ(0xCCCCCCu, context->checker_light);
  EXPECT_EQ(0x777777u, context->checker_dark);
}

TEST(Engine, RefusalTextsOfTheProcessorCheck) {
  const wchar_t* text = nullptr;
  const wchar_t* caption = nullptr;
  ASSERT_EQ(1, engine_refusal_text(-1, &text, &caption));
  EXPECT_STREQ(L"The installed CPU does not support MMX", text);
  EXPECT_STREQ(L"Fatal Error - No MMX", caption);
  ASSERT_EQ(1, engine_refusal_text(0, &text, &caption));
  EXPECT_STREQ(L"The installed CPU does not support SSE2", text);
  EXPECT_STREQ(L"Fatal Error - No SSE2", caption);
  EXPECT_EQ(0, engine_refusal_text(2, &text, &caption));
  EXPECT_EQ(0, engine_refusal_text(4, &text, &caption));
}

TEST(ThreadContexts, EachThreadKeepsItsOwnStateBeyondSixtyFour) {
  engine_set_clip(1, 2, 3, 4);
  ThreadContext* mine = engine_thread_context();
  constexpr int kThreads = 70;
  std::vector<ThreadContext*> seen(kThreads);
  std::mutex lock;
  std::condition_variable all_in;
  int arrived = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      engine_set_clip(i, i, i, i);
      seen[i] = engine_thread_context();
      // Stay alive until every thread holds a context, so none can be reclaimed.
      std::unique_lock<std::mutex> hold(lock);
      if (++arrived == kThreads) all_in.notify_all();
      all_in.wait(hold, [&] { return arrived == kThreads; });
      EXPECT_EQ(i, seen[i]->clip_x0);
    });
  }
  for (std::thread& t : threads) t.join();
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen.end(), std::adjacent_find(seen.begin(), seen.end()));
  EXPECT_EQ(mine, engine_thread_context());
  EXPECT_EQ(1, mine->clip_x0);
  EXPECT_EQ(4, mine->clip_y1);
}

TEST(ThreadContexts, AnEndedThreadsContextIsReclaimedZeroed) {
  ThreadContext* first = nullptr;
  std::thread([&] {
    engine_set_clip(5, 6, 7, 8);
    first = engine_thread_context();
    TestSurface a(300, 1), b(2, 1);
    blit_copy(&a.s, 0, 0, 299, 0, &b.s, 0, 0, 1, 0, 0);  // allocates scratch tables
  }).join();
  ThreadContext* second = nullptr;
  int32_t clip = -1;
  std::thread([&] {
    second = engine_thread_context();
    clip = second->clip_x0;
  }).join();
  EXPECT_EQ(first, second);
  EXPECT_EQ(0, clip);
}

}  // namespace
