// The commands of Negora: every WM_COMMAND of the main window arrives here, from the menu bar, the
// workspace's and the status bar's menus, the tool windows and the program itself. Commands that
// need an image do nothing without one (their menu items are greyed anyway).
#include <windows.h>
#include <shellapi.h>

#include <cmath>
#include <cwchar>

#include "negora/app/develop/session.h"
#include "negora/app/shell.h"
#include "negora/output/save/mru.h"
#include "negora/app/testhooks.h"
#include "negora/app/develop/uiopt.h"
#include "negora/app/view/view.h"
#include "negora/output/save/save.h"
#include "negora/res/resource.h"
#include "negora/toolkit/help.h"
#include "shared/path.h"

constexpr int kToolWaitMs = 300000;
constexpr int kLocationChars = 275;
constexpr int kZoomTextChars = 128;

static void open_file(HWND main) {
  wchar_t path[MAX_PATH];
  lstrcpynW(path, app_Session()->current_path, MAX_PATH);
  if (app_OpenDialog(main, path)) app_OpenFile(path);
}

static void open_recent(int id) {
  // The list is read again: another Negora may have changed it.
  if (!mru_Load()) return;
  const wchar_t* path = mru_Path(id - CMD_RECENT_FIRST);
  if (!path || !path[0]) path = mru_Path(0);
  if (path && path[0]) {
    wchar_t copy[MAX_PATH];
    lstrcpynW(copy, path, MAX_PATH);
    app_OpenFile(copy);
  }
}

static void save(HWND main, bool ask) {
  if (!app_HasImage()) return;
  AppSession* session = app_Session();
  wchar_t path[MAX_PATH];
  lstrcpynW(path, session->save_path, MAX_PATH);
  if (ask || !path_IsFile(path)) {
    if (!app_SaveDialog(main, path)) return;
  }
  app_SaveImage(path, 0);
}

static void open_location() {
  const wchar_t* current = app_Session()->current_path;
  if (!current[0]) return;
  wchar_t parameters[kLocationChars + 16];
  _snwprintf(parameters, kLocationChars, L"/select,\"%s\"", current);
  parameters[kLocationChars - 1] = 0;
  const AppTestHooks* hooks = app_TestHooks();
  if (hooks->shell_open && hooks->shell_open(L"explorer.exe", parameters)) return;
  ShellExecuteW(app_State()->main, L"open", L"explorer.exe", parameters, nullptr, SW_SHOWNORMAL);
}

// Easel and Gallery get the current path when it names an existing file, quoted so that a path with
// blanks arrives whole.
static void launch_with_path(HWND main, const wchar_t* program) {
  wchar_t argument[MAX_PATH + 2] = L"";
  const wchar_t* current = app_Session()->current_path;
  if (path_IsFile(current)) app_QuoteArgument(argument, MAX_PATH + 2, current);
  app_Launch(main, program, argument[0] ? argument : nullptr, 0);
}

static void custom_zoom(HWND main) {
  wchar_t text[kZoomTextChars];
  _snwprintf(text, kZoomTextChars, L"%d", int(view_Record()->zoom * 100 + 0.5));
  if (!app_InputBox(main, L"Enter Zoom", L"Enter the zoom level (1% - 6400%)", text)) return;
  view_Zoom(kViewZoomTo, kViewAnchorClient, _wtoi(text) * 0.01);
}

void app_Command(HWND main, int id) {
  const AppTestHooks* hooks = app_TestHooks();
  if (hooks->command && hooks->command(main, id)) return;
  if (id >= CMD_RECENT_FIRST && id <= CMD_RECENT_LAST) {
    open_recent(id);
    return;
  }
  UiOptions* options = uiopt_Options();
  switch (id) {
    case CMD_OPEN:
      open_file(main);
      break;
    case CMD_RECENT_CLEAR:
      mru_Clear();
      break;
    case CMD_RELOAD:
      if (app_HasImage()) app_Develop();
      break;
    case CMD_OPEN_LOCATION:
      open_location();
      break;
    case CMD_COPY_LOCATION:
      app_CopyLocation(main);
      break;
    case CMD_SAVE:
      save(main, false);
      break;
    case CMD_SAVE_AS:
      save(main, true);
      break;
    case CMD_LAUNCH_EASEL:
      launch_with_path(main, L"Easel.exe");
      break;
    case CMD_LAUNCH_GALLERY:
      launch_with_path(main, L"Gallery.exe");
      break;
    case CMD_LAUNCH_BATCHER:
      app_Launch(main, L"Batcher.exe", nullptr, 0);
      break;
    case CMD_EXIT:
      CloseWindow(main);
      break;
    case CMD_ZOOM_400:
      view_Zoom(kViewZoomTo, kViewAnchorClient, 4.0);
      break;
    case CMD_ZOOM_200:
      view_Zoom(kViewZoomTo, kViewAnchorClient, 2.0);
      break;
    case CMD_ZOOM_100:
      view_Zoom(kViewZoomTo, kViewAnchorClient, 1.0);
      break;
    case CMD_ZOOM_50:
      view_Zoom(kViewZoomTo, kViewAnchorClient, 0.5);
      break;
    case CMD_ZOOM_25:
      view_Zoom(kViewZoomTo, kViewAnchorClient, 0.25);
      break;
    case CMD_ZOOM_FIT:
      view_Fit();
      break;
    case CMD_ZOOM_CUSTOM:
      custom_zoom(main);
      break;
    case CMD_UI_ANIMATION:
      options->animation_off = options->animation_off ? 0 : 1;
      break;
    case CMD_TRANSPARENCY_OFF:
    case CMD_TRANSPARENCY_LOW:
    case CMD_TRANSPARENCY_MEDIUM:
    case CMD_TRANSPARENCY_HIGH:
      options->transparency_level = uint8_t(id - CMD_TRANSPARENCY_OFF);
      break;
    case CMD_PLUGIN_MANAGER:
      app_Launch(main, L"tool_Plugins.exe", nullptr, kToolWaitMs);
      break;
    case CMD_FILE_ASSOCIATIONS:
      app_Launch(main, L"tool_Files.exe", nullptr, kToolWaitMs);
      break;
    case CMD_LANGUAGE:
      app_Launch(main, L"tool_Language.exe", nullptr, kToolWaitMs);
      break;
    case CMD_OTHER_SETTINGS:
      app_Launch(main, L"tool_Other.exe", nullptr, kToolWaitMs);
      break;
    case CMD_FIND_UPDATES:
      app_Launch(main, L"Update.exe", L"/force", 0);
      break;
    case CMD_DOCK_ALL:
      app_DockAll();
      break;
    case CMD_WINDOW_CURVES:
      app_CreateCurves();
      break;
    case CMD_WINDOW_SHARPNESS:
      app_CreateSharpness();
      break;
    case CMD_WINDOW_CAMERA:
      app_ShowOwnedPopups();
      app_CreateCameraSetup();
      break;
    case CMD_WINDOW_MARKUP:
      app_ShowOwnedPopups();
      app_RefreshMarkup();
      break;
    case CMD_ABOUT:
      app_ShowAbout(main);
      break;
    case CMD_HELP_CONTENTS:
      help_Show(main, kHelpContents);
      break;
    case CMD_HELP_CAMERA:
      help_Show(main, kHelpCameraSetup);
      break;
    case CMD_HELP_ADJUSTMENTS:
      help_Show(main, kHelpAdjustments);
      break;
    case CMD_COPY:
      app_CopyImage(main);
      break;
    case CMD_SEND_TO_EASEL:
      app_SendToEasel(main);
      break;
    default:
      break;
  }
}
