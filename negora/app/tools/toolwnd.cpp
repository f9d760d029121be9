// The tool windows' shared fade timer, button pictures, live update and common body; see toolwnd.h.
#include "negora/app/tools/toolwnd.h"

#include "negora/app/develop/adjust.h"
#include "negora/app/develop/appstate.h"
#include "negora/app/tools/tools.h"
#include "negora/app/develop/uiopt.h"
#include "negora/toolkit/bubble.h"
#include "negora/toolkit/help.h"
#include "negora/toolkit/ui.h"
#include "shared/lang.h"

constexpr int kPictureSize = 24;
constexpr int kToolWindows = 4;

// A level past High (a damaged settings file) counts as High, so that no window fades out of sight.
int toolwnd_LowOpacity(int level) { return 255 - 75 * (level < 0 ? 0 : level > 3 ? 3 : level); }

void toolwnd_StartFader(Fader* fader, HWND window) {
  *fader = Fader{};
  fader->window = window;
  fader->timer_id = kToolFadeTimer;
  fader->high = 255;
  fader->low = 128;
  fader->children = true;
  fader_Start(fader);
}

void toolwnd_Tick(Fader* fader) {
  const int level = uiopt_Options()->transparency_level;
  fader->low = toolwnd_LowOpacity(level);
  fader->pinned = level == 0;
  fader_Tick(fader);
  toolwnd_KeepAboveOwner(fader->window);
}

void toolwnd_Picture(ButtonPicture* request, int x) {
  if (!request) return;
  request->picture = &app_State()->button_images;
  request->x = x;
  request->y = 0;
  request->width = kPictureSize;
  request->height = kPictureSize;
}

// The shown tool windows in their stacking order, lowest first; their count.
static int shown_tools(HWND* out) {
  const AppState* s = app_State();
  const HWND tools[kToolWindows] = {s->markup, s->camera_setup, s->curves, s->sharpness};
  HWND top_down[kToolWindows];
  int count = 0;
  for (HWND w = GetTopWindow(nullptr); w && count < kToolWindows; w = GetWindow(w, GW_HWNDNEXT)) {
    for (HWND t : tools) {
      if (t && t == w && IsWindowVisible(t)) top_down[count++] = t;
    }
  }
  for (int i = 0; i < count; ++i) out[i] = top_down[count - 1 - i];
  return count;
}

// True when a shown window of another program stands above w.
static bool foreign_above(HWND w) {
  for (w = GetWindow(w, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (IsWindowVisible(w) && pid != GetCurrentProcessId()) return true;
  }
  return false;
}

int toolwnd_RaiseAll(HWND owner) {
  if (!owner || !IsWindowEnabled(owner) || foreign_above(owner)) return 0;
  HWND tools[kToolWindows];
  const int count = shown_tools(tools);
  // Wine moves a window in the X stacking, which is what the screen shows, only when no shown window
  // stands above it afterwards: through the topmost band, which the notification bubble may hold,
  // and back to the top of the others. The lowest goes first, so the order among them stays.
  const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
  for (int i = 0; i < count; ++i) {
    SetWindowPos(tools[i], HWND_TOPMOST, 0, 0, 0, 0, flags);
    SetWindowPos(tools[i], HWND_NOTOPMOST, 0, 0, 0, 0, flags);
  }
  return count;
}

int toolwnd_KeepAboveOwner(HWND tool) {
  if (!tool || !IsWindowVisible(tool)) return 0;
  const HWND owner = GetWindow(tool, GW_OWNER);
  HWND w = GetWindow(tool, GW_HWNDPREV);
  while (w && w != owner) w = GetWindow(w, GW_HWNDPREV);
  return w ? toolwnd_RaiseAll(owner) : 0;
}

void toolwnd_LiveStart(LiveUpdate* live, HWND window) {
  live->window = window;
  live->dirty = true;
  live->interval = kLiveStartMs;
  toolwnd_LiveTick(live);
  live->interval = kLiveStartMs;
  SetTimer(window, kLiveTimer, kLiveStartMs, nullptr);
}

void toolwnd_LiveTick(LiveUpdate* live) {
  if (!live->dirty) return;
  const int64_t start = clock_Now();
  SendMessageW(live->window, UM_STORECONTROLS, 0, 0);
  toolwnd_LiveAdapt(live, clock_Millis(start, clock_Now()));
}

int toolwnd_LiveAdapt(LiveUpdate* live, int render_ms) {
  int next = kLiveStartMs;
  if (!adj_NextInterval(live->interval, render_ms, &next)) return 0;
  live->interval = next;
  SetTimer(live->window, kLiveTimer, UINT(next), nullptr);
  return 1;
}

// --- the common body ----------------------------------------------------------------------------------

void toolwnd_Open(ToolWindow* tool, HWND w) {
  HWND older = *tool->slot;
  if (older && older != w && IsWindow(older)) DestroyWindow(older);
  *tool->slot = w;
  lang_TranslateWindow(w);
  for (int i = 0; i < tool->button_count; ++i) {
    imgbtn_AttachOrLabel(GetDlgItem(w, tool->buttons[i].id), tool->buttons[i].label);
  }
}

int toolwnd_Dock(ToolWindow* tool, HWND w) {
  SendMessageW(w, UM_DOCK, 0, 0);
  return *tool->slot == w && IsWindow(w) ? 1 : 0;
}

void toolwnd_Show(ToolWindow* tool, HWND w) {
  ShowWindow(w, SW_SHOW);
  toolwnd_StartFader(&tool->fader, w);
}

void toolwnd_Help(ToolWindow* tool) {
  fader_Wake(&tool->fader);
  help_Show(app_State()->main, tool->help_topic);
}

static void picture(const ToolWindow* tool, int id, ButtonPicture* request) {
  for (int i = 0; i < tool->button_count; ++i) {
    if (tool->buttons[i].id == id) toolwnd_Picture(request, tool->buttons[i].picture);
  }
}

static void destroy(ToolWindow* tool, HWND w) {
  for (int i = 0; i < tool->button_count; ++i) imgbtn_Detach(GetDlgItem(w, tool->buttons[i].id));
  KillTimer(w, kToolFadeTimer);
  if (tool->live_update) KillTimer(w, kLiveTimer);
  if (*tool->slot == w) *tool->slot = nullptr;
}

INT_PTR toolwnd_Handle(ToolWindow* tool, HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_HELP:
      toolwnd_Help(tool);
      return TRUE;
    case WM_TIMER:
      if (wParam == kLiveTimer && tool->live_update) toolwnd_LiveTick(&tool->live);
      if (wParam == kToolFadeTimer) toolwnd_Tick(&tool->fader);
      return TRUE;
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
      fader_Wake(&tool->fader);
      bubble_Hide();
      return FALSE;
    case UM_DOCK:
      app_DockToolWindow(w);
      return TRUE;
    case UM_BUTTONPICTURE:
      picture(tool, int(wParam), reinterpret_cast<ButtonPicture*>(lParam));
      return TRUE;
    case WM_DESTROY:
      destroy(tool, w);
      return FALSE;
    default:
      return FALSE;
  }
}
