// The camera setup window (dialog 130): a list of five pages above the page area, and the Apply,
// Reset and Help image buttons. Apply (or Enter) stores every page and develops the current file
// again; Reset brings back the default settings. The window fades while the pointer is away and
// keeps Apply enabled only while an image is shown.
#include <windows.h>

#include <cwchar>

#include "negora/app/develop/devset.h"
#include "negora/app/develop/session.h"
#include "negora/app/develop/appstate.h"
#include "negora/app/tools/tools.h"
#include "negora/app/tools/toolwnd.h"
#include "negora/engine/blit.h"
#include "negora/res/resource.h"
#include "negora/toolkit/help.h"
#include "negora/toolkit/ui.h"
#include "shared/lang.h"
#include "shared/wnd.h"

constexpr int kAlignOffset96 = 24;
constexpr int kListItemHeight96 = 20;
constexpr COLORREF kLineTint = 0x221100;
constexpr uint32_t kLineWeight = 51;

// The list's look (COLORREF values).
constexpr COLORREF kCounterColour = 0x446688;
constexpr COLORREF kClosedBack = 0xF0FFEE, kClosedText = 0x886644;
constexpr COLORREF kSelectedBack = 0x00FFFF, kSelectedText = 0x000099;
constexpr COLORREF kOddBack = 0xFFFFFF, kEvenBack = 0xF7F7F0, kItemText = 0x000000;
constexpr int kClosedInset96 = 6, kItemInset96 = 12, kCounterGap96 = 4;
constexpr UINT kClosedListItem = 0x1000;  // ODS_COMBOBOXEDIT

struct SetupPage {
  int dialog;
  const wchar_t* caption;
  HWND window;
};

static SetupPage g_pages[] = {
    {IDD_PAGE_WHITE_BALANCE, L"White-balance", nullptr},
    {IDD_PAGE_INTERPOLATION, L"Interpolation and Highlights", nullptr},
    {IDD_PAGE_GAMMA, L"Gamma and Thresholds", nullptr},
    {IDD_PAGE_PROCESSING, L"Processing Options", nullptr},
    {IDD_PAGE_DEAD_PIXELS, L"Dead Pixels and Dark Frames", nullptr},
    {0, nullptr, nullptr},
};

static int g_page_top;

static const ToolButton kButtons[] = {{IDC_TOOL_APPLY, kApplyLabel, kPictureApply},
                                      {IDC_TOOL_RESET, kResetLabel, kPictureReset},
                                      {IDC_TOOL_HELP, kHelpLabel, kPictureHelp}};
static ToolWindow g_tool = {&app_State()->camera_setup, kButtons, 3, kHelpCameraSetup, false, {}, {}};

static void show_selected_page(HWND w) {
  LRESULT selected = SendDlgItemMessageW(w, IDC_PAGE_LIST, CB_GETCURSEL, 0, 0);
  if (selected < 0) selected = 0;
  for (SetupPage* p = g_pages; p->dialog; ++p) {
    if (p->window) ShowWindow(p->window, SW_HIDE);
  }
  for (int i = 0; g_pages[i].dialog; ++i) {
    if (i == selected && g_pages[i].window) ShowWindow(g_pages[i].window, SW_SHOW);
  }
}

static void to_pages(UINT message) {
  for (SetupPage* p = g_pages; p->dialog; ++p) {
    if (p->window) SendMessageW(p->window, message, 0, 0);
  }
}

static void make_pages(HWND w) {
  HWND list = GetDlgItem(w, IDC_PAGE_LIST);
  RECT r;
  GetWindowRect(list, &r);
  MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
  const int margin = r.left;
  g_page_top = r.bottom + margin;
  RECT client;
  GetClientRect(w, &client);
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  for (SetupPage* p = g_pages; p->dialog; ++p) {
    static wchar_t caption[kLangDestChars];
    lang_Translate(caption, p->caption);
    SendMessageW(list, CB_ADDSTRING, 0, LPARAM(caption));
    p->window = app_CreateSetupPage(w, p->dialog);
    if (!p->window) continue;
    RECT pr;
    GetWindowRect(p->window, &pr);
    SetWindowPos(p->window, nullptr, client.right - (pr.right - pr.left), g_page_top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(p->window, SW_HIDE);
  }
  SendMessageW(list, CB_SETCURSEL, 0, 0);
  show_selected_page(w);
}

static void init_window(HWND w) {
  toolwnd_Open(&g_tool, w);
  wnd_AlignTopRight(w, ui_Scale(kAlignOffset96), ui_Scale(kAlignOffset96));
  ShowWindow(w, SW_SHOW);
  make_pages(w);
  SendMessageW(w, UM_LOADCONTROLS, 0, 0);
  if (!toolwnd_Dock(&g_tool, w)) return;
  toolwnd_Show(&g_tool, w);
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
}

static void paint(HWND w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  RECT client;
  GetClientRect(w, &client);
  RECT line = {0, g_page_top - 1, client.right, g_page_top};
  const COLORREF colour = COLORREF(pixel_lerp(kLineTint, GetSysColor(COLOR_BTNFACE), kLineWeight));
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &line, brush);
  DeleteObject(brush);
  EndPaint(w, &ps);
}

static void draw_item(const DRAWITEMSTRUCT* d) {
  if (d->itemID == UINT(-1) || !(d->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
  const bool closed = (d->itemState & kClosedListItem) != 0;
  const bool selected = (d->itemState & ODS_SELECTED) != 0;
  const int number = int(d->itemID) + 1;
  COLORREF back = number % 2 ? kOddBack : kEvenBack, text = kItemText;
  int inset = ui_Scale(kItemInset96);
  int counter_gap = ui_Scale(kCounterGap96);
  if (closed) {
    back = kClosedBack;
    text = kClosedText;
    inset = ui_Scale(kClosedInset96);
    counter_gap = 0;
  } else if (selected) {
    back = kSelectedBack;
    text = kSelectedText;
  }
  HDC dc = d->hDC;
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(dc, &d->rcItem, brush);
  DeleteObject(brush);
  SetBkMode(dc, TRANSPARENT);

  wchar_t caption[kLangDestChars] = L"";
  const LRESULT length = SendMessageW(d->hwndItem, CB_GETLBTEXTLEN, d->itemID, 0);
  if (length != CB_ERR && length < kLangDestChars) SendMessageW(d->hwndItem, CB_GETLBTEXT, d->itemID, LPARAM(caption));
  RECT r = d->rcItem;
  r.left += inset;
  SetTextColor(dc, text);
  DrawTextW(dc, caption, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);

  wchar_t count[32];
  const int items = int(SendMessageW(d->hwndItem, CB_GETCOUNT, 0, 0));
  _snwprintf(count, 32, L"%i|%i ", number, items);
  count[31] = 0;
  r = d->rcItem;
  r.right -= counter_gap;
  SetTextColor(dc, kCounterColour);
  DrawTextW(dc, count, -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_RIGHT);
}

static void command(HWND w, int id, int code) {
  fader_Wake(&g_tool.fader);
  switch (id) {
    case IDC_PAGE_LIST:
      if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE || code == CBN_SELENDOK) show_selected_page(w);
      break;
    case IDC_TOOL_APPLY:
    case IDOK:
      SendMessageW(w, UM_STORECONTROLS, 0, 0);
      app_Develop();
      break;
    case IDC_TOOL_RESET:
      devset_Reset();
      SendMessageW(w, UM_LOADCONTROLS, 0, 0);
      break;
    case IDC_TOOL_HELP:
      toolwnd_Help(&g_tool);
      break;
    case IDCANCEL:
      DestroyWindow(w);
      break;
    default:
      break;
  }
}

static INT_PTR CALLBACK SetupProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      init_window(w);
      return TRUE;
    case WM_PAINT:
      paint(w);
      return TRUE;
    case WM_MEASUREITEM:
      if (wParam == IDC_PAGE_LIST) {
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = UINT(ui_Scale(kListItemHeight96));
        SetWindowLongPtrW(w, DWLP_MSGRESULT, TRUE);
        return TRUE;
      }
      return FALSE;
    case WM_DRAWITEM:
      if (wParam != IDC_PAGE_LIST) return FALSE;
      draw_item(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      SetWindowLongPtrW(w, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_COMMAND:
      command(w, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_TIMER:
      // With the fade: Apply is offered only while there is an image to develop again.
      if (wParam == kToolFadeTimer) EnableWindow(GetDlgItem(w, IDC_TOOL_APPLY), app_HasImage() ? TRUE : FALSE);
      break;
    case UM_LOADCONTROLS:
    case UM_STORECONTROLS:
      to_pages(message);
      return TRUE;
    case WM_NCDESTROY:
      for (SetupPage* p = g_pages; p->dialog; ++p) p->window = nullptr;
      return FALSE;
    default:
      break;
  }
  return toolwnd_Handle(&g_tool, w, message, wParam, lParam);
}

HWND app_CreateCameraSetup() {
  AppState* s = app_State();
  return CreateDialogParamW(s->instance, MAKEINTRESOURCEW(IDD_CAMERA_SETUP), s->main, SetupProc, 0);
}
