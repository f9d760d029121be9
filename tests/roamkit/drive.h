// Driving the real roamkit.exe from another process: finding its windows, reading and
// setting control texts, pressing buttons, and defining drives in Wine's mount manager.
#pragma once

#include <windows.h>

#include <string>

#include "tests/support/testkit.h"

// Programs are started, waited for and ended through the test kit.
using testkit::Program;
using testkit::StartProgram;
using testkit::WaitExit;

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
