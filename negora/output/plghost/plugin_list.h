// The plug-in host's view of the plugins folder: the list of plug-in DLLs found under it, the banned
// plug-ins of the blacklist file, and the checks that decide whether a path may be loaded at all.
#pragma once

#include <windows.h>

#include <cstdint>

// --- the plug-in list -------------------------------------------------------------------------------

constexpr int kPlgListEntries = 1040;
constexpr uint32_t kPlgListRefreshMs = 30000;

// Full paths of the DLLs under the plugins folder: offsets (in characters) into a pool of
// NUL-terminated paths, and the tick count at which it was filled.
struct PlgList {
  uint32_t offsets[kPlgListEntries];
  int count;
  wchar_t* pool;         // HeapAlloc'ed; 16 KiB first, grown to 1.5 times the needed size
  uint32_t pool_chars;   // capacity of the pool in characters
  uint32_t used_chars;   // characters in use
  uint32_t filled_tick;  // when it was filled; 0 = never
};

// Tells whether a path is banned (the blacklist); context is the caller's.
typedef bool (*PlgBannedFn)(const wchar_t* path, void* context);

// Fills the list from folder: every file named *.dll (any letter case) in it and in its sub-folders
// down to depth 5 (the folder itself is depth 0), skipping ".", "..", "Thumbs.db", "desktop.ini" and
// "$RECYCLE.BIN" (any letter case) and the paths that banned (may be null) rejects. now is the tick
// count to record. Returns the number of paths.
int plg_ListFill(PlgList* list, const wchar_t* folder, PlgBannedFn banned, void* context, uint32_t now);
// Refills when the list is empty or was filled more than 30 s before now. Returns the number of paths.
int plg_ListRefresh(PlgList* list, const wchar_t* folder, PlgBannedFn banned, void* context, uint32_t now);
// The path at index, null outside 0..count-1.
const wchar_t* plg_ListPath(const PlgList* list, int index);
// Frees the pool and empties the list.
void plg_ListFree(PlgList* list);

// --- the blacklist ----------------------------------------------------------------------------------

constexpr uint32_t kPlgBlacklistReloadMs = 15000;

// The text of "plugin_blacklist.txt" as last read, and when.
struct PlgBlacklist {
  wchar_t file[MAX_PATH];  // the blacklist file's full path
  wchar_t* text;           // GlobalAlloc'ed (text_ReadFile), null when the file is missing
  uint32_t read_tick;      // 0 = never read
};

// Sets the file (the caller passes <data folder>\plugin_blacklist.txt) and forgets the text.
void plg_BlacklistInit(PlgBlacklist* list, const wchar_t* file);
// True when path occurs anywhere in the text (case-sensitive). The file is read again first when it
// was read more than 15 s before now (or never); a missing file bans nothing.
bool plg_BlacklistHas(PlgBlacklist* list, const wchar_t* path, uint32_t now);
// Bans path: nothing when it is already in the text; otherwise the text, trimmed of blanks, tabs and
// line breaks at both ends, gets CR LF and the path (the path alone when it was empty), is trimmed
// again and written (UTF-8 when every character is below 256, else UTF-16LE with a byte-order mark);
// an empty result deletes the file. The new file's access list grants "Authenticated Users"
// 0x1FFFFF and "Users" 0xC0020000 before it replaces the old one, and the reload time becomes now. 1 when the file holds the ban.
int plg_BlacklistAdd(PlgBlacklist* list, const wchar_t* path, uint32_t now);
// Frees the text.
void plg_BlacklistFree(PlgBlacklist* list);

// --- where a plug-in may come from ------------------------------------------------------------------

// The final form of path (full, "." and ".." resolved, links and junctions followed, short names
// made long, no "\\?\" prefix) when it names an existing file that lies inside folder (itself taken
// in its final form); 1 and resolved (260 characters) filled, else 0 and resolved empty. A sibling
// whose name merely starts like folder ("Plugins2") is not inside.
int plg_ResolveInside(const wchar_t* path, const wchar_t* folder, wchar_t* resolved);
// Loads the DLL at the full path with the search for its dependencies limited to its own folder and
// the system folder (never the current folder), and without the system's error boxes. Null on failure.
HMODULE plg_LoadModule(const wchar_t* path);
