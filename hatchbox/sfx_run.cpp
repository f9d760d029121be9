// The unpacker's flow: splash, extraction into "_tes_setup_sfx<pid>" in the temporary folder, the
// search for Setup.exe, the hand-over to it, and the clean-up. Every failure after the splash exists
// shows one message box and deletes the extraction folder with whatever it holds.
#include "hatchbox/sfx.h"

#include "shared/path.h"
#include "shared/wnd.h"

#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>

SfxState g_sfx = {};

namespace {

constexpr int kStartAttempts = 102;
constexpr DWORD kRetryMs = 100;
constexpr DWORD kPollMs = 100;
constexpr UINT kWarningStyle = MB_ICONWARNING | MB_SYSTEMMODAL | MB_SETFOREGROUND | MB_TOPMOST;

void setTitle(const wchar_t* text)
{
    if (g_sfx.splash)
        SetWindowTextW(g_sfx.splash, text);
}

// A closed splash leaves a quit message in the queue, and a message box meeting it would end at
// once: drop it so that the failure is still shown.
void dropQuitMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}

void systemMessage(DWORD error, wchar_t* text)
{
    text[0] = 0;
    if (!FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, 260,
                        nullptr)) {
        _snwprintf(text, 259, L"Error %lu", static_cast<unsigned long>(error));
        text[259] = 0;
    }
}

// Polls until the process has ended; the installer's own exit code is not used.
void waitForExit(HANDLE process)
{
    DWORD code = STILL_ACTIVE;
    while (GetExitCodeProcess(process, &code) && code == STILL_ACTIVE)
        Sleep(kPollMs);
}

bool startWithShell(const wchar_t* program, const wchar_t* cmdLine)
{
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        if (attempt > 0)
            Sleep(kRetryMs);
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
                waitForExit(info.hProcess);
                CloseHandle(info.hProcess);
            }
            return true;
        }
    }
    return false;
}

void closeSplash()
{
    if (g_sfx.splash)
        DestroyWindow(g_sfx.splash);
    g_sfx.splash = nullptr;
}

} // namespace

bool sfx_IsSilent(const wchar_t* cmdLine)
{
    return cmdLine && wcsstr(cmdLine, L"/silent");
}

bool sfx_FindInstaller(const wchar_t* folder, wchar_t* path)
{
    DWORD n = SearchPathW(folder, kSfxInstaller, nullptr, 260, path, nullptr);
    if (n > 0 && n < 260)
        return true;
    const wchar_t* patterns[] = {L"*Setup.exe", L"*\\Setup.exe"};
    for (const wchar_t* rel : patterns) {
        wchar_t pattern[520] = {};
        wcsncpy(pattern, folder, 259);
        if (path_Join(pattern, rel) && path_ResolvePattern(pattern, path))
            return true;
    }
    path[0] = 0;
    return false;
}

bool sfx_RunInstaller(const wchar_t* program, const wchar_t* cmdLine, wchar_t* errorText)
{
    // CreateProcessW may write into the command line: give it a copy.
    wchar_t args[16] = {};
    if (cmdLine)
        wcsncpy(args, cmdLine, 15);
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        if (CreateProcessW(program, cmdLine ? args : nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                           &pi)) {
            waitForExit(pi.hProcess);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
            return true;
        }
        Sleep(kRetryMs);
    }
    systemMessage(GetLastError(), errorText);

    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    bool ok = startWithShell(program, cmdLine);
    if (!ok)
        systemMessage(GetLastError(), errorText);
    if (SUCCEEDED(com))
        CoUninitialize();
    return ok;
}

void sfx_InstallerErrorText(const wchar_t* program, const wchar_t* errorText, wchar_t* text)
{
    const wchar_t* format = path_IsFile(program)
        ? L"Setup was unable to run the installer binary 'Setup.exe'.\n"
          L"The following error was returned by the system:\n\n%ls"
        : L"Setup was unable to find the installer binary 'Setup.exe'.\n"
          L"It may have been deleted by background software services.\n"
          L"The following error was returned by the system:\n\n%ls";
    _snwprintf(text, 259, format, errorText);
    text[259] = 0;
}

bool sfx_Run(bool silent)
{
    if (!sfx_CreateSplash()) {
        dropQuitMessages();
        MessageBoxW(GetDesktopWindow(), L"Setup was unable to create a user interface", L"Window Creation Failed",
                    kWarningStyle);
        return false;
    }
    setTitle(L"Preparing installation data ...");
    if (g_sfx.splash)
        ShowWindow(g_sfx.splash, SW_SHOW);
    wnd_PumpMessages();

    wchar_t name[32];
    _snwprintf(name, 31, kSfxFolderFormat, static_cast<unsigned>(GetCurrentProcessId()));
    name[31] = 0;
    wchar_t folder[520] = {};
    DWORD n = GetTempPathW(260, folder);
    if (n == 0 || n >= 260)
        wcscpy(folder, L"C:\\");
    // Without a folder of its own nothing may be extracted: the names would land elsewhere.
    if (!path_Join(folder, name))
        folder[0] = 0;
    if (folder[0])
        path_CreateFolders(folder);

    wchar_t text[260] = {};
    const wchar_t* caption = nullptr;
    wchar_t installer[260] = {};
    if (!folder[0] || !sfx_ExtractPayload(folder)) {
        wcscpy(text, L"Setup was unable to extract its payload package");
        caption = L"Payload Extraction Failed";
    } else {
        Sleep(200);
        wnd_PumpMessages();
        Sleep(200);
        wnd_PumpMessages();
        setTitle(L"Locating the binary 'Setup.exe' ...");
        wnd_PumpMessages();
        if (!sfx_FindInstaller(folder, installer)) {
            wcscpy(text, L"Setup could not locate the installer binary 'Setup.exe'");
            caption = L"Installer Not Found";
        } else {
            setTitle(L"Handing over to 'Setup.exe' ...");
            wnd_DrainMessages(250);
            if (g_sfx.splash)
                ShowWindow(g_sfx.splash, SW_HIDE);
            wchar_t error[260] = {};
            if (sfx_RunInstaller(installer, silent ? L"/silent" : nullptr, error)) {
                path_DeleteTree(folder);
                closeSplash();
                return true;
            }
            if (g_sfx.splash)
                ShowWindow(g_sfx.splash, SW_SHOW);
            sfx_InstallerErrorText(installer, error, text);
            caption = L"Installer Error";
        }
    }

    dropQuitMessages();
    MessageBoxW(g_sfx.splash, text, caption, kWarningStyle);
    if (folder[0])
        path_DeleteTree(folder);
    closeSplash();
    return false;
}
