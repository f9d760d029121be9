// Where a plug-in may come from: a table of hostile paths that must all be refused (outside the
// plugins folder by "..", a sibling folder, device prefixes, slashes, relative names with the current
// folder set to make them bite, links), paths that are inside in another spelling, and loading with
// the current folder kept out of a plug-in's dependency search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "negora/output/plghost/plugin_list.h"
#include "tests/support/testkit.h"

namespace {

using testkit::ScratchFolder;

const std::wstring kTestDlls = TESSARO_BINARY_DIR L"\\tests\\output\\plghost\\plgtest\\";

// <root>\app\Plugins holds the plug-ins; <root>\app\Data, <root>\app\Plugins2 and <root>\x lie outside.
struct Layout {
  ScratchFolder root{L"plgload"};
  std::wstring plugins = root.Folder(L"app\\Plugins");
  Layout() {
    root.File(L"app\\Plugins\\a.dll");
    root.File(L"app\\Plugins\\sub\\b.dll");
    root.File(L"app\\Plugins\\LongPluginName.dll");
    root.File(L"app\\Plugins2\\a.dll");
    root.File(L"app\\Data\\evil.dll");
    root.File(L"x\\evil.dll");
  }
  std::wstring In(const std::wstring& rel) const { return plugins + L"\\" + rel; }
};

// Sets the current folder for one scope.
struct CurrentFolder {
  wchar_t old[MAX_PATH] = {};
  explicit CurrentFolder(const std::wstring& folder) {
    GetCurrentDirectoryW(MAX_PATH, old);
    SetCurrentDirectoryW(folder.c_str());
  }
  ~CurrentFolder() { SetCurrentDirectoryW(old); }
};

std::wstring Slashes(std::wstring path) {
  for (auto& c : path) c = c == L'\\' ? L'/' : c;
  return path;
}

std::wstring Resolve(const std::wstring& path, const std::wstring& folder, int* result) {
  wchar_t resolved[MAX_PATH];
  wmemset(resolved, L'?', MAX_PATH);
  resolved[MAX_PATH - 1] = 0;
  *result = plg_ResolveInside(path.c_str(), folder.c_str(), resolved);
  return resolved;
}

TEST(PlgResolve, HostilePathsAreAllRefused) {
  Layout at;
  // Relative names would resolve into the plugins folder from here.
  CurrentFolder cwd(at.plugins);
  std::wstring outside = at.root.Path(L"x\\evil.dll");
  struct Row {
    const char* name;
    std::wstring path;
  } rows[] = {
      {"up and out with ..", at.plugins + L"\\..\\..\\x\\evil.dll"},
      {"a DLL in the data folder", at.root.Path(L"app\\Data\\evil.dll")},
      {"a sibling whose name starts alike", at.root.Path(L"app\\Plugins2\\a.dll")},
      {"a relative name", L"a.dll"},
      {"a name relative to the drive's current folder", at.plugins.substr(0, 2) + L"a.dll"},
      {"a name relative to the drive's root", at.plugins.substr(2) + L"\\a.dll"},
      {"an empty path", L""},
      {"the folder itself", at.plugins},
      {"the folder itself with a separator", at.plugins + L"\\"},
      {"a sub-folder", at.In(L"sub")},
      {"a missing file", at.In(L"missing.dll")},
      {"\\\\?\\ outside", L"\\\\?\\" + outside},
      {"\\\\?\\ with .. leading outside", L"\\\\?\\" + at.plugins + L"\\..\\..\\x\\evil.dll"},
      {"\\\\.\\ outside", L"\\\\.\\" + outside},
      {"\\\\.\\ with .. leading outside", L"\\\\.\\" + at.plugins + L"\\..\\..\\x\\evil.dll"},
      {"forward slashes leading outside", Slashes(at.plugins + L"\\..\\..\\x\\evil.dll")},
      {"mixed slashes leading outside", at.plugins + L"/../..\\x/evil.dll"},
      {"past 259 characters", at.In(std::wstring(300, L'a') + L".dll")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int result = -1;
    EXPECT_EQ(Resolve(row.path, at.plugins, &result), L"");
    EXPECT_EQ(result, 0);
  }
  int result = -1;
  EXPECT_EQ(plg_ResolveInside(nullptr, at.plugins.c_str(), nullptr), 0);
  EXPECT_EQ(Resolve(at.In(L"a.dll"), at.root.Path(L"app\\missing"), &result), L"");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Resolve(at.In(L"a.dll"), at.In(L"a.dll"), &result), L"");  // a file is no folder
  EXPECT_EQ(result, 0);
}

TEST(PlgResolve, InsidePathsInAnySpellingGiveTheirFinalName) {
  Layout at;
  int result = 0;
  const std::wstring a = Resolve(at.In(L"a.dll"), at.plugins, &result);
  ASSERT_EQ(result, 1);
  // The final name is the folder's as the file system spells it, then the file's name.
  EXPECT_EQ(CompareStringOrdinal(a.c_str(), -1, at.In(L"a.dll").c_str(), -1, TRUE), CSTR_EQUAL) << a.size();
  const std::wstring folder = a.substr(0, a.size() - 6);

  struct Row {
    const char* name;
    std::wstring path;
    std::wstring folder;
    std::wstring expected;
  } rows[] = {
      {"a sub-folder", at.In(L"sub\\b.dll"), at.plugins, folder + L"\\sub\\b.dll"},
      {"letter case of the path", at.In(L"SUB\\B.DLL"), at.plugins, folder + L"\\sub\\b.dll"},
      {"letter case of the folder", at.In(L"a.dll"), at.root.Path(L"APP\\plugins"), a},
      {"folder with a separator", at.In(L"a.dll"), at.plugins + L"\\", a},
      {"down and up again", at.In(L"sub\\..\\a.dll"), at.plugins, a},
      {"forward slashes", Slashes(at.In(L"sub/b.dll")), Slashes(at.plugins), folder + L"\\sub\\b.dll"},
      {"the \\\\?\\ form", L"\\\\?\\" + at.In(L"a.dll"), at.plugins, a},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Resolve(row.path, row.folder, &result), row.expected);
    EXPECT_EQ(result, 1);
  }
}

TEST(PlgResolve, AShortNameIsMadeLong) {
  Layout at;
  std::wstring longName = at.In(L"LongPluginName.dll");
  wchar_t shortName[MAX_PATH] = {};
  DWORD n = GetShortPathNameW(longName.c_str(), shortName, MAX_PATH);
  if (n == 0 || n >= MAX_PATH || wcsstr(shortName, L"LongPluginName")) {
    GTEST_SKIP() << "the file system gives no 8.3 name for " << testing::PrintToString(longName);
  }
  int result = 0;
  std::wstring resolved = Resolve(shortName, at.plugins, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(resolved, Resolve(longName, at.plugins, &result));
  EXPECT_NE(resolved.find(L"\\LongPluginName.dll"), std::wstring::npos) << testing::PrintToString(resolved);
}

TEST(PlgResolve, LinksLeadingOutsideAreRefused) {
  Layout at;
  std::wstring fileLink = at.In(L"link.dll");
  std::wstring folderLink = at.In(L"linked");
  std::wstring outside = at.root.Path(L"x");
  ASSERT_TRUE(testkit::IsFile(outside + L"\\evil.dll"));
  // Links as another account would plant them (Unix links under Wine, which it follows).
  ASSERT_TRUE(testkit::MakeLink(fileLink, outside + L"\\evil.dll"));
  ASSERT_TRUE(testkit::MakeLink(folderLink, outside));
  ASSERT_TRUE(testkit::IsFile(fileLink));
  ASSERT_TRUE(testkit::IsFile(folderLink + L"\\evil.dll"));
  int result = -1;
  EXPECT_EQ(Resolve(fileLink, at.plugins, &result), L"");
  EXPECT_EQ(result, 0);
  result = -1;
  EXPECT_EQ(Resolve(folderLink + L"\\evil.dll", at.plugins, &result), L"");
  EXPECT_EQ(result, 0);
  testkit::RemoveLink(folderLink);
  testkit::RemoveLink(fileLink);
}

// ---- loading ---------------------------------------------------------------------------------------

bool CopyTestDll(const wchar_t* name, const std::wstring& folder) {
  return CopyFileW((kTestDlls + name).c_str(), (folder + L"\\" + name).c_str(), FALSE) != 0;
}

TEST(PlgLoad, LoadsAPluginByItsFullPathAndRestoresTheErrorMode) {
  Layout at;
  ASSERT_TRUE(CopyTestDll(L"plgtest_marker.dll", at.plugins));
  DWORD mode = 0;
  ASSERT_TRUE(SetThreadErrorMode(SEM_NOGPFAULTERRORBOX, &mode));

  HMODULE module = plg_LoadModule(at.In(L"plgtest_marker.dll").c_str());
  ASSERT_NE(module, nullptr);
  auto marker = reinterpret_cast<int (*)()>(reinterpret_cast<void*>(GetProcAddress(module, "plgtest_Marker")));
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker(), 0x504C47);
  FreeLibrary(module);
  EXPECT_EQ(GetThreadErrorMode(), DWORD(SEM_NOGPFAULTERRORBOX));

  EXPECT_EQ(plg_LoadModule(at.In(L"missing.dll").c_str()), nullptr);
  EXPECT_EQ(GetThreadErrorMode(), DWORD(SEM_NOGPFAULTERRORBOX));
  EXPECT_EQ(plg_LoadModule(at.In(L"a.dll").c_str()), nullptr);  // one byte, no DLL
  EXPECT_EQ(GetThreadErrorMode(), DWORD(SEM_NOGPFAULTERRORBOX));
  SetThreadErrorMode(mode, nullptr);
}

TEST(PlgLoad, RelativeNamesAreRefusedEvenWhereTheyWouldLoad) {
  Layout at;
  ASSERT_TRUE(CopyTestDll(L"plgtest_marker.dll", at.plugins));
  CurrentFolder cwd(at.plugins);
  for (const std::wstring& path : {std::wstring(L"plgtest_marker.dll"), std::wstring(L".\\plgtest_marker.dll"),
                                   at.plugins.substr(0, 2) + L"plgtest_marker.dll", std::wstring(L"")}) {
    SCOPED_TRACE(testing::PrintToString(path));
    EXPECT_EQ(plg_LoadModule(path.c_str()), nullptr);
  }
  EXPECT_EQ(plg_LoadModule(nullptr), nullptr);
  EXPECT_EQ(GetModuleHandleW(L"plgtest_marker.dll"), nullptr);
}

// plgtest_user.dll imports plgtest_dep.dll by name; every copy of the dependency that is loaded
// leaves "<its path>.loaded" behind.
TEST(PlgLoad, ADependencyInTheCurrentFolderIsNeverLoaded) {
  Layout at;
  ASSERT_EQ(GetModuleHandleW(L"plgtest_dep.dll"), nullptr);
  std::wstring planted = at.root.Folder(L"documents");
  ASSERT_TRUE(CopyTestDll(L"plgtest_user.dll", at.plugins));
  ASSERT_TRUE(CopyTestDll(L"plgtest_dep.dll", planted));
  CurrentFolder cwd(planted);

  EXPECT_EQ(plg_LoadModule(at.In(L"plgtest_user.dll").c_str()), nullptr);
  EXPECT_FALSE(testkit::Exists(planted + L"\\plgtest_dep.dll.loaded"));
  EXPECT_EQ(GetModuleHandleW(L"plgtest_dep.dll"), nullptr);

  // The fixture can show the fault: the ordinary search does take the planted copy.
  HMODULE ordinary = LoadLibraryW(at.In(L"plgtest_user.dll").c_str());
  if (ordinary) {
    wchar_t dep[MAX_PATH] = {};
    GetModuleFileNameW(GetModuleHandleW(L"plgtest_dep.dll"), dep, MAX_PATH - 1);
    EXPECT_TRUE(testkit::Exists(planted + L"\\plgtest_dep.dll.loaded")) << testing::PrintToString(std::wstring(dep));
    FreeLibrary(ordinary);
  } else {
    ADD_FAILURE() << "the ordinary search did not find the planted dependency: this test shows nothing here";
  }
  EXPECT_EQ(GetModuleHandleW(L"plgtest_dep.dll"), nullptr);
}

TEST(PlgLoad, ADependencyBesideThePluginIsLoadedFromThere) {
  Layout at;
  ASSERT_EQ(GetModuleHandleW(L"plgtest_dep.dll"), nullptr);
  std::wstring planted = at.root.Folder(L"documents");
  ASSERT_TRUE(CopyTestDll(L"plgtest_user.dll", at.plugins));
  ASSERT_TRUE(CopyTestDll(L"plgtest_dep.dll", at.plugins));
  ASSERT_TRUE(CopyTestDll(L"plgtest_dep.dll", planted));
  CurrentFolder cwd(planted);

  HMODULE module = plg_LoadModule(at.In(L"plgtest_user.dll").c_str());
  ASSERT_NE(module, nullptr);
  auto use = reinterpret_cast<int (*)()>(reinterpret_cast<void*>(GetProcAddress(module, "plgtest_Use")));
  ASSERT_NE(use, nullptr);
  EXPECT_EQ(use(), 8);
  EXPECT_TRUE(testkit::Exists(at.In(L"plgtest_dep.dll.loaded")));
  EXPECT_FALSE(testkit::Exists(planted + L"\\plgtest_dep.dll.loaded"));
  FreeLibrary(module);
  EXPECT_EQ(GetModuleHandleW(L"plgtest_dep.dll"), nullptr);
}

}  // namespace
