// Random bytes through the system's generator in advapi32 (a DLL every program loads from the
// system folder anyway), so that no program imports a further DLL for them.
#include "shared/random.h"

#include <windows.h>
#include <ntsecapi.h>

#include <cstdint>
#include <cwchar>

bool random_Bytes(void* bytes, size_t size) {
  if (!bytes) return false;
  auto* p = static_cast<unsigned char*>(bytes);
  while (size > 0) {
    const ULONG chunk = size > 0x10000 ? 0x10000 : static_cast<ULONG>(size);
    if (!RtlGenRandom(p, chunk)) return false;
    p += chunk;
    size -= chunk;
  }
  return true;
}

bool random_Name(wchar_t* dst, size_t capacity, const wchar_t* prefix, const wchar_t* suffix) {
  if (!dst || capacity == 0) return false;
  dst[0] = 0;
  uint64_t value = 0;
  if (!random_Bytes(&value, sizeof value)) return false;
  const int n = _snwprintf(dst, capacity, L"%s%016llx%s", prefix ? prefix : L"", static_cast<unsigned long long>(value),
                           suffix ? suffix : L"");
  if (n < 0 || static_cast<size_t>(n) >= capacity) {
    dst[0] = 0;
    return false;
  }
  return true;
}
