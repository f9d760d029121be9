#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/testkit.h"
#include "shared/path.h"

namespace {

bool SamePath(const std::wstring& a, const std::wstring& b) { return lstrcmpiW(a.c_str(), b.c_str()) == 0; }

}  // namespace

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

// The names directly in folder, sorted, without "." and "..".
static std::vector<std::wstring> Names(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (wcscmp(found.cFileName, L".") && wcscmp(found.cFileName, L"..")) names.push_back(found.cFileName);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

// Links are planted as another account would (Unix links under Wine). Windows removes a link as a
// name; Wine's own deletion of one always removes its target, so there the links must stay, still
// pointing where they did, and the call reports the tree as not removed. Either way every other entry
// goes and nothing a link points to is entered, emptied or deleted.
TEST(PathDeleteTree, RemovesALinkedFolderWithoutEnteringIt) {
  testkit::ScratchFolder s(L"tes_shared");
  std::wstring outside = s.File(L"outside\\keep.txt");
  std::wstring empty = s.Folder(L"outside\\empty");
  std::wstring tree = s.Folder(L"tree");
  s.File(L"tree\\x.txt");
  s.File(L"tree\\sub\\y.txt");
  std::wstring link = s.Path(L"tree\\sub\\link");
  std::wstring emptyLink = s.Path(L"tree\\empty-link");
  if (!testkit::MakeLink(link, s.Path(L"outside")) || !testkit::MakeLink(emptyLink, empty)) {
    GTEST_SKIP() << "folder links cannot be made here (" << GetLastError() << ")";
  }
  const bool removed = path_DeleteTree(tree.c_str());
  EXPECT_TRUE(testkit::Exists(outside));
  EXPECT_TRUE(testkit::IsFolder(empty)) << "an empty folder behind a link was removed through it";
  if (testkit::UnderWine()) {
    EXPECT_FALSE(removed);
    EXPECT_EQ(Names(tree), (std::vector<std::wstring>{L"empty-link", L"sub"}));
    EXPECT_EQ(Names(s.Path(L"tree\\sub")), std::vector<std::wstring>{L"link"});
    EXPECT_TRUE(SamePath(testkit::FinalPath(link), testkit::FinalPath(s.Path(L"outside"))));
    testkit::RemoveLink(link);
    testkit::RemoveLink(emptyLink);
  } else {
    EXPECT_TRUE(removed);
    EXPECT_FALSE(testkit::Exists(tree));
  }
}

// Asked to delete a folder that is itself a link, only the link may go; a linked file inside a tree
// goes as a link, and its target keeps its content and its read-only mark.
TEST(PathDeleteTree, NeverDeletesOrChangesWhatALinkPointsTo) {
  testkit::ScratchFolder s(L"tes_shared");
  std::wstring keep = s.File(L"outside\\keep.txt", "kept");
  ASSERT_TRUE(SetFileAttributesW(keep.c_str(), FILE_ATTRIBUTE_READONLY));
  std::wstring linkedFolder = s.Path(L"linked");
  std::wstring tree = s.Folder(L"tree");
  s.File(L"tree\\plain.txt");
  std::wstring linkedFile = s.Path(L"tree\\keep-link.txt");
  if (!testkit::MakeLink(linkedFolder, s.Path(L"outside")) || !testkit::MakeLink(linkedFile, keep)) {
    GTEST_SKIP() << "links cannot be made here (" << GetLastError() << ")";
  }
  const bool wine = testkit::UnderWine();
  EXPECT_EQ(path_DeleteTree(linkedFolder.c_str()), !wine);
  EXPECT_EQ(testkit::Exists(linkedFolder), wine);
  EXPECT_EQ(path_DeleteTree((tree + L"\\").c_str()), !wine);
  EXPECT_EQ(Names(tree), wine ? std::vector<std::wstring>{L"keep-link.txt"} : std::vector<std::wstring>{});

  EXPECT_EQ(testkit::ReadFile(keep).value_or(""), "kept");
  EXPECT_TRUE(GetFileAttributesW(keep.c_str()) & FILE_ATTRIBUTE_READONLY);
  if (wine) {
    EXPECT_EQ(testkit::ReadFile(linkedFile).value_or(""), "kept");
  }
  SetFileAttributesW(keep.c_str(), FILE_ATTRIBUTE_NORMAL);
  testkit::RemoveLink(linkedFolder);
  testkit::RemoveLink(linkedFile);
}
