#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/support/grant_recorder.h"
#include "tests/support/testkit.h"
#include "shared/file.h"
#include "shared/path.h"

using testkit::MakeShortcut;

// The lists handed to the system: each account's explicit, inheritable allow entry with its rights,
// after the entries that were there, and the inheritance from the parent kept.
TEST(FileGrantAccess, HandsTheSystemTheAccountsAndRights) {
  testkit::ScratchFolder s(L"tes_shared");
  std::wstring file = s.File(L"granted.txt");
  testkit::GrantRecorder recorder;
  ASSERT_TRUE(file_GrantSharedAccess(file.c_str()));
  using testkit::GrantEntry;
  const BYTE kFlags = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
  const GrantEntry world = {ACCESS_ALLOWED_ACE_TYPE, 0, GENERIC_READ, WinWorldSid};
  const GrantEntry all = {ACCESS_ALLOWED_ACE_TYPE, kFlags, 0x1FFFFF, WinAuthenticatedUserSid};
  const GrantEntry users = {ACCESS_ALLOWED_ACE_TYPE, kFlags, 0xC0020000, WinBuiltinUsersSid};
  ASSERT_EQ(recorder.writes.size(), 2u);
  EXPECT_EQ(testkit::GrantEntries(recorder.writes[0].list), (std::vector<GrantEntry>{world, all}));
  EXPECT_EQ(testkit::GrantEntries(recorder.writes[1].list), (std::vector<GrantEntry>{world, all, users}));
  EXPECT_TRUE(testkit::IsSharedGrant(recorder, 0));
  for (const auto& w : recorder.writes) {
    EXPECT_EQ(w.what, DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION);
    EXPECT_EQ(w.file, testkit::FinalPath(file));
  }
}

// A call that succeeds is not enough: the entry must be in the list read back afterwards.
TEST(FileGrantAccess, FailsWhenTheSystemDropsOrRefusesTheList) {
  testkit::ScratchFolder s(L"tes_shared");
  std::wstring file = s.File(L"granted.txt");
  {
    testkit::GrantRecorder recorder;
    recorder.keep = false;
    EXPECT_FALSE(file_GrantAccess(file.c_str(), L"Users", 0xC0020000));
    EXPECT_EQ(recorder.writes.size(), 1u);
  }
  {
    testkit::GrantRecorder recorder;
    recorder.writeResult = ERROR_ACCESS_DENIED;
    EXPECT_FALSE(file_GrantSharedAccess(file.c_str()));
  }
}

TEST(FileGrantAccess, FailsOnMissingPathsAndAccounts) {
  testkit::ScratchFolder s(L"tes_shared");
  std::wstring file = s.File(L"granted.txt");
  testkit::GrantRecorder recorder;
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
  EXPECT_FALSE(file_GrantSharedAccess(s.Path(L"missing.bin").c_str()));
  EXPECT_TRUE(recorder.writes.empty());
}

// On the real system the answer is the truth: true exactly when the entry is in the list the system
// gives back (some systems accept a list without keeping it).
TEST(FileGrantAccess, AnswersWhatTheSystemKept) {
  testkit::ScratchFolder s(L"tes_shared");
  for (const std::wstring& path : {s.File(L"granted.txt"), s.Root()}) {
    SCOPED_TRACE(testing::PrintToString(path));
    const bool granted = file_GrantAccess(path.c_str(), L"Authenticated Users", 0x1FFFFF);
    HANDLE h = CreateFileW(path.c_str(), READ_CONTROL, 7, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_EQ(GetSecurityInfo(h, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl, nullptr, &sd),
              DWORD(ERROR_SUCCESS));
    CloseHandle(h);
    bool present = false;
    for (WORD i = 0; acl && i < acl->AceCount; ++i) {
      void* ace = nullptr;
      GetAce(acl, i, &ace);
      auto* e = static_cast<ACCESS_ALLOWED_ACE*>(ace);
      if (e->Header.AceType == ACCESS_ALLOWED_ACE_TYPE && !(e->Header.AceFlags & INHERITED_ACE) &&
          EqualSid(&e->SidStart, testkit::WellKnownSid(WinAuthenticatedUserSid))) {
        present = true;
      }
    }
    LocalFree(sd);
    EXPECT_EQ(granted, present);
  }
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
