// The per-thread fault guard: a vectored exception handler that, when a guarded function faults, points
// the faulting thread at a small function that jumps back to the guard's frame. Vectored handlers run
// before the frames between the guard and the fault (which include the system's message dispatch), so
// the guard sees the fault even where those frames would swallow or mishandle it.
#include "negora/toolkit/exc.h"

#include <cstring>

namespace {

struct GuardFrame {
  void* jump[5];  // __builtin_setjmp buffer
  EXCEPTION_RECORD record;
  GuardFrame* outer;
};

DWORD g_tls = TLS_OUT_OF_INDEXES;
INIT_ONCE g_once = INIT_ONCE_STATIC_INIT;

// Entered instead of the faulting instruction, with the stack pointer where the fault left it.
__attribute__((noinline, noreturn)) void jump_back() {
  GuardFrame* frame = static_cast<GuardFrame*>(TlsGetValue(g_tls));
  __builtin_longjmp(frame->jump, 1);
}

LONG CALLBACK on_exception(EXCEPTION_POINTERS* info) {
  GuardFrame* frame = static_cast<GuardFrame*>(TlsGetValue(g_tls));
  if (!frame || !exc_IsFault(info->ExceptionRecord->ExceptionCode)) return EXCEPTION_CONTINUE_SEARCH;
  frame->record = *info->ExceptionRecord;
  CONTEXT* c = info->ContextRecord;
  // Clear the sticky floating-point flags so that nothing traps again on the way back.
#if defined(_WIN64)
  c->MxCsr &= ~0x3Fu;
  c->FltSave.StatusWord &= ~0xFFu;
  c->Rsp = (c->Rsp & ~static_cast<DWORD64>(15)) - 8;  // as if jump_back had been called
  c->Rip = reinterpret_cast<DWORD64>(&jump_back);
#else
  c->FloatSave.StatusWord &= ~0xFFu;
  c->Esp = (c->Esp & ~static_cast<DWORD>(15)) - 4;
  c->Eip = reinterpret_cast<DWORD>(&jump_back);
#endif
  return EXCEPTION_CONTINUE_EXECUTION;
}

BOOL CALLBACK install(INIT_ONCE*, void*, void**) {
  g_tls = TlsAlloc();
  if (g_tls == TLS_OUT_OF_INDEXES) return FALSE;
  return AddVectoredExceptionHandler(1, on_exception) != nullptr;
}

}  // namespace

int exc_Guard(ExcGuardedFn fn, void* context, ExcRecordCopy* copy) {
  if (!fn) return 0;
  if (!InitOnceExecuteOnce(&g_once, install, nullptr, nullptr)) {
    fn(context);  // no guard can be had: run unguarded rather than not at all
    return 1;
  }
  GuardFrame frame;
  frame.outer = static_cast<GuardFrame*>(TlsGetValue(g_tls));
  if (__builtin_setjmp(frame.jump)) {
    // Back from a fault. Locals may live in clobbered registers: read the frame back from the slot.
    GuardFrame* f = static_cast<GuardFrame*>(TlsGetValue(g_tls));
    TlsSetValue(g_tls, f->outer);
    exc_Recover(&f->record);
    exc_CopyRecord(copy, &f->record);
    return 0;
  }
  TlsSetValue(g_tls, &frame);
  fn(context);
  TlsSetValue(g_tls, frame.outer);
  return 1;
}
