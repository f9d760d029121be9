// The mark-up window (dialog 121): the mark-up text of the last development in an edit box, to be
// corrected before saving or copying. The text lives only in the session's metadata block: the
// window loads it from there and Apply writes it back, within the size the development gave it.
// Resizable; fades while the pointer is away.
#include <windows.h>

#include "negora/app/develop/announce.h"
#include "negora/app/develop/markup.h"
#include "negora/app/develop/session.h"
#include "negora/app/develop/appstate.h"
#include "negora/app/tools/tools.h"
#include "negora/app/tools/toolwnd.h"
#include "negora/res/resource.h"
#include "negora/toolkit/grip.h"
#include "negora/toolkit/help.h"
#include "negora/toolkit/ui.h"
#include "shared/lang.h"
#include "shared/wnd.h"

constexpr UINT_PTR kMarkupTimer = 1;
constexpr UINT kMarkupTimerMs = 200;
constexpr int kMargin96 = 10;
constexpr int kEditBottomGap96 = 34;
constexpr int kCorner = 16;  // the resize corner, unscaled
constexpr int kMinMarkupClient96 = 200;
constexpr int kPicture96 = 16;

static Fader g_fader;

// The session's metadata block and its size, or null.
static uint8_t* metadata(uint32_t* size) {
  uint8_t* block = app_Session()->metadata;
  *size = block ? uint32_t(GlobalSize(block)) : 0;
  return block;
}

static void load(HWND w) {
  uint32_t size = 0;
  uint8_t* block = metadata(&size);
  static wchar_t text[kMarkupEditChars];
  if (app_MarkupToWide(block, size, text, kMarkupEditChars)) SetDlgItemTextW(w, IDC_MARKUP_EDIT, text);
}

// Writes the edit box's text into the session's mark-up entry; the characters that did not fit.
static int store(HWND w) {
  uint32_t size = 0;
  uint8_t* block = metadata(&size);
  if (!block) return 0;
  static wchar_t text[kMarkupEditChars];
  text[0] = 0;
  GetDlgItemTextW(w, IDC_MARKUP_EDIT, text, kMarkupEditChars);
  int dropped = 0;
  app_MarkupFromWide(block, size, text, &dropped);
  return dropped;
}

// Apply: the entry keeps the size the development gave it, so a longer text is cut; the user is told
// how much of it is gone rather than finding keys missing from the saved files.
static void apply(HWND w) {
  const int dropped = int(SendMessageW(w, UM_STOREMARKUP, 0, 0));
  if (dropped <= 0) {
    app_ShowStatus(L"Mark-up Attachment Updated");
    return;
  }
  wchar_t text[160];
  wsprintfW(text, L"MARK-UP WARNING\nText too long for the attachment: the last %d characters were dropped", dropped);
  app_ShowStatus(text);
}

static void layout(HWND w) {
  RECT client;
  GetClientRect(w, &client);
  HWND edit = GetDlgItem(w, IDC_MARKUP_EDIT), apply = GetDlgItem(w, IDC_TOOL_APPLY);
  HWND help = GetDlgItem(w, IDC_TOOL_HELP), picture = GetDlgItem(w, IDC_MARKUP_PICTURE);
  RECT b, p;
  GetWindowRect(apply, &b);
  GetWindowRect(picture, &p);
  const int bw = b.right - b.left, bh = b.bottom - b.top, ph = p.bottom - p.top;
  // The margins are the screen's: the buttons and the picture grow with it.
  const int margin = ui_Scale(kMargin96), gap = ui_Scale(kEditBottomGap96);
  MoveWindow(edit, margin, margin, client.right - 2 * margin, client.bottom - bh - gap, FALSE);
  const int bx = client.right - margin - bw, by = client.bottom - margin - bh;
  MoveWindow(apply, bx, by, bw, bh, FALSE);
  MoveWindow(help, bx - margin - bw, by, bw, bh, FALSE);
  SetWindowPos(picture, nullptr, margin, client.bottom - ph - margin, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  const HWND children[] = {edit, apply, help, picture};
  for (HWND child : children) InvalidateRect(child, nullptr, TRUE);
  InvalidateRect(w, nullptr, TRUE);
}

static void init_window(HWND w) {
  AppState* s = app_State();
  wnd_CenterOver(w, s->main);
  if (s->markup && s->markup != w && IsWindow(s->markup)) DestroyWindow(s->markup);
  s->markup = w;
  lang_TranslateWindow(w);
  const int side = ui_Scale(kPicture96);
  HANDLE icon = LoadImageW(s->instance, MAKEINTRESOURCEW(IDI_NEGORA), IMAGE_ICON, side, side, LR_SHARED);
  if (icon) SendDlgItemMessageW(w, IDC_MARKUP_PICTURE, STM_SETICON, WPARAM(icon), 0);
  SetTimer(w, kMarkupTimer, kMarkupTimerMs, nullptr);
  imgbtn_AttachOrLabel(GetDlgItem(w, IDC_TOOL_APPLY), kApplyLabel);
  imgbtn_AttachOrLabel(GetDlgItem(w, IDC_TOOL_HELP), kHelpLabel);
  SendMessageW(w, UM_DOCK, 0, 0);
  // The docking pump may have handled a command that opened another copy of this window, which
  // destroyed this one on the way: the fader then belongs to that copy.
  if (s->markup != w || !IsWindow(w)) return;
  SendMessageW(w, UM_REFRESHMARKUP, 0, 0);
  SendDlgItemMessageW(w, IDC_MARKUP_EDIT, EM_SETSEL, WPARAM(-1), 0);
  ShowWindow(w, SW_SHOW);
  toolwnd_StartFader(&g_fader, w);
}

static void command(HWND w, int id) {
  fader_Wake(&g_fader);
  switch (id) {
    case IDC_TOOL_APPLY:
      apply(w);
      break;
    case IDOK:
    case IDCANCEL:
      DestroyWindow(w);
      break;
    case IDC_TOOL_HELP:
      help_Show(app_State()->main, kHelpMarkup);
      break;
    default:
      break;
  }
}

static void paint(HWND w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  RECT client;
  GetClientRect(w, &client);
  grip_DrawDc(dc, client);
  EndPaint(w, &ps);
}

static LRESULT hit_test(HWND w, LPARAM lParam) {
  return grip_InSizeCorner(w, lParam, kCorner) ? HTBOTTOMRIGHT : DefWindowProcW(w, WM_NCHITTEST, 0, lParam);
}

static void destroy(HWND w) {
  imgbtn_Detach(GetDlgItem(w, IDC_TOOL_APPLY));
  imgbtn_Detach(GetDlgItem(w, IDC_TOOL_HELP));
  KillTimer(w, kMarkupTimer);
  KillTimer(w, kToolFadeTimer);
  if (app_State()->markup == w) app_State()->markup = nullptr;
}

// A dialog procedure answers some messages through DWLP_MSGRESULT.
static INT_PTR result(HWND w, LRESULT value) {
  SetWindowLongPtrW(w, DWLP_MSGRESULT, value);
  return TRUE;
}

static INT_PTR CALLBACK MarkupProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      init_window(w);
      return FALSE;
    case UM_REFRESHMARKUP:
      load(w);
      return TRUE;
    case UM_STOREMARKUP:
      return result(w, store(w));
    case WM_COMMAND:
      command(w, LOWORD(wParam));
      return TRUE;
    case WM_TIMER:
      if (wParam == kMarkupTimer || wParam == kToolFadeTimer) toolwnd_Tick(&g_fader);
      return TRUE;
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
      fader_Wake(&g_fader);
      return FALSE;
    case WM_SIZE:
      layout(w);
      return FALSE;
    case WM_PAINT:
      paint(w);
      return TRUE;
    case WM_NCHITTEST:
      return result(w, hit_test(w, lParam));
    case WM_SIZING:
      grip_LimitWindowSizing(w, wParam, reinterpret_cast<RECT*>(lParam), ui_Scale(kMinMarkupClient96));
      return result(w, TRUE);
    case WM_HELP:
      fader_Wake(&g_fader);
      help_Show(app_State()->main, kHelpMarkup);
      return TRUE;
    case UM_DOCK:
      app_DockToolWindow(w);
      return TRUE;
    case UM_BUTTONPICTURE:
      toolwnd_Picture(reinterpret_cast<ButtonPicture*>(lParam), wParam == IDC_TOOL_HELP ? kPictureHelp : kPictureApply);
      return TRUE;
    case WM_DESTROY:
      destroy(w);
      return FALSE;
    default:
      return FALSE;
  }
}

HWND app_CreateMarkupWindow() {
  AppState* s = app_State();
  return CreateDialogParamW(s->instance, MAKEINTRESOURCEW(IDD_MARKUP), s->main, MarkupProc, 0);
}

void app_RefreshMarkup() {
  HWND w = app_State()->markup;
  if (w && IsWindow(w)) {
    SendMessageW(w, UM_REFRESHMARKUP, 0, 0);
  } else {
    app_CreateMarkupWindow();
  }
}
