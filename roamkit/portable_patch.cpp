// Adjusting a copied program for portable use: the portable mark (a custom resource that the
// program finds on itself at start) and the run level of its application manifest, rewritten from
// "requireAdministrator" to "asInvoker" without changing the manifest's length. Only copies are ever
// passed here; the installed files are never touched.
#include "roamkit/wiz.h"

#include <cstring>

#include "shared/portable.h"

namespace {

// The content of the mark; programs only look for the resource itself.
const char kMarkData[] = "Tessaro portable copy";

// The quoted run level and its replacement of the same length: the new level and blanks.
const char kRequireAdmin[] = "\"requireAdministrator\"";
const char kAsInvoker[] = "\"asInvoker\"           ";
static_assert(sizeof kRequireAdmin == 23 && sizeof kAsInvoker == 23, "22 bytes each");

constexpr WORD kManifestLanguage = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);  // 1033
constexpr WORD kNeutralLanguage = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);      // 0

}  // namespace

static bool write_mark(const wchar_t* path) {
  HANDLE update = BeginUpdateResourceW(path, FALSE);
  if (!update) return false;
  if (!UpdateResourceW(update, kPortableMarkType, kPortableMarkName, kNeutralLanguage, const_cast<char*>(kMarkData),
                       sizeof kMarkData)) {
    EndUpdateResourceW(update, TRUE);
    return false;
  }
  return EndUpdateResourceW(update, FALSE) != 0;
}

// The manifest (type 24, id 1) read without running any of the file's code, in a zero-terminated
// buffer from GlobalAlloc that the caller frees; null when the file cannot be opened or has none.
static char* read_manifest(const wchar_t* path, DWORD* size) {
  HMODULE module = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return nullptr;
  char* copy = nullptr;
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
  DWORD bytes = found ? SizeofResource(module, found) : 0;
  HGLOBAL loaded = bytes ? LoadResource(module, found) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (data) copy = static_cast<char*>(GlobalAlloc(GPTR, bytes + 1));
  if (copy) {
    memcpy(copy, data, bytes);
    *size = bytes;
  }
  FreeLibrary(module);
  return copy;
}

static char* find_bytes(char* data, size_t size, const char* what, size_t whatSize) {
  if (size < whatSize) return nullptr;
  for (size_t i = 0; i + whatSize <= size; ++i)
    if (memcmp(data + i, what, whatSize) == 0) return data + i;
  return nullptr;
}

static bool write_manifest(const wchar_t* path, char* manifest, DWORD size) {
  HANDLE update = BeginUpdateResourceW(path, FALSE);
  if (!update) return false;
  bool ok = UpdateResourceW(update, RT_MANIFEST, MAKEINTRESOURCEW(1), kManifestLanguage, manifest, size) &&
            UpdateResourceW(update, RT_MANIFEST, MAKEINTRESOURCEW(1), kNeutralLanguage, manifest, size);
  if (!ok) {
    EndUpdateResourceW(update, TRUE);
    return false;
  }
  return EndUpdateResourceW(update, FALSE) != 0;
}

bool wiz_AdjustCopy(const wchar_t* programPath) {
  if (!programPath || !programPath[0]) return false;
  // The mark goes first: the manifest update below keeps every other resource.
  if (!write_mark(programPath)) return false;

  DWORD size = 0;
  char* manifest = read_manifest(programPath, &size);
  if (!manifest) return false;
  bool ok = true;
  if (char* level = find_bytes(manifest, size, kRequireAdmin, sizeof kRequireAdmin - 1)) {
    memcpy(level, kAsInvoker, sizeof kAsInvoker - 1);
    ok = write_manifest(programPath, manifest, size);
  }
  GlobalFree(manifest);
  return ok;
}
