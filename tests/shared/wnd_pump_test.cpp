#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "shared/wnd.h"

namespace {

constexpr UINT kWork = WM_APP + 5;    // an ordinary message that must get through
constexpr UINT kStream = WM_APP + 6;  // re-posts itself while streaming is on

// Every kind of user input and activation that a busy program must not act on.
const UINT kInput[] = {
    WM_KEYDOWN,         WM_KEYUP,     WM_CHAR,       WM_LBUTTONDOWN,   WM_LBUTTONUP,     WM_LBUTTONDBLCLK,
    WM_RBUTTONDOWN,     WM_MBUTTONUP, WM_MOUSEMOVE,  WM_MOUSEWHEEL,    WM_NCLBUTTONDOWN, WM_NCMOUSEMOVE,
    WM_NCMBUTTONDBLCLK, WM_CLOSE,     WM_ACTIVATE,   WM_MOUSEACTIVATE, WM_NCHITTEST,     WM_NCACTIVATE,
    WM_CAPTURECHANGED,  WM_DROPFILES, WM_MOUSEHOVER, WM_MOUSELEAVE};

std::vector<UINT> seen;  // input that reached the window
int work = 0;            // kWork messages that reached it
bool streaming = false;
int streamed = 0;

bool IsInput(UINT msg) {
  for (UINT m : kInput) {
    if (m == msg) return true;
  }
  return false;
}

LRESULT CALLBACK RecordProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kStream) {
    ++streamed;
    if (streaming) PostMessageW(wnd, kStream, 0, 0);
    return 0;
  }
  if (msg == kWork) ++work;
  if (IsInput(msg)) seen.push_back(msg);
  if (msg == WM_CLOSE) return 0;  // recorded, but the window stays for the test
  return DefWindowProcW(wnd, msg, wp, lp);
}

HWND MakeRecorder() {
  static ATOM atom = 0;
  if (!atom) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = RecordProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TesPumpTest";
    atom = RegisterClassW(&wc);
  }
  HWND wnd = CreateWindowExW(0, L"TesPumpTest", L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  seen.clear();
  work = 0;
  return wnd;
}

void PostInput(HWND wnd) {
  for (UINT m : kInput) PostMessageW(wnd, m, m == WM_KEYDOWN ? VK_SPACE : 0, 0);
}

bool QueueEmpty() {
  MSG msg;
  return !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

// Takes the waiting quit message; its exit code, or -1 when none waits.
int TakeQuit() {
  MSG msg;
  if (!PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) return -1;
  return static_cast<int>(msg.wParam);
}

}  // namespace

TEST(WndPumpMessages, DeliversEverythingWaiting) {
  HWND wnd = MakeRecorder();
  PostInput(wnd);
  PostMessageW(wnd, kWork, 0, 0);
  EXPECT_TRUE(wnd_PumpMessages());
  EXPECT_TRUE(QueueEmpty());
  EXPECT_EQ(work, 1);
  // The posted input arrives (and WM_KEYDOWN is translated into a WM_CHAR too).
  EXPECT_EQ(seen.size(), std::size(kInput) + 1);
  DestroyWindow(wnd);
}

TEST(WndPumpMessages, QuitEndsThePumpAndStaysQueued) {
  HWND wnd = MakeRecorder();
  PostMessageW(wnd, WM_KEYDOWN, 'A', 0);
  PostQuitMessage(7);
  EXPECT_FALSE(wnd_PumpMessages());
  EXPECT_EQ(TakeQuit(), 7);  // still there, with its exit code
  EXPECT_EQ(TakeQuit(), -1);
  DestroyWindow(wnd);
}

TEST(WndDrainMessages, NeverDeliversInputButDeliversWork) {
  for (DWORD limit : {0u, 250u}) {
    SCOPED_TRACE(::testing::Message() << "limit " << limit);
    HWND wnd = MakeRecorder();
    PostInput(wnd);
    PostMessageW(wnd, kWork, 0, 0);
    streamed = 0;
    PostMessageW(wnd, kStream, 0, 0);  // one ordinary message after the input
    EXPECT_TRUE(wnd_DrainMessages(limit));
    EXPECT_TRUE(seen.empty()) << seen.size() << " input messages reached the window, first " << seen[0];
    EXPECT_EQ(work, 1);
    EXPECT_EQ(streamed, 1);
    EXPECT_TRUE(QueueEmpty()) << "dropped input is taken off the queue";
    EXPECT_TRUE(IsWindow(wnd));
    DestroyWindow(wnd);
  }
}

TEST(WndDrainMessages, QuitEndsTheDrainAndStaysQueued) {
  for (DWORD limit : {0u, 250u}) {
    SCOPED_TRACE(::testing::Message() << "limit " << limit);
    HWND wnd = MakeRecorder();
    PostMessageW(wnd, WM_LBUTTONDOWN, 0, 0);
    PostQuitMessage(3);
    EXPECT_FALSE(wnd_DrainMessages(limit));
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(TakeQuit(), 3);
    DestroyWindow(wnd);
  }
}

TEST(WndDrainMessages, TimeLimitedVariantEndsWhileMessagesKeepComing) {
  HWND wnd = MakeRecorder();
  streaming = true;
  streamed = 0;
  PostMessageW(wnd, kStream, 0, 0);
  DWORD start = GetTickCount();
  EXPECT_TRUE(wnd_DrainMessages(250));
  DWORD took = GetTickCount() - start;
  streaming = false;
  EXPECT_GE(took, 240u);
  EXPECT_LT(took, 600u);
  EXPECT_GT(streamed, 10);  // the stream really kept the queue busy
  wnd_PumpMessages();
  DestroyWindow(wnd);
}
