// Starting the suite's other programs from the installation folder. The installation folder comes
// from the machine-wide registry key "Tessaro.Path" (the installer writes it), or is the program's own folder in a
// portable copy or when the key is missing. A launch that waits keeps Negora's windows painted by
// dispatching messages itself, with the owner disabled so that the user works in the started program.
#include <windows.h>
#include <shellapi.h>

#include <cwchar>

#include "negora/app/shell.h"
#include "negora/toolkit/ui.h"
#include "shared/file.h"
#include "shared/folder.h"
#include "shared/lang.h"
#include "shared/path.h"
#include "shared/wnd.h"
#include "shared/str.h"

constexpr DWORD kRegistryBytes = 1024;
constexpr wchar_t kPathKey[] = L"Software\\Classes\\Tessaro.Path";
constexpr int kTitleChars = 512;
constexpr int kNameChars = 128;
constexpr int kRoundSleepMs = 50;
constexpr int kZOrderRetries = 20;

static wchar_t g_install[MAX_PATH];

const wchar_t* app_InstallFolderPath() { return g_install; }

void app_ForgetInstallFolder() { g_install[0] = 0; }

static bool program_folder(wchar_t* dst) {
  wchar_t module[MAX_PATH] = L"";
  const DWORD n = GetModuleFileNameW(nullptr, module, MAX_PATH);
  module[MAX_PATH - 1] = 0;
  if (n == 0) return false;
  wchar_t* cut = wcsrchr(module, L'\\');
  if (!cut) cut = wcsrchr(module, L'/');
  if (!cut) return false;
  *cut = 0;
  lstrcpynW(dst, module, MAX_PATH);
  return true;
}

int app_InstallFolder() {
  if (g_install[0] && path_IsFolder(g_install)) return 1;
  if (folder_IsPortable()) return program_folder(g_install) ? 1 : 0;
  g_install[0] = 0;
  // The machine-wide key only: HKEY_CLASSES_ROOT merges in the user's own classes, which any account
  // may write without elevation, and the installation folder decides what an elevated Negora starts.
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPathKey, 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS &&
      RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPathKey, 0, KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS) {
    return program_folder(g_install) ? 1 : 0;
  }
  BYTE value[kRegistryBytes + sizeof(wchar_t)] = {};
  DWORD type = 0, size = kRegistryBytes;
  if (RegQueryValueExW(key, nullptr, nullptr, &type, value, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ)) {
    lstrcpynW(g_install, reinterpret_cast<const wchar_t*>(value), MAX_PATH);
  }
  RegCloseKey(key);
  return 1;
}

int app_QuoteArgument(wchar_t* dst, int capacity, const wchar_t* path) {
  if (!dst || capacity < 1) return 0;
  dst[0] = 0;
  const wchar_t* p = path ? path : L"";
  const bool quote = !p[0] || wcspbrk(p, L" \t");
  const int needed = lstrlenW(p) + (quote ? 2 : 0);
  if (needed >= capacity) return 0;
  if (quote) {
    _snwprintf(dst, capacity, L"\"%s\"", p);
  } else {
    str_Copy(dst, capacity, p);
  }
  dst[capacity - 1] = 0;
  return 1;
}

// Dispatches the waiting messages; a WM_WINDOWPOSCHANGING is dropped. Each message is guarded as in
// the main loop: a fault is logged and the wait goes on, so that the owner gets its state back at
// the end (a fault escaping to the main loop's guard would leave it disabled and retitled). False
// when a WM_QUIT was met (it is posted again).
static bool pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(int(msg.wParam));
      return false;
    }
    if (msg.message == WM_WINDOWPOSCHANGING) continue;
    app_DispatchGuarded(&msg);
  }
  return true;
}

static void raise(HWND wnd) { SetWindowPos(wnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// Waits for the process: keeps its main window above the owner and Negora's windows painted.
// False when a WM_QUIT ended the wait.
static bool wait_for(HANDLE process, DWORD pid, HWND owner, int wait_ms) {
  const int64_t start = clock_Now();
  HWND started = nullptr;
  int retries = 0;
  for (int round = 0;; ++round) {
    if (WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return true;
    const int elapsed = clock_Millis(start, clock_Now());
    if (elapsed < 0 || elapsed >= wait_ms) return true;
    if (owner) {
      if (!started) {
        WndSearch search = {pid, nullptr};
        EnumWindows(wnd_FindMainWindowOfProcess, reinterpret_cast<LPARAM>(&search));
        started = search.found;
      }
      if (started && IsWindow(started)) {
        // The owner goes directly below the started window (the second window is the one to
        // follow): the started window stays above the owner, which cannot take input meanwhile.
        if (!SetWindowPos(owner, started, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE) &&
            retries < kZOrderRetries) {
          ++retries;
          raise(owner);
          raise(started);
          Sleep(kRoundSleepMs);
        }
        if (GetForegroundWindow() == owner && !SetForegroundWindow(started) && round % 10 == 0 &&
            retries < kZOrderRetries) {
          raise(started);
          Sleep(kRoundSleepMs);
        }
      }
    }
    if (!pump()) return false;
    Sleep(kRoundSleepMs);
  }
}

static void restore_owner(HWND owner, bool enabled, const wchar_t* title) {
  EnableWindow(owner, enabled ? TRUE : FALSE);
  raise(owner);
  SetForegroundWindow(owner);
  SetWindowTextW(owner, title);
}

int app_Launch(HWND owner, const wchar_t* file, const wchar_t* parameters, int wait_ms) {
  if (!file) return 0;
  if (!app_InstallFolder()) {
    lang_MessageBox(owner, L"Invalid installation configuration", L"Application Error", MB_OK | MB_ICONERROR);
    return 0;
  }
  wchar_t program[MAX_PATH] = L"";
  const DWORD found = g_install[0] ? SearchPathW(g_install, file, nullptr, MAX_PATH, program, nullptr) : 0;
  if (found == 0 || found >= MAX_PATH) {
    wchar_t text[kTitleChars];
    _snwprintf(text, kTitleChars, L"Could not find \"%s\"", file);
    text[kTitleChars - 1] = 0;
    lang_MessageBox(owner, text, L"Missing File", MB_OK | MB_ICONERROR);
    return 0;
  }
  SHELLEXECUTEINFOW info;
  for (;;) {
    info = SHELLEXECUTEINFOW{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner;
    info.lpVerb = L"open";
    info.lpFile = program;
    info.lpParameters = parameters;
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info)) break;
    const DWORD error = GetLastError();
    wchar_t reason[kTitleChars] = L"";
    file_ErrorText(error, reason, kTitleChars);
    wchar_t text[kTitleChars * 2];
    _snwprintf(text, kTitleChars * 2, L"Could not run \"%s\".\n", path_FileName(program));
    text[kTitleChars * 2 - 1] = 0;
    lstrcpynW(text + lstrlenW(text), reason, kTitleChars * 2 - lstrlenW(text));
    if (lang_MessageBox(owner, text, L"Application Error", MB_RETRYCANCEL | MB_ICONERROR) != IDRETRY) return 0;
  }
  if (wait_ms <= 0 || !info.hProcess) {
    if (info.hProcess) CloseHandle(info.hProcess);
    return 1;
  }
  const DWORD pid = GetProcessId(info.hProcess);
  bool enabled = false;
  wchar_t title[kTitleChars] = L"";
  if (owner) {
    enabled = IsWindowEnabled(owner) != 0;
    EnableWindow(owner, FALSE);
    GetWindowTextW(owner, title, kTitleChars);
    wchar_t name[kNameChars];
    lstrcpynW(name, path_FileName(program), kNameChars);
    wchar_t* dot = wcsrchr(name, L'.');
    if (dot) *dot = 0;
    wchar_t waiting[kTitleChars], shown[kLangDestChars];
    _snwprintf(waiting, kTitleChars, L"Waiting for \"%s\" to exit ...", name);
    waiting[kTitleChars - 1] = 0;
    lang_Translate(shown, waiting);
    SetWindowTextW(owner, shown);
  }
  const bool finished = wait_for(info.hProcess, pid, owner, wait_ms);
  if (owner) {
    restore_owner(owner, enabled, title);
    if (finished) pump();  // a quit met here is posted again for the main loop
    raise(owner);
    SetForegroundWindow(owner);
  }
  CloseHandle(info.hProcess);
  return 1;
}

int app_LaunchUpdater() { return app_Launch(app_State()->main, L"Update.exe", L"", 0); }
