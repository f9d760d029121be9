// The pages of the camera setup window (dialogs 131 to 135): child dialogs that move the develop
// settings into their controls (UM_LOADCONTROLS) and back (UM_STORECONTROLS) through the page
// mapping of devpage.h. Every click or edit stores at once, so the settings always follow the
// controls; a check box that enables edit boxes changes their enabled state first.
#include <windows.h>
#include <commctrl.h>

#include "negora/app/develop/devpage.h"
#include "negora/app/develop/devset.h"
#include "negora/app/develop/appstate.h"
#include "negora/app/develop/filedlg.h"
#include "negora/app/tools/tools.h"
#include "negora/app/tools/toolwnd.h"
#include "negora/res/resource.h"
#include "shared/lang.h"

constexpr int kAberrationRange = 9999;

// Set while a page fills its controls: the notifications that filling raises store nothing.
static int g_loading = 0;

static int page_id(HWND page) { return int(GetWindowLongPtrW(page, GWLP_USERDATA)); }

// The page's controls as they stand now, in the shape of the mapping's record.
static void read_controls(HWND page, PageControls* controls) {
  devpage_Load(page_id(page), devset_Settings(), controls);
  for (int i = 0; i < controls->count; ++i) {
    PageControl* c = &controls->controls[i];
    switch (c->kind) {
      case kCtlRadio:
      case kCtlCheck:
        c->checked = IsDlgButtonChecked(page, c->id) == BST_CHECKED ? 1 : 0;
        break;
      case kCtlEdit:
        c->text[0] = 0;
        GetDlgItemTextW(page, c->id, c->text, kPageTextChars);
        break;
      case kCtlList: {
        c->text[0] = 0;
        const LRESULT selected = SendDlgItemMessageW(page, c->id, CB_GETCURSEL, 0, 0);
        const LRESULT length =
            selected == CB_ERR ? CB_ERR : SendDlgItemMessageW(page, c->id, CB_GETLBTEXTLEN, WPARAM(selected), 0);
        if (length != CB_ERR && length < kPageTextChars) {
          SendDlgItemMessageW(page, c->id, CB_GETLBTEXT, WPARAM(selected), LPARAM(c->text));
        }
        break;
      }
      default:
        break;
    }
  }
}

static void apply_enabled(HWND page, const PageControls* controls) {
  for (int i = 0; i < controls->count; ++i) {
    const PageControl* c = &controls->controls[i];
    if (c->enabled >= 0) EnableWindow(GetDlgItem(page, c->id), c->enabled ? TRUE : FALSE);
  }
}

static void load(HWND page) {
  PageControls controls;
  if (!devpage_Load(page_id(page), devset_Settings(), &controls)) return;
  ++g_loading;
  for (int i = 0; i < controls.count; ++i) {
    const PageControl* c = &controls.controls[i];
    switch (c->kind) {
      case kCtlRadio:
      case kCtlCheck:
        CheckDlgButton(page, c->id, c->checked ? BST_CHECKED : BST_UNCHECKED);
        break;
      case kCtlEdit:
        SetDlgItemTextW(page, c->id, c->text);
        break;
      case kCtlList:
        SendDlgItemMessageW(page, c->id, CB_SETCURSEL, WPARAM(c->list_index), 0);
        break;
      default:
        break;
    }
  }
  apply_enabled(page, &controls);
  --g_loading;
}

static void store(HWND page) {
  PageControls controls;
  read_controls(page, &controls);
  devpage_Store(&controls, devset_Settings());
}

// The enabled states that the checked boxes call for: the controls stored into a copy of the
// settings and loaded back from it.
static void follow_checks(HWND page) {
  PageControls controls;
  read_controls(page, &controls);
  DevelopSettings probe = *devset_Settings();
  devpage_Store(&controls, &probe);
  devpage_Load(page_id(page), &probe, &controls);
  apply_enabled(page, &controls);
}

static void fill_highlight_list(HWND page) {
  HWND list = GetDlgItem(page, IDC_HIGHLIGHT_LIST);
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < kHighlightEntries; ++i) {
    wchar_t entry[kPageTextChars];
    if (devpage_HighlightEntry(i, entry, kPageTextChars)) SendMessageW(list, CB_ADDSTRING, 0, LPARAM(entry));
  }
}

static void browse(HWND page, int button) {
  const bool dead = button == IDC_BROWSE_DEAD_PIXELS;
  const int edit = dead ? IDC_EDIT_1 : IDC_EDIT_2;
  wchar_t path[MAX_PATH] = L"";
  GetDlgItemTextW(page, edit, path, MAX_PATH);
  if (!app_BrowseDialog(page, dead ? L"Open 'Dead-Pixel' File" : L"Open 'Dark-Pixel' File", L"dat", path)) return;
  SetDlgItemTextW(page, edit, path);
  store(page);
}

static void init_page(HWND page, int dialog) {
  SetWindowLongPtrW(page, GWLP_USERDATA, dialog);
  if (dialog == IDD_PAGE_INTERPOLATION) fill_highlight_list(page);
  lang_TranslateWindow(page);
  if (dialog == IDD_PAGE_PROCESSING) {
    SendDlgItemMessageW(page, IDC_SPIN_RED, UDM_SETRANGE32, WPARAM(-kAberrationRange), kAberrationRange);
    SendDlgItemMessageW(page, IDC_SPIN_BLUE, UDM_SETRANGE32, WPARAM(-kAberrationRange), kAberrationRange);
  }
  if (dialog == IDD_PAGE_DEAD_PIXELS) {
    imgbtn_AttachOrLabel(GetDlgItem(page, IDC_BROWSE_DEAD_PIXELS), kBrowseLabel);
    imgbtn_AttachOrLabel(GetDlgItem(page, IDC_BROWSE_DARK_FRAME), kBrowseLabel);
  }
  load(page);
  ShowWindow(page, SW_SHOW);
}

static void command(HWND page, int id, int code) {
  if (id == IDOK || id == IDCANCEL) return;
  if (page_id(page) == IDD_PAGE_DEAD_PIXELS && (id == IDC_BROWSE_DEAD_PIXELS || id == IDC_BROWSE_DARK_FRAME)) {
    if (code == BN_CLICKED) browse(page, id);
    return;
  }
  if (g_loading) return;
  const bool click =
      code == BN_CLICKED && ((id >= IDC_CHECK_1 && id <= IDC_CHECK_6) || (id >= IDC_RADIO_1 && id <= IDC_RADIO_5));
  const bool edit = code == EN_CHANGE && id >= IDC_EDIT_1 && id <= IDC_EDIT_8;
  const bool pick = code == CBN_SELCHANGE && id == IDC_HIGHLIGHT_LIST;
  if (!click && !edit && !pick) return;
  if (click && id >= IDC_CHECK_1 && id <= IDC_CHECK_6) follow_checks(page);
  PostMessageW(page, UM_STORECONTROLS, 0, 0);
}

static INT_PTR CALLBACK PageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      init_page(page, int(lParam));
      return FALSE;
    case UM_LOADCONTROLS:
      load(page);
      return TRUE;
    case UM_STORECONTROLS:
      store(page);
      return TRUE;
    case WM_COMMAND:
      command(page, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case UM_BUTTONPICTURE:
      toolwnd_Picture(reinterpret_cast<ButtonPicture*>(lParam), kPictureBrowse);
      return TRUE;
    case WM_DESTROY:
      store(page);
      if (page_id(page) == IDD_PAGE_DEAD_PIXELS) {
        imgbtn_Detach(GetDlgItem(page, IDC_BROWSE_DEAD_PIXELS));
        imgbtn_Detach(GetDlgItem(page, IDC_BROWSE_DARK_FRAME));
      }
      return FALSE;
    default:
      return FALSE;
  }
}

HWND app_CreateSetupPage(HWND parent, int dialog) {
  return CreateDialogParamW(app_State()->instance, MAKEINTRESOURCEW(dialog), parent, PageProc, LPARAM(dialog));
}
