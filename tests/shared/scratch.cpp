#include "scratch.h"

#include <gtest/gtest.h>
#include <shellapi.h>
#include <shlobj.h>

#include "shared/path.h"

static std::wstring MakeRoot() {
  static int counter = 0;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  wchar_t name[64];
  wsprintfW(name, L"tes_shared_%lu_%d", GetCurrentProcessId(), ++counter);
  std::wstring root = std::wstring(temp) + name;
  CreateDirectoryW(root.c_str(), nullptr);
  return root;
}

Scratch::Scratch() : root(MakeRoot()) {}

Scratch::~Scratch() {
  // Plain removal with the shell, independent of the code under test.
  std::wstring from = root + L'\0';
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
  SHFileOperationW(&op);
}

std::wstring Scratch::File(const std::wstring& rel, const std::string& bytes) const {
  std::wstring p = Path(rel);
  path_CreateFolders(p.c_str());
  WriteBytes(p, bytes);
  return p;
}

std::wstring Scratch::Folder(const std::wstring& rel) const {
  std::wstring p = Path(rel);
  path_CreateFolders((p + L"\\x").c_str());
  return p;
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(h);
  return ok;
}

std::string ReadBytes(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  std::string out;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
  CloseHandle(h);
  return out;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

namespace {

// The library makes the machine-wide data and content folders whenever it looks them up; this test
// program removes them again (when empty) unless they were there before it started.
class MachineFolders : public ::testing::Environment {
 public:
  void SetUp() override {
    for (int i = 0; i < 2; ++i) {
      wchar_t path[MAX_PATH] = L"";
      SHGetFolderPathW(nullptr, i == 0 ? CSIDL_COMMON_APPDATA : CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT,
                       path);
      folders_[i] = std::wstring(path) + L"\\Tessaro";
      had_[i] = Exists(folders_[i]);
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
