// Helpers for the develop session tests: a private temporary folder (on the test kit's scratch
// folder), files with given bytes, DNG fixtures and the announced status texts.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "negora/app/develop/announce.h"
#include "tests/support/testkit.h"
#include "tools/dng/dng_writer.h"

constexpr const wchar_t* kSampleCr2 = testkit::kSamplePhoto;

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
struct TempFolder {
  testkit::ScratchFolder scratch{L"negora_app"};
  const std::wstring path = scratch.Root();
  std::wstring Write(const std::wstring& name, const std::vector<uint8_t>& bytes) {
    const std::wstring file = scratch.Path(name);
    EXPECT_TRUE(testkit::WriteFile(file, std::string(bytes.begin(), bytes.end())));
    return file;
  }
  std::wstring WriteDng(const std::wstring& name, const DngRecipe& recipe) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(1, dng_Build(&recipe, &bytes));
    return Write(name, bytes);
  }
};

// The file's bytes (its first limit bytes); empty when it cannot be read.
inline std::vector<uint8_t> ReadBytes(const std::wstring& path, size_t limit = SIZE_MAX) {
  const std::string bytes = testkit::ReadFile(path, limit).value_or("");
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// The status texts announced since the log was last cleared, oldest first.
inline std::vector<std::wstring> StatusTexts() {
  std::vector<std::wstring> texts;
  for (int i = 0; i < announce_Count(); ++i)
    if (announce_Entry(i)->kind == kAnnounceStatusText) texts.push_back(announce_Entry(i)->text);
  return texts;
}
