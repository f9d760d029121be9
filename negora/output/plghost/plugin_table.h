// The plug-in host's bookkeeping that needs no system: the message a save's result code gives, and
// the extension tables that remember which plug-in serves which extension (17288 bytes, also their
// stored form). Pure code.
#pragma once

#include <cstdint>

constexpr int kPlgMessageChars = 256;
constexpr uint32_t kPlgTableMagic = 0x8EF3A671;
constexpr int kPlgTableEntries = 32;
constexpr int kPlgExtensionChars = 10;
constexpr int kPlgPathChars = 260;

// The message of a result code: its line, then "\n\nReporting Module: %s" with the file-name part of
// a module path longer than two characters, then "\n\nHint: \n%s" with a non-empty hint; all of it cut
// to 255 characters and the zero. The length written.
int plg_ResultMessage(int32_t code, const wchar_t* module, const wchar_t* hint, wchar_t* dst);
// The line of a result code alone (the host's own words; "%i" for a count above 1 is filled in).
void plg_ResultLine(int32_t code, wchar_t* dst, int capacity);

#pragma pack(push, 1)
struct PlgTableEntry {
  uint16_t extension[kPlgExtensionChars];  // with its dot, NUL-terminated
  uint16_t path[kPlgPathChars];
};
struct PlgTable {
  uint32_t magic;  // kPlgTableMagic once built
  uint32_t hour;   // UTC hours since 1601 when stamped
  PlgTableEntry entries[kPlgTableEntries];
};
#pragma pack(pop)
static_assert(sizeof(PlgTable) == 17288);

// The hour stamp of a file time (100 ns units since 1601).
uint32_t plg_HourOf(uint64_t file_time);
// A stored table is taken as it is when it carries the magic and the current hour.
bool plg_TableCurrent(const PlgTable* table, uint32_t hour);

// The saving table's built-in rows (".bmp=fxmod01.dll" ...), in their order; null past the last.
const wchar_t* plg_BuiltInRow(int index);

// Builds the table from the built-in rows: each row's file is looked for by `find` (which receives
// the file name and fills the resolved path, 260 characters, or leaves it empty); the extension and
// the path (empty when not found) are stored, then the magic.
void plg_TableBuild(PlgTable* table, void (*find)(const wchar_t* file, wchar_t* path, void* context), void* context);
// The path of the first entry with the extension (compared without regard to case) into path (260
// characters). 1 when that entry has a path, 0 otherwise (path empty).
int plg_TableLookup(const PlgTable* table, const wchar_t* extension, wchar_t* path);
// Remembers that `path` saves `extension` (at most 9 characters, stored lower-cased): never for
// ".jpg"; every entry of that extension gets the path, or, when there is none, the entries move down
// one place (the last is dropped) and the new one goes first. The stamp is renewed. 1 remembered.
int plg_TableRemember(PlgTable* table, const wchar_t* extension, const wchar_t* path, uint32_t hour);
