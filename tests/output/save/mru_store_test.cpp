// The recent-files store on disk: mru_list.bin's exact layout, the order after adds, the paths that
// never enter the list, files of another version or size, thumbnails from the image, and clearing.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "negora/output/save/mru.h"
#include "negora/output/save/save.h"
#include "shared/path.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/testkit.h"

namespace {

uint32_t word(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  memcpy(&v, bytes.data() + at, 4);
  return v;
}

class Mru : public ::testing::Test {
 protected:
  void SetUp() override {
    // Photos outside the temporary folder: the store refuses temporary files.
    static int counter;
    dir = TESSARO_BINARY_DIR L"\\tests\\output\\save\\mru_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
          std::to_wstring(++counter);
    testkit::RemoveTree(dir);
    ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
    store = dir + L"\\store";
    mru_SetFolder(store.c_str());
    listFile = store + L"\\mru_list.bin";
  }
  void TearDown() override {
    mru_SetFolder(nullptr);
    // Never through a link a test planted: the kit removes links as names.
    testkit::RemoveTree(dir);
  }
  // An existing photo file named name in the test folder.
  std::wstring photo(const std::wstring& name) {
    const std::wstring p = dir + L"\\" + name;
    EXPECT_TRUE(testkit::WriteFile(p, "raw"));
    return p;
  }
  std::vector<std::wstring> paths() {
    std::vector<std::wstring> out;
    for (int i = 0; i < 16; ++i) out.push_back(mru_Path(i));
    return out;
  }

  std::wstring dir, store, listFile;
};

// The store's folder is a link into another account's folder: the list is not kept there, and
// clearing it deletes nothing there.
TEST_F(Mru, ALinkedFolderIsNeitherWrittenNorCleared) {
  testkit::ScratchFolder outside(L"mru_outside");
  const std::wstring victim = outside.File(L"mru_list.bin", "precious");
  ASSERT_TRUE(testkit::MakeLink(store, outside.Root()));
  TestSurface image(100, 50, 0x00336699);
  EXPECT_EQ(mru_Add(photo(L"a.CR2").c_str(), &image.s), 0);
  EXPECT_EQ(mru_Clear(), 0);
  EXPECT_EQ(testkit::ReadFile(victim), "precious");
  EXPECT_EQ(testkit::ListTree(outside.Root()), std::vector<std::wstring>{L"mru_list.bin"});
  EXPECT_TRUE(testkit::RemoveLink(store));
}

TEST_F(Mru, TheFileHasTheExactLayout) {
  TestSurface image(100, 50, 0x00336699);
  const std::wstring a = photo(L"a.cr2");
  ASSERT_EQ(1, mru_Add(a.c_str(), &image.s));
  const std::string bytes = testkit::ReadFile(listFile).value_or("");
  ASSERT_EQ(bytes.size(), 270532u);
  EXPECT_EQ(word(bytes, 0), 0x00010002u);
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + 4)), a);
  EXPECT_EQ(uint8_t(bytes[4 + 520]), 64);
  EXPECT_EQ(uint8_t(bytes[4 + 521]), 64);
  EXPECT_EQ(word(bytes, 4 + 522) & 0xFFFF, 0u);
  // Thumbnail: 64 x 32 centred, rows 16..47; white above and below.
  EXPECT_EQ(word(bytes, 4 + 524 + 4 * (15 * 64 + 10)), 0xFFFFFFFFu);
  EXPECT_EQ(word(bytes, 4 + 524 + 4 * (16 * 64 + 10)), 0x00336699u);
  EXPECT_EQ(word(bytes, 4 + 524 + 4 * (47 * 64 + 63)), 0x00336699u);
  EXPECT_EQ(word(bytes, 4 + 524 + 4 * (48 * 64 + 10)), 0xFFFFFFFFu);
  // The second entry is all zero.
  EXPECT_EQ(bytes.substr(4 + 16908, 16908), std::string(16908, '\0'));

  ASSERT_EQ(1, mru_Load());
  EXPECT_EQ(std::wstring(mru_Path(0)), a);
  EXPECT_EQ(mru_Thumbnail(0)[20 * 64 + 32], 0x00336699u);
  EXPECT_EQ(mru_Thumbnail(0)[0], 0xFFFFFFFFu);
  EXPECT_EQ(std::wstring(mru_Path(1)), L"");
  EXPECT_EQ(mru_Path(16), nullptr);
  EXPECT_EQ(mru_Path(-1), nullptr);
  EXPECT_EQ(mru_Thumbnail(16), nullptr);
}

TEST_F(Mru, AddsMoveEntriesFirstAndTheSeventeenthDropsTheOldest) {
  std::vector<std::wstring> added;
  for (int i = 0; i < 16; ++i) {
    added.push_back(photo(L"p" + std::to_wstring(i) + L".cr2"));
    ASSERT_EQ(1, mru_Add(added.back().c_str(), nullptr));
  }
  std::vector<std::wstring> expected(added.rbegin(), added.rend());
  ASSERT_EQ(1, mru_Load());
  EXPECT_EQ(paths(), expected);

  // The third again (in other letter case): it moves first, the other 15 keep their order.
  std::wstring third = expected[2];
  CharUpperW(third.data());
  ASSERT_EQ(1, mru_Add(third.c_str(), nullptr));
  std::vector<std::wstring> moved = expected;
  moved.erase(moved.begin() + 2);
  moved.insert(moved.begin(), expected[2]);
  ASSERT_EQ(1, mru_Load());
  EXPECT_EQ(paths(), moved);

  // A 17th distinct path drops the oldest.
  const std::wstring extra = photo(L"extra.cr2");
  ASSERT_EQ(1, mru_Add(extra.c_str(), nullptr));
  std::vector<std::wstring> dropped = {extra};
  dropped.insert(dropped.end(), moved.begin(), moved.end() - 1);
  ASSERT_EQ(1, mru_Load());
  EXPECT_EQ(paths(), dropped);
}

TEST_F(Mru, SomePathsNeverEnterTheList) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring inTemp = std::wstring(temp) + L"mru_refused_" + std::to_wstring(GetCurrentProcessId()) + L".cr2";
  EXPECT_TRUE(testkit::WriteFile(inTemp, "raw"));
  struct Row {
    const char* name;
    std::wstring path;
  } rows[] = {
      {"temporary folder", inTemp},
      {"ends in .tmp", photo(L"photo.tmp")},
      {"hand-over marker", photo(L"_tes_shellout_photo.cr2")},
      {"hand-over marker in capitals", photo(L"x_TES_SHELLOUT_.cr2")},
      {"missing file", dir + L"\\missing.cr2"},
      {"a folder", dir},
      {"too short", L"C:"},
      {"too long", dir + L"\\" + std::wstring(300, L'x') + L".cr2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(0, mru_Add(row.path.c_str(), nullptr));
  }
  EXPECT_EQ(0, mru_Add(nullptr, nullptr));
  EXPECT_EQ(GetFileAttributesW(listFile.c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileW(inTemp.c_str());
}

TEST_F(Mru, AFileOfAnotherVersionOrSizeIsAnEmptyListAndIsOverwritten) {
  const std::wstring a = photo(L"a.cr2"), b = photo(L"b.cr2");
  ASSERT_EQ(1, mru_Add(a.c_str(), nullptr));
  const std::string good = testkit::ReadFile(listFile).value_or("");
  ASSERT_EQ(good.size(), 270532u);
  std::string otherVersion = good;
  otherVersion[0] = 1;  // 0x00010001
  std::string damaged[] = {otherVersion, good.substr(0, 270531), good + "x", good.substr(0, 4)};
  for (const std::string& bytes : damaged) {
    SCOPED_TRACE(bytes.size());
    EXPECT_TRUE(testkit::WriteFile(listFile, bytes));
    EXPECT_EQ(0, mru_Load());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(std::wstring(mru_Path(i)), L"") << i;
  }
  EXPECT_TRUE(testkit::WriteFile(listFile, otherVersion));
  ASSERT_EQ(1, mru_Add(b.c_str(), nullptr));
  const std::string rewritten = testkit::ReadFile(listFile).value_or("");
  ASSERT_EQ(rewritten.size(), 270532u);
  EXPECT_EQ(word(rewritten, 0), 0x00010002u);
  ASSERT_EQ(1, mru_Load());
  EXPECT_EQ(std::wstring(mru_Path(0)), b);
  EXPECT_EQ(std::wstring(mru_Path(1)), L"");
}

TEST_F(Mru, AStoredPathWithoutTerminatorIsCut) {
  std::string bytes(270532, '\0');
  const uint32_t version = 0x00010002;
  memcpy(bytes.data(), &version, 4);
  for (size_t i = 0; i < 260; ++i) bytes[4 + 2 * i] = 'y';
  CreateDirectoryW(store.c_str(), nullptr);
  EXPECT_TRUE(testkit::WriteFile(listFile, bytes));
  ASSERT_EQ(1, mru_Load());
  EXPECT_EQ(std::wstring(mru_Path(0)), std::wstring(259, L'y'));
}

int millisSince(std::chrono::steady_clock::time_point start) {
  return int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// Every opening of the File menu loads the list: before the first photo there is no file, and that
// is an empty list at once. A file that another Negora holds open while it writes is tried once
// more, 100 ms later.
TEST_F(Mru, AMissingFileIsEmptyAtOnceALockedOneIsTriedAgain) {
  for (const char* name : {"no folder", "folder without the file"}) {
    SCOPED_TRACE(name);
    if (std::string(name) != "no folder") CreateDirectoryW(store.c_str(), nullptr);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(0, mru_Load());
    EXPECT_LT(millisSince(start), 100) << "five loads of a missing list";
    EXPECT_EQ(std::wstring(mru_Path(0)), L"");
  }

  const std::wstring a = photo(L"a.cr2");
  ASSERT_EQ(1, mru_Add(a.c_str(), nullptr));
  HANDLE writer = CreateFileW(listFile.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  // The writer lets go 30 ms after the load began: after its first try, before the second.
  std::atomic<ULONGLONG> began{0};
  std::thread done([writer, &began] {
    testkit::WaitUntil([&] { return began != 0 && GetTickCount64() - began >= 30; }, 10000, 1);
    CloseHandle(writer);
  });
  began = GetTickCount64();
  EXPECT_EQ(1, mru_Load()) << "read on the second try";
  done.join();
  EXPECT_EQ(std::wstring(mru_Path(0)), a);

  writer = CreateFileW(listFile.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(0, mru_Load());
  EXPECT_GE(millisSince(start), 90) << "one wait before giving up";
  CloseHandle(writer);
  EXPECT_EQ(std::wstring(mru_Path(0)), L"");
}

TEST_F(Mru, ClearingRemovesTheFileEvenWhenReadOnly) {
  const std::wstring a = photo(L"a.cr2");
  ASSERT_EQ(1, mru_Add(a.c_str(), nullptr));
  SetFileAttributesW(listFile.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(1, mru_Clear());
  EXPECT_EQ(GetFileAttributesW(listFile.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(std::wstring(mru_Path(0)), L"");
  EXPECT_EQ(1, mru_Clear());  // nothing there: gone already
  EXPECT_EQ(0, mru_Load());
}

TEST_F(Mru, ReaddingKeepsTheThumbnailUnlessANewImageComes) {
  TestSurface red(64, 64, 0x00FF0000), blue(64, 64, 0x000000FF);
  const std::wstring a = photo(L"a.cr2"), b = photo(L"b.cr2");
  ASSERT_EQ(1, mru_Add(a.c_str(), &red.s));
  ASSERT_EQ(1, mru_Add(b.c_str(), &blue.s));
  ASSERT_EQ(1, mru_Add(a.c_str(), nullptr));
  ASSERT_EQ(1, mru_Load());
  EXPECT_EQ(mru_Thumbnail(0)[100], 0x00FF0000u);
  EXPECT_EQ(mru_Thumbnail(1)[100], 0x000000FFu);
  ASSERT_EQ(1, mru_Add(a.c_str(), &blue.s));
  ASSERT_EQ(1, mru_Load());
  EXPECT_EQ(mru_Thumbnail(0)[100], 0x000000FFu);
}

}  // namespace
