// Message pumps for long work on the user-interface thread. wnd_PumpMessages lets everything
// through; wnd_DrainMessages keeps windows painted and timers running but drops what the user does
// (keys, clicks, activation, closing), so that nobody acts on a window while its work is going on.
#include "shared/wnd.h"

static bool is_dropped(UINT message) {
  switch (message) {
    case WM_ACTIVATE:
    case WM_CLOSE:
    case WM_MOUSEACTIVATE:
    case WM_NCHITTEST:
    case WM_NCACTIVATE:
    case WM_CAPTURECHANGED:
    case WM_DROPFILES:
    case WM_MOUSEHOVER:
    case WM_MOUSELEAVE:
      return true;
    default:
      break;
  }
  return (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK) ||  // 160..169
         (message >= WM_KEYDOWN && message <= WM_CHAR) ||                 // 256..258
         (message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL);           // 512..522
}

// The quit message is posted again, with its exit code, so that the main loop still ends with it.
static void requeue(const MSG& msg) { PostQuitMessage(static_cast<int>(msg.wParam)); }

bool wnd_PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      requeue(msg);
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

bool wnd_DrainMessages(DWORD limitMs) {
  const DWORD start = GetTickCount();
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
    if (msg.message == WM_QUIT) {
      requeue(msg);
      return false;
    }
    if (!is_dropped(msg.message)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (limitMs > 0) {
      if (GetTickCount() - start >= limitMs) break;
      Sleep(0);
    }
  }
  return true;
}
