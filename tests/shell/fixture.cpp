#include "tests/shell/fixture.h"

#include <atomic>
#include <cstdio>
#include <thread>

#include "negora/app/shell.h"
#include "negora/engine/surface.h"
#include "negora/toolkit/fonts.h"
#include "shared/path.h"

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

static BOOL CALLBACK longest_static(HWND child, LPARAM lp) {
  wchar_t cls[32] = {};
  GetClassNameW(child, cls, 32);
  if (_wcsicmp(cls, L"Static") != 0) return TRUE;
  wchar_t text[1024] = {};
  GetWindowTextW(child, text, 1024);
  auto* best = reinterpret_cast<std::wstring*>(lp);
  if (wcslen(text) > best->size()) *best = text;
  return TRUE;
}

BoxWatcher::BoxWatcher(int answer) : state_(new State) {
  state_->answer = answer;
  state_->pid = GetCurrentProcessId();
  state_->thread = std::thread([s = state_] {
    while (!s->stop) {
      HWND box = nullptr;
      for (HWND w = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); w;
           w = FindWindowExW(nullptr, w, L"#32770", nullptr)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == s->pid && IsWindowVisible(w)) {
          box = w;
          break;
        }
      }
      if (box) {
        wchar_t caption[256] = {};
        GetWindowTextW(box, caption, 256);
        s->box.caption = caption;
        EnumChildWindows(box, longest_static, reinterpret_cast<LPARAM>(&s->box.text));
        s->box.seen = true;
        PostMessageW(box, WM_COMMAND, WPARAM(s->answer), 0);
        return;
      }
      Sleep(10);
    }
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

Scratch::Scratch() {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  static int counter;
  wchar_t name[MAX_PATH];
  swprintf(name, MAX_PATH, L"%lsshell_test_%lu_%d", temp, GetCurrentProcessId(), ++counter);
  path_ = name;
  CreateDirectoryW(path_.c_str(), nullptr);
}

Scratch::~Scratch() { path_DeleteTree(path_.c_str()); }

std::wstring binaryPath(const wchar_t* relative) { return std::wstring(L"" TESSARO_BINARY_DIR) + L"\\" + relative; }

std::string readBytes(const std::wstring& path) {
  std::string out;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

void writeBytes(const std::wstring& path, const std::string& bytes) {
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) return;
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

}  // namespace shelltest
