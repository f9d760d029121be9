// The test build of Negora (NegoraTest.exe): the program itself plus these hooks, registered by a
// static initialiser before wWinMain runs. Environment variables set by the test driver choose what
// they do:
//   TESSARO_TEST_TRACE      file that receives one line per start-up step ("1" .. "19", "20" shutdown)
//   TESSARO_TEST_TIMES      file that receives "step<TAB>milliseconds since the process began"
//   TESSARO_TEST_FAIL_STEP  the start-up step that fails
//   TESSARO_TEST_STATE      file that the state commands write
// Test-only commands (WM_COMMAND ids):
//   41001 write to address 0      41002 integer division by zero
//   41003 floating-point division by zero with the trap unmasked      41004 stack overflow
//   41010 write the announcement log and the status bar's state to TESSARO_TEST_STATE
//   41012 set the status text read from TESSARO_TEST_STATE      41013 progress 1 of 2
//   41014 progress 2 of 2
//   41020 write the shown image to TESSARO_TEST_STATE + ".pixels" (width, height, then the pixel words)
//   41021 bring the Open Recent menu up to date and write its items to TESSARO_TEST_STATE + ".recent"
#include <windows.h>

#include <float.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <iterator>
#include <string>

#include "negora/app/announce.h"
#include "negora/app/session.h"
#include "negora/app/shell.h"
#include "negora/app/statusbar.h"
#include "negora/app/testhooks.h"
#include "negora/app/view.h"

namespace {

wchar_t g_trace[MAX_PATH];
wchar_t g_times[MAX_PATH];
wchar_t g_state[MAX_PATH];
int g_fail_step;

void append(const wchar_t* path, const wchar_t* text) {
  if (!path[0]) return;
  HANDLE f = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD written;
  WriteFile(f, text, DWORD(wcslen(text) * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(f);
}

void on_step(int step) {
  wchar_t line[64];
  swprintf(line, 64, L"%d\r\n", step);
  append(g_trace, line);
  if (g_times[0]) {
    FILETIME created, exited, kernel, user, now;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](FILETIME t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    swprintf(line, 64, L"%d\t%.1f\r\n", step, double(ticks(now) - ticks(created)) / 10000.0);
    append(g_times, line);
  }
}

int fail_step(int step) { return step == g_fail_step; }

void write_null() {
  volatile int* p = nullptr;
  *p = 1;
}

volatile int g_int_result;
volatile double g_float_result;

void divide_integer() {
  volatile int zero = 0;
  g_int_result = 10 / zero;
}

void divide_float() {
  _clearfp();
  _controlfp(_MCW_EM & ~_EM_ZERODIVIDE, _MCW_EM);
  volatile double zero = 0.0;
  g_float_result = 1.0 / zero;
}

volatile bool g_recurse = true;

__attribute__((noinline)) int recurse(int depth) {
  volatile char pad[1024];
  pad[0] = char(depth);
  return g_recurse ? recurse(depth + 1) + pad[0] : 0;
}

// Kind, value and text of every announcement, then the status bar's text, warning flag, progress
// and the zoom; one item per line, line breaks inside texts written as "\n".
void write_state(HWND main) {
  // Written whole under another name and then renamed, so the driver never reads half a state.
  std::wstring out;
  wchar_t line[1200];
  for (int i = 0; i < announce_Count(); ++i) {
    const AnnounceEntry* e = announce_Entry(i);
    wchar_t text[kAnnounceTextChars * 2];
    int n = 0;
    for (const wchar_t* p = e->text; *p && n < int(std::size(text)) - 3; ++p) {
      if (*p == L'\n') {
        text[n++] = L'\\';
        text[n++] = L'n';
      } else if (*p != L'\r') {
        text[n++] = *p;
      }
    }
    text[n] = 0;
    swprintf(line, 1200, L"announce\t%d\t%d\t%ls\r\n", e->kind, e->value, text);
    out += line;
  }
  wchar_t status[kStatusTextChars] = L"";
  GetWindowTextW(app_State()->status_bar, status, kStatusTextChars);
  for (wchar_t* p = status; *p; ++p) {
    if (*p == L'\n' || *p == L'\r') *p = L'|';
  }
  swprintf(line, 1200, L"status\t%ls\r\nwarning\t%d\r\nprogress\t%d\r\nzoom\t%.4f\r\nmain\t%p\r\n", status,
           statusbar_Warning() ? 1 : 0, statusbar_Progress(), view_Record()->zoom, static_cast<void*>(main));
  out += line;
  const std::wstring temp = std::wstring(g_state) + L".part";
  DeleteFileW(temp.c_str());
  append(temp.c_str(), out.c_str());
  MoveFileExW(temp.c_str(), g_state, MOVEFILE_REPLACE_EXISTING);
}

void set_status_from_file() {
  wchar_t text[512] = L"";
  FILE* f = _wfopen(g_state, L"rb");
  if (!f) return;
  size_t n = fread(text, sizeof(wchar_t), 511, f);
  fclose(f);
  text[n] = 0;
  app_SetStatusText(text);
}

void write_display() {
  const std::wstring path = std::wstring(g_state) + L".pixels";
  DeleteFileW(path.c_str());
  Surface* s = &app_Session()->display;
  const uint32_t* pixels = surface_check(s) ? surface_lock(s) : nullptr;
  if (!pixels) return;
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    const uint32_t size[2] = {uint32_t(s->width), uint32_t(s->height)};
    DWORD written;
    WriteFile(f, size, sizeof size, &written, nullptr);
    for (int32_t y = 0; y < s->height; ++y)
      WriteFile(f, pixels + size_t(y) * s->pitch, DWORD(s->width) * 4, &written, nullptr);
    CloseHandle(f);
  }
  surface_unlock(s);
}

// One line per recent entry: index, greyed, has a bitmap, text.
void write_recent(HWND main) {
  HMENU recent = GetSubMenu(GetSubMenu(GetMenu(main), 0), 1);
  app_InitMenuPopup(recent);
  std::wstring out;
  for (int i = 0; i < kMruEntries; ++i) {
    wchar_t text[128] = L"";
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING | MIIM_BITMAP | MIIM_STATE;
    info.dwTypeData = text;
    info.cch = 128;
    GetMenuItemInfoW(recent, UINT(40020 + i), FALSE, &info);
    wchar_t line[200];
    swprintf(line, 200, L"%d\t%d\t%d\t%ls\r\n", i, (info.fState & MFS_GRAYED) ? 1 : 0, info.hbmpItem ? 1 : 0, text);
    out += line;
  }
  const std::wstring path = std::wstring(g_state) + L".recent";
  DeleteFileW(path.c_str());
  append(path.c_str(), out.c_str());
}

int on_command(HWND main, int id) {
  switch (id) {
    case 41001:
      write_null();
      return 1;
    case 41002:
      divide_integer();
      return 1;
    case 41003:
      divide_float();
      return 1;
    case 41004:
      recurse(0);
      return 1;
    case 41010:
      write_state(main);
      return 1;
    case 41012:
      set_status_from_file();
      return 1;
    case 41013:
      app_SetProgress(1, 2);
      return 1;
    case 41014:
      app_SetProgress(2, 2);
      return 1;
    case 41020:
      write_display();
      return 1;
    case 41021:
      write_recent(main);
      return 1;
  }
  return 0;
}

struct Register {
  Register() {
    GetEnvironmentVariableW(L"TESSARO_TEST_TRACE", g_trace, MAX_PATH);
    GetEnvironmentVariableW(L"TESSARO_TEST_STATE", g_state, MAX_PATH);
    GetEnvironmentVariableW(L"TESSARO_TEST_TIMES", g_times, MAX_PATH);
    wchar_t fail[16] = L"";
    if (GetEnvironmentVariableW(L"TESSARO_TEST_FAIL_STEP", fail, 16)) g_fail_step = _wtoi(fail);
    AppTestHooks hooks = {on_step, fail_step, on_command};
    app_SetTestHooks(&hooks);
  }
} g_register;

}  // namespace
