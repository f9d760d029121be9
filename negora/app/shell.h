// Negora's application shell: the process-wide state of the program (its folders, its three main
// windows, the tool windows, shared resources), the private window messages, and the services that
// the shell's files offer each other and the rest of the program.
#pragma once

#include <windows.h>

#include "negora/app/develop/appstate.h"
#include "negora/app/develop/filedlg.h"
#include "negora/app/tools/tools.h"
#include "negora/app/view/view.h"

constexpr int kStatusBarHeight96 = 28;
constexpr int kMinClient96 = 600;

extern const wchar_t kMainClass[];       // L"TessGlass_Main"
extern const wchar_t kWorkspaceClass[];  // L"TessGlass_Workspace"
extern const wchar_t kStatusBarClass[];  // L"TessGlass_StatusBar"

// --- mainwnd.cpp ------------------------------------------------------------------------------------

// Registers the three window classes. 1 when all three are registered.
int mainwnd_RegisterClasses(HINSTANCE instance);
// Creates the main window with its workspace and status bar, gives it a 600 x 600 (scaled) client
// area and shows it maximized. The main window, or null.
HWND mainwnd_Create(HINSTANCE instance);
// The main window's title without a file: "Tessaro Negora" (+ " (Portable)").
void mainwnd_DefaultTitle(wchar_t* dst, int capacity);
// Shows the main window's owned pop-ups.
void app_ShowOwnedPopups();

// --- startup.cpp ------------------------------------------------------------------------------------

// The program: start-up, message loop and shutdown. Returns the process result (0).
int app_Main(HINSTANCE instance, const wchar_t* commandLine);
// Runs the message loop until WM_QUIT, every dispatch under the fault guard.
int app_MessageLoop();
// Logs a fault escaped from a message handler: "Tessaro Negora: %s Error at 0x%08X: %s".
void app_ReportException(const EXCEPTION_RECORD* record);
// Offers one message to the open tool windows' dialog navigation, else translates and dispatches it,
// all under the fault guard: a fault, also one inside a tool window, is logged and survived. 1 when
// the handlers returned, 0 after a fault. Every message loop of the program dispatches this way.
int app_DispatchGuarded(MSG* msg);
// Starts and ends the application state: view record, develop settings, plug-in host, decoder.
int app_StartSession();
void app_EndSession();

// --- errlog.cpp -------------------------------------------------------------------------------------

// Appends the text and CR LF to suite_error.log in the data folder (UTF-16, no byte-order mark),
// emptying a log longer than 65536 bytes first. 0 for an empty text or when the log cannot be opened.
int app_LogError(const wchar_t* text);
// The same, into the log file at path (what app_LogError does once the folder is known).
int app_LogErrorTo(const wchar_t* path, const wchar_t* text);

// --- launch.cpp -------------------------------------------------------------------------------------

// 1 when the installation folder is known.
int app_InstallFolder();
// The installation folder app_InstallFolder found ("" until then).
const wchar_t* app_InstallFolderPath();
// Forgets the remembered installation folder (tests, a changed registry value).
void app_ForgetInstallFolder();
// Starts a program of the installation folder with the shell; with wait > 0 waits for it (at most
// wait ms) with the owner disabled and titled "Waiting for ...". 1 started, 0 not started.
int app_Launch(HWND owner, const wchar_t* file, const wchar_t* parameters, int waitMs);
// Starts Update.exe without parameters and without waiting.
int app_LaunchUpdater();
// The parameter text for a path handed to another program: quoted when it holds a blank, a tab or
// nothing, so that it arrives whole. dst holds capacity characters; 0 when it does not fit.
int app_QuoteArgument(wchar_t* dst, int capacity, const wchar_t* path);

// --- commands.cpp -----------------------------------------------------------------------------------

// Carries out a command of the menus, the tool windows or the program itself.
void app_Command(HWND main, int id);

// --- handoff.cpp ------------------------------------------------------------------------------------

// Copy: the shown image with its metadata block on the clipboard, named after the open file.
void app_CopyImage(HWND main);
// Copy Location: the open file's path on the clipboard as text.
void app_CopyLocation(HWND main);
// Send to Easel: the clipboard and Easel.exe " /load_clipboard"; failing that, the image saved as
// <temporary folder>\_tes_raw\<name>.ts5 and Easel.exe "<path>" /delete_source; failing that too, the
// status text "Send to Easel\nImage transfer to Easel failed!".
void app_SendToEasel(HWND main);

// --- menus.cpp --------------------------------------------------------------------------------------

// Brings the menu being opened up to date (greyed and checked items, recent files, texts).
void app_InitMenuPopup(HMENU menu);
// Deletes the recent-file menu bitmaps.
void app_FreeMenuBitmaps();

// --- dialogs ----------------------------------------------------------------------------------------

// The zoom input box (dialog 122), after hiding the bubble: text (capacity 128) is the start text and
// receives the new one.
int app_InputBox(HWND owner, const wchar_t* title, const wchar_t* query, wchar_t* text);
// The About dialog (dialog 120), modal.
void app_ShowAbout(HWND owner);
