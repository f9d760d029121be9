// The program: the start-up sequence in its fixed order, the two fatal outcomes, the message loop
// with its per-message fault guard, and the shutdown sequence. Each step runs only when the one
// before it succeeded; a fatal outcome ends the process at once without the shutdown sequence.
#include <windows.h>
#include <commctrl.h>

#include <cwchar>

#include "negora/app/develop/adjust.h"
#include "negora/app/develop/announce.h"
#include "negora/app/develop/devset.h"
#include "negora/app/statusbar.h"
#include "negora/app/view/panel.h"
#include "negora/app/develop/session.h"
#include "negora/app/shell.h"
#include "negora/app/testhooks.h"
#include "negora/app/develop/uiopt.h"
#include "negora/app/view/view.h"
#include "negora/engine/surface.h"
#include "negora/output/plghost/plugin_host.h"
#include "negora/res/resource.h"
#include "negora/toolkit/about.h"
#include "negora/toolkit/bubble.h"
#include "negora/toolkit/exc.h"
#include "negora/toolkit/fonts.h"
#include "negora/toolkit/shield.h"
#include "shared/datafile.h"
#include "shared/file.h"
#include "shared/folder.h"
#include "shared/lang.h"
#include "shared/path.h"
#include "shared/wnd.h"
#include "shared/str.h"

constexpr int kAboutTextId = 200;
constexpr int kReportChars = 384;

static const wchar_t kStartingText[] =
    L"START-UP\nTessaro 4.49.01 (Nov  1 2017)\n\nStarting services and rest of the GUI...";
static const wchar_t kReadyText[] = L"START-UP\nTessaro 4.49.01 (Nov  1 2017)\n\nAll Systems GO!!";

static AppTestHooks g_hooks;

void app_SetTestHooks(const AppTestHooks* hooks) { g_hooks = hooks ? *hooks : AppTestHooks{}; }

const AppTestHooks* app_TestHooks() { return &g_hooks; }

// Announces the step to a test build; false when a test build makes it fail.
static bool step(int n) {
  if (g_hooks.step) g_hooks.step(n);
  return !(g_hooks.fail_step && g_hooks.fail_step(n));
}

enum Fatal { kFatalSystem, kFatalEngine };

[[noreturn]] static void fatal(Fatal kind) {
  if (kind == kFatalSystem) {
    lang_MessageBox(nullptr, L"Critical file-system data could not be loaded", L"Fatal Error - System Failure",
                    MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_TOPMOST);
    app_LogError(L"Tessaro NegoraCritical file-system data failure");
  } else {
    lang_MessageBox(nullptr, L"A critical engine failed initialization", L"Fatal Error - Engine Failure",
                    MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_TOPMOST);
    app_LogError(L"Tessaro NegoraCritical engine initialization failure");
  }
  ExitProcess(0);
}

// Step 1: the module file name and the program folder.
static bool find_program() {
  app_State()->module_file[0] = 0;
  const DWORD n = GetModuleFileNameW(app_State()->instance, app_State()->module_file, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) {
    app_State()->module_file[MAX_PATH - 1] = 0;  // a truncated name is not terminated
    if (n == 0) return false;
  }
  lstrcpynW(app_State()->program_folder, app_State()->module_file, MAX_PATH);
  wchar_t* cut = wcsrchr(app_State()->program_folder, L'\\');
  if (!cut) cut = wcsrchr(app_State()->program_folder, L'/');
  if (!cut) return false;
  *cut = 0;
  return true;
}

// Step 2: the plug-in folder, created when missing.
static void make_plugin_folder() {
  lstrcpynW(app_State()->plugin_folder, app_State()->program_folder, MAX_PATH);
  if (!path_Join(app_State()->plugin_folder, L"Plugins")) return;
  wchar_t probe[MAX_PATH];
  str_Copy(probe, app_State()->plugin_folder);
  if (path_Join(probe, L"*")) path_CreateFolders(probe);
}

// A store that was not kept because a link stood in its way is logged (at most 16 lines a process)
// in the error log, when that one can be written safely itself.
static void log_refusal(const wchar_t* path) {
  constexpr int kMaxReports = 16;
  static int reported = 0;
  static bool busy = false;
  if (busy || reported >= kMaxReports) return;
  busy = true;
  ++reported;
  wchar_t line[MAX_PATH + 96];
  _snwprintf(line, MAX_PATH + 96, L"Tessaro Negora: not written, a link stands in its way: %ls", path);
  line[MAX_PATH + 95] = 0;
  app_LogError(line);
  busy = false;
}

// Step 3: Negora's folder in the suite's data folder, open to every user.
static bool make_user_folder() {
  datafile_SetRefusalReport(log_refusal);
  wchar_t data[MAX_PATH];
  if (!folder_Data(data)) return false;
  str_Copy(app_State()->user_data_folder, data);
  if (!path_Join(app_State()->user_data_folder, L"Negora")) return false;
  // Made and opened up only where the data folder and this folder are no links that another account
  // planted; otherwise Negora runs on and its stores are simply not kept.
  if (datafile_MakeFolder(data, app_State()->user_data_folder))
    datafile_ShareFolder(data, app_State()->user_data_folder);
  app_SetUserDataFolder(app_State()->user_data_folder);
  return true;
}

static void load_bitmap(int id, Surface* surface) {
  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageW(app_State()->instance, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (!bitmap) return;
  surface_from_bitmap(surface, bitmap);
  DeleteObject(bitmap);
}

// Step 7: bitmaps, fonts, shield, cursor and the about text.
static void load_resources() {
  load_bitmap(IDB_STATUSBAR, &app_State()->status_image);
  load_bitmap(IDB_BUTTONS, &app_State()->button_images);
  font_LoadAll();
  app_State()->shield = shield_CreateBitmap();
  app_State()->cursor = LoadCursorW(app_State()->instance, MAKEINTRESOURCEW(IDC_NEGORA));
  const wchar_t* text = nullptr;
  const int n = LoadStringW(app_State()->instance, kAboutTextId, reinterpret_cast<wchar_t*>(&text), 0);
  if (n > 0 && text) {
    static wchar_t about[kAboutTextChars];
    lstrcpynW(about, text, n + 1 < kAboutTextChars ? n + 1 : kAboutTextChars);
    about_SetText(about);
  }
  GdiFlush();
}

static void free_resources() {
  bubble_Destroy();
  panel_Destroy();
  if (app_State()->status_image.kind) surface_destroy(&app_State()->status_image);
  if (app_State()->button_images.kind) surface_destroy(&app_State()->button_images);
  app_State()->status_image = app_State()->button_images = Surface{};
  font_FreeAll();
  if (app_State()->shield) DeleteObject(app_State()->shield);
  app_State()->shield = nullptr;
  about_Free();
}

static void fit_and_redraw() {
  if (!view_FitPreset()) view_Paint(nullptr, kViewPaintNow);
}

static void redraw() { view_Paint(nullptr, kViewPaintNow); }

// The view before a camera preview took the workspace, given back when that development fails.
struct ViewBefore {
  double zoom, scroll_x, scroll_y;
};
static ViewBefore g_view_before;

static void show_preview() {
  const ViewRecord* v = view_Record();
  g_view_before = ViewBefore{v->zoom, v->scroll_x, v->scroll_y};
  view_FitPresetNow();
  if (g_hooks.preview) g_hooks.preview();
}

static void drop_preview() { view_Restore(g_view_before.zoom, g_view_before.scroll_x, g_view_before.scroll_y); }

int app_StartSession() {
  view_Reset(app_State()->workspace);
  if (!plg_Startup()) return 0;
  devset_Reset();
  AppShell shell = {};
  shell.workspace = app_State()->workspace;
  shell.fit_and_redraw = fit_and_redraw;
  shell.show_popups = app_ShowOwnedPopups;
  shell.refresh_markup = app_RefreshMarkup;
  shell.redraw = redraw;
  shell.status_text = statusbar_SetText;
  shell.workspace_message = panel_Show;
  shell.progress = statusbar_SetProgress;
  shell.show_preview = show_preview;
  shell.drop_preview = drop_preview;
  app_SetShell(&shell);
  return 1;
}

void app_EndSession() {
  app_SetShell(nullptr);
  plg_Shutdown();
  app_FreeSession();
}

void app_ReportException(const EXCEPTION_RECORD* record) {
  wchar_t description[256];
  if (!exc_Describe(record, description)) return;
  wchar_t line[kReportChars];
  _snwprintf(line, kReportChars, L"Tessaro Negora: %s Error at 0x%08X: %s",
             (record->ExceptionFlags & EXCEPTION_NONCONTINUABLE) ? L"Fatal" : L"Continuable",
             unsigned(reinterpret_cast<uintptr_t>(record->ExceptionAddress)), description);
  line[kReportChars - 1] = 0;
  app_LogError(line);
}

// The tool windows' keyboard navigation first (each is asked, even when an earlier one took the
// message), then, when none took it, the usual translation and dispatch.
static void dispatch(void* context) {
  MSG* msg = static_cast<MSG*>(context);
  bool taken = false;
  const HWND tools[] = {app_State()->markup, app_State()->camera_setup, app_State()->curves, app_State()->sharpness};
  for (HWND tool : tools) {
    if (tool && IsDialogMessageW(tool, msg)) taken = true;
  }
  if (taken) return;
  TranslateMessage(msg);
  DispatchMessageW(msg);
}

int app_DispatchGuarded(MSG* msg) {
  ExcRecordCopy copy;
  if (exc_Guard(dispatch, msg, &copy)) return 1;
  app_ReportException(&copy.record);
  return 0;
}

int app_MessageLoop() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) app_DispatchGuarded(&msg);
  return int(msg.wParam);
}

int app_Main(HINSTANCE instance, const wchar_t* commandLine) {
  app_State()->instance = instance;
  if (!step(kStepProgramFolder) || !find_program()) fatal(kFatalSystem);
  if (step(kStepPluginFolder)) make_plugin_folder();
  if (!step(kStepUserFolder) || !make_user_folder()) fatal(kFatalSystem);
  if (step(kStepUiOptions)) uiopt_Load();
  if (!step(kStepEngine) || !engine_startup(GetDesktopWindow())) fatal(kFatalEngine);
  if (step(kStepLanguage)) lang_Load();
  if (step(kStepResources)) load_resources();
  if (!step(kStepMainWindows) || !mainwnd_RegisterClasses(instance) || !mainwnd_Create(instance) ||
      !app_State()->main) {
    fatal(kFatalEngine);
  }
  if (!step(kStepSession) || !app_StartSession()) fatal(kFatalEngine);
  if (step(kStepTables)) adj_ResetTables();
  if (step(kStepCommonControls)) {
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
  }
  if (step(kStepStartingText)) app_ShowStatus(kStartingText);
  if (step(kStepDrain)) wnd_DrainMessages();
  if (step(kStepToolWindows)) {
    app_ShowOwnedPopups();
    app_CreateCameraSetup();
    app_CreateCurves();
    app_DockAll();
  }
  if (step(kStepCommandLine)) {
    wchar_t file[MAX_PATH] = L"", rest[2 * MAX_PATH] = L"";
    if (commandLine && cmd_SplitFileArgument(file, commandLine, rest) && path_IsFile(file)) {
      app_OpenFile(file);
    }
  }
  if (step(kStepFirstPaint)) view_Paint(nullptr, kViewPaintNow);
  if (step(kStepUpdater)) app_LaunchUpdater();
  if (step(kStepReadyText)) app_ShowStatus(kReadyText);
  if (step(kStepMessageLoop)) app_MessageLoop();

  step(kStepShutdown);
  uiopt_Save();
  lang_Unload();
  app_EndSession();
  free_resources();
  engine_shutdown();
  return 0;
}
