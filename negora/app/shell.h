// Negora's application shell: the process-wide state of the program (its folders, its three main
// windows, the tool windows, shared resources), the private window messages, and the services that
// the shell's files offer each other and the rest of the program.
#pragma once

#include <windows.h>

#include "negora/engine/surface.h"

// Private messages between Negora's windows.
enum : UINT {
  UM_LOADCONTROLS = WM_APP + 1,    // camera setup window and pages: fill the controls
  UM_STORECONTROLS = WM_APP + 2,   // read the controls back; to the status bar: lParam = progress
  UM_DOCK = WM_APP + 3,            // tool windows: dock yourself (app_DockToolWindow)
  UM_REFRESHMARKUP = WM_APP + 11,  // mark-up window: reload the mark-up text
  UM_STOREMARKUP = WM_APP + 12,    // mark-up window: write the edited text back; answers the characters cut
};

constexpr int kMruEntries = 16;
constexpr int kStatusBarHeight96 = 28;
constexpr int kMinClient96 = 600;

extern const wchar_t kMainClass[];       // L"TessGlass_Main"
extern const wchar_t kWorkspaceClass[];  // L"TessGlass_Workspace"
extern const wchar_t kStatusBarClass[];  // L"TessGlass_StatusBar"

// The program's process-wide records. Zero until start-up fills them; they live until the process ends.
struct AppState {
  HINSTANCE instance;
  wchar_t module_file[MAX_PATH];
  wchar_t program_folder[MAX_PATH];  // no trailing separator
  wchar_t plugin_folder[MAX_PATH];
  wchar_t user_data_folder[MAX_PATH];
  HWND main, workspace, status_bar;
  HWND camera_setup, curves, sharpness, markup;  // tool windows; null when closed
  HCURSOR cursor;                                // cursor resource 115
  Surface status_image;                          // bitmap 111, the status bar background
  Surface button_images;                         // bitmap 112, four 24 x 24 button images
  HBITMAP shield;                                // may be null
  HBITMAP mru_bitmaps[kMruEntries];
};
AppState* app_State();

// --- mainwnd.cpp ------------------------------------------------------------------------------------

// Registers the three window classes. 1 when all three are registered.
int mainwnd_RegisterClasses(HINSTANCE instance);
// Creates the main window with its workspace and status bar, gives it a 600 x 600 (scaled) client
// area and shows it maximized. The main window, or null.
HWND mainwnd_Create(HINSTANCE instance);
// The main window's title without a file: "Tessaro Negora" (+ " (Portable)").
void mainwnd_DefaultTitle(wchar_t* dst, int capacity);
// The WM_SIZING rule: moves the dragged edges of the window rectangle so that the client area keeps
// at least minClient pixels in each direction, with the frame sizes clamped to 0..32 and 0..96.
void mainwnd_LimitSizing(RECT* window, WPARAM edge, int frameWidth, int frameHeight, int minClient);
// The WM_SIZING rule above applied to a window of the program, from its current frame sizes.
void app_LimitWindowSizing(HWND wnd, WPARAM edge, RECT* window, int minClient);
// Whether the screen point of a WM_NCHITTEST lies in the lower-right side x side pixels of the
// window's client area, the corner that sizes a window that is not maximized.
bool app_InSizeCorner(HWND wnd, LPARAM point, int side);
// Shows the main window's owned pop-ups.
void app_ShowOwnedPopups();
// Docks a tool window at the lower right of the workspace, clear of the others. The result of the move.
int app_DockToolWindow(HWND tool);
// Hides the tool windows, then docks and shows each. Returns 1.
int app_DockAll();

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
// Whether the display Surface holds an image.
int app_HasImage();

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
// Hides the bubble, loads a menu resource, tracks its submenu at the cursor and posts the chosen
// command to the main window. The command, or 0.
int app_PopupMenu(int menuId);
// Deletes the recent-file menu bitmaps.
void app_FreeMenuBitmaps();

// --- tool windows -----------------------------------------------------------------------------------

// The camera setup window (dialog 130), replacing an older one. The window, or null.
HWND app_CreateCameraSetup();
// One page of the camera setup window (dialogs 131 to 135) as a child of parent. The page, or null.
HWND app_CreateSetupPage(HWND parent, int dialog);
// The curves window (dialog 125), replacing an older one; registers the curve editor's class first.
HWND app_CreateCurves();
// The sharpness window (dialog 124), replacing an older one. The window, or null.
HWND app_CreateSharpness();
// The mark-up window (dialog 121), replacing an older one. The window, or null.
HWND app_CreateMarkupWindow();
// Reloads the mark-up window's text, or creates the window when there is none.
void app_RefreshMarkup();

// --- dialogs ----------------------------------------------------------------------------------------

// The zoom input box (dialog 122), after hiding the bubble: text (capacity 128) is the start text and
// receives the new one.
int app_InputBox(HWND owner, const wchar_t* title, const wchar_t* query, wchar_t* text);
// The About dialog (dialog 120), modal.
void app_ShowAbout(HWND owner);
// The open and save dialogs; path holds 260 characters. 1 with the chosen path, 0 cancelled.
int app_OpenDialog(HWND owner, wchar_t* path);
int app_SaveDialog(HWND owner, wchar_t* path);
// An open dialog for any existing file ("All Files"), starting from the file or folder in path.
int app_BrowseDialog(HWND owner, const wchar_t* title, const wchar_t* extension, wchar_t* path);
