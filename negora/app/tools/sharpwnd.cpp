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
#include "negora/toolkit/bubble.h"
#include "negora/toolkit/help.h"
#include "shared/lang.h"

constexpr int kSliderMax = 100, kSliderPage = 10, kTickStep = 10;

static Fader g_fader;
static LiveUpdate g_live;

static void slider_moved(HWND w) {
  const int p = int(SendDlgItemMessageW(w, IDC_SHARPNESS_SLIDER, TBM_GETPOS, 0, 0));
  wchar_t label[16];
  _snwprintf(label, 16, L"%i%%", p);
  label[15] = 0;
  SetDlgItemTextW(w, IDC_SHARPNESS_LABEL, label);
  adj_SetAmount(p * 0.01);
  g_live.dirty = true;
}

static void init_window(HWND w) {
  AppState* s = app_State();
  if (s->sharpness && s->sharpness != w && IsWindow(s->sharpness)) DestroyWindow(s->sharpness);
  s->sharpness = w;
  if (lang_IsLoaded()) lang_TranslateWindow(w);
  HWND slider = GetDlgItem(w, IDC_SHARPNESS_SLIDER);
  SendMessageW(slider, TBM_SETRANGE, FALSE, MAKELPARAM(0, kSliderMax));
  SendMessageW(slider, TBM_SETPAGESIZE, 0, kSliderPage);
  SendMessageW(slider, TBM_SETTICFREQ, kTickStep, 0);
  // Rounded, not cut: 0.29 x 100 is 28.99... in binary, and cutting it would lose a step every time
  // the window opens.
  SendMessageW(slider, TBM_SETPOS, TRUE, LPARAM(int(adj_Amount() * 100 + 0.5)));
  SendMessageW(w, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), LPARAM(slider));
  imgbtn_AttachOrLabel(GetDlgItem(w, IDC_TOOL_HELP), kHelpLabel);
  toolwnd_LiveStart(&g_live, w);
  SendMessageW(w, UM_STORECONTROLS, 0, 0);
  SendMessageW(w, UM_DOCK, 0, 0);
  // The docking pump may have handled a command that opened another copy of this window, which
  // destroyed this one on the way: the fader then belongs to that copy.
  if (s->sharpness != w || !IsWindow(w)) return;
  ShowWindow(w, SW_SHOW);
  SetFocus(slider);
  toolwnd_StartFader(&g_fader, w);
}

static void render() {
  app_Render();
  g_live.dirty = false;
}

static void destroy(HWND w) {
  imgbtn_Detach(GetDlgItem(w, IDC_TOOL_HELP));
  KillTimer(w, kToolFadeTimer);
  KillTimer(w, kLiveTimer);
  if (app_State()->sharpness == w) app_State()->sharpness = nullptr;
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
        g_live.dirty = true;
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
          help_Show(app_State()->main, kHelpAdjustments);
          break;
        default:
          break;
      }
      return TRUE;
    case WM_HELP:
      help_Show(app_State()->main, kHelpAdjustments);
      return TRUE;
    case UM_STORECONTROLS:
      render();
      return TRUE;
    case WM_TIMER:
      if (wParam == kLiveTimer) toolwnd_LiveTick(&g_live);
      if (wParam == kToolFadeTimer) toolwnd_Tick(&g_fader);
      return TRUE;
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
      fader_Wake(&g_fader);
      bubble_Hide();
      return FALSE;
    case UM_DOCK:
      app_DockToolWindow(w);
      return TRUE;
    case UM_BUTTONPICTURE:
      toolwnd_Picture(reinterpret_cast<ButtonPicture*>(lParam), kPictureHelp);
      return TRUE;
    case WM_DESTROY:
      destroy(w);
      return FALSE;
    default:
      return FALSE;
  }
}

HWND app_CreateSharpness() {
  AppState* s = app_State();
  return CreateDialogParamW(s->instance, MAKEINTRESOURCEW(IDD_SHARPNESS), s->main, SharpnessProc, 0);
}
