// Helpers shared by hatchbox's tests: build paths, fixture payloads and links (files, scratch folders
// and captures come from tests/support/testkit.h).
#pragma once

#include <windows.h>

#include <string>

namespace hbtest {

std::wstring widen(const char* text);

// <build>\... and <source>\... as this test program sees them.
std::wstring binaryPath(const wchar_t* rel);
std::wstring sourcePath(const wchar_t* rel);

// The bytes of tests/hatchbox/payloads/<name>.bin in the build folder.
std::string payload(const char* name);

// The demo installer that the payloads carry as Setup.exe.
std::wstring demoSetupPath();

// Makes link a symbolic link to target (a folder when folder is set); true only when a link that
// shows as such stands there afterwards (some systems report success and make nothing).
bool makeLink(const std::wstring& link, const std::wstring& target, bool folder);

}  // namespace hbtest
