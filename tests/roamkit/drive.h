// Driving the real roamkit.exe from another process: starting it, finding its windows, reading and
// setting control texts, pressing buttons, and defining drives in Wine's mount manager.
#pragma once

#include <windows.h>

#include <string>

struct Program {
  HANDLE process = nullptr;
  DWORD pid = 0;
};

// Starts the program (no window of ours waits for it); false when it cannot be started.
bool StartProgram(const std::wstring& exe, const std::wstring& arguments, Program* program);
// The exit code, or STILL_ACTIVE when it has not ended within the time. Closes the handle once ended.
DWORD WaitExit(Program* program, DWORD timeoutMs);
void KillProgram(Program* program);

bool IsWizard(HWND wnd);      // dialog 103: it has the destination edit
bool IsMessageBox(HWND wnd);  // a message box: it has the message text control
// A visible top-level window of the process that the test accepts, polled until the time is up.
HWND WaitWindow(DWORD pid, bool (*accept)(HWND), DWORD timeoutMs);

std::wstring TextOf(HWND wnd);
void SetTextOf(HWND wnd, const std::wstring& text);
// Presses a dialog's button by posting its command (the handler may run long or show a box).
void Press(HWND dlg, int id);

// Defines (unixPath set) or removes (null) a drive letter in Wine's mount manager, with the drive
// type (DRIVE_REMOVABLE, DRIVE_FIXED ...). False when there is no such mount manager (not Wine).
bool DefineDrive(wchar_t letter, UINT type, const char* unixPath);
