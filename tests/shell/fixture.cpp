#include "tests/shell/fixture.h"

#include <atomic>
#include <cstdio>
#include <thread>

#include "negora/app/shell.h"
#include "negora/engine/surface.h"
#include "negora/toolkit/fonts.h"
#include "tests/support/testkit.h"

namespace shelltest {

HWND mainWindow() {
  static HWND main = [] {
    AppState* s = app_State();
    s->instance = GetModuleHandleW(nullptr);
    engine_startup(nullptr);
    font_LoadAll();
    if (!mainwnd_RegisterClasses(s->instance)) return HWND(nullptr);
    HWND wnd = mainwnd_Create(s->instance);
    app_StartSession();
    pump(200);
    return wnd;
  }();
  return main;
}

void pump(int ms) {
  const DWORD end = GetTickCount() + DWORD(ms);
  do {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Sleep(5);
  } while (int(end - GetTickCount()) > 0);
}

Picture capture(HWND wnd) {
  Picture p;
  RECT r;
  GetClientRect(wnd, &r);
  p.width = r.right;
  p.height = r.bottom;
  if (p.width <= 0 || p.height <= 0) return p;
  HDC dc = GetDC(wnd);
  HDC mem = CreateCompatibleDC(dc);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = p.width;
  bi.bmiHeader.biHeight = -p.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, p.width, p.height, dc, 0, 0, SRCCOPY);
  GdiFlush();
  p.pixels.assign(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + size_t(p.width) * p.height);
  for (uint32_t& px : p.pixels) px &= 0xFFFFFF;
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(wnd, dc);
  return p;
}

struct BoxWatcher::State {
  std::atomic<bool> stop{false};
  Box box;
  int answer;
  DWORD pid;
  std::thread thread;
};

BoxWatcher::BoxWatcher(int answer) : state_(new State) {
  state_->answer = answer;
  state_->pid = GetCurrentProcessId();
  state_->thread = std::thread([s = state_] {
    HWND box = nullptr;
    testkit::WaitUntil([&] { return s->stop || (box = testkit::FindMessageBox(s->pid)) != nullptr; }, INFINITE, 10);
    if (!box) return;
    testkit::MessageBoxView view = testkit::ReadMessageBox(box);
    s->box.caption = view.caption;
    s->box.text = view.text;
    s->box.seen = true;
    testkit::PressButton(box, s->answer);
  });
}

BoxWatcher::~BoxWatcher() {
  state_->stop = true;
  if (state_->thread.joinable()) state_->thread.join();
  delete state_;
}

Box BoxWatcher::result() {
  state_->stop = true;
  if (state_->thread.joinable()) state_->thread.join();
  return state_->box;
}

std::wstring binaryPath(const wchar_t* relative) { return std::wstring(L"" TESSARO_BINARY_DIR) + L"\\" + relative; }

}  // namespace shelltest
