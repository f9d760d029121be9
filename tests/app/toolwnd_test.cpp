// The camera setup and mark-up windows inside the test process: the pages move the develop settings
// into their controls and back on every click and edit (enabling edit boxes first), the list shows
// the five pages with their counters, one window of each kind at a time, Apply follows the shown
// image; the mark-up window loads and stores the metadata block's entry, lays itself out on size
// changes and answers the resize corner. The entry's conversions are checked on their own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>

#include "negora/app/develop/adjust.h"
#include "negora/app/develop/announce.h"
#include "negora/app/develop/devset.h"
#include "negora/app/develop/markup.h"
#include "negora/app/develop/session.h"
#include "negora/app/shell.h"
#include "negora/app/tools/toolwnd.h"
#include "negora/app/develop/uiopt.h"
#include "negora/output/ts5/metadata.h"
#include "negora/res/resource.h"
#include "negora/toolkit/fader.h"
#include "negora/toolkit/theme.h"
#include "negora/toolkit/ui.h"
#include "shared/lang.h"
#include "shared/lang_internal.h"
#include "tests/app/fixture.h"

namespace {

std::wstring textOf(HWND w) { return testkit::WindowText(w); }

// Sets an edit box's text as typing would (the box notifies its page), then lets the page store.
void type(HWND page, int id, const wchar_t* text) {
  SetDlgItemTextW(page, id, text);
  testkit::Pump();
}

void click(HWND page, int id) {
  SendDlgItemMessageW(page, id, BM_CLICK, 0, 0);
  testkit::Pump();
}

class CameraSetupWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(shelltest::mainWindow());
    devset_Reset();
    setup_ = app_CreateCameraSetup();
    ASSERT_TRUE(setup_);
    testkit::Pump();
  }
  void TearDown() override {
    if (IsWindow(setup_)) DestroyWindow(setup_);
    testkit::Pump();
    devset_Reset();
  }
  // The page of the list entry, shown through the list as a selection would.
  HWND page(int index) {
    HWND list = GetDlgItem(setup_, IDC_PAGE_LIST);
    SendMessageW(list, CB_SETCURSEL, WPARAM(index), 0);
    SendMessageW(setup_, WM_COMMAND, MAKEWPARAM(IDC_PAGE_LIST, CBN_SELCHANGE), LPARAM(list));
    for (HWND c = GetWindow(setup_, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      wchar_t cls[16] = L"";
      GetClassNameW(c, cls, 16);
      if (lstrcmpW(cls, L"#32770") == 0 && IsWindowVisible(c)) return c;
    }
    return nullptr;
  }
  HWND setup_ = nullptr;
};

TEST_F(CameraSetupWindow, ListsFivePagesShowsOneAtATimeAndKeepsOneWindow) {
  EXPECT_EQ(app_State()->camera_setup, setup_);
  HWND list = GetDlgItem(setup_, IDC_PAGE_LIST);
  ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 5);
  const wchar_t* captions[] = {L"White-balance", L"Interpolation and Highlights", L"Gamma and Thresholds",
                               L"Processing Options", L"Dead Pixels and Dark Frames"};
  for (int i = 0; i < 5; ++i) {
    wchar_t text[64] = L"";
    SendMessageW(list, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
    EXPECT_STREQ(text, captions[i]);
  }
  EXPECT_EQ(SendMessageW(list, CB_GETITEMHEIGHT, 0, 0), ui_Scale(20));
  EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 0);

  // Each page sits below the list at the client area's right edge; only the chosen one shows.
  RECT client, lr;
  GetClientRect(setup_, &client);
  GetWindowRect(list, &lr);
  MapWindowPoints(nullptr, setup_, reinterpret_cast<POINT*>(&lr), 2);
  HWND shown[5] = {};
  for (int i = 0; i < 5; ++i) {
    shown[i] = page(i);
    ASSERT_TRUE(shown[i]) << i;
    RECT pr;
    GetWindowRect(shown[i], &pr);
    MapWindowPoints(nullptr, setup_, reinterpret_cast<POINT*>(&pr), 2);
    EXPECT_EQ(pr.right, client.right);
    EXPECT_EQ(pr.top, lr.bottom + lr.left);
    for (int j = 0; j < i; ++j) EXPECT_NE(shown[j], shown[i]);
  }

  // A second window replaces the first.
  HWND second = app_CreateCameraSetup();
  ASSERT_TRUE(second);
  EXPECT_FALSE(IsWindow(setup_));
  EXPECT_EQ(app_State()->camera_setup, second);
  setup_ = second;
  // Esc destroys it and the handle is forgotten.
  SendMessageW(setup_, WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(IsWindow(setup_));
  EXPECT_EQ(app_State()->camera_setup, nullptr);
}

TEST_F(CameraSetupWindow, PagesStoreEveryClickAndEditAndEnableTheirEditBoxesFirst) {
  DevelopSettings* s = devset_Settings();

  HWND gamma = page(2);
  ASSERT_TRUE(gamma);
  // The defaults: sRGB and Auto checked, their edit boxes greyed with the default values.
  EXPECT_EQ(IsDlgButtonChecked(gamma, IDC_CHECK_1), BST_CHECKED);
  EXPECT_EQ(textOf(GetDlgItem(gamma, IDC_EDIT_1)), L"2.222");
  EXPECT_EQ(textOf(GetDlgItem(gamma, IDC_EDIT_2)), L"4.5");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(gamma, IDC_EDIT_1)));
  EXPECT_EQ(textOf(GetDlgItem(gamma, IDC_EDIT_3)), L"4096");
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(gamma, IDC_EDIT_4)));
  click(gamma, IDC_CHECK_1);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(gamma, IDC_EDIT_1)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(gamma, IDC_EDIT_2)));
  EXPECT_EQ(s->srgb_gamma, 0);
  click(gamma, IDC_CHECK_2);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(gamma, IDC_EDIT_3)));
  EXPECT_EQ(s->auto_thresholds, 0);
  type(gamma, IDC_EDIT_3, L"-5");
  EXPECT_EQ(s->saturation, 0);
  type(gamma, IDC_EDIT_4, L"200");
  EXPECT_EQ(s->denoise, 200);

  HWND processing = page(3);
  ASSERT_TRUE(processing);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(processing, IDC_EDIT_1)));
  click(processing, IDC_CHECK_6);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(processing, IDC_EDIT_1)));
  EXPECT_EQ(s->correct_aberration, 1);
  type(processing, IDC_EDIT_1, L"12.7");
  EXPECT_DOUBLE_EQ(s->aberration_red, 12.7 * 0.0001 + 1);
  SendMessageW(setup_, UM_LOADCONTROLS, 0, 0);
  EXPECT_EQ(textOf(GetDlgItem(processing, IDC_EDIT_1)), L"13");
  click(processing, IDC_CHECK_5);
  type(processing, IDC_EDIT_3, L"-3");
  EXPECT_EQ(s->median_passes, -3);

  HWND interpolation = page(1);
  ASSERT_TRUE(interpolation);
  click(interpolation, IDC_RADIO_1);
  EXPECT_EQ(s->quality, 0);
  HWND highlights = GetDlgItem(interpolation, IDC_HIGHLIGHT_LIST);
  wchar_t entry[64] = L"";
  SendMessageW(highlights, CB_GETLBTEXT, 7, LPARAM(entry));
  EXPECT_STREQ(entry, L"7 - Rebuild, H/7");
  SendMessageW(highlights, CB_SETCURSEL, 7, 0);
  SendMessageW(interpolation, WM_COMMAND, MAKEWPARAM(IDC_HIGHLIGHT_LIST, CBN_SELCHANGE), LPARAM(highlights));
  testkit::Pump();
  EXPECT_EQ(s->highlight_mode, 7);

  HWND files = page(4);
  ASSERT_TRUE(files);
  type(files, IDC_EDIT_1, L"C:\\frames\\dead.dat");
  EXPECT_STREQ(s->dead_pixel_file, L"C:\\frames\\dead.dat");

  HWND white = page(0);
  ASSERT_TRUE(white);
  click(white, IDC_RADIO_4);
  type(white, IDC_EDIT_3, L"640");
  EXPECT_EQ(s->white_balance, 3);
  EXPECT_EQ(s->grey_box[2], 640);

  // Reset brings the defaults back into the settings and every page.
  SendMessageW(setup_, WM_COMMAND, IDC_TOOL_RESET, 0);
  DevelopSettings defaults;
  devset_Defaults(&defaults);
  EXPECT_EQ(std::memcmp(s, &defaults, sizeof defaults), 0);
  EXPECT_EQ(IsDlgButtonChecked(gamma, IDC_CHECK_1), BST_CHECKED);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(gamma, IDC_EDIT_1)));
  EXPECT_EQ(textOf(GetDlgItem(gamma, IDC_EDIT_3)), L"4096");
  EXPECT_EQ(textOf(GetDlgItem(files, IDC_EDIT_1)), L"");
  EXPECT_EQ(IsDlgButtonChecked(white, IDC_RADIO_2), BST_CHECKED);

  // A page that goes stores first: the edit's own store is still queued when the window goes.
  SendDlgItemMessageW(files, IDC_EDIT_2, WM_SETTEXT, 0, LPARAM(L"C:\\frames\\dark.dat"));
  DestroyWindow(setup_);
  EXPECT_STREQ(s->dark_frame_file, L"C:\\frames\\dark.dat");
}

TEST_F(CameraSetupWindow, ApplyIsEnabledOnlyWhileAnImageIsShownAndTheSeparatorIsTinted) {
  ASSERT_FALSE(app_HasImage());
  HWND apply = GetDlgItem(setup_, IDC_TOOL_APPLY);
  SendMessageW(setup_, WM_TIMER, kToolFadeTimer, 0);
  EXPECT_FALSE(IsWindowEnabled(apply));
  AppSession* session = app_Session();
  ASSERT_EQ(surface_create(&session->display, 8, 8, 0), 1);
  SendMessageW(setup_, WM_TIMER, kToolFadeTimer, 0);
  EXPECT_TRUE(IsWindowEnabled(apply));
  surface_destroy(&session->display);
  SendMessageW(setup_, WM_TIMER, kToolFadeTimer, 0);
  EXPECT_FALSE(IsWindowEnabled(apply));

  // The line above the pages: the button face moved 51/256 of the way toward 0x221100.
  RedrawWindow(setup_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  HWND list = GetDlgItem(setup_, IDC_PAGE_LIST);
  RECT lr;
  GetWindowRect(list, &lr);
  MapWindowPoints(nullptr, setup_, reinterpret_cast<POINT*>(&lr), 2);
  const testkit::Capture c = shelltest::capture(setup_);
  ASSERT_GT(c.width, 0);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const auto toward = [](int from, int to) { return to + (from - to) * 205 / 256; };
  const int r = toward(GetRValue(face), 0x00), g = toward(GetGValue(face), 0x11), b = toward(GetBValue(face), 0x22);
  const DWORD pixel = c.Pixel(c.width / 2, lr.bottom + lr.left - 1);
  EXPECT_NEAR(int((pixel >> 16) & 255), r, 1);
  EXPECT_NEAR(int((pixel >> 8) & 255), g, 1);
  EXPECT_NEAR(int(pixel & 255), b, 1);
}

// Under the German language file the window, its list and its pages speak German, while the highlight
// entries keep their numbers; a picture of it is kept beside the test binary.
TEST_F(CameraSetupWindow, SpeaksTheLanguageLoaded) {
  DestroyWindow(setup_);
  ASSERT_EQ(lang_LoadFile(shelltest::binaryPath(L"bin\\Language\\German.lang").c_str()), 1);
  setup_ = app_CreateCameraSetup();
  ASSERT_TRUE(setup_);
  testkit::Pump();
  EXPECT_EQ(textOf(setup_), L"Kamera-Einrichtung | Negora");
  wchar_t text[128] = L"";
  SendDlgItemMessageW(setup_, IDC_PAGE_LIST, CB_GETLBTEXT, 2, LPARAM(text));
  EXPECT_STREQ(text, L"Gamma und Schwellenwerte");
  HWND gamma = page(2);
  ASSERT_TRUE(gamma);
  bool thresholds = false;
  for (HWND c = GetWindow(gamma, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    thresholds |= textOf(c) == L"Schwellenwerte";
  EXPECT_TRUE(thresholds);
  HWND interpolation = page(1);
  ASSERT_TRUE(interpolation);
  SendDlgItemMessageW(interpolation, IDC_HIGHLIGHT_LIST, CB_GETLBTEXT, 3, LPARAM(text));
  EXPECT_STREQ(text, L"3 - Rekonstruieren, H/3");
  EXPECT_EQ(textOf(GetDlgItem(page(0), IDC_RADIO_2)), L"Weißabgleich der Kamera verwenden, wenn möglich");
  RedrawWindow(setup_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  testkit::Capture shot;
  if (testkit::CaptureWindow(setup_, &shot))
    testkit::SaveBmp(shot, shelltest::binaryPath(L"tests\\app\\camera_setup_de.bmp"));
  lang_Unload();
}

uint32_t g_fadeNow = 0;
uint32_t fadeClock() { return g_fadeNow; }

// The tool windows of the same kind, whichever copy they are (dialogs of this thread with the
// window's own first control).
struct CopyCount {
  int control;
  int n;
};

BOOL CALLBACK countCopy(HWND w, LPARAM lp) {
  auto* c = reinterpret_cast<CopyCount*>(lp);
  if (IsWindowVisible(w) && GetDlgItem(w, c->control)) ++c->n;
  return TRUE;
}

int copiesOf(int control) {
  CopyCount count = {control, 0};
  EnumThreadWindows(GetCurrentThreadId(), countCopy, reinterpret_cast<LPARAM>(&count));
  return count.n;
}

TEST(ToolWindowCopies, ACopyOpenedWhileTheFirstDocksIsTheOneThatFades) {
  ASSERT_TRUE(shelltest::mainWindow());
  AppState* s = app_State();
  const struct {
    const char* name;
    int command;
    HWND (*create)();
    HWND* slot;
    int control;
  } windows[] = {
      {"mark-up", CMD_WINDOW_MARKUP, app_CreateMarkupWindow, &s->markup, IDC_MARKUP_EDIT},
      {"camera setup", CMD_WINDOW_CAMERA, app_CreateCameraSetup, &s->camera_setup, IDC_PAGE_LIST},
      {"curves", CMD_WINDOW_CURVES, app_CreateCurves, &s->curves, IDC_CURVE_EDITOR},
      {"sharpness", CMD_WINDOW_SHARPNESS, app_CreateSharpness, &s->sharpness, IDC_SHARPNESS_SLIDER},
  };
  const uint8_t level = uiopt_Options()->transparency_level;
  uiopt_Options()->transparency_level = 2;
  fader_SetClock(fadeClock);
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
  for (const auto& window : windows) {
    SCOPED_TRACE(window.name);
    g_fadeNow = 1000;
    // The Window menu's command waits in the queue; the first copy's docking pump hands it on, and
    // the copy it opens replaces the first.
    PostMessageW(s->main, WM_COMMAND, WPARAM(window.command), 0);
    window.create();
    testkit::Pump();
    HWND w = *window.slot;
    ASSERT_TRUE(w && IsWindow(w));
    EXPECT_EQ(copiesOf(window.control), 1);
    // Past the fade, the live copy's own timer takes it to the low opacity.
    g_fadeNow += 5000;
    SendMessageW(w, WM_TIMER, kToolFadeTimer, 0);
    BYTE alpha = 0;
    DWORD flags = 0;
    EXPECT_TRUE(GetLayeredWindowAttributes(w, nullptr, &alpha, &flags));
    EXPECT_EQ(int(alpha), toolwnd_LowOpacity(2));
    DestroyWindow(w);
    testkit::Pump();
  }
  fader_SetClock(nullptr);
  uiopt_Options()->transparency_level = level;
}

// The caption of the control id of w itself, or (onPage) of one of its pages; "<none>" when there is
// none. The pages reuse the window's own button ids.
struct ButtonFind {
  HWND w;
  int id;
  bool onPage;
  HWND found;
};

BOOL CALLBACK findButton(HWND c, LPARAM lp) {
  auto* f = reinterpret_cast<ButtonFind*>(lp);
  if (GetDlgCtrlID(c) != f->id || (GetParent(c) != f->w) != f->onPage) return TRUE;
  f->found = c;
  return FALSE;
}

std::wstring captionOf(HWND w, int id, bool onPage) {
  ButtonFind find = {w, id, onPage, nullptr};
  EnumChildWindows(w, findButton, reinterpret_cast<LPARAM>(&find));
  return find.found ? textOf(find.found) : L"<none>";
}

TEST(ToolWindowButtons, WithoutTheThemeLibraryTheImageButtonsShowTheirNames) {
  ASSERT_TRUE(shelltest::mainWindow());
  const struct {
    const char* name;
    HWND (*create)();
    std::vector<std::pair<int, std::wstring>> buttons;  // a negative id: on one of the pages
  } windows[] = {
      {"mark-up", app_CreateMarkupWindow, {{IDC_TOOL_APPLY, L"Apply"}, {IDC_TOOL_HELP, L"Help"}}},
      {"camera setup",
       app_CreateCameraSetup,
       {{IDC_TOOL_APPLY, L"Apply"},
        {IDC_TOOL_RESET, L"Reset"},
        {IDC_TOOL_HELP, L"Help"},
        {-IDC_BROWSE_DEAD_PIXELS, L"..."},
        {-IDC_BROWSE_DARK_FRAME, L"..."}}},
      {"curves", app_CreateCurves, {{IDC_TOOL_HELP, L"Help"}, {IDC_TOOL_RESET, L"Reset"}}},
      {"sharpness", app_CreateSharpness, {{IDC_TOOL_HELP, L"Help"}}},
  };
  for (bool themes : {false, true}) {
    theme_ResetForTest(themes ? nullptr : L"tes_no_theme_library.dll");
    for (const auto& window : windows) {
      SCOPED_TRACE(std::string(window.name) + (themes ? ", with themes" : ", without themes"));
      HWND w = window.create();
      testkit::Pump();
      ASSERT_TRUE(w && IsWindow(w));
      for (const auto& [id, label] : window.buttons) {
        // With themes the picture says it; the caption stays empty, as the dialog has it.
        EXPECT_EQ(captionOf(w, id < 0 ? -id : id, id < 0), themes ? L"" : label) << id;
      }
      DestroyWindow(w);
      testkit::Pump();
    }
  }
  theme_ResetForTest(nullptr);
}

namespace {

// True when a stands above b in the stacking.
bool above(HWND a, HWND b) {
  for (HWND w = GetWindow(b, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) {
    if (w == a) return true;
  }
  return false;
}

}  // namespace

// Raising brings the shown tool windows to the top in their order (a window of the program that
// stood over them goes below), but not while a modal window has the main window disabled; a hidden
// one stays hidden, and one above its owner already is left where it is. (Windows and Wine keep
// owned windows above their owner whatever a program asks: that Wine's screen stacking puts the main
// window over them is shown end to end by the system test.)
TEST(ToolWindowStacking, RaisedInTheirOrderUnlessTheMainWindowIsDisabled) {
  HWND main = shelltest::mainWindow();
  ASSERT_TRUE(main);
  struct Windows {
    HWND setup = app_CreateCameraSetup(), curves = app_CreateCurves();
    HWND cover = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"cover", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                 nullptr, nullptr, nullptr);
    ~Windows() {
      for (HWND w : {setup, curves, cover}) DestroyWindow(w);
      testkit::Pump();
    }
  } w;
  ASSERT_TRUE(w.setup && w.curves && w.cover);
  testkit::Pump();
  const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  SetWindowPos(w.curves, HWND_TOP, 0, 0, 0, 0, flags);
  SetWindowPos(w.cover, HWND_TOP, 0, 0, 0, 0, flags);
  ASSERT_TRUE(above(w.cover, w.curves) && above(w.curves, w.setup));

  EnableWindow(main, FALSE);
  EXPECT_EQ(toolwnd_RaiseAll(main), 0);
  EXPECT_TRUE(above(w.cover, w.curves));
  EnableWindow(main, TRUE);

  EXPECT_EQ(toolwnd_RaiseAll(main), 2);
  EXPECT_TRUE(above(w.curves, w.cover) && above(w.setup, w.cover));
  EXPECT_TRUE(above(w.curves, w.setup)) << "their order among themselves stays";
  EXPECT_TRUE(above(w.setup, main));
  EXPECT_FALSE(GetWindowLongW(w.setup, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_FALSE(GetWindowLongW(w.curves, GWL_EXSTYLE) & WS_EX_TOPMOST);

  ShowWindow(w.curves, SW_HIDE);
  SetWindowPos(w.cover, HWND_TOP, 0, 0, 0, 0, flags);
  EXPECT_EQ(toolwnd_RaiseAll(main), 1);
  EXPECT_FALSE(IsWindowVisible(w.curves));
  EXPECT_EQ(toolwnd_KeepAboveOwner(w.setup), 0) << "above its owner already: nothing moves";
  EXPECT_EQ(toolwnd_KeepAboveOwner(w.curves), 0);
}

TEST(ToolWindowRule, LowOpacityFollowsTheTransparencyLevel) {
  const struct { int level, low; } cases[] = {{0, 255}, {1, 180}, {2, 105}, {3, 30}, {4, 30}, {255, 30}, {-1, 255}};
  for (const auto& c : cases) EXPECT_EQ(toolwnd_LowOpacity(c.level), c.low) << c.level;
}

TEST(SharpnessWindowInProcess, TheSliderSetsTheAmountAndTheLabel) {
  ASSERT_TRUE(shelltest::mainWindow());
  adj_SetAmount(0.29);
  HWND w = app_CreateSharpness();
  ASSERT_TRUE(w) << GetLastError();
  EXPECT_TRUE(IsWindowVisible(w));
  testkit::Pump();
  EXPECT_TRUE(IsWindowVisible(w));
  HWND slider = GetDlgItem(w, IDC_SHARPNESS_SLIDER);
  EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), 29);
  EXPECT_EQ(textOf(GetDlgItem(w, IDC_SHARPNESS_LABEL)), L"29%");
  EXPECT_DOUBLE_EQ(adj_Amount(), 0.29);
  SendMessageW(slider, TBM_SETPOS, TRUE, 50);
  SendMessageW(w, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 50), LPARAM(slider));
  EXPECT_EQ(textOf(GetDlgItem(w, IDC_SHARPNESS_LABEL)), L"50%");
  EXPECT_DOUBLE_EQ(adj_Amount(), 0.5);
  SendMessageW(w, WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(app_State()->sharpness, nullptr);
  adj_SetAmount(0);
}

// A window that counts its renders, for the live timer.
int g_renders = 0;
LRESULT CALLBACK CountingProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == UM_STORECONTROLS) ++g_renders;
  return DefWindowProcW(w, message, wParam, lParam);
}

TEST(LiveUpdate, RendersOnlyWhenDirtyAndFollowsTheRenderTimeOutsideItsBand) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = CountingProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"tes_live_counter";
  RegisterClassW(&wc);
  HWND w = CreateWindowW(L"tes_live_counter", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_TRUE(w);
  LiveUpdate live = {};
  g_renders = 0;
  toolwnd_LiveStart(&live, w);
  EXPECT_EQ(g_renders, 1) << "the start renders at once";
  EXPECT_EQ(live.interval, 20);
  toolwnd_LiveTick(&live);  // still marked dirty: the counting window does not clear the flag
  EXPECT_EQ(g_renders, 2);
  live.dirty = false;
  toolwnd_LiveTick(&live);
  EXPECT_EQ(g_renders, 2);

  // Render times and the intervals they lead to; the timer is set anew only outside 75..133 %.
  const struct {
    int render_ms, interval;
    int reset;
  } steps[] = {{200, 260, 1},  {210, 260, 0}, {150, 260, 0}, {100, 135, 1}, {5000, 1000, 1},
               {900, 1000, 0}, {-1, 20, 1},   {0, 20, 0},    {7, 20, 0}};
  live.interval = 20;
  for (const auto& step : steps) {
    EXPECT_EQ(toolwnd_LiveAdapt(&live, step.render_ms), step.reset) << step.render_ms;
    EXPECT_EQ(live.interval, step.interval) << step.render_ms;
  }
  DestroyWindow(w);
}

// A metadata block as a development makes it, in GlobalAlloc memory as the session keeps it.
uint8_t* makeBlock(const char* text) {
  const uint32_t bytes = app_MetadataBytes(std::strlen(text));
  auto* block = static_cast<uint8_t*>(GlobalAlloc(GPTR, bytes));
  app_FillMetadata(block, text);
  return block;
}

// The last status text announced.
std::wstring lastStatus() {
  for (int i = announce_Count() - 1; i >= 0; --i)
    if (announce_Entry(i)->kind == kAnnounceStatusText) return announce_Entry(i)->text;
  return L"<none>";
}

std::string entryOf(const uint8_t* block) {
  uint32_t size = 0;
  const uint8_t* data = meta_FindEntry(block, uint32_t(GlobalSize(HGLOBAL(block))), META_ID_MARK, &size);
  return data ? std::string(reinterpret_cast<const char*>(data), size) : std::string("<none>");
}

TEST(MarkupText, StoredAsUtf8WithinTheEntryAndLoadedBack) {
  const char original[] = "exif.model=EOS 30D;\r\n";  // an entry of 22 bytes with its zero
  const size_t size = sizeof original;
  const struct {
    const wchar_t* text;
    std::string entry;  // the whole entry after the store
    const wchar_t* loaded;
    int dropped;
  } cases[] = {
      {L"exif.model=EOS 5D;\r\n", std::string("exif.model=EOS 5D;\r\n") + std::string(size - 20, '\0'),
       L"exif.model=EOS 5D;\r\n", 0},
      // "É" and "€" take two and three bytes: 21 bytes and the zero fill the entry exactly.
      {L"exif.model=ÉOS€;\r\n", "exif.model=\xC3\x89OS\xE2\x82\xAC;\r\n" + std::string(1, '\0'),
       L"exif.model=ÉOS€;\r\n", 0},
      // Too long: the first 21 characters and the zero; six characters dropped.
      {L"exif.model=A Longer Name;\r\n", std::string("exif.model=A Longer N") + std::string(1, '\0'),
       L"exif.model=A Longer N", 6},
      // Too long with characters outside ASCII: whole characters in UTF-8, not low bytes. Five "É"
      // fill the ten bytes left.
      {L"exif.model=ÉÉÉÉÉÉÉÉÉÉ€;\r\n", "exif.model=\xC3\x89\xC3\x89\xC3\x89\xC3\x89\xC3\x89" + std::string(1, '\0'),
       L"exif.model=ÉÉÉÉÉ", 9},
      // One byte short of a two-byte character: that byte stays zero rather than holding half of it.
      {L"exif.model=ABCDEFGHIÉ;\r\n", "exif.model=ABCDEFGHI" + std::string(2, '\0'), L"exif.model=ABCDEFGHI", 4},
      // A character beyond the basic plane is four bytes from a surrogate pair, and counts as one.
      {L"exif.model=EOS\U0001F4F7;\r\n", "exif.model=EOS\xF0\x9F\x93\xB7;\r\n" + std::string(1, '\0'),
       L"exif.model=EOS\U0001F4F7;\r\n", 0},
      {L"exif.model=EOS 5D\U0001F4F7\U0001F4F7;\r\n", "exif.model=EOS 5D\xF0\x9F\x93\xB7" + std::string(1, '\0'),
       L"exif.model=EOS 5D\U0001F4F7", 4},
      // A lone surrogate is no character: it is written as U+FFFD.
      {L"exif.model=\xD800X;\r\n", "exif.model=\xEF\xBF\xBDX;\r\n" + std::string(4, '\0'), L"exif.model=\xFFFDX;\r\n",
       0},
      {L"", std::string(size, '\0'), L"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(&c - cases));
    uint8_t* block = makeBlock(original);
    const uint32_t bytes = uint32_t(GlobalSize(HGLOBAL(block)));
    int dropped = -1;
    EXPECT_EQ(app_MarkupFromWide(block, bytes, c.text, &dropped), 1);
    EXPECT_EQ(dropped, c.dropped);
    EXPECT_EQ(entryOf(block), c.entry);
    std::vector<wchar_t> shown(kMarkupEditChars, L'?');
    EXPECT_EQ(app_MarkupToWide(block, bytes, shown.data(), kMarkupEditChars), 1);
    EXPECT_STREQ(shown.data(), c.loaded);
    GlobalFree(HGLOBAL(block));
  }

  // No block, or a block without a mark-up entry: nothing read, nothing written.
  wchar_t untouched[8] = L"keep";
  EXPECT_EQ(app_MarkupToWide(nullptr, 0, untouched, 8), 0);
  EXPECT_STREQ(untouched, L"keep");
  int dropped = -1;
  EXPECT_EQ(app_MarkupFromWide(nullptr, 0, L"x", &dropped), 0);
  EXPECT_EQ(dropped, 0);
  uint8_t other[32] = {};
  const uint32_t head[6] = {META_ID_META, 0, 0, 12, META_ID_NOTE, 4};
  std::memcpy(other, head, sizeof head);
  uint8_t copy[32];
  std::memcpy(copy, other, sizeof other);
  EXPECT_EQ(app_MarkupFromWide(other, sizeof other, L"x", nullptr), 0);
  EXPECT_EQ(std::memcmp(copy, other, sizeof other), 0);
  EXPECT_EQ(app_MarkupToWide(other, sizeof other, untouched, 8), 0);

  // An entry without its zero is read up to its end and no further.
  uint8_t open[32] = {};
  const uint32_t mark[6] = {META_ID_META, 0, 0, 12, META_ID_MARK, 4};
  std::memcpy(open, mark, sizeof mark);
  std::memcpy(open + 24, "abcdXXXX", 8);
  wchar_t four[16];
  EXPECT_EQ(app_MarkupToWide(open, 28, four, 16), 1);
  EXPECT_STREQ(four, L"abcd");
}

class MarkupWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(shelltest::mainWindow());
    session_ = app_Session();
    session_->metadata = makeBlock("exif.make=Canon;\r\nexif.model=EOS 30D;\r\n");
  }
  void TearDown() override {
    if (app_State()->markup) DestroyWindow(app_State()->markup);
    GlobalFree(HGLOBAL(session_->metadata));
    session_->metadata = nullptr;
    testkit::Pump();
  }
  AppSession* session_ = nullptr;
};

TEST_F(MarkupWindow, ShowsAppliesAndReloadsTheEntryAndLosesUnappliedEdits) {
  app_RefreshMarkup();
  HWND w = app_State()->markup;
  ASSERT_TRUE(w);
  HWND edit = GetDlgItem(w, IDC_MARKUP_EDIT);
  EXPECT_EQ(textOf(edit), L"exif.make=Canon;\r\nexif.model=EOS 30D;\r\n");

  const std::string applied = "exif.make=Canon;\r\nexif.model=EOS 5D;\r\n";
  SetWindowTextW(edit, L"exif.make=Canon;\r\nexif.model=EOS 5D;\r\n");
  announce_Clear();
  SendMessageW(w, WM_COMMAND, IDC_TOOL_APPLY, 0);
  EXPECT_EQ(entryOf(session_->metadata).substr(0, applied.size() + 1), applied + '\0');
  EXPECT_EQ(lastStatus(), L"Mark-up Attachment Updated");

  // A text longer than the entry is cut, and Apply says by how much instead of reporting success.
  SetWindowTextW(edit, L"exif.make=Canon;\r\nexif.model=EOS 5D;\r\nexif.focal_length=50 mm;\r\n");
  SendMessageW(w, WM_COMMAND, IDC_TOOL_APPLY, 0);
  EXPECT_EQ(entryOf(session_->metadata), applied + "e" + '\0');
  EXPECT_EQ(lastStatus(), L"MARK-UP WARNING\nText too long for the attachment: the last 25 characters were dropped");
  SetWindowTextW(edit, L"exif.make=Canon;\r\nexif.model=EOS 5D;\r\n");
  SendMessageW(w, WM_COMMAND, IDC_TOOL_APPLY, 0);
  EXPECT_EQ(lastStatus(), L"Mark-up Attachment Updated");

  // Unapplied edits go with a reload (the Window menu's command when the window exists).
  SetWindowTextW(edit, L"scratch");
  app_RefreshMarkup();
  EXPECT_EQ(app_State()->markup, w);
  EXPECT_EQ(textOf(edit), L"exif.make=Canon;\r\nexif.model=EOS 5D;\r\n");

  // Esc closes the window, edits and all; the handle is forgotten.
  SetWindowTextW(edit, L"lost");
  SendMessageW(w, WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(app_State()->markup, nullptr);
  EXPECT_EQ(entryOf(session_->metadata).substr(0, applied.size() + 1), applied + '\0');

  // Without a block the edit box keeps what it shows and Apply changes nothing.
  GlobalFree(HGLOBAL(session_->metadata));
  session_->metadata = nullptr;
  w = app_CreateMarkupWindow();
  ASSERT_TRUE(w);
  SetWindowTextW(GetDlgItem(w, IDC_MARKUP_EDIT), L"typed");
  SendMessageW(w, WM_COMMAND, IDC_TOOL_APPLY, 0);
  SendMessageW(w, UM_REFRESHMARKUP, 0, 0);
  EXPECT_EQ(textOf(GetDlgItem(w, IDC_MARKUP_EDIT)), L"typed");
}

TEST_F(MarkupWindow, LaysItselfOutOnSizeChangesAndAnswersTheResizeCorner) {
  HWND w = app_CreateMarkupWindow();
  ASSERT_TRUE(w);
  SetWindowPos(w, nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER);
  RECT client;
  GetClientRect(w, &client);
  const auto place = [&](int id) {
    RECT r;
    GetWindowRect(GetDlgItem(w, id), &r);
    MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  const RECT edit = place(IDC_MARKUP_EDIT), apply = place(IDC_TOOL_APPLY), help = place(IDC_TOOL_HELP);
  const RECT picture = place(IDC_MARKUP_PICTURE);
  const int bh = apply.bottom - apply.top;
  // Margins of 10 and a gap of 34 pixels at 96 dots per inch, scaled with the screen.
  const int margin = ui_Scale(10);
  EXPECT_EQ(edit.left, margin);
  EXPECT_EQ(edit.top, margin);
  EXPECT_EQ(edit.right - edit.left, client.right - 2 * margin);
  EXPECT_EQ(edit.bottom - edit.top, client.bottom - bh - ui_Scale(34));
  EXPECT_EQ(apply.right, client.right - margin);
  EXPECT_EQ(apply.bottom, client.bottom - margin);
  EXPECT_EQ(help.right, apply.left - margin);
  EXPECT_EQ(picture.left, margin);
  EXPECT_EQ(picture.bottom, client.bottom - margin);

  // The lower-right 16 x 16 pixels size the window, unless it is maximized.
  POINT corner = {client.right - 8, client.bottom - 8}, inside = {client.right - 40, client.bottom - 40};
  ClientToScreen(w, &corner);
  ClientToScreen(w, &inside);
  EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), HTBOTTOMRIGHT);
  EXPECT_NE(SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(inside.x, inside.y)), HTBOTTOMRIGHT);

  // Dragging the corner cannot make the client area smaller than 200 x 200 (scaled).
  RECT window;
  GetWindowRect(w, &window);
  RECT drag = {window.left, window.top, window.left + 50, window.top + 50};
  SendMessageW(w, WM_SIZING, WMSZ_BOTTOMRIGHT, LPARAM(&drag));
  const int frameW = (window.right - window.left) - client.right, frameH = (window.bottom - window.top) - client.bottom;
  EXPECT_EQ(drag.right - drag.left - frameW, ui_Scale(200));
  EXPECT_EQ(drag.bottom - drag.top - frameH, ui_Scale(200));
}

}  // namespace
