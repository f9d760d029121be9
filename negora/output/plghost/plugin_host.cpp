// The plug-in host's state: its lock, the three extension tables and their persistence, the plug-in
// list and the blacklist. Only the saving table is ever consulted or changed; the other two are kept
// and stored back as they were.
//
// The extension tables come back from the data folder, which every user may write. A path read from
// them is therefore never loaded as it stands: it must resolve to a file inside the program's own
// plugins folder, otherwise the row is ignored and the plug-ins are searched instead.
#include "negora/output/plghost/plugin_host.h"

#include <cwchar>

#include "negora/output/hostsvc/pistore.h"
#include "negora/output/plghost/plugin_host_internal.h"
#include "negora/output/plghost/plugin_table.h"
#include "shared/folder.h"
#include "shared/path.h"

namespace {

enum { kTableLoad, kTableSave, kTableTransform, kTableCount };
const wchar_t* const kTableNames[kTableCount] = {L"_$pf.flt_load.4.49.01", L"_$pf.flt_save.4.49.01",
                                                 L"_$pf.flt_xfrm.4.49.01"};

CRITICAL_SECTION g_lock;
int g_users = 0;
PlgTable g_tables[kTableCount];
PlgList g_list;
PlgBlacklist g_blacklist;
bool g_blacklist_ready = false;
wchar_t g_plugins[MAX_PATH];
wchar_t g_test_plugins[MAX_PATH];
wchar_t g_test_data[MAX_PATH];
TickClock g_tick = nullptr;
uint32_t g_test_hour = 0;

// The table operations run under the lock once the host has started; before that (a test calling
// in directly) there is only the calling thread.
void lock() {
  if (g_users > 0) EnterCriticalSection(&g_lock);
}
void unlock() {
  if (g_users > 0) LeaveCriticalSection(&g_lock);
}

uint32_t current_hour() {
  if (g_test_hour) return g_test_hour;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return plg_HourOf((uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}

void load_tables() {
  const uint32_t hour = current_hour();
  for (int i = 0; i < kTableCount; ++i) {
    PlgTable* table = &g_tables[i];
    const int32_t got = pistore_PermRead(kTableNames[i], table, int32_t(sizeof *table));
    if (got != int32_t(sizeof *table) || !plg_TableCurrent(table, hour)) ZeroMemory(table, sizeof *table);
  }
}

void store_tables() {
  const uint32_t hour = current_hour();
  for (int i = 0; i < kTableCount; ++i) {
    g_tables[i].hour = hour;
    pistore_PermWrite(kTableNames[i], &g_tables[i], int32_t(sizeof g_tables[i]));
  }
}

// A built-in row's file, looked for in the plugins folder and one and two folders below it.
void find_builtin(const wchar_t* file, wchar_t* path, void*) {
  static const wchar_t* const kPatterns[] = {L"%ls\\%ls", L"%ls\\*\\%ls", L"%ls\\*\\*\\%ls"};
  path[0] = 0;
  for (const wchar_t* form : kPatterns) {
    wchar_t pattern[MAX_PATH * 2];
    if (_snwprintf(pattern, MAX_PATH * 2, form, plg_PluginFolder(), file) < 0) continue;
    pattern[MAX_PATH * 2 - 1] = 0;
    if (path_ResolvePattern(pattern, path)) return;
  }
  path[0] = 0;
}

// The saving table, built from the built-in rows on first use when it was not taken from the store.
PlgTable* save_table() {
  PlgTable* table = &g_tables[kTableSave];
  if (table->magic != kPlgTableMagic) plg_TableBuild(table, find_builtin, nullptr);
  return table;
}

void blacklist_ready() {
  if (g_blacklist_ready) return;
  wchar_t file[MAX_PATH] = L"";
  if (g_test_data[0]) {
    lstrcpynW(file, g_test_data, MAX_PATH);
  } else if (!folder_Data(file)) {
    file[0] = 0;
  }
  if (file[0] && !path_Join(file, L"plugin_blacklist.txt")) file[0] = 0;
  plg_BlacklistInit(&g_blacklist, file);
  g_blacklist_ready = true;
}

bool banned_for_list(const wchar_t* path, void*) { return plg_IsBanned(path); }

void forget_state() {
  ZeroMemory(g_tables, sizeof g_tables);
  plg_ListFree(&g_list);
  if (g_blacklist_ready) plg_BlacklistFree(&g_blacklist);
  g_blacklist_ready = false;
  g_plugins[0] = 0;
}

}  // namespace

uint32_t plg_Now() { return g_tick ? g_tick() : GetTickCount(); }

const wchar_t* plg_PluginFolder() {
  if (g_plugins[0]) return g_plugins;
  if (g_test_plugins[0]) {
    lstrcpynW(g_plugins, g_test_plugins, MAX_PATH);
    return g_plugins;
  }
  wchar_t program[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, program, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return g_plugins;
  wchar_t* cut = wcsrchr(program, L'\\');
  if (!cut) return g_plugins;
  *cut = 0;
  if (path_Join(program, L"Plugins")) lstrcpynW(g_plugins, program, MAX_PATH);
  return g_plugins;
}

const PlgList* plg_CurrentList() {
  const wchar_t* folder = plg_PluginFolder();
  if (folder[0]) {
    plg_ListRefresh(&g_list, folder, banned_for_list, nullptr, plg_Now());
  } else {
    plg_ListFree(&g_list);
  }
  return &g_list;
}

int plg_Startup() {
  if (g_users++ == 0) {
    InitializeCriticalSectionAndSpinCount(&g_lock, 4000);
    EnterCriticalSection(&g_lock);
    load_tables();
    LeaveCriticalSection(&g_lock);
  }
  return 1;
}

int plg_Shutdown() {
  if (g_users <= 0) return 1;
  EnterCriticalSection(&g_lock);
  store_tables();
  LeaveCriticalSection(&g_lock);
  if (--g_users == 0) DeleteCriticalSection(&g_lock);
  return 1;
}

int plg_LookupSaver(const wchar_t* extension, wchar_t* path) {
  if (!path) return 0;
  path[0] = 0;
  if (!extension) return 0;
  wchar_t stored[kPlgPathChars];
  lock();
  const int found = plg_TableLookup(save_table(), extension, stored);
  unlock();
  if (!found || plg_IsBanned(stored)) return 0;
  if (!plg_ResolveInside(stored, plg_PluginFolder(), path)) return 0;
  if (plg_IsBanned(path)) {
    path[0] = 0;
    return 0;
  }
  return 1;
}

int plg_RememberSaver(const wchar_t* extension, const wchar_t* path) {
  lock();
  const int done = plg_TableRemember(save_table(), extension, path, current_hour());
  unlock();
  return done;
}

bool plg_IsBanned(const wchar_t* path) {
  blacklist_ready();
  return plg_BlacklistHas(&g_blacklist, path, plg_Now());
}

int plg_Ban(const wchar_t* path) {
  blacklist_ready();
  return plg_BlacklistAdd(&g_blacklist, path, plg_Now());
}

void plg_SetTestFolders(const wchar_t* plugins, const wchar_t* data) {
  lock();
  forget_state();
  lstrcpynW(g_test_plugins, plugins ? plugins : L"", MAX_PATH);
  lstrcpynW(g_test_data, data ? data : L"", MAX_PATH);
  unlock();
}

void plg_SetClock(TickClock clock) { g_tick = clock; }

void plg_SetTestHour(uint32_t hour) { g_test_hour = hour; }
