// The open and save dialogs of the develop session, and the open dialog the camera setup pages use
// to pick a file. Windows only.
#pragma once

#include <windows.h>

// The open and save dialogs; path holds 260 characters. 1 with the chosen path, 0 cancelled.
int app_OpenDialog(HWND owner, wchar_t* path);
int app_SaveDialog(HWND owner, wchar_t* path);
// An open dialog for any existing file ("All Files"), starting from the file or folder in path.
int app_BrowseDialog(HWND owner, const wchar_t* title, const wchar_t* extension, wchar_t* path);
