// The fader of tool windows; see fader.h.
#include "negora/toolkit/fader.h"

#include <algorithm>

#include "shared/wnd.h"

constexpr int kFullMs = 2000, kFadedMs = 4000;
constexpr int kStartMs = 25, kSlideMs = 25, kAwakeMs = 249, kRestMs = 999;
constexpr int kOpaque = 256;  // wnd_SetOpacity: no layering

static TickClock g_clock = nullptr;

static uint32_t now() { return g_clock ? g_clock() : GetTickCount(); }

static void set_interval(Fader* f, int ms) {
  if (f->interval == ms) return;
  f->interval = ms;
  SetTimer(f->window, f->timer_id, UINT(ms), nullptr);
}

static bool pointer_on(const Fader* f) {
  POINT pt;
  if (!GetCursorPos(&pt)) return false;
  RECT r;
  if (GetWindowRect(f->window, &r) && PtInRect(&r, pt)) return true;
  if (!f->children) return false;
  HWND under = WindowFromPoint(pt);
  return under && (under == f->window || IsChild(f->window, under));
}

FaderStep fader_Step(int64_t e, int low, int high) {
  high = std::clamp(high, 0, 255);
  if (e < kFullMs) return {high, kAwakeMs, false};
  if (e >= kFadedMs) return {low, kRestMs, low <= 0};
  const int64_t slide = (int64_t(high - low) * (kFadedMs - e) + 1000) / 2000 + low;
  return {int(std::min<int64_t>(high, slide)), kSlideMs, false};
}

void fader_Start(Fader* f) {
  f->last_activity = now();
  wnd_SetOpacity(f->window, std::clamp(f->high, 0, 255));
  f->interval = 0;
  set_interval(f, kStartMs);
}

void fader_Tick(Fader* f) {
  if (pointer_on(f)) f->last_activity = now();
  if (f->pinned) {
    set_interval(f, kRestMs);
    wnd_SetOpacity(f->window, kOpaque);
    return;
  }
  // Unsigned difference: right across the tick count's wrap.
  const FaderStep step = fader_Step(int64_t(uint32_t(now() - f->last_activity)), f->low, f->high);
  set_interval(f, step.interval);
  wnd_SetOpacity(f->window, step.opacity);
  if (step.hide && IsWindowVisible(f->window)) ShowWindow(f->window, SW_HIDE);
}

void fader_Wake(Fader* f) {
  f->last_activity = now();
  if (f->pinned) {
    wnd_SetOpacity(f->window, kOpaque);
    return;
  }
  wnd_SetOpacity(f->window, std::clamp(f->high, 0, 255));
  if (!IsWindowVisible(f->window)) ShowWindow(f->window, SW_SHOWNOACTIVATE);
  set_interval(f, kAwakeMs);
}

void fader_SetClock(TickClock clock) { g_clock = clock; }
