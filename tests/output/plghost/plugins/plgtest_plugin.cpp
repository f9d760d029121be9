// A file-format plug-in for the host's tests. Its behaviour comes from the environment variable
// PLGTEST_<name> (name set at build time), read at each call, as blank-separated key=value words:
//   ext=.png      the extension it claims (any other gets no answer); sys=N claims ".sys" at score N
//   score=N       its score: level_image = min(N, 255), the rest in level_layer and level_other
//   result=N      what flt_SaveImage returns (default 1)
//   hint=text     passed to set_err_info before returning (blanks as "_")
//   fault=1       flt_SaveImage writes through a null pointer
//   faultfile=P   the same while the file P exists (the last word: P runs to the end, blanks included)
// When PLGTEST_<name>_LEFT holds a number, only that many more checks are answered (it counts down),
// so that a plug-in can accept when it is listed and refuse when it is called.
// On success it writes the file: a line "plgtest <name> <width>x<height> meta=<size>" and the
// selected layer's pixels, row by row. When PLGTEST_<name>_MARK names a file, loading the DLL appends
// "loaded" to it (to tell whether the host ever loaded it), and each call of flt_SaveImage "called".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "negora/output/plugin_api.h"

#ifndef PLGTEST_NAME
#error PLGTEST_NAME must name the variant
#endif
#define PLGTEST_WIDEN2(x) L##x
#define PLGTEST_WIDEN(x) PLGTEST_WIDEN2(x)

namespace {

void read_config(wchar_t* config, int capacity, const wchar_t* suffix);

// Appends a line to the file that PLGTEST_<name>_MARK names, if any.
void mark(const char* line) {
  wchar_t file[MAX_PATH];
  read_config(file, MAX_PATH, L"_MARK");
  if (!file[0]) return;
  HANDLE f = CreateFileW(file, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(f, line, DWORD(strlen(line)), &written, nullptr);
  CloseHandle(f);
}

void read_config(wchar_t* config, int capacity, const wchar_t* suffix) {
  wchar_t name[64];
  _snwprintf(name, 64, L"PLGTEST_%ls%ls", PLGTEST_WIDEN(PLGTEST_NAME), suffix);
  name[63] = 0;
  const DWORD n = GetEnvironmentVariableW(name, config, DWORD(capacity));
  if (n == 0 || n >= DWORD(capacity)) config[0] = 0;
}

// The value of key in the configuration into value (up to the next blank); false when absent.
bool value_of(const wchar_t* config, const wchar_t* key, wchar_t* value, int capacity, bool to_end = false) {
  const size_t length = wcslen(key);
  for (const wchar_t* at = config; (at = wcsstr(at, key)) != nullptr; at += length) {
    if ((at != config && at[-1] != L' ') || at[length] != L'=') continue;
    const wchar_t* start = at + length + 1;
    int n = 0;
    while (start[n] && (to_end || start[n] != L' ') && n < capacity - 1) {
      value[n] = start[n];
      ++n;
    }
    value[n] = 0;
    return true;
  }
  return false;
}

int int_of(const wchar_t* config, const wchar_t* key, int fallback) {
  wchar_t value[32];
  return value_of(config, key, value, 32) ? _wtoi(value) : fallback;
}

[[maybe_unused]] void set_levels(flt_CHECK_S* check, int score) {
  check->level_image = uint8_t(score > 255 ? 255 : score);
  score -= check->level_image;
  check->level_layer = uint8_t(score > 255 ? 255 : score);
  score -= check->level_layer;
  check->level_other = uint8_t(score > 255 ? 255 : score);
}

}  // namespace

extern "C" __declspec(dllexport) int32_t __cdecl flt_SaveImage(flt_IMAGE_S* image) {
  mark("called\n");
  wchar_t config[512];
  read_config(config, 512, L"");
  wchar_t fault_file[MAX_PATH];
  const bool fault_now = value_of(config, L"faultfile", fault_file, MAX_PATH, true) &&
                         GetFileAttributesW(fault_file) != INVALID_FILE_ATTRIBUTES;
  if (int_of(config, L"fault", 0) || fault_now) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  }
  wchar_t hint[256];
  if (value_of(config, L"hint", hint, 256)) {
    for (wchar_t* c = hint; *c; ++c)
      if (*c == L'_') *c = L' ';
    image->set_err_info(image, hint);
  }
  const int result = int_of(config, L"result", 1);
  if (result < 1) return result;

  HANDLE file = CreateFileW(image->file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return PLUGIN_ERR_FILE_OPEN_W;
  const int32_t meta = image->meta_read(image, nullptr);
  char line[128];
  const int n = snprintf(line, sizeof line, "plgtest %ls %ux%u meta=%d\n", PLGTEST_WIDEN(PLGTEST_NAME), image->width,
                         image->height, int(meta));
  DWORD written = 0;
  bool ok = WriteFile(file, line, DWORD(n), &written, nullptr) && written == DWORD(n);
  for (uint32_t y = 0; ok && y < image->height; ++y) {
    const DWORD bytes = image->width * 4;
    ok = WriteFile(file, image->lp_pix + size_t(y) * image->pitch, bytes, &written, nullptr) && written == bytes;
  }
  CloseHandle(file);
  return ok ? result : PLUGIN_ERR_FILE_WRITE;
}

#ifndef PLGTEST_NO_CHECK
extern "C" __declspec(dllexport) int32_t __cdecl flt_CheckSave(flt_CHECK_S* check) {
  wchar_t config[512];
  read_config(config, 512, L"");
  wchar_t extension[40];
  for (int i = 0; i < 32; ++i) extension[i] = wchar_t(check->extension[i]);
  extension[32] = 0;
  if (lstrcmpW(extension, L".sys") == 0) {
    const int sys = int_of(config, L"sys", 0);
    if (sys <= 0) return 0;
    set_levels(check, sys);
    return 1;
  }
  wchar_t claimed[40];
  if (!value_of(config, L"ext", claimed, 40) || lstrcmpW(claimed, extension) != 0) return 0;
  wchar_t left[16];
  read_config(left, 16, L"_LEFT");
  if (left[0]) {
    const int n = _wtoi(left);
    if (n <= 0) return 0;
    wchar_t name[64], count[16];
    _snwprintf(name, 64, L"PLGTEST_%ls_LEFT", PLGTEST_WIDEN(PLGTEST_NAME));
    name[63] = 0;
    _snwprintf(count, 16, L"%d", n - 1);
    count[15] = 0;
    SetEnvironmentVariableW(name, count);
  }
  set_levels(check, int_of(config, L"score", 100));
  return 1;
}
#endif

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) mark("loaded\n");
  return TRUE;
}
