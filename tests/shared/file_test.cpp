#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

#include "tests/support/testkit.h"
#include "shared/file.h"
#include "shared/path.h"

bool MakeShortcut(const std::wstring& lnk, const std::wstring& target);

bool MakeShortcut(const std::wstring& lnk, const std::wstring& target) {
  HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  bool ok = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                       reinterpret_cast<void**>(&link))) &&
            SUCCEEDED(link->SetPath(target.c_str())) &&
            SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
            SUCCEEDED(file->Save(lnk.c_str(), TRUE));
  if (file) file->Release();
  if (link) link->Release();
  if (SUCCEEDED(init)) CoUninitialize();
  return ok;
}

TEST(FileGrantAccess, SucceedsOnExistingPathsAndFailsOtherwise) {
  testkit::ScratchFolder s(L"tes_shared");
  std::wstring file = s.File(L"granted.txt");
  // The file system here accepts the list (whether it keeps it is up to the platform).
  EXPECT_TRUE(file_GrantAccess(file.c_str(), L"Authenticated Users", 0x1FFFFF));
  EXPECT_TRUE(file_GrantAccess(s.Root().c_str(), L"Users", 0xC0020000));

  struct Row {
    const char* name;
    std::wstring path;
    const wchar_t* account;
  };
  const Row rows[] = {
      {"missing path", s.Path(L"missing.txt"), L"Users"},
      {"unknown account", file, L"No Such Account 4711"},
      {"empty account", file, L""},
      {"empty path", L"", L"Users"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_FALSE(file_GrantAccess(r.path.c_str(), r.account, 0x1FFFFF));
  }
  EXPECT_FALSE(file_GrantAccess(nullptr, L"Users", 1));
}

TEST(FileGrantAccess, SharedAccessGrantsBothAccountsOrFails) {
  testkit::ScratchFolder s(L"tes_shared");
  EXPECT_TRUE(file_GrantSharedAccess(s.File(L"shared.bin").c_str()));
  EXPECT_TRUE(file_GrantSharedAccess(s.Root().c_str()));
  EXPECT_FALSE(file_GrantSharedAccess(s.Path(L"missing.bin").c_str()));
}

// The system's message as one line: never the line break it ends with, never past the buffer, and a
// code the system has no message for still says which one it was.
TEST(FileErrorText, GivesTheSystemsMessageWithoutItsLineBreak) {
  struct Row {
    const char* name;
    DWORD error;
    int capacity;
  };
  const Row rows[] = {
      {"file not found", ERROR_FILE_NOT_FOUND, 260},
      {"access denied", ERROR_ACCESS_DENIED, 260},
      {"no such code", 0xDEADBEEF, 260},
      {"short buffer", ERROR_FILE_NOT_FOUND, 6},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::wstring text(r.capacity + 8, L'#');
    ASSERT_EQ(file_ErrorText(r.error, text.data(), r.capacity), text.data());
    size_t len = wcslen(text.c_str());
    EXPECT_GT(len, 0u);
    EXPECT_LT(len, size_t(r.capacity));
    EXPECT_EQ(text[r.capacity], L'#') << "written past the buffer";
    EXPECT_NE(text[len - 1], L'\n');
    EXPECT_NE(text[len - 1], L'\r');
  }
  wchar_t unknown[64];
  EXPECT_STREQ(file_ErrorText(0xDEADBEEF, unknown, 64), L"Error 3735928559");
}

TEST(FileTypeName, NamesTypesOfFilesThatNeedNotExist) {
  wchar_t name[32];
  ASSERT_EQ(file_TypeName(L"C:\\nowhere\\photo.zqx", name), name);
  EXPECT_GT(wcslen(name), 0u);
  CharLowerW(name);
  EXPECT_NE(wcsstr(name, L"zqx"), nullptr) << "an unknown extension is named after itself";

  // Long names are cut to 31 characters; the buffer's last character is never passed.
  wchar_t guarded[40];
  for (wchar_t& c : guarded) c = L'#';
  ASSERT_EQ(file_TypeName(L"x.abcdefghijklmnopqrstuvwxyzabcdefgh", guarded), guarded);
  EXPECT_EQ(wcslen(guarded), 31u);
  for (int i = 32; i < 40; ++i) EXPECT_EQ(guarded[i], L'#') << i;

  EXPECT_EQ(file_TypeName(L"", name), nullptr);
  EXPECT_EQ(file_TypeName(nullptr, name), nullptr);
}

TEST(LinkResolve, GivesTheTargetOfAShortcut) {
  testkit::ScratchFolder s(L"tes_shared");
  std::wstring target = s.File(L"target file.raw");
  std::wstring lnk = s.Path(L"short.lnk");
  ASSERT_TRUE(MakeShortcut(lnk, target));
  wchar_t dst[256] = L"";
  ASSERT_TRUE(link_Resolve(dst, lnk.c_str()));
  EXPECT_EQ(lstrcmpiW(dst, target.c_str()), 0);

  // Not a shortcut, or no file at all: false and the destination untouched.
  wcscpy(dst, L"unchanged");
  EXPECT_FALSE(link_Resolve(dst, target.c_str()));
  EXPECT_FALSE(link_Resolve(dst, s.Path(L"missing.lnk").c_str()));
  EXPECT_STREQ(dst, L"unchanged");
}
