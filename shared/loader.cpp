// The DLL search of the suite's programs, restricted to the system folder.
#include "shared/loader.h"

bool loader_RestrictSearch() {
  SetDllDirectoryW(L"");
  // Present from Windows 8 on, and on Windows 7 with its loader update: asked for by name.
  using SetDefaultDirs = BOOL(WINAPI*)(DWORD);
  auto set = reinterpret_cast<SetDefaultDirs>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
  return set && set(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

HMODULE loader_LoadSystem(const wchar_t* name) {
  if (!name || !*name) return nullptr;
  return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}
