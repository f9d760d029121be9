// Test helpers: a private scratch folder under the system's temporary folder, removed afterwards,
// and small file helpers.
#pragma once

#include <windows.h>

#include <string>

struct Scratch {
  std::wstring root;  // no trailing backslash
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  std::wstring Path(const std::wstring& rel) const { return root + L"\\" + rel; }
  // Writes bytes to rel (folders created), returns the full path.
  std::wstring File(const std::wstring& rel, const std::string& bytes = "x") const;
  std::wstring Folder(const std::wstring& rel) const;
};

bool WriteBytes(const std::wstring& path, const std::string& bytes);
std::string ReadBytes(const std::wstring& path);
bool Exists(const std::wstring& path);
