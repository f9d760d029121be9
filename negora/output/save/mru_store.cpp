// The recent-files store: the in-memory list of 16 entries, mru_list.bin in Negora's data folder,
// and the functions the develop session (mru_Add) and the shell's menus (mru_Load, mru_Clear,
// mru_Path, mru_Thumbnail) call. The list is read again before every change, so that several
// Negoras share one list; a file of another version or size counts as an empty list.
#include <windows.h>

#include <cstring>

#include "negora/output/save/mru.h"
#include "negora/output/save/save.h"
#include "shared/datafile.h"
#include "shared/folder.h"
#include "shared/path.h"

static_assert(sizeof(wchar_t) == sizeof(uint16_t), "paths are stored as UTF-16");

constexpr int kRetryMs = 100;
constexpr int kClearTries = 10;
static const wchar_t kFileName[] = L"mru_list.bin";

static MruList g_list;
static wchar_t g_folder[MAX_PATH];  // test-only override of the data folder

// The list file's path: <data folder>\Negora\mru_list.bin. False when it cannot be formed.
static bool list_path(wchar_t* path) {
  if (g_folder[0]) {
    lstrcpynW(path, g_folder, MAX_PATH);
  } else if (!folder_Data(path) || !path_Join(path, L"Negora")) {
    return false;
  }
  return path_Join(path, kFileName) != nullptr;
}

static bool read_exactly(HANDLE file, void* data, DWORD size) {
  DWORD got = 0;
  return ReadFile(file, data, size, &got, nullptr) && got == size;
}

static void empty_list() { memset(&g_list, 0, sizeof g_list); }

// Writes the version and the 16 entries as a new file opened up to all users. True when every byte was
// written and the file took the list's name.
static bool store_list() {
  wchar_t path[MAX_PATH];
  if (!list_path(path)) return false;
  static unsigned char bytes[sizeof(uint32_t) + sizeof(MruList)];
  const uint32_t version = kMruVersion;
  memcpy(bytes, &version, sizeof version);
  memcpy(bytes + sizeof version, &g_list, sizeof g_list);
  return datafile_Write(path, bytes, sizeof bytes, true);
}

void mru_SetFolder(const wchar_t* folder) { lstrcpynW(g_folder, folder ? folder : L"", MAX_PATH); }

int mru_Add(const wchar_t* path, Surface* image) {
  if (!path) return 0;
  const int length = lstrlenW(path);
  if (length < 3 || length > MAX_PATH - 1 || !path_IsFile(path) || path_IsTempFile(path)) return 0;
  if (mru_IsShelloutPath(reinterpret_cast<const uint16_t*>(path))) return 0;

  mru_Load();
  int found = -1;
  for (int i = 0; i < kMruCount && found < 0; ++i) {
    const wchar_t* entry = reinterpret_cast<const wchar_t*>(g_list.entries[i].path);
    if (entry[0] && lstrcmpiW(entry, path) == 0) found = i;
  }
  mru_PutFirst(&g_list, found, reinterpret_cast<const uint16_t*>(path));
  if (image && surface_check(image)) mru_DrawThumbnail(&g_list.entries[0], image);
  return store_list() ? 1 : 0;
}

int mru_Load() {
  empty_list();
  wchar_t path[MAX_PATH];
  if (!list_path(path)) return 0;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // No file (no photo opened yet) is an empty list at once: the File menu loads the list every
    // time it opens. Otherwise another Negora may be writing it right now.
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return 0;
    Sleep(kRetryMs);
    file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
  }
  LARGE_INTEGER size = {};
  uint32_t version = 0;
  const bool ok = GetFileSizeEx(file, &size) && size.QuadPart == LONGLONG(kMruFileBytes) &&
                  read_exactly(file, &version, sizeof version) && version == kMruVersion &&
                  read_exactly(file, &g_list, sizeof g_list);
  CloseHandle(file);
  if (!ok) {
    // Half a list is no list: whatever a short read left behind goes.
    empty_list();
    return 0;
  }
  // Paths from the file are cut where the buffer ends, so that every reader finds a terminator.
  for (MruEntry& e : g_list.entries) e.path[kMruPathChars - 1] = 0;
  return 1;
}

int mru_Clear() {
  empty_list();
  wchar_t path[MAX_PATH];
  if (!list_path(path)) return 0;
  for (int attempt = 0; attempt < kClearTries; ++attempt) {
    if (datafile_Delete(path)) return 1;
    // A linked folder stays refused; a busy file may be free a moment later.
    if (GetLastError() == kDataFileLinked) return 0;
    Sleep(kRetryMs);
  }
  return 0;
}

const wchar_t* mru_Path(int index) {
  if (index < 0 || index >= kMruCount) return nullptr;
  return reinterpret_cast<const wchar_t*>(g_list.entries[index].path);
}

const uint32_t* mru_Thumbnail(int index) {
  if (index < 0 || index >= kMruCount) return nullptr;
  return g_list.entries[index].thumb;
}
