// The plug-in list: the DLLs found under the plugins folder, kept as offsets into one growing pool of
// paths so that a thousand long paths cost one allocation. The plugins folder is outside input: a
// path that does not fit 259 characters is skipped whole, never cut (a cut path would name another
// file), and the walk stops five folders down so that a deep or looping tree cannot hold the host.
#include "negora/output/plghost/plugin_list.h"

#include <cwchar>

#include "shared/str.h"

namespace {

constexpr int kMaxDepth = 5;
constexpr uint32_t kFirstPoolChars = 16 * 1024 / sizeof(wchar_t);
constexpr int kPathChars = MAX_PATH;  // 259 characters and the terminator

// Names that are never plug-ins nor folders worth searching.
constexpr const wchar_t* kSkipNames[] = {L".", L"..", L"Thumbs.db", L"desktop.ini", L"$RECYCLE.BIN"};

struct Walk {
  PlgList* list;
  PlgBannedFn banned;
  void* context;
};

}  // namespace

static bool same_no_case(const wchar_t* a, const wchar_t* b) {
  return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

static bool skipped_name(const wchar_t* name) {
  for (const wchar_t* skip : kSkipNames) {
    if (same_no_case(name, skip)) return true;
  }
  return false;
}

// ".dll" as the last four characters, in any letter case ("x.dll.txt" and "x.dlls" are not DLLs).
static bool is_dll_name(const wchar_t* name) {
  size_t len = wcslen(name);
  return len >= 4 && same_no_case(name + len - 4, L".dll");
}

// Makes room for chars more characters in the pool: 16 KiB at first, then 1.5 times what is needed.
static bool pool_reserve(PlgList* list, uint32_t chars) {
  uint64_t needed = uint64_t(list->used_chars) + chars;
  if (list->pool && needed <= list->pool_chars) return true;
  uint64_t capacity = list->pool ? needed + needed / 2 : kFirstPoolChars;
  if (capacity < needed) capacity = needed + needed / 2;
  if (capacity > 0x3FFFFFFF) return false;
  size_t bytes = size_t(capacity) * sizeof(wchar_t);
  void* grown =
      list->pool ? HeapReAlloc(GetProcessHeap(), 0, list->pool, bytes) : HeapAlloc(GetProcessHeap(), 0, bytes);
  if (!grown) return false;
  list->pool = static_cast<wchar_t*>(grown);
  list->pool_chars = uint32_t(capacity);
  return true;
}

static void add_path(Walk* walk, const wchar_t* path) {
  PlgList* list = walk->list;
  if (list->count >= kPlgListEntries) return;
  if (walk->banned && walk->banned(path, walk->context)) return;
  uint32_t chars = uint32_t(wcslen(path)) + 1;
  if (!pool_reserve(list, chars)) return;
  wmemcpy(list->pool + list->used_chars, path, chars);
  list->offsets[list->count++] = list->used_chars;
  list->used_chars += chars;
}

static void walk_folder(Walk* walk, const wchar_t* folder, int depth) {
  wchar_t pattern[kPathChars];
  if (!str_Copy(pattern, folder) || !str_Append(pattern, L"\\*.*")) return;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(pattern, &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (walk->list->count >= kPlgListEntries) break;
    if (skipped_name(found.cFileName)) continue;
    wchar_t path[kPathChars];
    if (!str_Copy(path, folder) || !str_Append(path, L"\\") || !str_Append(path, found.cFileName)) continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (depth + 1 <= kMaxDepth) walk_folder(walk, path, depth + 1);
    } else if (is_dll_name(found.cFileName)) {
      add_path(walk, path);
    }
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

int plg_ListFill(PlgList* list, const wchar_t* folder, PlgBannedFn banned, void* context, uint32_t now) {
  if (!list) return 0;
  list->count = 0;
  list->used_chars = 0;
  list->filled_tick = now;
  if (!folder || !*folder) return 0;

  // The folder without trailing separators, so that the paths read "<folder>\name".
  wchar_t root[kPathChars];
  if (!str_Copy(root, folder)) return 0;
  size_t len = wcslen(root);
  while (len > 0 && (root[len - 1] == L'\\' || root[len - 1] == L'/')) root[--len] = 0;
  if (len == 0) return 0;

  Walk walk = {list, banned, context};
  walk_folder(&walk, root, 0);
  return list->count;
}

int plg_ListRefresh(PlgList* list, const wchar_t* folder, PlgBannedFn banned, void* context, uint32_t now) {
  if (!list) return 0;
  // Unsigned difference: right across the tick count's wrap after 49.7 days.
  bool stale = list->count == 0 || list->filled_tick == 0 || now - list->filled_tick > kPlgListRefreshMs;
  return stale ? plg_ListFill(list, folder, banned, context, now) : list->count;
}

const wchar_t* plg_ListPath(const PlgList* list, int index) {
  if (!list || !list->pool || index < 0 || index >= list->count) return nullptr;
  return list->pool + list->offsets[index];
}

void plg_ListFree(PlgList* list) {
  if (!list) return;
  if (list->pool) HeapFree(GetProcessHeap(), 0, list->pool);
  list->pool = nullptr;
  list->pool_chars = 0;
  list->used_chars = 0;
  list->count = 0;
  list->filled_tick = 0;
}
