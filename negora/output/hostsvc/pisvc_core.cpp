// The calls into the suite's core services DLL. tes_Core.dll is loaded by its full path for every
// call and released after it, so the host never holds it and never finds a stray copy on the search
// path: the DLL's own imports are looked for beside it and in the system folder only (systems that
// refuse those search flags load it with the altered search path instead). The DLL is outside code:
// every call runs under the fault guard.
#include <windows.h>

#include "negora/output/core_api.h"
#include "negora/output/hostsvc/pisvc.h"
#include "negora/output/hostsvc/pisvc_internal.h"
#include "negora/toolkit/exc.h"

#ifndef LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR
#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR 0x00000100
#endif
#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

static const wchar_t kCoreName[] = L"tes_Core.dll";

static wchar_t g_core_folder[MAX_PATH];  // empty: the running program's folder

// "<folder>\tes_Core.dll"; false when it does not fit.
static bool core_path(wchar_t* path) {
  size_t n = 0;
  if (g_core_folder[0]) {
    while (g_core_folder[n]) {
      path[n] = g_core_folder[n];
      ++n;
    }
  } else {
    const DWORD got = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (got == 0 || got >= MAX_PATH) return false;
    n = got;
    while (n > 0 && path[n - 1] != L'\\' && path[n - 1] != L'/') --n;
  }
  if (n > 0 && path[n - 1] != L'\\' && path[n - 1] != L'/') path[n++] = L'\\';
  if (n + sizeof(kCoreName) / sizeof(wchar_t) > MAX_PATH) return false;
  for (size_t i = 0; i < sizeof(kCoreName) / sizeof(wchar_t); ++i) path[n + i] = kCoreName[i];
  return true;
}

static HMODULE load_core() {
  wchar_t path[MAX_PATH];
  if (!core_path(path)) return nullptr;
  HMODULE module = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module && GetLastError() == ERROR_INVALID_PARAMETER) {
    module = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  }
  return module;
}

namespace {

// One guarded call: the function found in the DLL and the caller's body that calls it.
template <typename Fn, typename Body>
struct CoreCall {
  Fn fn;
  Body* body;
};

}  // namespace

template <typename Fn, typename Body>
static void run_call(void* context) {
  auto* call = static_cast<CoreCall<Fn, Body>*>(context);
  (*call->body)(call->fn);
}

// Loads the DLL, finds name and runs body(fn) under the fault guard. True when body returned.
template <typename Fn, typename Body>
static bool call_core(const char* name, Body body) {
  HMODULE module = load_core();
  if (!module) return false;
  CoreCall<Fn, Body> call{reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))), &body};
  const bool done = call.fn && exc_Guard(run_call<Fn, Body>, &call, nullptr) == 1;
  FreeLibrary(module);
  return done;
}

void pisvc_SetCoreFolder(const wchar_t* folder) {
  g_core_folder[0] = 0;
  if (!folder) return;
  size_t n = 0;
  while (folder[n] && n < MAX_PATH - 1) {
    g_core_folder[n] = folder[n];
    ++n;
  }
  g_core_folder[n] = 0;
}

HBITMAP pisvc_CoreLoadPicture(const wchar_t* file, HWND hwnd) {
  if (!file) return nullptr;
  HBITMAP bitmap = nullptr;
  auto body = [&](core_LoadPicture_t fn) { bitmap = fn(file, hwnd, 0); };
  if (!call_core<core_LoadPicture_t>("core_LoadPicture", body)) return nullptr;
  return bitmap;
}

int32_t pisvc_CoreSavePicture(HBITMAP bitmap, const wchar_t* file, HWND hwnd) {
  if (!bitmap || !file) return 0;
  int32_t result = 0;
  auto body = [&](core_SavePicture_t fn) { result = fn(bitmap, file, hwnd); };
  return call_core<core_SavePicture_t>("core_SavePicture", body) ? result : 0;
}

int32_t PLG_CDECL pisvc_ExifGet(const char* markup, void* exif, int32_t sz_exif) {
  if (!markup || !exif) return 0;
  int32_t result = 0;
  auto body = [&](core_MarkupToEXIF_t fn) { result = fn(markup, exif, sz_exif); };
  return call_core<core_MarkupToEXIF_t>("core_MarkupToEXIF", body) ? result : 0;
}

int32_t PLG_CDECL pisvc_ExifSet(char* markup, int32_t sz_mk, const void* exif, int32_t sz_ex) {
  if (!markup || !exif) return 0;
  int32_t result = 0;
  auto body = [&](core_MarkupFromEXIF_t fn) { result = fn(markup, sz_mk, exif, sz_ex); };
  return call_core<core_MarkupFromEXIF_t>("core_MarkupFromEXIF", body) ? result : 0;
}
