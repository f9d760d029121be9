// The library makes the machine-wide data and content folders whenever it looks them up; this test
// program removes them again (when empty) unless they were there before it started.
#include <windows.h>

#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>

#include "tests/support/testkit.h"

namespace {

class MachineFolders : public ::testing::Environment {
 public:
  void SetUp() override {
    for (int i = 0; i < 2; ++i) {
      wchar_t path[MAX_PATH] = L"";
      SHGetFolderPathW(nullptr, i == 0 ? CSIDL_COMMON_APPDATA : CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT,
                       path);
      folders_[i] = std::wstring(path) + L"\\Tessaro";
      had_[i] = testkit::Exists(folders_[i]);
    }
  }
  void TearDown() override {
    for (int i = 0; i < 2; ++i) {
      if (!had_[i]) RemoveDirectoryW(folders_[i].c_str());
    }
  }

 private:
  std::wstring folders_[2];
  bool had_[2] = {true, true};
};

[[maybe_unused]] ::testing::Environment* const machineFolders = ::testing::AddGlobalTestEnvironment(new MachineFolders);

}  // namespace
