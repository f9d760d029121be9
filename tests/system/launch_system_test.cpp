// What Negora starts from its menus, end to end: Open Location hands the photo to the explorer, and
// every launching menu entry starts its program from the installation folder with its arguments,
// the configuration tools waiting with the main window disabled. The programs are the stand-ins,
// each of which appends its command line to "<name>.log" beside itself; the explorer is the system's,
// so the test build logs what Negora would open it with to "explorer.exe.log" instead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "negora/res/resource.h"
#include "tests/system/driver.h"
#include "tools/dng/dng_writer.h"

using namespace systest;

namespace {

const std::vector<std::wstring> kAllSiblings = {L"Update.exe",        L"Easel.exe",        L"Gallery.exe",
                                                L"Batcher.exe",       L"tool_Plugins.exe", L"tool_Files.exe",
                                                L"tool_Language.exe", L"tool_Other.exe",   L"explorer.exe"};

// A small photo whose path has blanks and is exactly maxChars long (folders of blanks and letters).
std::wstring longPhotoPath(const testkit::ScratchFolder& scratch, size_t maxChars) {
  const std::wstring name = L"a photo.dng";
  std::wstring folder = scratch.Root();
  while (folder.size() + 1 + name.size() < maxChars) {
    const size_t left = maxChars - folder.size() - 1 - name.size();
    folder +=
        L"\\" + (left <= 61 ? std::wstring(left - 1, L'p') : std::wstring(L"my photos ") + std::wstring(40, L'q'));
  }
  std::vector<uint8_t> bytes;
  const DngRecipe recipe = dng_DefaultRecipe();
  if (dng_Build(&recipe, &bytes) != 1) return L"";
  const std::wstring path = folder + L"\\" + name;
  return testkit::WriteFile(path, std::string(bytes.begin(), bytes.end()), true) ? path : L"";
}

// The stand-in's log as lines; waits up to ms for it to hold at least `count` lines.
std::vector<std::wstring> logLines(const Negora& n, const std::wstring& program, size_t count, DWORD ms) {
  std::vector<std::wstring> lines;
  testkit::WaitUntil(
      [&] {
        lines.clear();
        const std::wstring text = testkit::ReadWide(n.folder() + L"\\" + program + L".log");
        for (size_t start = 0, end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2) {
          lines.push_back(text.substr(start, end - start));
        }
        return lines.size() >= count;
      },
      ms, 20);
  return lines;
}

// The visible top-level window of another process with this title, or null.
HWND otherWindow(const wchar_t* title, DWORD notPid) {
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != notPid && IsWindowVisible(w) && testkit::WindowText(w) == title) return w;
  }
  return nullptr;
}

}  // namespace

// Every launching menu entry, one table: the program, the command line it gets, and whether Negora
// waits for it (its main window disabled and titled after the program until the program ends).
// The photo's path has blanks: Gallery and Easel get it quoted, whole.
TEST(Launch, EachMenuEntryStartsItsProgramWithItsArguments) {
  testkit::ScratchFolder scratch(L"launch_sys");
  const std::wstring photo = longPhotoPath(scratch, 200);
  ASSERT_FALSE(photo.empty());
  Options o;
  o.args = L"\"" + photo + L"\"";
  o.siblings = kAllSiblings;
  Negora n(o);
  ASSERT_TRUE(n.main());
  ASSERT_EQ(n.title().rfind(L"a photo.dng", 0), 0u) << "the photo did not open";
  struct Row {
    const wchar_t* name;
    int command;
    const wchar_t* program;
    std::wstring arguments;
    bool waits;
  };
  const Row rows[] = {
      {L"Easel", CMD_LAUNCH_EASEL, L"Easel.exe", L"\"" + photo + L"\"", false},
      {L"Gallery", CMD_LAUNCH_GALLERY, L"Gallery.exe", L"\"" + photo + L"\"", false},
      {L"Batcher", CMD_LAUNCH_BATCHER, L"Batcher.exe", L"", false},
      {L"Find Updates", CMD_FIND_UPDATES, L"Update.exe", L"/force", false},
      {L"Plug-in Manager", CMD_PLUGIN_MANAGER, L"tool_Plugins.exe", L"", true},
      {L"File Associations", CMD_FILE_ASSOCIATIONS, L"tool_Files.exe", L"", true},
      {L"Language", CMD_LANGUAGE, L"tool_Language.exe", L"", true},
      {L"Other Settings", CMD_OTHER_SETTINGS, L"tool_Other.exe", L"", true},
  };
  // Update.exe was started once already, without arguments, at start-up.
  ASSERT_EQ(logLines(n, L"Update.exe", 1, 10000), std::vector<std::wstring>{L""});
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(row.name)));
    const size_t before = row.command == CMD_FIND_UPDATES ? 1 : 0;
    PostMessageW(n.main(), WM_COMMAND, row.command, 0);
    const std::vector<std::wstring> lines = logLines(n, row.program, before + 1, 20000);
    ASSERT_EQ(lines.size(), before + 1) << "not started";
    EXPECT_EQ(lines.back(), row.arguments);
    std::wstring title = row.program;
    title.resize(title.size() - 4);  // without ".exe"
    if (row.waits) {
      HWND tool = nullptr;
      ASSERT_TRUE(
          testkit::WaitUntil([&] { return (tool = otherWindow(title.c_str(), n.pid())) != nullptr; }, 20000, 20));
      EXPECT_TRUE(testkit::WaitUntil([&] { return !IsWindowEnabled(n.main()); }, 5000, 20));
      EXPECT_EQ(n.title(), L"Waiting for \"" + title + L"\" to exit ...");
      PostMessageW(tool, WM_CLOSE, 0, 0);
      EXPECT_TRUE(testkit::WaitUntil([&] { return IsWindowEnabled(n.main()) != 0; }, 10000, 20));
    } else {
      EXPECT_TRUE(n.sync());
      EXPECT_TRUE(IsWindowEnabled(n.main()));
    }
    EXPECT_EQ(n.title().rfind(L"a photo.dng", 0), 0u) << "the title is put back";
  }
  EXPECT_EQ(n.close(), 0);
}

// Open Location shows the photo selected in the explorer: "/select," and the path in quotes, whole
// even for the longest path Negora opens (the parameters are cut only past that).
TEST(Launch, OpenLocationSelectsThePhotoInTheExplorer) {
  testkit::ScratchFolder scratch(L"launch_sys");
  const std::wstring photo = longPhotoPath(scratch, MAX_PATH - 1);
  ASSERT_EQ(photo.size(), size_t(MAX_PATH - 1));
  Options o;
  o.args = L"\"" + photo + L"\"";
  o.siblings = kAllSiblings;
  Negora n(o);
  ASSERT_TRUE(n.main());
  ASSERT_EQ(n.title().rfind(L"a photo.dng", 0), 0u) << "the photo did not open";
  PostMessageW(n.main(), WM_COMMAND, CMD_OPEN_LOCATION, 0);
  const std::vector<std::wstring> lines = logLines(n, L"explorer.exe", 1, 20000);
  ASSERT_EQ(lines.size(), 1u) << "the explorer was not started";
  EXPECT_EQ(lines[0], L"/select,\"" + photo + L"\"");
  EXPECT_EQ(n.close(), 0);
}
