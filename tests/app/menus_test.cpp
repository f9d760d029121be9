// Menu states, the zoom input box and the commands that need no other program.
#include <winsock2.h>  // before windows.h: the raw decoder's headers include it

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "negora/output/save/mru.h"
#include "negora/app/develop/announce.h"
#include "negora/app/develop/session.h"
#include "negora/app/shell.h"
#include "negora/app/develop/uiopt.h"
#include "negora/app/view/view.h"
#include "negora/engine/surface.h"
#include "negora/output/save/save.h"
#include "negora/res/resource.h"
#include "negora/toolkit/bubble.h"
#include "negora/toolkit/ui.h"
#include "tests/app/fixture.h"
#include "tools/dng/dng_writer.h"

using namespace shelltest;

namespace {

UINT state(HMENU menu, UINT id) { return GetMenuState(menu, id, MF_BYCOMMAND); }

std::wstring text(HMENU menu, UINT id) {
  wchar_t buf[128] = {};
  GetMenuStringW(menu, id, buf, 128, MF_BYCOMMAND);
  return buf;
}

// Answers the next input box: reads its texts, types the answer (null: presses Cancel).
struct InputAnswer {
  std::wstring caption, query, start;
  DWORD selection = 0;
  bool bubble_shown = false;  // the bubble window was visible when the box came up
};

std::thread answerInput(InputAnswer* seen, const wchar_t* answer) {
  return std::thread([seen, answer] {
    HWND box = testkit::WaitForDialog(GetCurrentProcessId(), nullptr, 5000, IDC_INPUT_EDIT);
    if (box) {
      seen->bubble_shown = bubble_State()->window && IsWindowVisible(bubble_State()->window);
      wchar_t buf[256] = {};
      GetWindowTextW(box, buf, 256);
      seen->caption = buf;
      GetDlgItemTextW(box, IDC_INPUT_QUERY, buf, 256);
      seen->query = buf;
      GetDlgItemTextW(box, IDC_INPUT_EDIT, buf, 256);
      seen->start = buf;
      seen->selection = DWORD(SendDlgItemMessageW(box, IDC_INPUT_EDIT, EM_GETSEL, 0, 0));
      if (answer) {
        SetDlgItemTextW(box, IDC_INPUT_EDIT, answer);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
      } else {
        PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
      }
    }
  });
}

}  // namespace

TEST(Menus, WithoutAnImageTheImageCommandsAreGreyed) {
  HWND main = mainWindow();
  ASSERT_TRUE(main);
  app_FreeSession();
  app_Session()->current_path[0] = 0;
  mru_Clear();
  HMENU bar = GetMenu(main);
  HMENU file = GetSubMenu(bar, 0);
  app_InitMenuPopup(file);
  for (UINT id : {CMD_RELOAD, CMD_SAVE, CMD_SAVE_AS, CMD_OPEN_LOCATION, CMD_COPY_LOCATION}) {
    EXPECT_TRUE(state(file, id) & MF_GRAYED) << id;
  }
  EXPECT_FALSE(state(file, CMD_OPEN) & MF_GRAYED);
  HMENU recent = GetSubMenu(file, 1);
  app_InitMenuPopup(recent);
  for (int i = 0; i < kMruEntries; ++i) {
    EXPECT_EQ(text(recent, CMD_RECENT_FIRST + i), L"...") << i;
    EXPECT_TRUE(state(recent, CMD_RECENT_FIRST + i) & MF_GRAYED) << i;
  }
  EXPECT_EQ(text(recent, CMD_RECENT_CLEAR), L"&Clear This List");
}

TEST(Menus, RecentEntriesShowTheirNameAndTheThumbnailCentredOnTheMenuColour) {
  HWND main = mainWindow();
  ASSERT_TRUE(main);
  mru_Clear();
  // A photo outside the temporary folder (temporary files never enter the list), and a 2:1 image.
  const testkit::ScratchFolder dir(binaryPath(L"tests\\app"), L"recent_menu");
  const std::wstring photo = dir.Path(L"wide.cr2");
  ASSERT_TRUE(testkit::WriteFile(photo, ""));
  constexpr uint32_t kImage = 0x00336699;
  Surface image = {};
  ASSERT_TRUE(surface_create(&image, 100, 50, kCreateExact));
  uint32_t* p = surface_lock(&image);
  ASSERT_TRUE(p);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) p[size_t(y) * image.pitch + x] = kImage;
  surface_unlock(&image);
  ASSERT_EQ(1, mru_Add(photo.c_str(), &image));
  surface_destroy(&image);

  HMENU recent = GetSubMenu(GetSubMenu(GetMenu(main), 0), 1);
  app_InitMenuPopup(recent);
  EXPECT_EQ(text(recent, CMD_RECENT_FIRST), L"wide.cr2");
  EXPECT_FALSE(state(recent, CMD_RECENT_FIRST) & MF_GRAYED);
  EXPECT_EQ(text(recent, CMD_RECENT_FIRST + 1), L"...");
  EXPECT_TRUE(state(recent, CMD_RECENT_FIRST + 1) & MF_GRAYED);

  MENUITEMINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_BITMAP;
  ASSERT_TRUE(GetMenuItemInfoW(recent, CMD_RECENT_FIRST, FALSE, &info));
  ASSERT_TRUE(info.hbmpItem);
  EXPECT_EQ(info.hbmpItem, app_State()->mru_bitmaps[0]);
  // (c + d) x (c + d / 2) with c = 32, d = 8; the c x c picture area starts at (d / 2, d / 4), and
  // the 2:1 image fills its middle half.
  const int c = ui_Scale(32), d = ui_Scale(8), w = c + d, h = c + d / 2;
  BITMAP bm = {};
  ASSERT_TRUE(GetObjectW(info.hbmpItem, sizeof bm, &bm));
  ASSERT_EQ(bm.bmWidth, w);
  ASSERT_EQ(std::abs(bm.bmHeight), h);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  std::vector<uint32_t> px(size_t(w) * h);
  HDC dc = GetDC(nullptr);
  ASSERT_EQ(GetDIBits(dc, info.hbmpItem, 0, UINT(h), px.data(), &bi, DIB_RGB_COLORS), h);
  ReleaseDC(nullptr, dc);
  const COLORREF m = GetSysColor(COLOR_MENU);
  const uint32_t menu = 0xFF000000u | (GetRValue(m) << 16) | (GetGValue(m) << 8) | GetBValue(m);
  const int top = d / 4 + c / 4, bottom = d / 4 + 3 * c / 4;  // rows of the image, exclusive end
  struct Row {
    const char* name;
    int x, y;
    uint32_t expected;
  } rows[] = {
      {"corner", 0, 0, menu},
      {"margin left of the area", d / 4, h / 2, menu},
      {"above the image", w / 2, top - 2, menu},
      {"below the image", w / 2, bottom + 1, menu},
      {"image centre", w / 2, h / 2, 0xFF000000u | kImage},
      {"image near its left edge", d / 2 + 1, h / 2, 0xFF000000u | kImage},
      {"image near its top", w / 2, top + 1, 0xFF000000u | kImage},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(px[size_t(row.y) * w + row.x], row.expected) << std::hex << px[size_t(row.y) * w + row.x];
  }
  mru_Clear();
}

TEST(Menus, OptionsAreCheckedAndTheLanguageItemNamed) {
  HWND main = mainWindow();
  ASSERT_TRUE(main);
  HMENU bar = GetMenu(main);
  HMENU view = GetSubMenu(bar, 2);
  HMENU transparency = GetSubMenu(view, 2);
  uiopt_Options()->transparency_level = 1;
  uiopt_Options()->animation_off = 0;
  app_InitMenuPopup(view);
  app_InitMenuPopup(transparency);
  EXPECT_TRUE(state(view, CMD_UI_ANIMATION) & MF_CHECKED);
  EXPECT_TRUE(state(transparency, CMD_TRANSPARENCY_LOW) & MF_CHECKED);
  EXPECT_FALSE(state(transparency, CMD_TRANSPARENCY_HIGH) & MF_CHECKED);

  // The commands change the options; the next opening shows it.
  app_Command(main, CMD_TRANSPARENCY_HIGH);
  app_Command(main, CMD_UI_ANIMATION);
  app_InitMenuPopup(view);
  app_InitMenuPopup(transparency);
  EXPECT_EQ(uiopt_Options()->transparency_level, 3);
  EXPECT_EQ(uiopt_Options()->animation_off, 1);
  EXPECT_FALSE(state(view, CMD_UI_ANIMATION) & MF_CHECKED);
  EXPECT_TRUE(state(transparency, CMD_TRANSPARENCY_HIGH) & MF_CHECKED);
  app_Command(main, CMD_UI_ANIMATION);

  HMENU configure = GetSubMenu(bar, 3);
  app_InitMenuPopup(configure);
  EXPECT_EQ(text(configure, CMD_LANGUAGE), L"Language ...");
  if (app_State()->shield) {
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_CHECKMARKS;
    GetMenuItemInfoW(configure, CMD_FILE_ASSOCIATIONS, FALSE, &info);
    EXPECT_EQ(info.hbmpUnchecked, app_State()->shield);
  }
}

TEST(Menus, ExitMinimisesAndKeepsRunning) {
  HWND main = mainWindow();
  ASSERT_TRUE(main);
  app_Command(main, CMD_EXIT);
  testkit::Pump();
  EXPECT_TRUE(IsIconic(main));
  EXPECT_TRUE(IsWindow(main));
  ShowWindow(main, SW_MAXIMIZE);
  testkit::Pump();
}

TEST(InputBox, ShowsTheQueryAndReturnsTheText) {
  HWND main = mainWindow();
  InputAnswer seen;
  wchar_t value[128] = L"100";
  std::thread t = answerInput(&seen, L"250");
  EXPECT_EQ(app_InputBox(main, L"Enter Zoom", L"Enter the zoom level (1% - 6400%)", value), 1);
  t.join();
  EXPECT_EQ(seen.caption, L"Enter Zoom");
  EXPECT_EQ(seen.query, L"Enter the zoom level (1% - 6400%)");
  EXPECT_EQ(seen.start, L"100");
  EXPECT_EQ(seen.selection, MAKELONG(0, 3)) << "the start text is selected";
  EXPECT_STREQ(value, L"250");

  // Cancel keeps the text; a start text of 125 characters or more starts empty.
  std::wstring long_text(125, L'7');
  wcscpy(value, long_text.c_str());
  t = answerInput(&seen, nullptr);
  EXPECT_EQ(app_InputBox(main, L"T", L"Q", value), 0);
  t.join();
  EXPECT_EQ(seen.start, L"");
  EXPECT_EQ(std::wstring(value), long_text);
}

// A bubble (the zoom indicator's hint, for one) goes before a menu or the input box comes up, so that
// it never stands over them.
TEST(Menus, TheBubbleGoesBeforeAMenuOrTheInputBoxOpens) {
  HWND main = mainWindow();
  ASSERT_EQ(bubble_Show(L"Zoom Level Indicator"), 1);
  ASSERT_TRUE(IsWindowVisible(bubble_State()->window));
  std::atomic<int> shown_with_menu{-1};
  std::thread watcher([main, &shown_with_menu] {
    if (testkit::WaitUntil([] { return testkit::OpenMenus(GetCurrentProcessId()) > 0; }, 3000, 2)) {
      shown_with_menu = IsWindowVisible(bubble_State()->window) ? 1 : 0;
    }
    PostMessageW(main, WM_CANCELMODE, 0, 0);
    for (int k = 0; k < 2; ++k) {
      keybd_event(VK_ESCAPE, 0, 0, 0);
      keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
    }
  });
  EXPECT_EQ(app_PopupMenu(IDM_ZOOM), 0);
  watcher.join();
  EXPECT_EQ(shown_with_menu, 0) << "-1: the menu never came up";
  testkit::Pump();  // the watcher's spare Escape goes here, not to the box below

  ASSERT_EQ(bubble_Show(L"Zoom Level Indicator\nagain"), 1);
  ASSERT_TRUE(IsWindowVisible(bubble_State()->window));
  InputAnswer seen;
  wchar_t value[128] = L"100";
  std::thread t = answerInput(&seen, nullptr);
  EXPECT_EQ(app_InputBox(main, L"Enter Zoom", L"Enter the zoom level (1% - 6400%)", value), 0);
  t.join();
  EXPECT_EQ(seen.caption, L"Enter Zoom");
  EXPECT_FALSE(seen.bubble_shown);
  bubble_Show(nullptr);
  testkit::Pump();
}

TEST(Commands, CustomZoomAndPresets) {
  HWND main = mainWindow();
  view_Record()->zoom = 1.0;
  InputAnswer seen;
  std::thread t = answerInput(&seen, L"250");
  app_Command(main, CMD_ZOOM_CUSTOM);
  t.join();
  EXPECT_EQ(seen.start, L"100");
  EXPECT_DOUBLE_EQ(view_Record()->zoom, 2.5);
  t = answerInput(&seen, L"1");
  app_Command(main, CMD_ZOOM_CUSTOM);
  t.join();
  EXPECT_EQ(seen.start, L"250");
  EXPECT_DOUBLE_EQ(view_Record()->zoom, 0.05);
  struct Row {
    int id;
    double zoom;
  } rows[] = {{CMD_ZOOM_400, 4}, {CMD_ZOOM_200, 2}, {CMD_ZOOM_100, 1}, {CMD_ZOOM_50, 0.5}, {CMD_ZOOM_25, 0.25}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.id);
    app_Command(main, row.id);
    EXPECT_DOUBLE_EQ(view_Record()->zoom, row.zoom);
  }
}

namespace {

// Writes mru_list.bin into folder as another Negora would store it: paths[i] in entry i ("" empty).
bool writeRecentList(const std::wstring& folder, const std::vector<std::wstring>& paths) {
  std::string bytes(kMruFileBytes, '\0');
  const uint32_t version = kMruVersion;
  memcpy(bytes.data(), &version, sizeof version);
  for (size_t i = 0; i < paths.size() && i < size_t(kMruCount); ++i) {
    const size_t at = sizeof version + i * sizeof(MruEntry) + offsetof(MruEntry, path);
    memcpy(bytes.data() + at, paths[i].c_str(), paths[i].size() * sizeof(wchar_t));
  }
  return testkit::WriteFile(folder + L"\\mru_list.bin", bytes);
}

// The times the session started loading a file since the log was cleared.
int loads() {
  int n = 0;
  for (int i = 0; i < announce_Count(); ++i) {
    const AnnounceEntry* e = announce_Entry(i);
    n += e->kind == kAnnounceStatusText && wcscmp(e->text, L"LOADER\nLoading file...") == 0;
  }
  return n;
}

}  // namespace

// Open Recent reads the list again before it opens: what another Negora stored meanwhile counts, and
// an entry that is empty there opens the most recent photo instead. Without a stored list nothing opens.
TEST(Commands, OpenRecentReadsTheStoredListAgainAndFallsBackToTheFirstEntry) {
  HWND main = mainWindow();
  ASSERT_TRUE(main);
  testkit::ScratchFolder scratch(L"shell_recent");
  std::vector<uint8_t> dng;
  const DngRecipe recipe = dng_DefaultRecipe();
  ASSERT_EQ(dng_Build(&recipe, &dng), 1);
  const std::wstring a = scratch.File(L"a.dng", std::string(dng.begin(), dng.end()));
  const std::wstring b = scratch.File(L"b.dng", std::string(dng.begin(), dng.end()));
  const std::wstring folder = scratch.Folder(L"store");
  mru_SetFolder(folder.c_str());
  mru_Clear();
  ASSERT_EQ(app_OpenFile(a.c_str()), 1);
  struct Row {
    const char* name;
    std::vector<std::wstring> stored;  // empty: no list file
    int entry;
    std::wstring opened;  // "": nothing opens
  };
  const Row rows[] = {
      {"a later entry of the list stored meanwhile", {a, L"", b}, 2, b},
      {"an empty entry opens the first", {a, L"", b}, 1, a},
      {"the list stored by another Negora, not the one read before", {b}, 0, b},
      {"an entry past the stored ones", {a}, 9, a},
      {"no stored list", {}, 0, L""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DeleteFileW((folder + L"\\mru_list.bin").c_str());
    if (!row.stored.empty()) {
      ASSERT_TRUE(writeRecentList(folder, row.stored));
    }
    const std::wstring before = app_Session()->current_path;
    announce_Clear();
    app_Command(main, CMD_RECENT_FIRST + row.entry);
    EXPECT_EQ(loads(), row.opened.empty() ? 0 : 1);
    EXPECT_EQ(std::wstring(app_Session()->current_path), row.opened.empty() ? before : row.opened);
  }
  mru_SetFolder(nullptr);
  mru_Load();
}
