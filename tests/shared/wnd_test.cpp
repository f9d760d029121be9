#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "shared/wnd.h"

namespace {

// A window class whose non-client frame is exactly what the test asks for.
RECT frame = {8, 31, 8, 8};  // left, top, right, bottom
std::vector<SIZE> resizes;   // every size the window was given

LRESULT CALLBACK FrameProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCCALCSIZE: {
      RECT* r = reinterpret_cast<RECT*>(lp);
      r->left += frame.left;
      r->top += frame.top;
      r->right -= frame.right;
      r->bottom -= frame.bottom;
      return 0;
    }
    case WM_WINDOWPOSCHANGING: {
      const WINDOWPOS* pos = reinterpret_cast<const WINDOWPOS*>(lp);
      if (!(pos->flags & SWP_NOSIZE)) resizes.push_back({pos->cx, pos->cy});
      break;
    }
    case WM_GETMINMAXINFO: {
      reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = {1, 1};
      return 0;
    }
  }
  return DefWindowProcW(wnd, msg, wp, lp);
}

const wchar_t* FrameClass() {
  static ATOM atom = 0;
  if (!atom) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = FrameProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TesFrameTest";
    atom = RegisterClassW(&wc);
  }
  return L"TesFrameTest";
}

HWND MakeWindow(DWORD style, int x, int y, int w, int h, DWORD exStyle = 0, HMENU menu = nullptr) {
  return CreateWindowExW(exStyle, L"STATIC", L"test", style, x, y, w, h, nullptr, menu, nullptr, nullptr);
}

SIZE ClientSize(HWND wnd) {
  RECT r;
  GetClientRect(wnd, &r);
  return {r.right, r.bottom};
}

RECT MonitorArea(HWND wnd) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(MonitorFromWindow(wnd, MONITOR_DEFAULTTONEAREST), &info);
  return info.rcMonitor;
}

}  // namespace

TEST(WndSetClientSize, ReachesTheExactSizeForEveryKindOfFrame) {
  HMENU menu = CreateMenu();
  for (int i = 0; i < 12; ++i) AppendMenuW(menu, MF_STRING, 100 + i, L"&Longish item");
  struct Row {
    const char* name;
    DWORD style;
    DWORD exStyle;
    bool withMenu;
    int w, h;
  };
  const Row rows[] = {
      {"overlapped", WS_OVERLAPPEDWINDOW, 0, false, 300, 200},
      {"overlapped, odd size", WS_OVERLAPPEDWINDOW, 0, false, 401, 157},
      {"tool window", WS_OVERLAPPEDWINDOW, WS_EX_TOOLWINDOW, false, 250, 120},
      {"dialog frame", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, WS_EX_DLGMODALFRAME, false, 320, 240},
      {"no frame", WS_POPUP, 0, false, 123, 45},
      {"thin border", WS_POPUP | WS_BORDER, 0, false, 200, 100},
      {"menu bar that wraps", WS_OVERLAPPEDWINDOW, 0, true, 260, 150},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    HWND wnd = MakeWindow(r.style, 50, 60, 100, 100, r.exStyle, r.withMenu ? menu : nullptr);
    ASSERT_NE(wnd, nullptr);
    RECT before;
    GetWindowRect(wnd, &before);
    EXPECT_TRUE(wnd_SetClientSize(wnd, r.w, r.h));
    SIZE c = ClientSize(wnd);
    EXPECT_EQ(c.cx, r.w);
    EXPECT_EQ(c.cy, r.h);
    RECT after;
    GetWindowRect(wnd, &after);
    EXPECT_EQ(after.left, before.left);  // the position is kept
    EXPECT_EQ(after.top, before.top);
    if (r.withMenu) SetMenu(wnd, nullptr);
    DestroyWindow(wnd);
  }
  DestroyMenu(menu);
}

TEST(WndSetClientSize, MeasuresTheFrameOnceAndCorrectsLargeFrames) {
  struct Row {
    const char* name;
    RECT frame;
    std::vector<SIZE> sizes;
  };
  const Row rows[] = {
      // 16 x 39: measured after the first size, right at the second.
      {"ordinary frame", {8, 31, 8, 8}, {{200, 100}, {216, 139}}},
      // 30 x 80: guessed as 4 x 20, then put right by the first correction.
      {"large frame", {15, 70, 15, 10}, {{200, 100}, {204, 120}, {230, 180}}},
      // 24 x 64 are still taken as measured.
      {"largest measured frame", {12, 50, 12, 14}, {{200, 100}, {224, 164}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    frame = r.frame;
    HWND wnd = CreateWindowExW(0, FrameClass(), L"", WS_POPUP, 10, 10, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(wnd, nullptr);
    resizes.clear();
    wnd_SetClientSize(wnd, 200, 100);
    SIZE c = ClientSize(wnd);
    EXPECT_EQ(c.cx, 200);
    EXPECT_EQ(c.cy, 100);
    ASSERT_EQ(resizes.size(), r.sizes.size());
    for (size_t i = 0; i < resizes.size(); ++i) {
      EXPECT_EQ(resizes[i].cx, r.sizes[i].cx) << "size " << i;
      EXPECT_EQ(resizes[i].cy, r.sizes[i].cy) << "size " << i;
    }
    DestroyWindow(wnd);
  }
}

TEST(WndCenterOver, CentresOverTheReferenceOrItsMonitor) {
  HWND wnd = MakeWindow(WS_POPUP, 0, 0, 201, 101);
  HWND ref = MakeWindow(WS_POPUP | WS_VISIBLE, 100, 100, 300, 200);
  HWND offscreen = MakeWindow(WS_POPUP, -2000, 100, 400, 200);
  HWND minimised = MakeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  ShowWindow(minimised, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(minimised));
  RECT area = MonitorArea(ref);
  POINT monitorCentre = {(area.left + area.right) / 2, (area.top + area.bottom) / 2};

  struct Row {
    const char* name;
    HWND ref;
    POINT centre;
  };
  const Row rows[] = {
      {"visible reference", ref, {250, 200}},
      {"no reference", nullptr, monitorCentre},
      {"desktop", GetDesktopWindow(), monitorCentre},
      {"minimised reference", minimised, monitorCentre},
      {"reference centred outside its monitor", offscreen, monitorCentre},
      {"destroyed reference", reinterpret_cast<HWND>(static_cast<INT_PTR>(0x7FFF0)), monitorCentre},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SetWindowPos(wnd, nullptr, 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_TRUE(wnd_CenterOver(wnd, r.ref));
    RECT got;
    GetWindowRect(wnd, &got);
    EXPECT_EQ(got.left, r.centre.x - 101);  // (201 + 1) / 2
    EXPECT_EQ(got.top, r.centre.y - 51);
    EXPECT_EQ(got.right - got.left, 201);
  }
  EXPECT_FALSE(wnd_CenterOver(nullptr, ref));
  for (HWND w : {wnd, ref, offscreen, minimised}) DestroyWindow(w);
}

TEST(WndAlignTopRight, AlignsWithTheMainWindowOrTheDesktop) {
  HWND main = MakeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 600, 400);
  HWND tool = MakeWindow(WS_POPUP, 0, 0, 200, 150);
  RECT desktop;
  GetWindowRect(GetDesktopWindow(), &desktop);

  wnd_SetMainWindow(main);
  EXPECT_EQ(wnd_MainWindow(), main);
  wnd_AlignTopRight(tool, 10, 20);
  RECT r;
  GetWindowRect(tool, &r);
  EXPECT_EQ(r.right, 700 - 10);
  EXPECT_EQ(r.top, 50 + 20);
  EXPECT_EQ(r.right - r.left, 200);

  ShowWindow(main, SW_MINIMIZE);
  wnd_AlignTopRight(tool, 10, 20);
  GetWindowRect(tool, &r);
  EXPECT_EQ(r.right, desktop.right - 10);
  EXPECT_EQ(r.top, desktop.top + 20);

  DestroyWindow(main);
  wnd_AlignTopRight(tool, -5, 0);
  GetWindowRect(tool, &r);
  EXPECT_EQ(r.right, desktop.right + 5);
  wnd_SetMainWindow(nullptr);
  DestroyWindow(tool);
}

TEST(WndSetOpacity, LayersAndUnlayersTheWindow) {
  HWND wnd = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  struct Row {
    int alpha;
    bool layered;
    BYTE read;
  };
  const Row rows[] = {{128, true, 128}, {0, true, 0},    {-5, true, 0},  {255, true, 255},
                      {256, false, 0},  {300, false, 0}, {64, true, 64}, {1000, false, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "alpha " << r.alpha);
    EXPECT_TRUE(wnd_SetOpacity(wnd, r.alpha));
    bool layered = GetWindowLongW(wnd, GWL_EXSTYLE) & WS_EX_LAYERED;
    EXPECT_EQ(layered, r.layered);
    if (layered) {
      BYTE alpha = 77;
      DWORD flags = 0;
      ASSERT_TRUE(GetLayeredWindowAttributes(wnd, nullptr, &alpha, &flags));
      EXPECT_EQ(alpha, r.read);
      EXPECT_TRUE(flags & LWA_ALPHA);
    }
  }
  DestroyWindow(wnd);
}

TEST(WndFindMainWindowOfProcess, TakesTheVisibleUnownedWindowOfTheProcess) {
  HWND hidden = MakeWindow(WS_POPUP, 0, 0, 50, 50);
  HWND main = MakeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100);
  HWND owned =
      CreateWindowExW(0, L"STATIC", L"owned", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, main, nullptr, nullptr, nullptr);
  SetWindowPos(owned, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

  WndSearch search{GetCurrentProcessId(), nullptr};
  EnumWindows(wnd_FindMainWindowOfProcess, reinterpret_cast<LPARAM>(&search));
  EXPECT_EQ(search.found, main);

  WndSearch other{0xFFFFFFF0u, nullptr};
  EnumWindows(wnd_FindMainWindowOfProcess, reinterpret_cast<LPARAM>(&other));
  EXPECT_EQ(other.found, nullptr);

  // The callback stops at the first hit and continues past everything else.
  WndSearch direct{GetCurrentProcessId(), nullptr};
  EXPECT_TRUE(wnd_FindMainWindowOfProcess(hidden, reinterpret_cast<LPARAM>(&direct)));
  EXPECT_TRUE(wnd_FindMainWindowOfProcess(owned, reinterpret_cast<LPARAM>(&direct)));
  EXPECT_FALSE(wnd_FindMainWindowOfProcess(main, reinterpret_cast<LPARAM>(&direct)));
  EXPECT_EQ(direct.found, main);
  for (HWND w : {owned, main, hidden}) DestroyWindow(w);
}
