// The tool windows' shared fade timer and button pictures; see toolwnd.h.
#include "negora/app/tools/toolwnd.h"

#include "negora/app/develop/adjust.h"
#include "negora/app/develop/appstate.h"
#include "negora/app/tools/tools.h"
#include "negora/app/develop/uiopt.h"
#include "negora/toolkit/ui.h"

constexpr int kPictureSize = 24;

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
}

void toolwnd_Picture(ButtonPicture* request, int x) {
  if (!request) return;
  request->picture = &app_State()->button_images;
  request->x = x;
  request->y = 0;
  request->width = kPictureSize;
  request->height = kPictureSize;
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
