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
#include "shared/wnd.h"

constexpr UINT_PTR kMarkupTimer = 1;
constexpr UINT kMarkupTimerMs = 200;
constexpr int kMargin96 = 10;
constexpr int kEditBottomGap96 = 34;
constexpr int kCorner = 16;  // the resize corner, unscaled
constexpr int kMinMarkupClient96 = 200;
constexpr int kPicture96 = 16;

static const ToolButton kButtons[] = {{IDC_TOOL_APPLY, kApplyLabel, kPictureApply},
                                      {IDC_TOOL_HELP, kHelpLabel, kPictureHelp}};
static ToolWindow g_tool = {&app_State()->markup, kButtons, 2, kHelpMarkup, false, {}, {}};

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
  toolwnd_Open(&g_tool, w);
  const int side = ui_Scale(kPicture96);
  HANDLE icon = LoadImageW(s->instance, MAKEINTRESOURCEW(IDI_NEGORA), IMAGE_ICON, side, side, LR_SHARED);
  if (icon) SendDlgItemMessageW(w, IDC_MARKUP_PICTURE, STM_SETICON, WPARAM(icon), 0);
  SetTimer(w, kMarkupTimer, kMarkupTimerMs, nullptr);
  if (!toolwnd_Dock(&g_tool, w)) return;
  SendMessageW(w, UM_REFRESHMARKUP, 0, 0);
  SendDlgItemMessageW(w, IDC_MARKUP_EDIT, EM_SETSEL, WPARAM(-1), 0);
  toolwnd_Show(&g_tool, w);
}

static void command(HWND w, int id) {
  fader_Wake(&g_tool.fader);
  switch (id) {
    case IDC_TOOL_APPLY:
      apply(w);
      break;
    case IDOK:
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
      // The window's own timer also drives its fader.
      if (wParam == kMarkupTimer) toolwnd_Tick(&g_tool.fader);
      break;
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
    case WM_DESTROY:
      KillTimer(w, kMarkupTimer);
      break;
    default:
      break;
  }
  return toolwnd_Handle(&g_tool, w, message, wParam, lParam);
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
