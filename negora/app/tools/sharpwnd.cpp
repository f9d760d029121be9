// The sharpness window (dialog 124): a slider from 0 to 100 % for the sharpness amount, its label and
// Help. Moving the slider renders live through the live timer.
#include <windows.h>
#include <commctrl.h>

#include <cwchar>

#include "negora/app/develop/adjust.h"
#include "negora/app/develop/session.h"
#include "negora/app/develop/appstate.h"
#include "negora/app/tools/tools.h"
#include "negora/app/tools/toolwnd.h"
#include "negora/res/resource.h"
#include "negora/toolkit/help.h"

constexpr int kSliderMax = 100, kSliderPage = 10, kTickStep = 10;

static const ToolButton kButtons[] = {{IDC_TOOL_HELP, kHelpLabel, kPictureHelp}};
static ToolWindow g_tool = {&app_State()->sharpness, kButtons, 1, kHelpAdjustments, true, {}, {}};

static void slider_moved(HWND w) {
  const int p = int(SendDlgItemMessageW(w, IDC_SHARPNESS_SLIDER, TBM_GETPOS, 0, 0));
  wchar_t label[16];
  _snwprintf(label, 16, L"%i%%", p);
  label[15] = 0;
  SetDlgItemTextW(w, IDC_SHARPNESS_LABEL, label);
  adj_SetAmount(p * 0.01);
  g_tool.live.dirty = true;
}

static void init_window(HWND w) {
  toolwnd_Open(&g_tool, w);
  HWND slider = GetDlgItem(w, IDC_SHARPNESS_SLIDER);
  SendMessageW(slider, TBM_SETRANGE, FALSE, MAKELPARAM(0, kSliderMax));
  SendMessageW(slider, TBM_SETPAGESIZE, 0, kSliderPage);
  SendMessageW(slider, TBM_SETTICFREQ, kTickStep, 0);
  // Rounded, not cut: 0.29 x 100 is 28.99... in binary, and cutting it would lose a step every time
  // the window opens.
  SendMessageW(slider, TBM_SETPOS, TRUE, LPARAM(int(adj_Amount() * 100 + 0.5)));
  SendMessageW(w, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), LPARAM(slider));
  toolwnd_LiveStart(&g_tool.live, w);
  SendMessageW(w, UM_STORECONTROLS, 0, 0);
  if (!toolwnd_Dock(&g_tool, w)) return;
  toolwnd_Show(&g_tool, w);
  SetFocus(slider);
}

static void render() {
  app_Render();
  g_tool.live.dirty = false;
}

static INT_PTR CALLBACK SharpnessProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      init_window(w);
      return FALSE;  // the slider has the focus
    case WM_HSCROLL:
      if (HWND(lParam) == GetDlgItem(w, IDC_SHARPNESS_SLIDER)) {
        slider_moved(w);
      } else {
        g_tool.live.dirty = true;
      }
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          render();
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
      return TRUE;
    case UM_STORECONTROLS:
      render();
      return TRUE;
    default:
      return toolwnd_Handle(&g_tool, w, message, wParam, lParam);
  }
}

HWND app_CreateSharpness() {
  AppState* s = app_State();
  return CreateDialogParamW(s->instance, MAKEINTRESOURCEW(IDD_SHARPNESS), s->main, SharpnessProc, 0);
}
