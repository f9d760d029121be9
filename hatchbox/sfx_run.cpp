// The unpacker's flow: splash, extraction into "_tes_setup_sfx<pid>" in the temporary folder, the
// search for Setup.exe, the hand-over to it, and the clean-up. Every failure after the splash exists
// shows one message box and deletes the extraction folder with whatever it holds.
#include "hatchbox/sfx.h"

#include "shared/file.h"
#include "shared/path.h"
#include "shared/random.h"
#include "shared/wnd.h"
#include "shared/str.h"

#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>

namespace {

SfxState g_state = {};

constexpr int kStartAttempts = 102;
constexpr DWORD kRetryMs = 100;
constexpr DWORD kPollMs = 100;
constexpr UINT kWarningStyle = MB_ICONWARNING | MB_SYSTEMMODAL | MB_SETFOREGROUND | MB_TOPMOST;
// Names tried for the extraction folder before giving up: the process id's, then random ones.
constexpr int kFolderAttempts = 64;

void set_title(const wchar_t* text) {
  SfxState* sfx = sfx_State();
  if (sfx->splash) SetWindowTextW(sfx->splash, text);
}

// A closed splash leaves a quit message in the queue, and a message box meeting it would end at
// once: drop it so that the failure is still shown.
void drop_quit_messages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

// A number for a second try at the folder name that nobody can guess ahead of the run.
unsigned random_number(unsigned fallback) {
  unsigned value = 0;
  if (random_Bytes(&value, sizeof value)) return value;
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return fallback * 2654435761u ^ static_cast<unsigned>(now.QuadPart);
}

bool is_real_folder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Holds the extraction folder open without sharing deletion, so that nobody can rename it away and
// put a link in its place while the installer runs from it. Null when the folder is no real folder.
HANDLE hold_folder(const wchar_t* folder) {
  HANDLE hold = CreateFileW(folder, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (hold == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(hold, &info) || !is_real_folder(info.dwFileAttributes)) {
    CloseHandle(hold);
    return nullptr;
  }
  return hold;
}

bool start_with_shell(const wchar_t* program, const wchar_t* cmdLine) {
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    if (attempt > 0) Sleep(kRetryMs);
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    // Without FLAG_NO_UI the shell shows its own error box on every failed attempt, and each one
    // waits for the user; the run shows one message of its own at the end instead.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.hwnd = GetDesktopWindow();
    info.lpVerb = L"open";
    info.lpFile = program;
    info.lpParameters = cmdLine;
    info.nShow = SW_SHOW;
    if (ShellExecuteExW(&info)) {
      if (info.hProcess) {
        sfx_WaitForProcess(info.hProcess);
        CloseHandle(info.hProcess);
      }
      return true;
    }
  }
  return false;
}

void close_splash() {
  SfxState* sfx = sfx_State();
  if (sfx->splash) DestroyWindow(sfx->splash);
  sfx->splash = nullptr;
}

}  // namespace

SfxState* sfx_State() { return &g_state; }

bool sfx_IsSilent(const wchar_t* cmdLine) { return cmdLine && wcsstr(cmdLine, L"/silent"); }

bool sfx_MakeExtractionFolder(wchar_t* folder) {
  folder[0] = 0;
  wchar_t temp[MAX_PATH + 1] = {};
  DWORD n = GetTempPathW(MAX_PATH, temp);
  if (n == 0 || n >= MAX_PATH) str_Copy(temp, L"C:\\");
  path_CreateFolders(temp);
  unsigned pid = static_cast<unsigned>(GetCurrentProcessId());
  for (int attempt = 0; attempt < kFolderAttempts; ++attempt) {
    wchar_t name[32];
    _snwprintf(name, 31, kSfxFolderFormat, attempt == 0 ? pid : random_number(pid + attempt));
    name[31] = 0;
    wchar_t candidate[520] = {};
    wcsncpy(candidate, temp, MAX_PATH);
    if (!path_JoinN(candidate, 520, name) || wcslen(candidate) >= MAX_PATH) return false;
    // Made here or not at all: a folder or link of that name that is already there is someone
    // else's, and nothing of the run may land in it or be deleted from it.
    if (CreateDirectoryW(candidate, nullptr)) {
      if (!is_real_folder(GetFileAttributesW(candidate))) return false;
      str_Copy(folder, MAX_PATH, candidate);
      return true;
    }
    DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED) return false;
  }
  return false;
}

void sfx_WaitForProcess(HANDLE process) {
  // A quit message met here (the splash closed) is kept and posted again once the wait is over.
  bool quit = false;
  WPARAM quitCode = 0;
  for (;;) {
    DWORD woke = MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0) break;
    if (woke != WAIT_OBJECT_0 + 1) {
      // The wait itself failed: fall back to polling the handle alone.
      while (WaitForSingleObject(process, kPollMs) == WAIT_TIMEOUT) {
      }
      break;
    }
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        quitCode = msg.wParam;
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  if (quit) PostQuitMessage(static_cast<int>(quitCode));
}

bool sfx_FindInstaller(const wchar_t* folder, wchar_t* path) {
  DWORD n = SearchPathW(folder, kSfxInstaller, nullptr, 260, path, nullptr);
  if (n > 0 && n < 260) return true;
  const wchar_t* patterns[] = {L"*Setup.exe", L"*\\Setup.exe"};
  for (const wchar_t* rel : patterns) {
    wchar_t pattern[520] = {};
    wcsncpy(pattern, folder, 259);
    if (path_Join(pattern, rel) && path_ResolvePattern(pattern, path)) return true;
  }
  path[0] = 0;
  return false;
}

bool sfx_RunInstaller(const wchar_t* program, const wchar_t* cmdLine, wchar_t* errorText) {
  // CreateProcessW may write into the command line: give it a copy.
  wchar_t args[16] = {};
  if (cmdLine) wcsncpy(args, cmdLine, 15);
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (CreateProcessW(program, cmdLine ? args : nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      sfx_WaitForProcess(pi.hProcess);
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
      return true;
    }
    Sleep(kRetryMs);
  }
  file_ErrorText(GetLastError(), errorText, 260);

  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  bool ok = start_with_shell(program, cmdLine);
  if (!ok) file_ErrorText(GetLastError(), errorText, 260);
  if (SUCCEEDED(com)) CoUninitialize();
  return ok;
}

void sfx_InstallerErrorText(const wchar_t* program, const wchar_t* errorText, wchar_t* text) {
  const wchar_t* format = path_IsFile(program) ? L"Setup was unable to run the installer binary 'Setup.exe'.\n"
                                                 L"The following error was returned by the system:\n\n%ls"
                                               : L"Setup was unable to find the installer binary 'Setup.exe'.\n"
                                                 L"It may have been deleted by background software services.\n"
                                                 L"The following error was returned by the system:\n\n%ls";
  _snwprintf(text, 259, format, errorText);
  text[259] = 0;
}

bool sfx_Run(bool silent) {
  SfxState* sfx = sfx_State();
  if (!sfx_CreateSplash()) {
    drop_quit_messages();
    MessageBoxW(GetDesktopWindow(), L"Setup was unable to create a user interface", L"Window Creation Failed",
                kWarningStyle);
    return false;
  }
  set_title(L"Preparing installation data ...");
  if (sfx->splash) ShowWindow(sfx->splash, SW_SHOW);
  wnd_PumpMessages();

  // From here on every way ends at the one clean-up below: the failure's message, then the folder's
  // hold, the folder and the splash released in the reverse order of their making.
  wchar_t folder[MAX_PATH] = {};
  // Without a fresh folder of its own nothing may be extracted: the files would land elsewhere.
  HANDLE hold = sfx_MakeExtractionFolder(folder) ? hold_folder(folder) : nullptr;
  if (!hold && folder[0]) {
    RemoveDirectoryW(folder);
    folder[0] = 0;
  }

  wchar_t text[260] = {};
  const wchar_t* caption = nullptr;
  wchar_t installer[260] = {};
  bool ran = false;
  if (!folder[0] || !sfx_ExtractPayload(folder)) {
    str_Copy(text, L"Setup was unable to extract its payload package");
    caption = L"Payload Extraction Failed";
  } else {
    Sleep(200);
    wnd_PumpMessages();
    Sleep(200);
    wnd_PumpMessages();
    set_title(L"Locating the binary 'Setup.exe' ...");
    wnd_PumpMessages();
    if (!sfx_FindInstaller(folder, installer)) {
      str_Copy(text, L"Setup could not locate the installer binary 'Setup.exe'");
      caption = L"Installer Not Found";
    } else {
      set_title(L"Handing over to 'Setup.exe' ...");
      wnd_DrainMessages(250);
      if (sfx->splash) ShowWindow(sfx->splash, SW_HIDE);
      wchar_t error[260] = {};
      ran = sfx_RunInstaller(installer, silent ? L"/silent" : nullptr, error);
      if (!ran) {
        if (sfx->splash) ShowWindow(sfx->splash, SW_SHOW);
        sfx_InstallerErrorText(installer, error, text);
        caption = L"Installer Error";
      }
    }
  }

  if (!ran) {
    drop_quit_messages();
    MessageBoxW(sfx->splash, text, caption, kWarningStyle);
  }
  if (hold) CloseHandle(hold);
  if (folder[0]) path_DeleteTree(folder);
  close_splash();
  return ran;
}
