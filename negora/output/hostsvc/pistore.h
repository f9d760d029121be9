// The state store that the plug-in host offers its plug-ins: a temporary store of named byte blocks
// in memory for the life of the process (pistore.cpp, pure code), and a permanent store of one file
// per name in the Plugins folder of the suite's data folder (pistore_perm.cpp, Windows). The
// functions have the argument lists and results of the state-store table's slots, so the table
// points at them directly; they are called on the thread that called the plug-in and take no lock.
#pragma once

#include <cstdint>

#include "shared/tick.h"

constexpr int kPiTempSlots = 1024;
constexpr int kPiTempNameChars = 31;         // longest temporary name, without its NUL
constexpr int32_t kPiTempMaxBytes = 65536;   // larger temporary blocks are cut to this
constexpr int32_t kPiPermMaxBytes = 262144;  // larger permanent blocks are cut to this

// ---- the temporary store (pure) ----

// Copies min(size, stored size) bytes of the entry into data and renews its time of last use.
// Returns the bytes copied; 0 for a null argument, size < 1 or a name that is not stored.
int32_t pistore_TempRead(const wchar_t* name, void* data, int32_t size);

// size > 0: stores the data, cut to 65536 bytes, under name (replacing the entry of that name, else
// in the first empty slot, else in place of the entry used longest ago); returns the bytes stored.
// size <= 0: deletes the entry of that name; 1 when there was one, 0 when not. 0 for a null
// argument, a name longer than 31 characters, or when memory runs out (the old entry then stays).
int32_t pistore_TempWrite(const wchar_t* name, void* data, int32_t size);

// The stored size of the entry, 0 when there is none. Does not count as a use.
int32_t pistore_TempSize(const wchar_t* name);

// Deletes every temporary entry (for the end of the program and for tests).
void pistore_TempClear();

// The clock that stamps each use, in milliseconds (it may wrap around); null restores the default
// steady clock. Tests set their own.
void pistore_SetClock(TickClock clock);

// ---- the permanent store's names (pure) ----

// Whether a permanent entry's name can be a plain file name of its own inside the Plugins folder:
// 1 to 200 characters, no control characters, none of \ / : * ? " < > |, not ending in a dot or a
// blank, and not a device name (CON, PRN, AUX, NUL, COM0..9, LPT0..9, CONIN$, CONOUT$, CLOCK$,
// COM or LPT with a superscript digit), alone or before an extension.
bool pistore_IsPermName(const wchar_t* name);

// ---- the permanent store (Windows) ----

// Reads min(size, file size) bytes from the start of the name's file. Returns the bytes read, 0 on
// any failure (null argument, size < 1, refused name, no file).
int32_t pistore_PermRead(const wchar_t* name, void* data, int32_t size);

// size > 0: writes min(size, 262144) bytes into the name's file, made anew (folders created, shared
// for reading), then opens it to all users; returns the bytes written. When the file cannot be
// created: an error beep and 0. size <= 0: deletes the file after clearing its attributes and
// returns 1. 0 for a null argument or a refused name, with no file touched.
int32_t pistore_PermWrite(const wchar_t* name, void* data, int32_t size);

// The size of the name's file, 0 when it cannot be opened or the name is refused.
int32_t pistore_PermSize(const wchar_t* name);

// Test-only: keeps permanent entries in folder instead of <data folder>\Plugins; null returns to
// the data folder.
void pistore_SetPermFolder(const wchar_t* folder);
