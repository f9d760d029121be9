// hatchbox's entry: the silent flag from the command line, the run, and the exit code (0 when the
// installer ran to its end, -99 otherwise).
#include "hatchbox/sfx.h"
#include "shared/loader.h"

namespace {

constexpr int kFailureExitCode = -99;

// A fault that nothing else catches still ends the process with the failure code.
LONG WINAPI on_unhandled_exception(EXCEPTION_POINTERS*) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(kFailureExitCode));
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR cmdLine, int) {
  // Usually run from a downloads folder, where anyone may have left a DLL of a system name.
  loader_RestrictSearch();
  SfxState* sfx = sfx_State();
  SetUnhandledExceptionFilter(on_unhandled_exception);
  sfx->instance = instance;
  sfx->silent = sfx_IsSilent(cmdLine);
  bool ok = false;
  try {
    ok = sfx_Run(sfx->silent);
  } catch (...) {
    ok = false;
  }
  return ok ? 0 : kFailureExitCode;
}
