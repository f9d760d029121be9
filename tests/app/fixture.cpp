#include "tests/app/fixture.h"

#include <atomic>
#include <thread>

#include "negora/app/shell.h"
#include "negora/engine/surface.h"
#include "negora/toolkit/fonts.h"
#include "tests/app/taskbar_fake.h"

namespace shelltest {

HWND mainWindow() {
  static HWND main = [] {
    // Before the status bar exists: it asks for the taskbar list once, at its first progress.
    RegisterTaskbarFake();
    AppState* s = app_State();
    s->instance = GetModuleHandleW(nullptr);
    engine_startup(nullptr);
    font_LoadAll();
    if (!mainwnd_RegisterClasses(s->instance)) return HWND(nullptr);
    HWND wnd = mainwnd_Create(s->instance);
    app_StartSession();
    testkit::Pump();
    return wnd;
  }();
  return main;
}

testkit::Capture capture(HWND wnd) {
  testkit::Capture c;
  testkit::CaptureClient(wnd, &c);
  return c;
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
