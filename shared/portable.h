// The mark that makes a program file a portable copy: a custom resource of type "TESSARO" and name
// "PORTABLE" that the portable wizard writes into the copies it makes.
#pragma once

#include <windows.h>

extern const wchar_t kPortableMarkType[];  // L"TESSARO"
extern const wchar_t kPortableMarkName[];  // L"PORTABLE"

// Whether the module (null: the running program) carries the portable mark.
bool portable_HasMark(HMODULE module);
