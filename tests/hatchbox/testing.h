// Helpers shared by hatchbox's tests: build paths, fixture payloads, scratch folders and file trees.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace hbtest {

std::wstring widen(const char* text);

// <build>\... and <source>\... as this test program sees them.
std::wstring binaryPath(const wchar_t* rel);
std::wstring sourcePath(const wchar_t* rel);

// The bytes of tests/hatchbox/payloads/<name>.bin in the build folder.
std::string payload(const char* name);

// The demo installer that the payloads carry as Setup.exe.
std::wstring demoSetupPath();

std::string readFile(const std::wstring& path);
bool writeFile(const std::wstring& path, const std::string& bytes);
bool exists(const std::wstring& path);

// Saves the screen's pixels inside rect (screen coordinates) as a 24-bit BMP, for a person to look at.
bool saveScreenBmp(const RECT& rect, const std::wstring& path);

// A new empty folder below the temporary folder, named after tag; removed by the destructor.
struct ScratchFolder {
  explicit ScratchFolder(const wchar_t* tag);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::wstring operator/(const wchar_t* rel) const { return path + L"\\" + rel; }
  std::wstring path;
};

// Makes link a symbolic link to target (a folder when folder is set); true only when a link that
// shows as such stands there afterwards (some systems report success and make nothing).
bool makeLink(const std::wstring& link, const std::wstring& target, bool folder);

// Every file and folder below root, relative, sorted; folders end in "\".
std::vector<std::wstring> listTree(const std::wstring& root);

}  // namespace hbtest
