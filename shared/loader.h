// Where the programs look for DLLs. Every program calls loader_RestrictSearch first thing: from then
// on a DLL named without a path comes from the system folder only, never from the program's folder
// (often a downloads folder) or the current folder (which the file dialogs move to the user's photo
// folders). The suite's own DLLs are loaded by full path.
#pragma once

#include <windows.h>

// Limits the process's DLL search to the system folder and takes the current folder out of it. False
// when the system offers no way to (the search then stays as it was).
bool loader_RestrictSearch();

// Loads a system DLL by name from the system folder only. Null when it is not there.
HMODULE loader_LoadSystem(const wchar_t* name);
