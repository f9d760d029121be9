// Helpers for the develop session tests: a private temporary folder, files with given bytes, DNG
// fixtures and the announced status texts.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "negora/app/announce.h"
#include "tools/dng/dng_writer.h"

constexpr wchar_t kSampleCr2[] = L"Z:\\usr\\share\\doc\\rawtran\\IMG_5952.CR2";

// A fresh folder under the system's temporary folder, removed with its files at the end.
struct TempFolder {
  std::wstring path;
  std::vector<std::wstring> files;
  TempFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    path = std::wstring(base) + L"negora_app_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
           std::to_wstring(GetTickCount());
    CreateDirectoryW(path.c_str(), nullptr);
  }
  ~TempFolder() {
    for (const std::wstring& f : files) {
      SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(f.c_str());
    }
    RemoveDirectoryW(path.c_str());
  }
  std::wstring Write(const std::wstring& name, const std::vector<uint8_t>& bytes) {
    const std::wstring file = path + L"\\" + name;
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, h);
    DWORD written = 0;
    if (!bytes.empty()) WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(h);
    files.push_back(file);
    return file;
  }
  std::wstring WriteDng(const std::wstring& name, const DngRecipe& recipe) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(1, dng_Build(&recipe, &bytes));
    return Write(name, bytes);
  }
};

inline std::vector<uint8_t> ReadBytes(const std::wstring& path, size_t limit = SIZE_MAX) {
  std::vector<uint8_t> bytes;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size;
  GetFileSizeEx(h, &size);
  bytes.resize(std::min(size_t(size.QuadPart), limit));
  DWORD got = 0;
  if (!bytes.empty()) ReadFile(h, bytes.data(), DWORD(bytes.size()), &got, nullptr);
  bytes.resize(got);
  CloseHandle(h);
  return bytes;
}

// The status texts announced since the log was last cleared, oldest first.
inline std::vector<std::wstring> StatusTexts() {
  std::vector<std::wstring> texts;
  for (int i = 0; i < announce_Count(); ++i)
    if (announce_Entry(i)->kind == kAnnounceStatusText) texts.push_back(announce_Entry(i)->text);
  return texts;
}
