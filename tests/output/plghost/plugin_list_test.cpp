// The plug-in list on real folders: which files count as plug-ins, how deep the search goes, banned
// paths, a pool that grows past its first 16 KiB without moving a path, the 1040-entry cap, paths
// too long to hold, and the 30-second refresh under a clock the test drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "negora/output/plghost/plugin_list.h"
#include "tests/support/testkit.h"

namespace {

using testkit::ScratchFolder;

std::vector<std::wstring> Paths(const PlgList& list) {
  std::vector<std::wstring> out;
  for (int i = 0; i < list.count; ++i) out.push_back(plg_ListPath(&list, i));
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::wstring> Under(const ScratchFolder& root, std::vector<std::wstring> rels) {
  for (auto& rel : rels) rel = root.Path(rel);
  std::sort(rels.begin(), rels.end());
  return rels;
}

// A list that frees itself.
struct List : PlgList {
  List() : PlgList{} {}
  ~List() { plg_ListFree(this); }
};

TEST(PlgList, ListsDllsOfAnyCaseDownToDepthFiveAndSkipsTheRest) {
  ScratchFolder root(L"plglist");
  for (const wchar_t* rel : {L"a.dll", L"B.DLL", L"c.Dll", L"sub\\in.dll",
                             L"d1\\d2\\d3\\d4\\d5\\five.dll",     // depth 5: searched
                             L"d1\\d2\\d3\\d4\\d5\\d6\\six.dll",  // depth 6: not searched
                             L"x.dll.txt", L"x.dlls", L"x.dl", L"dll", L"readme.txt", L"Thumbs.db\\t.dll",
                             L"DESKTOP.INI\\d.dll", L"$Recycle.Bin\\r.dll", L"folder.dll\\f.dll"}) {
    root.File(rel);
  }
  List list;
  EXPECT_EQ(plg_ListFill(&list, root.Root().c_str(), nullptr, nullptr, 1000), 6);
  EXPECT_EQ(Paths(list), Under(root, {L"a.dll", L"B.DLL", L"c.Dll", L"sub\\in.dll", L"d1\\d2\\d3\\d4\\d5\\five.dll",
                                      L"folder.dll\\f.dll"}));
  EXPECT_EQ(list.filled_tick, 1000u);
  EXPECT_EQ(plg_ListPath(&list, -1), nullptr);
  EXPECT_EQ(plg_ListPath(&list, list.count), nullptr);

  // A trailing separator on the folder gives the same paths, not "<folder>\\\\a.dll".
  List again;
  plg_ListFill(&again, (root.Root() + L"\\").c_str(), nullptr, nullptr, 1000);
  EXPECT_EQ(Paths(again), Paths(list));
}

TEST(PlgList, BannedPathsAreLeftOutAndTheCallbackSeesFullPaths) {
  ScratchFolder root(L"plglist");
  root.File(L"good.dll");
  root.File(L"bad.dll");
  root.File(L"sub\\bad2.dll");
  struct Seen {
    std::vector<std::wstring> paths;
  } seen;
  auto banned = [](const wchar_t* path, void* context) {
    static_cast<Seen*>(context)->paths.push_back(path);
    return wcsstr(path, L"\\bad") != nullptr;
  };
  List list;
  EXPECT_EQ(plg_ListFill(&list, root.Root().c_str(), banned, &seen, 1), 1);
  EXPECT_EQ(Paths(list), Under(root, {L"good.dll"}));
  std::sort(seen.paths.begin(), seen.paths.end());
  EXPECT_EQ(seen.paths, Under(root, {L"good.dll", L"bad.dll", L"sub\\bad2.dll"}));
}

TEST(PlgList, MissingOrEmptyFolderGivesAnEmptyList) {
  ScratchFolder root(L"plglist");
  List list;
  EXPECT_EQ(plg_ListFill(&list, root.Path(L"none").c_str(), nullptr, nullptr, 1), 0);
  EXPECT_EQ(plg_ListFill(&list, L"", nullptr, nullptr, 1), 0);
  EXPECT_EQ(plg_ListFill(&list, nullptr, nullptr, nullptr, 1), 0);
  EXPECT_EQ(plg_ListPath(&list, 0), nullptr);
}

TEST(PlgList, LongPathsPastTheFirstPoolAreAllKeptIntact) {
  ScratchFolder root(L"plglist");
  std::vector<std::wstring> rels;
  for (int i = 0; i < 120; ++i) {
    std::wstring rel = (i % 2 ? L"deep\\" : L"") + std::to_wstring(i) + std::wstring(150, L'n') + L".dll";
    root.File(rel);
    rels.push_back(rel);
  }
  List list;
  ASSERT_EQ(plg_ListFill(&list, root.Root().c_str(), nullptr, nullptr, 1), 120);
  EXPECT_EQ(Paths(list), Under(root, rels));
  EXPECT_GT(list.used_chars * sizeof(wchar_t), 16u * 1024);
  EXPECT_GE(list.pool_chars, list.used_chars);

  // Filling again reuses the pool: the same paths, none twice.
  ASSERT_EQ(plg_ListFill(&list, root.Root().c_str(), nullptr, nullptr, 2), 120);
  EXPECT_EQ(Paths(list), Under(root, rels));
}

TEST(PlgList, KeepsTheFirst1040EntriesAndIgnoresTheRest) {
  ScratchFolder root(L"plglist");
  std::set<std::wstring> all;
  for (int i = 0; i < 1100; ++i) all.insert(root.File(L"p" + std::to_wstring(i) + L".dll"));
  List list;
  ASSERT_EQ(plg_ListFill(&list, root.Root().c_str(), nullptr, nullptr, 1), kPlgListEntries);
  std::vector<std::wstring> paths = Paths(list);
  EXPECT_EQ(std::set<std::wstring>(paths.begin(), paths.end()).size(), size_t(kPlgListEntries));
  for (const auto& path : paths) EXPECT_TRUE(all.count(path)) << testing::PrintToString(path);
  EXPECT_EQ(plg_ListPath(&list, kPlgListEntries), nullptr);
}

// A file whose path is one character too long for 259 must not come back cut: here cutting
// "...\z.dllAAAAAA.dll" would give "...\z.dll", which exists, a second time.
TEST(PlgList, PathsPast259CharactersAreSkippedNeverCut) {
  ScratchFolder root(L"plglist");
  std::wstring base = root.Root() + L"\\";
  ASSERT_LT(base.size(), 200u);
  std::wstring folder = base + std::wstring(253 - base.size(), L'f');  // folder + "\z.dll" = 259
  ASSERT_TRUE(testkit::MakeFolders(folder));
  std::wstring fits = folder + L"\\z.dll";
  ASSERT_EQ(fits.size(), 259u);
  ASSERT_TRUE(testkit::WriteFile(fits, "x"));
  // Past 259 characters only the "\\?\" form is sure to create them.
  std::wstring longFile = L"\\\\?\\" + folder + L"\\z.dllAAAAAA.dll";
  std::wstring longSub = L"\\\\?\\" + folder + L"\\sub";
  ASSERT_TRUE(testkit::WriteFile(longFile, "x"));
  ASSERT_TRUE(CreateDirectoryW(longSub.c_str(), nullptr));
  ASSERT_TRUE(testkit::WriteFile(longSub + L"\\in.dll", "x"));
  root.File(L"short.dll");

  List list;
  plg_ListFill(&list, root.Root().c_str(), nullptr, nullptr, 1);
  EXPECT_EQ(Paths(list), Under(root, {L"short.dll", fits.substr(base.size())}));
  // The tree goes with the \\?\ form: the kit's removal works on plain paths.
  DeleteFileW((longSub + L"\\in.dll").c_str());
  RemoveDirectoryW(longSub.c_str());
  DeleteFileW(longFile.c_str());
}

TEST(PlgList, RefreshRefillsOnlyAfterThirtySeconds) {
  ScratchFolder root(L"plglist");
  root.File(L"first.dll");
  struct Row {
    const char* name;
    uint32_t filled;
    uint32_t now;
    bool refilled;
  } rows[] = {
      {"same tick", 100000, 100000, false},
      {"exactly 30 s", 100000, 130000, false},
      {"30 s and 1 ms", 100000, 130001, true},
      {"long after", 100000, 4000000, true},
      {"across the wrap, 4 s", 0xFFFFF000u, 0x00000200u, false},
      {"across the wrap, 31 s", 0xFFFFF000u, 0xFFFFF000u + 31000u, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testkit::RemoveTree(root.Path(L"second.dll"));
    List list;
    ASSERT_EQ(plg_ListFill(&list, root.Root().c_str(), nullptr, nullptr, row.filled), 1);
    root.File(L"second.dll");
    EXPECT_EQ(plg_ListRefresh(&list, root.Root().c_str(), nullptr, nullptr, row.now), row.refilled ? 2 : 1);
    EXPECT_EQ(list.filled_tick, row.refilled ? row.now : row.filled);
  }

  // An empty list is refilled at once, whenever it was filled.
  ScratchFolder empty(L"plglist");
  List list;
  ASSERT_EQ(plg_ListFill(&list, empty.Root().c_str(), nullptr, nullptr, 5000), 0);
  empty.File(L"new.dll");
  EXPECT_EQ(plg_ListRefresh(&list, empty.Root().c_str(), nullptr, nullptr, 5001), 1);
  // A list never filled (a zeroed record) is filled on first use.
  List fresh;
  EXPECT_EQ(plg_ListRefresh(&fresh, empty.Root().c_str(), nullptr, nullptr, 7), 1);
}

}  // namespace
