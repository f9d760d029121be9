// The curves window (dialog 125): the curve editor over the process-wide curve set, the R, G and B
// boxes that choose which curves the mouse edits, Reset and Help. Edits render live: the editor's
// notifications mark the window dirty and the live timer renders at the pace the machine allows.
#include <windows.h>

#include "negora/app/develop/adjust.h"
#include "negora/app/develop/curve.h"
#include "negora/app/tools/curvectl.h"
#include "negora/app/develop/session.h"
#include "negora/app/develop/appstate.h"
#include "negora/app/tools/tools.h"
#include "negora/app/tools/toolwnd.h"
#include "negora/res/resource.h"
#include "negora/toolkit/bubble.h"
#include "negora/toolkit/help.h"

// Which curves the editor changes; outlives the window.
static uint32_t g_channel_mask = kCurveMaskRed | kCurveMaskGreen | kCurveMaskBlue;
static const ToolButton kButtons[] = {{IDC_TOOL_HELP, kHelpLabel, kPictureHelp},
                                      {IDC_TOOL_RESET, kResetLabel, kPictureReset}};
static ToolWindow g_tool = {&app_State()->curves, kButtons, 2, kHelpAdjustments, true, {}, {}};

static void show_mask(HWND w) {
  CheckDlgButton(w, IDC_CURVE_RED, (g_channel_mask & kCurveMaskRed) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(w, IDC_CURVE_GREEN, (g_channel_mask & kCurveMaskGreen) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(w, IDC_CURVE_BLUE, (g_channel_mask & kCurveMaskBlue) ? BST_CHECKED : BST_UNCHECKED);
}

static void take_mask(HWND w) {
  g_channel_mask = (IsDlgButtonChecked(w, IDC_CURVE_RED) == BST_CHECKED ? uint32_t(kCurveMaskRed) : 0u) |
                   (IsDlgButtonChecked(w, IDC_CURVE_GREEN) == BST_CHECKED ? uint32_t(kCurveMaskGreen) : 0u) |
                   (IsDlgButtonChecked(w, IDC_CURVE_BLUE) == BST_CHECKED ? uint32_t(kCurveMaskBlue) : 0u);
  curve_Global()->channel_mask = g_channel_mask;
  PostMessageW(GetDlgItem(w, IDC_CURVE_EDITOR), UM_CURVESCHANGED, 0, 0);
}

static void init_window(HWND w) {
  toolwnd_Open(&g_tool, w);
  HWND editor = GetDlgItem(w, IDC_CURVE_EDITOR);
  CurveSet* set = curve_Global();
  curve_Bind(editor, set);
  set->channel_mask = g_channel_mask;
  show_mask(w);
  PostMessageW(editor, UM_CURVESCHANGED, 0, 0);
  toolwnd_LiveStart(&g_tool.live, w);
  SendMessageW(w, UM_STORECONTROLS, 0, 0);
  if (!toolwnd_Dock(&g_tool, w)) return;
  toolwnd_Show(&g_tool, w);
  g_tool.fader.children = false;
}

// The curves render: curve tables from the set (kept as they were when that fails), then the shown
// image from them.
static void render() {
  adj_BuildCurveTables();
  app_Render();
  g_tool.live.dirty = false;
}

static void command(HWND w, int id, int code) {
  switch (id) {
    case IDC_CURVE_RED:
    case IDC_CURVE_GREEN:
    case IDC_CURVE_BLUE:
      if (code == BN_CLICKED) take_mask(w);
      break;
    case IDC_TOOL_RESET:
      curve_Reset(curve_Global());
      g_tool.live.dirty = true;
      break;
    case IDC_CURVE_EDITOR:
      g_tool.live.dirty = true;
      break;
    case IDOK:
      SendMessageW(w, UM_STORECONTROLS, 0, 0);
      break;
    case IDCANCEL:
      DestroyWindow(w);
      break;
    case IDC_TOOL_HELP:
      toolwnd_Help(&g_tool);
      break;
    default:
      break;
  }
}

// The editor forgets its window; the common body does the rest.
static void destroy(HWND w) {
  CurveSet* set = curve_Global();
  if (set->window == GetDlgItem(w, IDC_CURVE_EDITOR)) set->window = nullptr;
}

static INT_PTR CALLBACK CurvesProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      init_window(w);
      return TRUE;
    case WM_COMMAND:
      command(w, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case UM_STORECONTROLS:
      render();
      return TRUE;
    case UM_GETCURVESET:
      if (lParam) reinterpret_cast<CurveSetRequest*>(lParam)->set = curve_Global();
      return TRUE;
    case UM_SHOWTIP:
      bubble_Show(reinterpret_cast<const wchar_t*>(lParam));
      return TRUE;
    case WM_DESTROY:
      destroy(w);
      break;
    default:
      break;
  }
  return toolwnd_Handle(&g_tool, w, message, wParam, lParam);
}

HWND app_CreateCurves() {
  AppState* s = app_State();
  curvectl_Register(s->instance, s->cursor);
  return CreateDialogParamW(s->instance, MAKEINTRESOURCEW(IDD_CURVES), s->main, CurvesProc, 0);
}
