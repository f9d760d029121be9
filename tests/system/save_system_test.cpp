// Saving and recent files end to end: Save As through the real save dialog writes a TS5 file that
// decodes into the shown image, Save after a fresh open asks for a name, cancelling changes nothing;
// three opened photos show in File > Open Recent with thumbnails and choosing one opens it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "negora/res/resource.h"
#include "tests/support/sample.h"
#include "tests/system/driver.h"
#include "tests/system/hook_commands.h"
#include "tools/ts5/ts5_reader.h"

using namespace systest;

namespace {

std::wstring quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// The folder's TS5 files, backups included (name.xxxx.ts5); the programs beside Negora write their
// own files there at their own pace.
std::vector<std::wstring> files(const std::wstring& folder) {
  std::vector<std::wstring> out;
  for (const std::wstring& name : testkit::ListTree(folder, false)) {
    const bool ts5 = name.size() > 4 && lstrcmpiW(name.c_str() + name.size() - 4, L".ts5") == 0;
    if (ts5 && name.find(L'\\') == std::wstring::npos) out.push_back(name);
  }
  return out;
}

// Fills the file dialog's name and presses OK (or cancels it). The dialog, or null when none came;
// shown receives the name the dialog offered, shot names a screenshot of it.
HWND answerFileDialog(Negora& n, const wchar_t* title, const std::wstring* name, std::wstring* shown = nullptr,
                      const wchar_t* shot = nullptr) {
  HWND dlg = testkit::WaitForDialog(n.pid(), title, 10000);
  if (!dlg) return nullptr;
  HWND edit = findDescendant(dlg, L"Edit");
  if (shown && edit) *shown = testkit::WindowText(edit);
  if (shot) screenshot(dlg, shot);
  if (name) {
    if (!edit) return nullptr;
    DWORD_PTR r = 0;
    SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name->c_str()), SMTO_NORMAL, 5000, &r);
  }
  PostMessageW(dlg, WM_COMMAND, name ? IDOK : IDCANCEL, 0);
  testkit::WaitUntil([&] { return !IsWindow(dlg); }, 10000, 20);
  return dlg;
}

std::vector<std::wstring> split(const std::wstring& text, wchar_t sep) {
  std::vector<std::wstring> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(sep, start);
    if (end == std::wstring::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

TEST(SavePipeline, SaveAsWritesTheShownImageAndSaveAfterAnOpenAsksForAName) {
  TESTKIT_REQUIRE_SAMPLE(samplePhoto());
  Options o;
  o.args = quoted(samplePhoto());
  Negora n(o);
  ASSERT_TRUE(n.main());
  const std::vector<std::wstring> before = files(n.folder());
  const std::wstring status = n.statusText();

  // Save right after the open has no name yet: the dialog comes offering the photo's name with
  // ".ts5"; cancelling changes nothing.
  PostMessageW(n.main(), WM_COMMAND, CMD_SAVE, 0);
  std::wstring offered;
  ASSERT_TRUE(answerFileDialog(n, L"Save to File", nullptr, &offered, L"save_dialog"));
  EXPECT_EQ(offered, L"IMG_5952.ts5");
  n.sync();
  EXPECT_EQ(n.statusText(), status);
  EXPECT_EQ(files(n.folder()), before);

  // Save As with a typed name writes the shown image with its metadata.
  const std::wstring target = n.folder() + L"\\shown.ts5";
  PostMessageW(n.main(), WM_COMMAND, CMD_SAVE_AS, 0);
  ASSERT_TRUE(answerFileDialog(n, L"Save to File", &target));
  n.sync(60000);
  EXPECT_EQ(n.statusText(), L"SAVE\nImage saved successfully...");
  n.command(kHookDumpImage);
  const std::string dump = testkit::ReadFile(n.folder() + L"\\state.txt.pixels").value_or("");
  ASSERT_GT(dump.size(), 8u);
  uint32_t size[2];
  memcpy(size, dump.data(), 8);
  EXPECT_EQ(size[0], 3522u);
  EXPECT_EQ(size[1], 2348u);
  ASSERT_EQ(dump.size(), 8 + size_t(size[0]) * size[1] * 4);

  const std::string bytes = testkit::ReadFile(target).value_or("");
  Ts5ReadImage image;
  std::string error;
  ASSERT_EQ(1, ts5read_Parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &image, &error)) << error;
  ASSERT_EQ(image.layers.size(), 1u);
  const Ts5ReadLayer& layer = image.layers[0];
  EXPECT_EQ(layer.width, size[0]);
  EXPECT_EQ(layer.height, size[1]);
  ASSERT_EQ(layer.pixels.size(), size_t(size[0]) * size[1]);
  EXPECT_EQ(memcmp(layer.pixels.data(), dump.data() + 8, layer.pixels.size() * 4), 0);
  ASSERT_GE(layer.metadata.size(), 4u);
  EXPECT_EQ(std::string(layer.metadata.begin(), layer.metadata.begin() + 4), "META");

  // Save again: the name is known now, no dialog; the file is replaced and no backup is left.
  PostMessageW(n.main(), WM_COMMAND, CMD_SAVE, 0);
  n.sync(60000);
  EXPECT_FALSE(testkit::FindDialog(n.pid(), L"Save to File"));
  EXPECT_EQ(n.statusText(), L"SAVE\nImage saved successfully...");
  std::vector<std::wstring> expected = before;
  expected.push_back(L"shown.ts5");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files(n.folder()), expected);
  EXPECT_EQ(n.close(), 0);
}

TEST(RecentFiles, ThreeOpenedPhotosShowWithThumbnailsAndOneOpensAgain) {
  TESTKIT_REQUIRE_SAMPLE(samplePhoto());
  // Copies outside the temporary folder: temporary files never enter the list.
  const testkit::ScratchFolder photos(binaryPath(L"tests\\system"), L"recent_photos");
  const std::wstring dir = photos.Root();
  const std::wstring names[3] = {L"first.CR2", L"second.CR2", L"third.CR2"};
  for (const std::wstring& name : names) {
    ASSERT_TRUE(CopyFileW(samplePhoto().c_str(), (dir + L"\\" + name).c_str(), FALSE));
  }
  Options o;
  o.args = quoted(dir + L"\\" + names[0]);
  Negora n(o);
  ASSERT_TRUE(n.main());
  for (int i = 1; i < 3; ++i) {
    const std::wstring path = dir + L"\\" + names[i];
    PostMessageW(n.main(), WM_COMMAND, CMD_OPEN, 0);
    ASSERT_TRUE(answerFileDialog(n, L"Load RAW camera file", &path));
    ASSERT_TRUE(testkit::WaitUntil([&] { return n.title().find(names[i]) == 0; }, 60000, 20)) << i;
  }
  const std::string stored = testkit::ReadFile(dataFolder() + L"\\Negora\\mru_list.bin").value_or("");
  EXPECT_EQ(stored.size(), 270532u);

  const std::wstring recentFile = n.folder() + L"\\state.txt.recent";
  auto recent = [&] {
    n.command(kHookDumpRecent);
    std::vector<std::vector<std::wstring>> rows;
    for (const std::wstring& line : split(testkit::ReadWide(recentFile), L'\n')) {
      if (line.size() > 1) rows.push_back(split(line.substr(0, line.size() - 1), L'\t'));
    }
    return rows;
  };
  std::vector<std::vector<std::wstring>> rows = recent();
  ASSERT_EQ(rows.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(rows[i].size(), 4u);
    if (i < 3) {
      EXPECT_EQ(rows[i][3], names[2 - i]);
      EXPECT_EQ(rows[i][1], L"0");  // enabled
      EXPECT_EQ(rows[i][2], L"1");  // with its thumbnail
    } else {
      EXPECT_EQ(rows[i][3], L"...");
      EXPECT_EQ(rows[i][1], L"1");
      EXPECT_EQ(rows[i][2], L"0");
    }
  }

  // The menu as the user opens it: File, then Open Recent.
  ASSERT_TRUE(n.openMenu(L'f')) << "no menu opened";
  for (BYTE key : {BYTE(VK_DOWN), BYTE(VK_RIGHT)}) {
    keybd_event(key, 0, 0, 0);
    keybd_event(key, 0, KEYEVENTF_KEYUP, 0);
  }
  // The keys are taken in order: Open Recent opens beside the File menu.
  testkit::WaitUntil([&] { return testkit::OpenMenus(n.pid()) == 2; }, 5000, 20);
  testkit::WaitForRounds(n.main(), 3, 5000);  // both menus drawn
  screenshot(nullptr, L"menu_open_recent");
  for (int i = 0; i < 3; ++i) {
    keybd_event(VK_ESCAPE, 0, 0, 0);
    keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
  }
  testkit::WaitUntil([&] { return testkit::OpenMenus(n.pid()) == 0; }, 5000, 20);
  PostMessageW(n.main(), WM_CANCELMODE, 0, 0);
  n.sync();

  // Choosing the third entry opens that photo, which then comes first.
  PostMessageW(n.main(), WM_COMMAND, CMD_RECENT_FIRST + 2, 0);
  ASSERT_TRUE(testkit::WaitUntil([&] { return n.title().find(names[0]) == 0; }, 60000, 20));
  rows = recent();
  ASSERT_EQ(rows.size(), 16u);
  EXPECT_EQ(rows[0][3], names[0]);
  EXPECT_EQ(rows[1][3], names[2]);
  EXPECT_EQ(rows[2][3], names[1]);
  EXPECT_EQ(rows[3][3], L"...");
  EXPECT_EQ(n.close(), 0);
}

TEST(SavePipeline, SaveAsPngGoesThroughThePluginAndAFaultingPluginLosesNothing) {
  TESTKIT_REQUIRE_SAMPLE(samplePhoto());
  const testkit::ScratchFolder scratch(binaryPath(L"tests\\system"), L"plugin_save");
  const std::wstring faultNow = scratch.Path(L"fault.now");
  SetEnvironmentVariableW(L"PLGTEST_a", (L"ext=.png score=150 faultfile=" + faultNow).c_str());
  Options o;
  o.args = quoted(samplePhoto());
  Negora n(o);
  SetEnvironmentVariableW(L"PLGTEST_a", nullptr);
  ASSERT_TRUE(n.main());
  const std::wstring plugin = n.folder() + L"\\Plugins\\formats\\plgtest_a.dll";
  testkit::MakeFolders(n.folder() + L"\\Plugins\\formats");
  ASSERT_TRUE(CopyFileW((std::wstring(PLGTEST_DLL_DIR) + L"\\plgtest_a.dll").c_str(), plugin.c_str(), FALSE));

  const std::wstring target = n.folder() + L"\\shown.png";
  PostMessageW(n.main(), WM_COMMAND, CMD_SAVE_AS, 0);
  ASSERT_TRUE(answerFileDialog(n, L"Save to File", &target));
  n.sync(60000);
  EXPECT_EQ(n.statusText(), L"SAVE\nImage saved successfully...");
  n.command(kHookDumpImage);
  const std::string dump = testkit::ReadFile(n.folder() + L"\\state.txt.pixels").value_or("");
  ASSERT_GT(dump.size(), 8u);
  const std::string saved = testkit::ReadFile(target).value_or("");
  const size_t header = saved.find('\n') + 1;
  EXPECT_EQ(saved.substr(0, 25), "plgtest a 3522x2348 meta=");
  EXPECT_NE(saved.substr(0, header), "plgtest a 3522x2348 meta=0\n");  // the photo's metadata went along
  ASSERT_EQ(saved.size() - header, dump.size() - 8);
  EXPECT_EQ(memcmp(saved.data() + header, dump.data() + 8, dump.size() - 8), 0);

  // The plug-in now faults: the box names it, the saved file is back and Negora goes on.
  ASSERT_TRUE(testkit::WriteFile(faultNow, "now"));
  PostMessageW(n.main(), WM_COMMAND, CMD_SAVE, 0);
  testkit::MessageBoxView fault;
  ASSERT_TRUE(testkit::WaitUntil(
      [&] {
        HWND box = testkit::FindMessageBox(n.pid());
        if (!box) return false;
        fault = testkit::ReadMessageBox(box);
        return fault.caption == L"Plug-in Error!!";
      },
      30000, 20));
  screenshot(fault.box, L"plugin_error");
  EXPECT_EQ(fault.text.rfind(L"Access Violation Writing", 0), 0u) << std::string(fault.text.begin(), fault.text.end());
  EXPECT_NE(fault.text.find(L" in module\n" + plugin), std::wstring::npos);
  testkit::PressButton(fault.box, IDOK);
  // The box's own loop may still take other messages: the save goes on once it has gone.
  testkit::WaitUntil([&] { return n.statusText() == L"SAVE ERROR\nImage Not Saved!!"; }, 30000, 20);
  n.sync();
  EXPECT_EQ(n.statusText(), L"SAVE ERROR\nImage Not Saved!!");
  EXPECT_TRUE(testkit::ReadFile(target).value_or("") == saved);
  std::vector<std::wstring> pngs;
  for (const std::wstring& name : testkit::ListTree(n.folder(), false)) {
    if (name.size() > 4 && name.substr(name.size() - 4) == L".png") pngs.push_back(name);
  }
  EXPECT_EQ(pngs, std::vector<std::wstring>{L"shown.png"});
  EXPECT_TRUE(n.responsive());

  // Behaving again, it saves again.
  DeleteFileW(faultNow.c_str());
  PostMessageW(n.main(), WM_COMMAND, CMD_SAVE, 0);
  n.sync(60000);
  EXPECT_EQ(n.statusText(), L"SAVE\nImage saved successfully...");

  // A name typed without an extension takes that of the type chosen in the dialog.
  PostMessageW(n.main(), WM_COMMAND, CMD_SAVE_AS, 0);
  HWND dlg = testkit::WaitForDialog(n.pid(), L"Save to File", 10000);
  ASSERT_TRUE(dlg);
  HWND types = GetDlgItem(dlg, 0x470);  // the file type box
  ASSERT_TRUE(types);
  const int png = int(SendMessageW(types, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(L"PNG (.png)")));
  ASSERT_GE(png, 0);
  SendMessageW(types, CB_SETCURSEL, png, 0);  // as a choice with the mouse ends
  SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(0x470, CBN_SELENDOK), reinterpret_cast<LPARAM>(types));
  const std::wstring typed = n.folder() + L"\\typed";
  ASSERT_TRUE(answerFileDialog(n, L"Save to File", &typed));
  n.sync(60000);
  EXPECT_EQ(n.statusText(), L"SAVE\nImage saved successfully...");
  EXPECT_EQ(testkit::ReadFile(typed + L".png").value_or("").substr(0, 25), "plgtest a 3522x2348 meta=");
  EXPECT_FALSE(testkit::Exists(typed + L".ts5"));
  EXPECT_EQ(n.close(), 0);
}
