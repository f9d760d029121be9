#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/testkit.h"
#include "shared/folder.h"
#include "shared/path.h"

TEST(PathJoin, HandlesParentAndCurrentFolderPrefixes) {
  struct Row {
    const wchar_t* base;
    const wchar_t* rel;
    const wchar_t* out;
  };
  const Row rows[] = {
      {L"C:\\Data\\", L"..\\x", L"C:\\x"},
      {L"C:\\Data", L".\\x", L"C:\\Data\\x"},
      {L"C:\\Data", L"", L"C:\\Data"},
      {L"C:\\Data\\\\", L"\\\\x", L"C:\\Data\\x"},
      {L"  C:\\Data \t", L" \r\nx.txt \n", L"C:\\Data\\x.txt"},
      {L"C:\\a\\b\\c", L"..\\..\\d", L"C:\\a\\d"},
      {L"C:\\a", L"..\\..\\..\\d", L"C:\\d"},       // the drive stays
      {L"C:/a/b", L"..\\x", L"C:/a\\x"},            // slashes are cut when no backslash is left
      {L"C:\\a", L".\\.\\sub/x", L"C:\\a\\sub/x"},  // slashes inside rel stay
      {L"C:\\a", L"..", L"C:\\a\\.."},              // only "..\" goes up
      {L"C:\\a\\b", L"..\\", L"C:\\a"},
      {L"", L"x", L"\\x"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "expect " << std::wstring(r.out).size() << " chars");
    wchar_t base[MAX_PATH];
    wcscpy(base, r.base);
    std::wstring relBefore = r.rel;
    EXPECT_EQ(path_Join(base, r.rel), base);
    EXPECT_STREQ(base, r.out);
    EXPECT_EQ(relBefore, r.rel);  // rel is never changed
  }
}

TEST(PathJoin, NeverWritesPastTheBufferAndEmptiesItWhenTooLong) {
  struct Row {
    size_t capacity;
    const wchar_t* base;
    const wchar_t* rel;
    const wchar_t* out;
  };
  const Row rows[] = {
      {10, L"C:\\abc", L"de", L"C:\\abc\\de"},  // 9 characters + terminator fit exactly
      {10, L"C:\\abc", L"def", nullptr},
      {10, L"C:\\abc", L"..\\longer", L"C:\\longer"},
      {4, L"C:\\a", L"", nullptr},  // base itself has no room left for its terminator
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "capacity " << r.capacity);
    wchar_t buf[32];
    for (wchar_t& c : buf) c = L'#';
    wcsncpy(buf, r.base, r.capacity);
    wchar_t* result = path_JoinN(buf, r.capacity, r.rel);
    if (r.out) {
      EXPECT_EQ(result, buf);
      EXPECT_STREQ(buf, r.out);
    } else {
      EXPECT_EQ(result, nullptr);
      EXPECT_STREQ(buf, L"");  // never a half-joined or unjoined path
    }
    for (size_t i = r.capacity; i < 32; ++i) EXPECT_EQ(buf[i], L'#') << "guard overwritten at " << i;
  }
}

TEST(PathJoin, DefaultBufferIs260Characters) {
  wchar_t buf[MAX_PATH + 8];
  for (wchar_t& c : buf) c = L'#';
  std::wstring base = L"C:\\" + std::wstring(250, L'a');
  wcscpy(buf, base.c_str());
  EXPECT_EQ(path_Join(buf, L"12345"), buf);  // 259 characters
  EXPECT_EQ(wcslen(buf), 259u);
  wcscpy(buf, base.c_str());
  EXPECT_EQ(path_Join(buf, L"123456"), nullptr);
  for (size_t i = MAX_PATH; i < MAX_PATH + 8; ++i) EXPECT_EQ(buf[i], L'#') << i;
}

TEST(PathJoin, RelMayLieInsideTheBase) {
  wchar_t buf[MAX_PATH] = L"  C:\\a\\b";
  EXPECT_STREQ(path_Join(buf, buf + 6), L"C:\\a\\b\\b");
}

TEST(PathCreateFolders, CreatesAncestorsButNeverTheLastComponent) {
  testkit::ScratchFolder s(L"tes_shared");
  std::wstring file = s.Path(L"a\\b\\c.txt");
  EXPECT_EQ(path_CreateFolders(file.c_str()), file.c_str());
  EXPECT_TRUE(path_IsFolder(s.Path(L"a").c_str()));
  EXPECT_TRUE(path_IsFolder(s.Path(L"a\\b").c_str()));
  EXPECT_FALSE(testkit::Exists(file));

  // Slashes are used once no backslash follows.
  path_CreateFolders(s.Path(L"m/n/o").c_str());
  EXPECT_TRUE(path_IsFolder(s.Path(L"m\\n").c_str()));
  EXPECT_FALSE(testkit::Exists(s.Path(L"m\\n\\o")));

  // A folder itself is made by passing it joined with "*".
  path_CreateFolders(s.Path(L"z\\*").c_str());
  EXPECT_TRUE(path_IsFolder(s.Path(L"z").c_str()));
}

TEST(PathTests, FileAndFolderRecognition) {
  testkit::ScratchFolder s(L"tes_shared");
  std::wstring file = s.File(L"f.txt");
  std::wstring folder = s.Folder(L"dir");
  struct Row {
    std::wstring path;
    bool isFile;
    bool isFolder;
  };
  const Row rows[] = {
      {file, true, false},
      {folder, false, true},
      {folder + L"\\", false, true},
      {folder + L" ", false, true},
      {folder + L"/ \\", false, true},
      {s.Path(L"missing"), false, false},
      {L"dir", false, false},  // a bare name without separator is never a folder
      {L"C:", false, false},
      {L"", false, false},
      {L"C:\\" + std::wstring(260, L'x'), false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "length " << r.path.size());
    EXPECT_EQ(path_IsFile(r.path.c_str()), r.isFile);
    EXPECT_EQ(path_IsFolder(r.path.c_str()), r.isFolder);
  }
  // A bare name of a folder that exists in the current folder is still refused.
  wchar_t saved[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, saved);
  SetCurrentDirectoryW(s.Root().c_str());
  EXPECT_FALSE(path_IsFolder(L"dir"));
  SetCurrentDirectoryW(saved);
}

TEST(PathFileName, PartAfterTheLastSeparator) {
  struct Row {
    const wchar_t* path;
    const wchar_t* name;
  };
  const Row rows[] = {
      {L"C:\\a\\b.txt", L"b.txt"},   {L"C:/a/b.txt", L"b.txt"},
      {L"C:\\a/b\\c.txt", L"c.txt"}, {L"C:\\a\\b/c.txt", L"b/c.txt"},  // the last backslash wins over a later slash
      {L"plain.txt", L"plain.txt"},  {L"C:\\a\\", L""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << std::wstring(r.name).size());
    EXPECT_STREQ(path_FileName(r.path), r.name);
  }
}

TEST(PathShorten, KeepsBothEndsOfLongTexts) {
  std::wstring t32(32, L'a');
  std::wstring t33 = L"0123456789ABCDxxxxxyyyyyzzzzzWXYZ";  // 33 characters
  ASSERT_EQ(t33.size(), 33u);
  wchar_t buf[40];
  EXPECT_STREQ(path_Shorten(buf, t32.c_str()), t32.c_str());
  EXPECT_STREQ(path_Shorten(buf, t33.c_str()), L"0123456789ABCD...yyyyyzzzzzWXYZ");
  EXPECT_EQ(wcslen(buf), 31u);
  EXPECT_STREQ(path_Shorten(buf, L""), L"");
}

TEST(PathIsTempFile, TempFolderOrTmpExtension) {
  wchar_t temp[MAX_PATH];
  ASSERT_TRUE(folder_Temp(temp));
  std::wstring t = temp;
  struct Row {
    std::wstring path;
    bool temp;
  };
  const Row rows[] = {
      {t + L"x.raw", true},          {L"\"" + t + L"Y.CR2\"", true},  // quotes and case do not matter
      {L"C:\\photos\\x.raw", false}, {L"C:\\photos\\x.TMP", true},   {L"C:\\photos\\x.tmp.raw", false},
      {L"C:\\photos\\tmp", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "length " << r.path.size());
    EXPECT_EQ(path_IsTempFile(r.path.c_str()), r.temp);
  }
}
