// The main window: minimum size, layout of workspace and status bar, the sizing corner, dropped
// files and the docking of tool windows.
#include <winsock2.h>  // before windows.h: the raw decoder's headers include it

#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "negora/app/develop/announce.h"
#include "negora/toolkit/grip.h"
#include "negora/app/develop/session.h"
#include "negora/app/shell.h"
#include "negora/toolkit/ui.h"
#include "tests/support/sample.h"
#include "tests/app/fixture.h"
#include "tests/support/testkit.h"
#include "tools/dng/dng_writer.h"

using namespace shelltest;

TEST(MainWindowSizing, KeepsTheMinimumClientAreaFromEveryEdge) {
  // Window 100..900 x 100..800 with a frame of 16 x 60; the client may not go below 600 x 600.
  const RECT start = {100, 100, 400, 300};  // dragged far too small
  struct Row {
    const char* name;
    WPARAM edge;
    RECT expected;
  } rows[] = {
      {"left", WMSZ_LEFT, {400 - 616, 100, 400, 300}},
      {"right", WMSZ_RIGHT, {100, 100, 100 + 616, 300}},
      {"top", WMSZ_TOP, {100, 300 - 660, 400, 300}},
      {"bottom", WMSZ_BOTTOM, {100, 100, 400, 100 + 660}},
      {"top left", WMSZ_TOPLEFT, {400 - 616, 300 - 660, 400, 300}},
      {"top right", WMSZ_TOPRIGHT, {100, 300 - 660, 100 + 616, 300}},
      {"bottom left", WMSZ_BOTTOMLEFT, {400 - 616, 100, 400, 100 + 660}},
      {"bottom right", WMSZ_BOTTOMRIGHT, {100, 100, 100 + 616, 100 + 660}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RECT r = start;
    grip_LimitSizing(&r, row.edge, 16, 60, 600);
    EXPECT_EQ(r.left, row.expected.left);
    EXPECT_EQ(r.top, row.expected.top);
    EXPECT_EQ(r.right, row.expected.right);
    EXPECT_EQ(r.bottom, row.expected.bottom);
  }
}

TEST(MainWindowSizing, LargeEnoughRectanglesAndOddFramesStay) {
  RECT r = {0, 0, 1000, 900};
  grip_LimitSizing(&r, WMSZ_BOTTOMRIGHT, 16, 60, 600);
  EXPECT_EQ(r.right, 1000);
  EXPECT_EQ(r.bottom, 900);
  // Frame sizes are clamped (0..32, 0..96): a bogus frame cannot make the window huge.
  r = {0, 0, 10, 10};
  grip_LimitSizing(&r, WMSZ_BOTTOMRIGHT, 5000, -7, 600);
  EXPECT_EQ(r.right, 632);
  EXPECT_EQ(r.bottom, 600);
}

TEST(MainWindow, LaysOutWorkspaceAndStatusBar) {
  HWND main = mainWindow();
  ASSERT_TRUE(main);
  AppState* s = app_State();
  wchar_t cls[64];
  GetClassNameW(main, cls, 64);
  EXPECT_STREQ(cls, L"TessGlass_Main");
  EXPECT_TRUE(GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  EXPECT_TRUE(IsZoomed(main));
  RECT client, ws, bar;
  GetClientRect(main, &client);
  GetWindowRect(s->workspace, &ws);
  GetWindowRect(s->status_bar, &bar);
  MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&ws), 2);
  MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&bar), 2);
  const int h = ui_Scale(28);
  EXPECT_EQ(ws.left, 0);
  EXPECT_EQ(ws.top, 0);
  EXPECT_EQ(ws.right, client.right);
  EXPECT_EQ(ws.bottom, client.bottom - h);
  EXPECT_EQ(bar.top, client.bottom - h);
  EXPECT_EQ(bar.bottom, client.bottom);
  EXPECT_EQ(bar.right, client.right);
}

TEST(MainWindow, SizingCornerAnswersOnlyWhenNotMaximized) {
  HWND main = mainWindow();
  ASSERT_TRUE(main);
  ShowWindow(main, SW_RESTORE);
  testkit::Pump();
  RECT client;
  GetClientRect(main, &client);
  POINT corner = {client.right - 3, client.bottom - 3}, middle = {client.right / 2, client.bottom / 2};
  ClientToScreen(main, &corner);
  ClientToScreen(main, &middle);
  EXPECT_EQ(SendMessageW(main, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), HTBOTTOMRIGHT);
  EXPECT_EQ(SendMessageW(main, WM_NCHITTEST, 0, MAKELPARAM(middle.x, middle.y)), HTCLIENT);

  // A real sizing message from the bottom-right corner cannot shrink the client below 600 x 600.
  RECT window;
  GetWindowRect(main, &window);
  RECT asked = {window.left, window.top, window.left + 200, window.top + 150};
  SendMessageW(main, WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&asked));
  const int frame_w = (window.right - window.left) - client.right;
  const int frame_h = (window.bottom - window.top) - client.bottom;
  EXPECT_EQ(asked.right - asked.left, frame_w + ui_Scale(600));
  EXPECT_EQ(asked.bottom - asked.top, frame_h + ui_Scale(600));

  ShowWindow(main, SW_MAXIMIZE);
  testkit::Pump();
  GetClientRect(main, &client);
  corner = {client.right - 3, client.bottom - 3};
  ClientToScreen(main, &corner);
  EXPECT_NE(SendMessageW(main, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), HTBOTTOMRIGHT);
}

namespace {

LRESULT CALLBACK ToolProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == UM_DOCK) return app_DockToolWindow(wnd);
  return DefWindowProcW(wnd, msg, wp, lp);
}

HWND makeTool(HWND owner, int w, int h) {
  static bool registered = [] {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = ToolProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ShellTestTool";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  return CreateWindowExW(WS_EX_TOOLWINDOW, L"ShellTestTool", L"tool", WS_POPUP | WS_CAPTION, 0, 0, w, h, owner, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

}  // namespace

TEST(Docking, ToolWindowsStackAtTheLowerRightTwelvePixelsApart) {
  HWND main = mainWindow();
  ASSERT_TRUE(main);
  AppState* s = app_State();
  s->curves = makeTool(main, 200, 150);
  s->sharpness = makeTool(main, 180, 100);
  s->markup = makeTool(main, 220, 120);
  ASSERT_TRUE(s->curves && s->sharpness && s->markup);
  EXPECT_EQ(app_DockAll(), 1);
  testkit::Pump();
  RECT ws, curves, sharpness, markup;
  GetWindowRect(s->workspace, &ws);
  GetWindowRect(s->curves, &curves);
  GetWindowRect(s->sharpness, &sharpness);
  GetWindowRect(s->markup, &markup);
  EXPECT_TRUE(IsWindowVisible(s->curves) && IsWindowVisible(s->markup));
  // The first docked window sits 28 and 44 pixels inside the workspace's corner.
  EXPECT_EQ(curves.right, ws.right - 28);
  EXPECT_EQ(curves.bottom, ws.bottom - 44);
  // The next one goes up, clear of the first by 12 pixels.
  EXPECT_EQ(sharpness.right, ws.right - 28);
  EXPECT_EQ(sharpness.bottom, curves.top - 12);
  // The mark-up window goes left.
  EXPECT_EQ(markup.bottom, ws.bottom - 44);
  EXPECT_EQ(markup.right, std::min(curves.left, sharpness.left) - 12);
  for (HWND* t : {&s->curves, &s->sharpness, &s->markup}) {
    DestroyWindow(*t);
    *t = nullptr;
  }
}

// At a high resolution on a small screen the tool windows do not fit one column: the next goes to
// the column on the left rather than over the first, and the mark-up window whose row is full goes
// to the row above them.
TEST(Docking, WindowsThatDoNotFitOneColumnTakeTheNextLane) {
  HWND main = mainWindow();
  ASSERT_TRUE(main);
  AppState* s = app_State();
  RECT ws;
  GetWindowRect(s->workspace, &ws);
  const int wsWidth = ws.right - ws.left, tall = (ws.bottom - ws.top) * 55 / 100;
  s->curves = makeTool(main, 300, tall);
  s->sharpness = makeTool(main, 300, tall);
  s->markup = makeTool(main, wsWidth - 600, 100);  // wider than what the bottom row has left
  ASSERT_TRUE(s->curves && s->sharpness && s->markup);
  EXPECT_EQ(app_DockAll(), 1);
  testkit::Pump();
  RECT curves, sharpness, markup;
  GetWindowRect(s->curves, &curves);
  GetWindowRect(s->sharpness, &sharpness);
  GetWindowRect(s->markup, &markup);
  EXPECT_EQ(curves.right, ws.right - 28);
  EXPECT_EQ(curves.bottom, ws.bottom - 44);
  EXPECT_EQ(sharpness.right, curves.left - 12) << "the next column, clear of the first by 12 pixels";
  EXPECT_EQ(sharpness.bottom, ws.bottom - 44);
  EXPECT_EQ(markup.right, ws.right - 28) << "the row above, from the right again";
  EXPECT_EQ(markup.bottom, std::min(curves.top, sharpness.top) - 12);
  const RECT all[] = {curves, sharpness, markup};
  for (const RECT& a : all) {
    RECT inside;
    EXPECT_TRUE(IntersectRect(&inside, &a, &ws) && EqualRect(&inside, &a)) << "inside the workspace";
    for (const RECT& b : all) {
      if (&a != &b) {
        EXPECT_FALSE(IntersectRect(&inside, &a, &b)) << "no window over another";
      }
    }
  }
  for (HWND* t : {&s->curves, &s->sharpness, &s->markup}) {
    DestroyWindow(*t);
    *t = nullptr;
  }
}

// Only the first of several dropped files is opened: the second is a photo Negora opens as well, so
// opening both (or the last) would show in the path, the title and the count of loads.
TEST(MainWindow, DroppedFilesOpenOnlyTheFirst) {
  HWND main = mainWindow();
  ASSERT_TRUE(main);
  const wchar_t* first = testkit::kSamplePhoto;
  TESTKIT_REQUIRE_SAMPLE(first);
  testkit::ScratchFolder scratch(L"shell_test");
  std::vector<uint8_t> dng;
  const DngRecipe recipe = dng_DefaultRecipe();
  ASSERT_EQ(dng_Build(&recipe, &dng), 1);
  const std::wstring second = scratch.Path(L"other.dng");
  ASSERT_TRUE(testkit::WriteFile(second, std::string(dng.begin(), dng.end())));
  ASSERT_EQ(app_OpenFile(second.c_str()), 1) << "the second file must be one that opens";

  std::wstring list = std::wstring(first) + L'\0' + second + L'\0' + L'\0';
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
  auto* drop = static_cast<DROPFILES*>(GlobalLock(block));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
  GlobalUnlock(block);
  announce_Clear();
  SendMessageW(main, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
  int loads = 0;
  for (int i = 0; i < announce_Count(); ++i) {
    const AnnounceEntry* e = announce_Entry(i);
    loads += e->kind == kAnnounceStatusText && wcscmp(e->text, L"LOADER\nLoading file...") == 0;
  }
  EXPECT_EQ(loads, 1);
  EXPECT_STREQ(app_Session()->current_path, first);
  wchar_t title[128];
  GetWindowTextW(main, title, 128);
  EXPECT_STREQ(title, L"IMG_5952.CR2 | Tessaro Negora");
}
