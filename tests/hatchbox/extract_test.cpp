// Payload extraction on the fixture payloads of make_payloads.py: what lands on disk for every kind of
// entry, which archives are refused, that refused names never reach outside the folder, and the
// status texts left in the splash title.
#include <gtest/gtest.h>

#include "hatchbox/sfx.h"
#include "shared/path.h"
#include "tests/hatchbox/testing.h"
#include "tests/support/testkit.h"

#include <string>
#include <vector>

using namespace hbtest;

namespace {

// The contents make_payloads.py gives its entries.
std::string textContent() {
  std::string s;
  for (int i = 0; i < 40; ++i) s += "Tessaro setup payload line\r\n";
  return s;
}

std::string noiseContent() {
  std::string s;
  for (int i = 0; i < 700; ++i) s += static_cast<char>((i * 7919 + 13) % 251);
  return s;
}

// A plain window standing in for the splash, so that the status texts can be read back.
struct TitleWindow {
  TitleWindow()
      : wnd(CreateWindowExW(0, L"STATIC", L"start", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr)) {
    sfx_State()->splash = wnd;
  }
  ~TitleWindow() {
    sfx_State()->splash = nullptr;
    DestroyWindow(wnd);
  }
  std::wstring title() const {
    wchar_t text[256] = {};
    GetWindowTextW(wnd, text, 256);
    return text;
  }
  HWND wnd;
};

bool extract(const std::string& bytes, const std::wstring& folder) {
  return sfx_ExtractPayloadBytes(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<DWORD>(bytes.size()),
                                 folder.c_str());
}

// What a complete extraction of the standard payload must leave in folder.
void expectStandardTree(const std::wstring& folder) {
  std::vector<std::wstring> want = {L"Readme.txt", L"Setup.exe",       L"a\\",       L"a\\b\\",     L"a\\b\\deep.txt",
                                    L"docs\\",     L"docs\\guide.txt", L"empty.txt", L"locked.txt", L"noise.bin"};
  EXPECT_EQ(testkit::ListTree(folder), want);
  EXPECT_EQ(testkit::ReadFile(folder + L"\\Readme.txt"), textContent());  // deflated
  EXPECT_EQ(testkit::ReadFile(folder + L"\\noise.bin"), noiseContent());  // stored
  EXPECT_EQ(testkit::ReadFile(folder + L"\\a\\b\\deep.txt"), "two folders down without entries of their own");
  EXPECT_EQ(testkit::ReadFile(folder + L"\\docs\\guide.txt"), "guide\r\n");
  EXPECT_EQ(testkit::ReadFile(folder + L"\\Setup.exe"), testkit::ReadFile(demoSetupPath()));
  std::wstring empty = folder + L"\\empty.txt";
  DWORD attr = GetFileAttributesW(empty.c_str());
  ASSERT_NE(attr, INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(testkit::ReadFile(empty), "");
  EXPECT_EQ(attr & FILE_ATTRIBUTE_READONLY, 0u);
  attr = GetFileAttributesW((folder + L"\\locked.txt").c_str());
  EXPECT_NE(attr & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(testkit::ReadFile(folder + L"\\locked.txt"), "read-only");
}

TEST(ExtractPayload, WritesEveryKindOfEntry) {
  struct Row {
    const char* payload;
    const char* why;
  } rows[] = {
      {"ok", "stored, deflated, empty, folder, deep and read-only entries"},
      {"offset", "archive at offset 48 with garbage in the reserved bytes and the gap"},
      {"comment", "archive comment of 65513 bytes"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.payload) + ": " + row.why);
    testkit::ScratchFolder scratch(L"hbt_ok");
    std::wstring folder = scratch / L"_tes_setup_sfx00000001";
    TitleWindow title;
    ASSERT_TRUE(extract(payload(row.payload), folder));
    EXPECT_EQ(title.title(), L"Extraction complete!!!");
    expectStandardTree(folder);
    EXPECT_EQ(testkit::ListTree(scratch.Root()).size(), testkit::ListTree(folder).size() + 1)
        << "nothing beside the folder";
  }
}

TEST(ExtractPayload, RefusesDamagedAndUnsafeArchivesWithoutWritingOutside) {
  struct Row {
    const char* payload;
    const char* why;
  } rows[] = {
      {"empty", "no entries at all"},
      {"truncated", "second half missing: no central directory"},
      {"overlong", "header names more archive bytes than the payload holds"},
      {"crc", "stored entry with a changed byte"},
      {"deflate", "deflate stream with an undefined block type"},
      {"encrypted", "entry marked encrypted"},
      {"patched", "entry marked as patched data"},
      {"dotdot", "entry ../escaped.txt"},
      {"deepdotdot", "entry a/../../escaped.txt"},
      {"drive", "entry C:/escaped.txt"},
      {"rooted", "entry /escaped.txt"},
      {"longer", "installer states 1000 bytes more than its data holds"},
      {"shorter", "installer states 1000 bytes less than its data holds"},
      {"badrecord", "second central-directory record damaged"},
      {"blocked", "a file stands where an entry's folder must go"},
      {"tabdotdot", "entry TAB ..\\escaped.txt: the join trims the TAB"},
      {"crdotdot", "entry CR ../escaped.txt"},
      {"lfdotdot", "entry LF ..\\escaped.txt"},
      {"blankdotdot", "entry blank ../escaped.txt"},
      {"tabdeep", "entry TAB TAB ..\\..\\escaped.txt"},
      {"device", "entry docs/CON.txt, a device"},
      {"stream", "entry Readme.txt:hidden, a stream"},
      {"trailingdot", "entry docs./guide.txt"},
      {"trailingblank", "entry docs /guide.txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.payload) + ": " + row.why);
    testkit::ScratchFolder scratch(L"hbt_bad");
    std::wstring folder = scratch / L"x";
    TitleWindow title;
    EXPECT_FALSE(extract(payload(row.payload), folder));
    EXPECT_EQ(title.title(), L"Extraction failed!!!");
    for (const std::wstring& item : testkit::ListTree(scratch.Root()))
      EXPECT_EQ(item.rfind(L"x\\", 0), 0u) << "written outside the folder: " << std::string(item.begin(), item.end());
    EXPECT_FALSE(testkit::Exists(scratch.Root() + L"\\..\\escaped.txt"));
    EXPECT_FALSE(testkit::Exists(L"C:\\escaped.txt"));
    EXPECT_FALSE(testkit::Exists(L"Z:\\escaped.txt"));
  }
}

TEST(ExtractPayload, RefusesPayloadsTooShortForTheirHeader) {
  testkit::ScratchFolder scratch(L"hbt_short");
  std::string ok = payload("ok");
  ASSERT_GT(ok.size(), 16u);
  for (size_t size : {size_t(0), size_t(15), size_t(16)}) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(extract(ok.substr(0, size), scratch / L"x"));
  }
  EXPECT_TRUE(testkit::ListTree(scratch.Root()).empty());
}

TEST(ExtractPayload, ReadsThePayloadResourceOfTheBuiltProgram) {
  HMODULE program = LoadLibraryExW(binaryPath(L"bin\\hatchbox.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(program, nullptr);
  testkit::ScratchFolder scratch(L"hbt_res");
  std::wstring folder = scratch / L"x";
  sfx_State()->instance = program;
  bool ok = sfx_ExtractPayload(folder.c_str());
  sfx_State()->instance = nullptr;
  FreeLibrary(program);
  ASSERT_TRUE(ok);
  EXPECT_EQ(testkit::ReadFile(folder + L"\\Setup.exe"), testkit::ReadFile(demoSetupPath()));
  EXPECT_EQ(testkit::ReadFile(folder + L"\\Readme.txt"),
            testkit::ReadFile(sourcePath(L"hatchbox\\demo\\content\\Readme.txt")));
  EXPECT_TRUE(testkit::Exists(folder + L"\\Shared\\Brushes\\soft.brush"));
  EXPECT_TRUE(testkit::Exists(folder + L"\\Shared\\empty.dat"));
}

TEST(ExtractPayload, MissingResourceFailsBeforeAnyArchiveText) {
  testkit::ScratchFolder scratch(L"hbt_nores");
  TitleWindow title;
  sfx_State()->instance = GetModuleHandleW(nullptr);  // the test program carries no payload
  EXPECT_FALSE(sfx_ExtractPayload((scratch / L"x").c_str()));
  sfx_State()->instance = nullptr;
  EXPECT_EQ(title.title(), L"Finding setup archive ...");
  EXPECT_TRUE(testkit::ListTree(scratch.Root()).empty());
}

TEST(ExtractPayload, EntryNamesThatWouldLeaveTheFolderAreUnsafe) {
  struct Row {
    const wchar_t* name;
    bool safe;
  } rows[] = {
      {L"Setup.exe", true},   {L"docs/", true},
      {L"a/b/c.txt", true},   {L"a\\b\\c.txt", true},
      {L"./here.txt", true},  {L"..name/x", true},
      {L"a..b", true},        {L"COM10.txt", true},
      {L"CONSOLE.txt", true}, {L"Connie/", true},
      {L"com.txt", true},     {L"docs/", true},
      {L"a b/c d.txt", true}, {L"name../x", false},  // Windows would make "name"
      {L"x./y", false},       {L"x /y", false},
      {L"x.", false},         {L"x ", false},
      {L"\t..\\x", false},  // the join trims leading blanks and line breaks
      {L"\r../x", false},     {L"\n..\\x", false},
      {L" ../x", false},      {L" x", false},
      {L"a\tb", false},       {L"a*b", false},
      {L"a?b", false},        {L"a|b", false},
      {L"CON", false},        {L"con.txt", false},
      {L"docs/NUL", false},   {L"COM1.log", false},
      {L"lpt9", false},       {L"aux .txt", false},
      {L"PRN/x.txt", false},  {L"CONIN$", false},
      {L"COM\u00b9", false},  {L"", false},
      {L"..", false},         {L"../x", false},
      {L"..\\x", false},      {L"a/../b", false},
      {L"a/..", false},       {L"a/.. /b", false},  // Windows drops trailing blanks and dots
      {L"a/.../b", false},    {L"/x", false},
      {L"\\x", false},        {L"\\\\server\\share\\x", false},
      {L"C:/x", false},       {L"C:x", false},
      {L"c:\\x", false},      {L"a/b:stream", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name, row.name + wcslen(row.name)));
    EXPECT_EQ(sfx_IsSafeEntryName(row.name), row.safe);
  }
}

// Whatever the name, the path that is opened must lie below the root; the name's own separators and
// "." components are resolved as Windows resolves them.
TEST(ExtractPayload, EntryTargetsAreTheFinalPathsBelowTheRoot) {
  testkit::ScratchFolder scratch(L"hbt_target");
  wchar_t root[MAX_PATH];
  ASSERT_GT(GetFullPathNameW((scratch / L"x").c_str(), MAX_PATH, root, nullptr), 0u);
  struct Row {
    const wchar_t* name;
    const wchar_t* below;  // the target relative to the root, null when refused
  } rows[] = {
      {L"Setup.exe", L"Setup.exe"},
      {L"a/b/c.txt", L"a\\b\\c.txt"},
      {L"a/./b.txt", L"a\\b.txt"},
      {L"docs/", L"docs"},
      {L"./", L""},  // a folder entry for the root itself
      {L".", nullptr},
      {L"\t..\\escaped.txt", nullptr},
      {L"\n..\\escaped.txt", nullptr},
      {L" ../escaped.txt", nullptr},
      {L"a/../../escaped.txt", nullptr},
      {L"C:/escaped.txt", nullptr},
      {L"\\\\server\\share\\x", nullptr},
      {L"NUL", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.name, row.name + wcslen(row.name)));
    wchar_t target[MAX_PATH] = L"unchanged";
    bool ok = sfx_EntryTarget(root, row.name, target);
    EXPECT_EQ(ok, row.below != nullptr);
    if (row.below)
      EXPECT_EQ(std::wstring(target), row.below[0] ? std::wstring(root) + L"\\" + row.below : std::wstring(root));
    else
      EXPECT_EQ(target[0], 0);
  }
  // A name whose full path would not fit is refused, not cut.
  std::wstring longName(MAX_PATH, L'n');
  wchar_t target[MAX_PATH];
  EXPECT_FALSE(sfx_EntryTarget(root, longName.c_str(), target));
}

// A link or junction met on the way is never written through: not as the extraction folder, not as a
// folder below it, not where a file goes. What it points to stays as it was.
TEST(ExtractPayload, NeverWritesThroughALink) {
  testkit::ScratchFolder scratch(L"hbt_link");
  std::wstring victim = scratch / L"victim";
  ASSERT_TRUE(CreateDirectoryW(victim.c_str(), nullptr));
  ASSERT_TRUE(testkit::WriteFile(victim + L"\\keep.txt", "kept"));

  struct Row {
    const char* why;
    const wchar_t* link;  // below the scratch folder; the extraction folder is "x"
    bool folder;
  } rows[] = {
      {"the extraction folder is a link", L"x", true},
      {"an entry's folder is a link", L"x\\docs", true},
      {"a file entry's place is a link", L"x\\Readme.txt", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    std::wstring folder = scratch / L"x";
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring link = scratch / row.link;
    if (link == folder) RemoveDirectoryW(folder.c_str());
    std::wstring to = row.folder ? victim : victim + L"\\keep.txt";
    // As another account would plant it (a Unix link under Wine, which it follows).
    ASSERT_TRUE(testkit::MakeLink(link, to));
    TitleWindow title;
    EXPECT_FALSE(extract(payload("ok"), folder));
    EXPECT_EQ(testkit::ListTree(victim), std::vector<std::wstring>{L"keep.txt"});
    EXPECT_EQ(testkit::ReadFile(victim + L"\\keep.txt"), "kept");
    testkit::RemoveLink(link);
    testkit::RemoveTree(folder);
  }
}

}  // namespace
