// The host's answers to a plug-in's questions by name (the query table's query_data slot): the
// host's name, its version and the suite's temporary folder, as UTF-16 bytes. The answer itself is
// pure code (piquery.cpp); piquery_win.cpp supplies the temporary folder.
#pragma once

#include <cstdint>

constexpr int32_t kPiQueryTooSmall = -4;  // the answer to a size below 1, whatever the name

// Delivers the named datum into data of size bytes. Returns the bytes delivered; minus the bytes
// needed when size is too small (nothing written); -4 for a size below 1; 0 for a null argument or
// an unknown name. Names, in any letter case: "host.name" ("Tessaro" NUL-padded to 32 bytes),
// "host.version" ("4.49.01" and its NUL, 16 bytes), "host.temp_path" (the suite's temporary folder,
// else the system's, with its NUL).
int32_t piquery_Data(const wchar_t* name, void* data, int32_t size);

// piquery_Data with the temporary folder given (null or empty: "host.temp_path" is unknown).
int32_t piquery_DataFor(const wchar_t* name, void* data, int32_t size, const wchar_t* tempFolder);
