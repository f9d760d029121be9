// hatchbox, the setup package: shows a splash picture, extracts the payload archive carried in its own
// resources into a fresh temporary folder, runs the installer Setup.exe found there, waits for it and
// removes the folder again. Single-threaded; the splash stays responsive through explicit message
// pumping between the steps.
#pragma once

#include <windows.h>

// Process-wide state of the one run.
struct SfxState {
  HINSTANCE instance;      // module whose resources hold the splash picture, icon and payload
  HWND splash;             // splash window, null before creation and after destruction
  HBITMAP picture;         // splash picture (device-dependent), selected into pictureDc
  HDC pictureDc;           // memory device context compatible with the display
  HGDIOBJ previousBitmap;  // what pictureDc held before the picture was selected
  int pictureWidth;        // picture size in pixels
  int pictureHeight;
  int wantedWidth;  // picture size scaled for the display's DPI (shared/dpi.h): the splash's client size
  int wantedHeight;
  bool silent;  // "/silent" was on the command line
};

// The one run's state, owned by sfx_run.cpp.
SfxState* sfx_State();

// The installer's name and the extraction folder's name pattern (formatted with the process id).
inline constexpr const wchar_t* kSfxInstaller = L"Setup.exe";
inline constexpr const wchar_t* kSfxFolderFormat = L"_tes_setup_sfx%08x";

// True when the command line (arguments only) holds "/silent" anywhere; letter case counts.
bool sfx_IsSilent(const wchar_t* cmdLine);

// The whole run; true when the installer ran to its end. Shows the failure's message box itself.
bool sfx_Run(bool silent);

// Registers the splash class and creates the splash window into sfx_State()->splash; true when it exists.
bool sfx_CreateSplash();

LRESULT CALLBACK sfx_SplashProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Decodes a picture file (JPEG and the other formats the system's picture loader knows) into a
// bitmap that the caller deletes; null for fewer than 4 bytes or anything the loader refuses.
HBITMAP sfx_LoadPicture(const void* bytes, DWORD length);

// Writes every entry of the payload resource below folder (at most 259 characters), reporting
// progress in the splash title. False on the first entry that fails; what was written stays.
bool sfx_ExtractPayload(const wchar_t* folder);

// The same on payload bytes in memory (16-byte header, then the archive where the header says).
// Entries whose names would leave folder fail the extraction, and so does a link or junction met on
// the way (folder itself, a folder below it, or where a file goes): nothing is written through one.
bool sfx_ExtractPayloadBytes(const unsigned char* payload, DWORD size, const wchar_t* folder);

// True when the archive entry name is a plain relative name: not rooted, no drive or stream (":"),
// no ".." component, no device name (CON, NUL, COM1 ... with or without an extension), no control
// or wildcard characters, no leading blank and no component ending in a dot or blank.
bool sfx_IsSafeEntryName(const wchar_t* name);

// The full path an entry name is written to below root (a canonical full path without a trailing
// backslash) into target (260 characters). False, with target empty, when the name is unsafe or the
// path Windows would really use does not lie below root.
bool sfx_EntryTarget(const wchar_t* root, const wchar_t* name, wchar_t* target);

// Creates a new, empty extraction folder in the temporary folder and fills folder (260 characters):
// "_tes_setup_sfx<pid>" when that name is free, else the same pattern with a random number. A name
// that exists already (a planted folder, a link) is never used. False when no folder could be made.
bool sfx_MakeExtractionFolder(wchar_t* folder);

// Waits until process has ended, dispatching this thread's messages meanwhile, so that a program
// that sends a message to every top-level window does not wait for us forever.
void sfx_WaitForProcess(HANDLE process);

// Looks for the installer in folder: Setup.exe itself, then any "*Setup.exe" in it, then a
// Setup.exe one folder down. path holds 260 characters. True when found.
bool sfx_FindInstaller(const wchar_t* folder, wchar_t* path);

// Starts the installer with cmdLine (null: none) and waits for its end. On failure errorText
// (260 characters) holds the system's message for the last error.
bool sfx_RunInstaller(const wchar_t* program, const wchar_t* cmdLine, wchar_t* errorText);

// The "Installer Error" text for a path that could not be run (text holds 260 characters).
void sfx_InstallerErrorText(const wchar_t* program, const wchar_t* errorText, wchar_t* text);
