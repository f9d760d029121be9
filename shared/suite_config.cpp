// The suite configuration record. Every user of a field calls suite_ReadConfig first; reads within
// 2 seconds of the last good one reuse its copy, so a change by the settings tool shows within 2 s
// without rereading the file for every use.
#include "shared/suite_config.h"

#include <windows.h>

#include <cstring>

#include "shared/folder.h"
#include "shared/path.h"

namespace {

constexpr ULONGLONG kCacheMs = 2000;
constexpr wchar_t kFileName[] = L"suite_config.bin";

SuiteConfig g_live;
SuiteConfig g_cached;
ULONGLONG g_cached_at = 0;

}  // namespace

static bool good(const SuiteConfig& c) { return c.tag == kSuiteConfigTag && c.size == kSuiteConfigSize; }

// Reads the file into the cache; false when it is missing, malformed or short.
static bool load_file() {
  wchar_t path[MAX_PATH];
  if (!folder_Data(path) || !path_Join(path, kFileName)) return false;
  HANDLE file =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  SuiteConfig fresh{};
  DWORD got = 0;
  bool ok = ::ReadFile(file, &fresh, 8, &got, nullptr) && got == 8 && good(fresh);
  if (ok) {
    ok = SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 && ::ReadFile(file, &fresh, sizeof fresh, &got, nullptr) &&
         got == sizeof fresh;
  }
  CloseHandle(file);
  if (!ok) return false;
  g_cached = fresh;
  g_cached_at = GetTickCount64();
  return true;
}

int suite_ReadConfig() {
  memset(&g_live, 0, sizeof g_live);
  bool fresh = good(g_cached) && GetTickCount64() - g_cached_at < kCacheMs;
  if (!fresh && !load_file()) return 0;
  g_live = g_cached;
  // The folder text is used as a C string: never trust the file to terminate it.
  g_live.tempFolder[63] = 0;
  return 1;
}

const SuiteConfig* suite_Config() { return &g_live; }

void suite_ForgetConfig() {
  memset(&g_cached, 0, sizeof g_cached);
  g_cached_at = 0;
}
