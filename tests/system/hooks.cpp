// The test build of Negora (NegoraTest.exe): the program itself plus these hooks, registered by a
// static initialiser before wWinMain runs. Environment variables set by the test driver choose what
// they do:
//   TESSARO_TEST_TRACE      file that receives one line per start-up step ("1" .. "19", "20" shutdown)
//   TESSARO_TEST_TIMES      file that receives "step<TAB>milliseconds since the process began"
//   TESSARO_TEST_FAIL_STEP  the start-up step that fails
//   TESSARO_TEST_STATE      file that the state commands write
// The test-only commands are listed in hook_commands.h. The shown image goes to TESSARO_TEST_STATE +
// ".pixels" as width, height, then the pixel words; the Open Recent items, brought up to date first,
// to TESSARO_TEST_STATE + ".recent"; the decoder's develop parameters of the last development, one
// "name<TAB>value" line each, to TESSARO_TEST_STATE + ".develop"; the timed Apply and development
// append "apply<TAB>ms" or "develop<TAB>ms" lines to TESSARO_TEST_STATE + ".times". When the camera
// preview has been painted, the workspace goes to TESSARO_TEST_STATE + ".preview" (and kHookDumpWorkspace
// writes it to ".workspace" on demand); a timed open appends "preview<TAB>ms" (from the open command to
// the preview's first paint) and "open<TAB>ms". The explorer is not started: what Negora would open it
// with goes to "explorer.exe.log" beside the program.
#include <winsock2.h>  // before windows.h, as the decoder's header needs
#include <windows.h>
#include <psapi.h>

#include <float.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <iterator>
#include <string>

#include <libraw/libraw.h>
#include "negora/app/develop/adjust.h"
#include "negora/app/develop/announce.h"
#include "negora/app/develop/curve.h"
#include "negora/app/develop/session.h"
#include "negora/app/shell.h"
#include "negora/app/statusbar.h"
#include "negora/app/testhooks.h"
#include "negora/app/view/view.h"
#include "negora/app/view/view_math.h"
#include "negora/res/resource.h"
#include "negora/toolkit/ui.h"
#include "tests/support/testkit.h"
#include "tests/system/hook_commands.h"

namespace {

wchar_t g_trace[MAX_PATH];
wchar_t g_times[MAX_PATH];
wchar_t g_state[MAX_PATH];
int g_fail_step;

// The characters as the files hold them (UTF-16, no BOM).
std::string bytesOf(const std::wstring& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

void append(const wchar_t* path, const wchar_t* text) {
  if (path[0]) testkit::AppendFile(path, bytesOf(text));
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
  swprintf(line, 1200, L"status\t%ls\r\nwarning\t%d\r\nprogress\t%d\r\nzoom\t%.4f\r\nmain\t%p\r\ndpi\t%d\r\n", status,
           statusbar_Warning() ? 1 : 0, statusbar_Progress(), view_Record()->zoom, static_cast<void*>(main), ui_Dpi());
  out += line;
  const std::wstring temp = std::wstring(g_state) + L".part";
  testkit::WriteFile(temp, bytesOf(out));
  MoveFileExW(temp.c_str(), g_state, MOVEFILE_REPLACE_EXISTING);
}

void set_status_from_file() {
  if (!testkit::Exists(g_state)) return;
  app_SetStatusText(testkit::ReadWide(g_state).substr(0, 511).c_str());
}

void write_display() {
  const std::wstring path = std::wstring(g_state) + L".pixels";
  DeleteFileW(path.c_str());
  Surface* s = &app_Session()->display;
  const uint32_t* pixels = surface_check(s) ? surface_lock(s) : nullptr;
  if (!pixels) return;
  const uint32_t size[2] = {uint32_t(s->width), uint32_t(s->height)};
  std::string bytes(reinterpret_cast<const char*>(size), sizeof size);
  bytes.reserve(sizeof size + size_t(s->width) * s->height * 4);
  for (int32_t y = 0; y < s->height; ++y)
    bytes.append(reinterpret_cast<const char*>(pixels + size_t(y) * s->pitch), size_t(s->width) * 4);
  surface_unlock(s);
  testkit::WriteFile(path, bytes);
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
    GetMenuItemInfoW(recent, UINT(CMD_RECENT_FIRST + i), FALSE, &info);
    wchar_t line[200];
    swprintf(line, 200, L"%d\t%d\t%d\t%ls\r\n", i, (info.fState & MFS_GRAYED) ? 1 : 0, info.hbmpItem ? 1 : 0, text);
    out += line;
  }
  testkit::WriteFile(std::wstring(g_state) + L".recent", bytesOf(out));
}

// The parameters the last development handed to the decoder.
void write_develop() {
  const LibRaw* raw = app_Session()->decoder;
  if (!raw) return;
  const libraw_output_params_t& p = raw->imgdata.params;
  wchar_t text[1024];
  swprintf(text, 1024,
           L"user_qual\t%d\r\nhighlight\t%d\r\nuse_camera_wb\t%d\r\nuse_auto_wb\t%d\r\n"
           L"gamm0\t%.5f\r\ngamm1\t%.5f\r\nno_auto_bright\t%d\r\nmed_passes\t%d\r\nuser_sat\t%d\r\n",
           p.user_qual, p.highlight, p.use_camera_wb, p.use_auto_wb, p.gamm[0], p.gamm[1], p.no_auto_bright,
           p.med_passes, p.user_sat);
  testkit::WriteFile(std::wstring(g_state) + L".develop", bytesOf(text));
}

// The camera setup window's procedure with a fault on kHookWriteNull in front of it.
WNDPROC g_setup_proc;

LRESULT CALLBACK TrapProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && LOWORD(wParam) == kHookWriteNull) write_null();
  return CallWindowProcW(g_setup_proc, w, message, wParam, lParam);
}

void trap_tool_window() {
  HWND w = app_State()->camera_setup;
  if (!w || g_setup_proc) return;
  g_setup_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TrapProc)));
}

// The adjustments as they stand and sample pixels of the developed and the shown image.
void write_adjust() {
  const AppSession* session = app_Session();
  const DevelopedBuffer& d = session->developed;
  Surface* display = &app_Session()->display;
  std::string bytes(reinterpret_cast<const char*>(curve_Global()), sizeof(CurveSet));
  const double amount = adj_Amount();
  bytes.append(reinterpret_cast<const char*>(&amount), sizeof amount);
  for (int channel : {kAdjRed, kAdjGreen, kAdjBlue}) {
    for (int index : kAdjustTableEntries) {
      const uint16_t entry = adj_CurveTable(channel)[index];
      bytes.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    }
  }
  const uint32_t* pixels = d.pixels && surface_check(display) ? surface_lock(display) : nullptr;
  if (!pixels) return;
  for (const auto& point : kAdjustSamplePoints) {
    const uint32_t x = uint32_t(point[0]), y = uint32_t(point[1]);
    if (x >= d.width || y >= d.height || x >= uint32_t(display->width) || y >= uint32_t(display->height)) continue;
    const auto at = [&](uint32_t px, uint32_t py) {
      return reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(d.pixels) + size_t(py) * d.stride) +
             size_t(px) * 3;
    };
    AdjustSample sample = {};
    for (int c = 0; c < 3; ++c) {
      sample.here[c] = at(x, y)[c];
      sample.up[c] = at(x, y - 1)[c];
      sample.left[c] = at(x - 1, y)[c];
    }
    sample.shown = pixels[size_t(y) * display->pitch + x] & 0xFFFFFF;
    bytes.append(reinterpret_cast<const char*>(&sample), sizeof sample);
  }
  surface_unlock(display);
  testkit::WriteFile(std::wstring(g_state) + L".adjust", bytes);
}

// The workspace as the screen shows it and where the shown image lies in it (see WorkspaceDump).
void write_workspace(const wchar_t* suffix) {
  const std::wstring path = std::wstring(g_state) + suffix;
  const ViewRecord* v = view_Record();
  testkit::Capture shot;
  if (!testkit::CaptureClient(v->workspace, &shot)) return;
  WorkspaceDump head = {};
  head.client_width = shot.width;
  head.client_height = shot.height;
  const AppSession* s = app_Session();
  head.preview = s->preview.kind ? 1 : 0;
  head.image_width = head.preview ? s->preview_width : s->display.width;
  head.image_height = head.preview ? s->preview_height : s->display.height;
  if (head.image_width > 0 && head.image_height > 0) {
    const double z = view_UsableZoom(v->zoom);
    int l = 0, t = 0, r = 0, b = 0;
    view_MapSpan(0, head.image_width - 1, z, v->scroll_x, &l, &r);
    view_MapSpan(0, head.image_height - 1, z, v->scroll_y, &t, &b);
    head.left = l, head.top = t, head.right = r, head.bottom = b;
  }
  std::string bytes(reinterpret_cast<const char*>(&head), sizeof head);
  bytes += shot.bgr;
  testkit::WriteFile(path, bytes);
}

LARGE_INTEGER g_open_start;

double ms_since(const LARGE_INTEGER& start) {
  LARGE_INTEGER f, now;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&now);
  return double(now.QuadPart - start.QuadPart) * 1000.0 / double(f.QuadPart);
}

void on_preview() {
  if (g_open_start.QuadPart) {
    wchar_t line[64];
    swprintf(line, 64, L"preview\t%.3f\r\n", ms_since(g_open_start));
    append((std::wstring(g_state) + L".times").c_str(), line);
  }
  if (g_state[0]) write_workspace(L".preview");
}

void timed_open() {
  const std::wstring path = testkit::ReadWide(std::wstring(g_state) + L".open");
  QueryPerformanceCounter(&g_open_start);
  app_OpenFile(path.c_str());
  wchar_t line[64];
  swprintf(line, 64, L"open\t%.3f\r\n", ms_since(g_open_start));
  g_open_start.QuadPart = 0;
  append((std::wstring(g_state) + L".times").c_str(), line);
}

// The peak working set, the working set and the private bytes now: "peak", "shown" and "private"
// lines of bytes in the times file. (Wine gives the first two from the system's resident set of
// the process, and no private bytes.)
void write_memory() {
  PROCESS_MEMORY_COUNTERS_EX m = {};
  m.cb = sizeof m;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&m), sizeof m)) return;
  wchar_t text[256];
  swprintf(text, 256, L"peak\t%llu\r\nshown\t%llu\r\nprivate\t%llu\r\n",
           static_cast<unsigned long long>(m.PeakWorkingSetSize), static_cast<unsigned long long>(m.WorkingSetSize),
           static_cast<unsigned long long>(m.PrivateUsage));
  append((std::wstring(g_state) + L".times").c_str(), text);
}

// Runs work and appends "name<TAB>milliseconds" to the times file.
template <class Work>
void timed(const wchar_t* name, Work work) {
  LARGE_INTEGER f, a, b;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&a);
  work();
  QueryPerformanceCounter(&b);
  wchar_t line[64];
  swprintf(line, 64, L"%ls\t%.3f\r\n", name, double(b.QuadPart - a.QuadPart) * 1000.0 / double(f.QuadPart));
  append((std::wstring(g_state) + L".times").c_str(), line);
}

// The least a render can cost: three table look-ups per pixel of the developed buffer into the
// display Surface, nothing else.
void bare_render() {
  const DevelopedBuffer& d = app_Session()->developed;
  Surface* display = &app_Session()->display;
  uint32_t* pixels = d.pixels && surface_check(display) ? surface_lock(display) : nullptr;
  if (!pixels) return;
  const uint8_t *r = adj_OutputTable(kAdjRed), *g = adj_OutputTable(kAdjGreen), *b = adj_OutputTable(kAdjBlue);
  const uint32_t width = std::min(d.width, uint32_t(display->width));
  const uint32_t height = std::min(d.height, uint32_t(display->height));
  for (uint32_t y = 0; y < height; ++y) {
    const uint16_t* in =
        reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(d.pixels) + size_t(y) * d.stride);
    uint32_t* out = pixels + size_t(y) * display->pitch;
    for (uint32_t x = 0; x < width; ++x, in += 3)
      out[x] = uint32_t(r[in[0]]) << 16 | uint32_t(g[in[1]]) << 8 | b[in[2]];
  }
  surface_unlock(display);
}

int on_command(HWND main, int id) {
  switch (id) {
    case kHookWriteNull:
      write_null();
      return 1;
    case kHookDivideInteger:
      divide_integer();
      return 1;
    case kHookDivideFloat:
      divide_float();
      return 1;
    case kHookStackOverflow:
      recurse(0);
      return 1;
    case kHookWriteState:
      write_state(main);
      return 1;
    case kHookSetStatus:
      set_status_from_file();
      return 1;
    case kHookProgressHalf:
      app_SetProgress(1, 2);
      return 1;
    case kHookProgressFull:
      app_SetProgress(2, 2);
      return 1;
    case kHookDumpImage:
      write_display();
      return 1;
    case kHookDumpRecent:
      write_recent(main);
      return 1;
    case kHookDumpDevelop:
      write_develop();
      return 1;
    case kHookTrapToolWindow:
      trap_tool_window();
      return 1;
    case kHookTimeApply:
      timed(L"apply", [] { SendMessageW(app_State()->camera_setup, WM_COMMAND, IDC_TOOL_APPLY, 0); });
      return 1;
    case kHookDumpAdjust:
      write_adjust();
      return 1;
    case kHookTimeLive:
      timed(L"live", [] { SendMessageW(app_State()->curves, UM_STORECONTROLS, 0, 0); });
      return 1;
    case kHookTimeLiveParts:
      timed(L"tables", [] {
        adj_BuildCurveTables();
        adj_BuildOutputTables();
      });
      timed(L"render", [] { adj_Render(&app_Session()->developed, &app_Session()->display); });
      timed(L"redraw", [] { view_Paint(nullptr, kViewPaintNow); });
      return 1;
    case kHookTimeBareRender:
      timed(L"bare", bare_render);
      return 1;
    case kHookTimeDevelop:
      timed(L"develop", [] { app_Develop(); });
      return 1;
    case kHookDumpWorkspace:
      write_workspace(L".workspace");
      return 1;
    case kHookTimeOpen:
      timed_open();
      return 1;
    case kHookMemory:
      write_memory();
      return 1;
  }
  return 0;
}

// The shell's open of a system program: its parameters appended to "<file>.log" beside the program,
// one line, as the stand-ins of the suite's programs log their command lines.
int on_shell_open(const wchar_t* file, const wchar_t* parameters) {
  wchar_t log[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, log, MAX_PATH);
  wchar_t* cut = wcsrchr(log, L'\\');
  if (!cut) return 0;
  cut[1] = 0;
  const std::wstring path = std::wstring(log) + file + L".log";
  const std::wstring line = std::wstring(parameters ? parameters : L"") + L"\r\n";
  testkit::AppendFile(path, std::string(reinterpret_cast<const char*>(line.data()), line.size() * sizeof(wchar_t)));
  return 1;
}

struct Register {
  Register() {
    GetEnvironmentVariableW(L"TESSARO_TEST_TRACE", g_trace, MAX_PATH);
    GetEnvironmentVariableW(L"TESSARO_TEST_STATE", g_state, MAX_PATH);
    GetEnvironmentVariableW(L"TESSARO_TEST_TIMES", g_times, MAX_PATH);
    wchar_t fail[16] = L"";
    if (GetEnvironmentVariableW(L"TESSARO_TEST_FAIL_STEP", fail, 16)) g_fail_step = _wtoi(fail);
    AppTestHooks hooks = {on_step, fail_step, on_command, on_shell_open, on_preview};
    app_SetTestHooks(&hooks);
  }
} g_register;

}  // namespace
