#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/support/testkit.h"
#include "shared/path.h"

namespace {

bool SamePath(const std::wstring& a, const std::wstring& b) { return lstrcmpiW(a.c_str(), b.c_str()) == 0; }

}  // namespace

// True only when a link that shows as such stands there: some systems report success and make none.
static bool MadeLink(const std::wstring& link, const std::wstring& target, bool folder) {
  if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0)) return false;
  DWORD attr = GetFileAttributesW(link.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_REPARSE_POINT);
}

TEST(PathResolvePattern, FindsTheFirstMatchThroughWildcardComponents) {
  testkit::ScratchFolder s(L"tes_shared");
  s.File(L"plugins\\fmtA\\a.dll");
  s.File(L"plugins\\fmtB\\b.dll");
  s.File(L"plugins\\fmtB\\sub\\c.dll");
  struct Row {
    std::wstring pattern;
    std::wstring result;
  };  // empty result: none
  const Row rows[] = {
      {s.Path(L"plugins\\fmtA\\a.dll"), s.Path(L"plugins\\fmtA\\a.dll")},
      {s.Path(L"plugins"), s.Path(L"plugins")},
      {s.Path(L"plugins\\*\\b.dll"), s.Path(L"plugins\\fmtB\\b.dll")},  // fmtA has none: the next match
      {s.Path(L"plugins\\*\\*\\c.dll"), s.Path(L"plugins\\fmtB\\sub\\c.dll")},
      {s.Path(L"plugins\\fmt?\\a.dll"), s.Path(L"plugins\\fmtA\\a.dll")},
      {s.Path(L"plugins\\fmtA\\*.dll"), s.Path(L"plugins\\fmtA\\a.dll")},
      {s.Path(L"plugins/fmtB/*/c.dll"), s.Path(L"plugins\\fmtB\\sub\\c.dll")},
      {s.Path(L"plugins\\*\\missing.dll"), L""},
      {s.Path(L"nothere\\*\\a.dll"), L""},
      {s.Path(L"plugins\\fmtA\\none.dll"), L""},
      {L"ab", L""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "pattern length " << r.pattern.size() << ", row " << (&r - rows));
    wchar_t dst[MAX_PATH] = L"";
    wchar_t* result = path_ResolvePattern(r.pattern.c_str(), dst);
    if (r.result.empty()) {
      EXPECT_EQ(result, nullptr);
    } else {
      ASSERT_EQ(result, dst);
      EXPECT_TRUE(SamePath(dst, r.result)) << "got a different path";
    }
  }
}

TEST(PathDeleteTree, RemovesNestedTreesWithReadOnlyEntries) {
  testkit::ScratchFolder s(L"tes_shared");
  std::wstring tree = s.Folder(L"tree");
  s.File(L"tree\\x.txt");
  s.File(L"tree\\a\\y.txt");
  std::wstring ro = s.File(L"tree\\a\\b\\c\\readonly.txt");
  ASSERT_TRUE(SetFileAttributesW(ro.c_str(), FILE_ATTRIBUTE_READONLY));
  SetFileAttributesW(s.Path(L"tree\\a\\b").c_str(), FILE_ATTRIBUTE_READONLY);
  s.Folder(L"tree\\empty");

  wchar_t before[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, before);
  EXPECT_TRUE(path_DeleteTree((tree + L"\\").c_str()));
  EXPECT_FALSE(testkit::Exists(tree));
  EXPECT_TRUE(testkit::Exists(s.Root()));
  wchar_t after[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, after);
  EXPECT_STREQ(after, before);  // the current folder is put back
}

TEST(PathDeleteTree, RetriesAFileThatIsBusyForAMoment) {
  testkit::ScratchFolder s(L"tes_shared");
  std::wstring tree = s.Folder(L"busy");
  std::wstring file = s.File(L"busy\\held.txt");
  HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ASSERT_FALSE(DeleteFileW(file.c_str())) << "this platform deletes open files; the retry cannot be shown";
  // The file is let go 450 ms after the deletion began: after its second attempt, before its third.
  std::atomic<ULONGLONG> began{0};
  std::thread release([held, &began] {
    testkit::WaitUntil([&] { return began != 0 && GetTickCount64() - began >= 450; }, 10000, 1);
    CloseHandle(held);
  });
  auto start = std::chrono::steady_clock::now();
  began = GetTickCount64();
  bool removed = path_DeleteTree(tree.c_str());
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  release.join();
  EXPECT_TRUE(removed);
  EXPECT_FALSE(testkit::Exists(tree));
  EXPECT_GE(ms, 600);  // the third attempt, 2 x 330 ms after the first
  EXPECT_LT(ms, 3000);
}

TEST(PathDeleteTree, RefusesWhatIsNotAFolder) {
  testkit::ScratchFolder s(L"tes_shared");
  std::wstring file = s.File(L"plain.txt");
  const std::wstring rows[] = {file, s.Path(L"missing"), L"C:", L"", L"tree"};
  for (const std::wstring& r : rows) {
    SCOPED_TRACE(::testing::Message() << "length " << r.size());
    EXPECT_FALSE(path_DeleteTree(r.c_str()));
  }
  EXPECT_TRUE(testkit::Exists(file));
  EXPECT_FALSE(path_DeleteTree(nullptr));
}

TEST(PathDeleteTree, RemovesALinkedFolderWithoutEnteringIt) {
  testkit::ScratchFolder s(L"tes_shared");
  std::wstring outside = s.File(L"outside\\keep.txt");
  std::wstring tree = s.Folder(L"tree");
  std::wstring link = s.Path(L"tree\\link");
  if (!MadeLink(link, s.Path(L"outside"), true)) {
    GTEST_SKIP() << "folder links cannot be made here (" << GetLastError() << ")";
  }
  // The listing decides how an entry is removed: it must show the link as a linked folder.
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((tree + L"\\*").c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  DWORD listed = 0;
  do {
    if (wcscmp(found.cFileName, L"link") == 0) listed = found.dwFileAttributes;
  } while (FindNextFileW(find, &found));
  FindClose(find);
  const DWORD kLinkedFolder = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  if ((listed & kLinkedFolder) != kLinkedFolder) {
    GTEST_SKIP() << "folder links are not listed as such here (" << std::hex << listed << ")";
  }
  EXPECT_TRUE(path_DeleteTree(tree.c_str()));
  EXPECT_FALSE(testkit::Exists(tree));
  EXPECT_TRUE(testkit::Exists(outside));
}

// Never through a link: asked to delete a folder that is itself a link, only the link goes; a linked
// file inside a tree is removed as a link, and its target keeps its content and its read-only mark.
TEST(PathDeleteTree, NeverDeletesOrChangesWhatALinkPointsTo) {
  testkit::ScratchFolder s(L"tes_shared");
  std::wstring keep = s.File(L"outside\\keep.txt");
  ASSERT_TRUE(SetFileAttributesW(keep.c_str(), FILE_ATTRIBUTE_READONLY));
  std::wstring linkedFolder = s.Path(L"linked");
  if (!MadeLink(linkedFolder, s.Path(L"outside"), true)) {
    GTEST_SKIP() << "folder links cannot be made here (" << GetLastError() << ")";
  }
  EXPECT_TRUE(path_DeleteTree(linkedFolder.c_str()));
  EXPECT_FALSE(testkit::Exists(linkedFolder));
  EXPECT_TRUE(testkit::Exists(keep));

  std::wstring tree = s.Folder(L"tree");
  std::wstring linkedFile = s.Path(L"tree\\keep-link.txt");
  if (!MadeLink(linkedFile, keep, false)) {
    GTEST_SKIP() << "file links cannot be made here (" << GetLastError() << ")";
  }
  EXPECT_TRUE(path_DeleteTree(tree.c_str()));
  EXPECT_FALSE(testkit::Exists(tree));
  ASSERT_TRUE(testkit::Exists(keep));
  EXPECT_TRUE(GetFileAttributesW(keep.c_str()) & FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW(keep.c_str(), FILE_ATTRIBUTE_NORMAL);
}
