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

SuiteConfig live;
SuiteConfig cached;
ULONGLONG cachedAt = 0;

}  // namespace

static bool Good(const SuiteConfig& c) { return c.tag == kSuiteConfigTag && c.size == kSuiteConfigSize; }

// Reads the file into the cache; false when it is missing, malformed or short.
static bool LoadFile() {
  wchar_t path[MAX_PATH];
  if (!folder_Data(path) || !path_Join(path, kFileName)) return false;
  HANDLE file =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  SuiteConfig fresh{};
  DWORD got = 0;
  bool ok = ::ReadFile(file, &fresh, 8, &got, nullptr) && got == 8 && Good(fresh);
  if (ok) {
    ok = SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 && ::ReadFile(file, &fresh, sizeof fresh, &got, nullptr) &&
         got == sizeof fresh;
  }
  CloseHandle(file);
  if (!ok) return false;
  cached = fresh;
  cachedAt = GetTickCount64();
  return true;
}

int suite_ReadConfig() {
  memset(&live, 0, sizeof live);
  bool fresh = Good(cached) && GetTickCount64() - cachedAt < kCacheMs;
  if (!fresh && !LoadFile()) return 0;
  live = cached;
  // The folder text is used as a C string: never trust the file to terminate it.
  live.tempFolder[63] = 0;
  return 1;
}

const SuiteConfig* suite_Config() { return &live; }

void suite_ForgetConfig() {
  memset(&cached, 0, sizeof cached);
  cachedAt = 0;
}
