// The workspace message panel's state: showing and removing texts with the repeat rule, the expiry
// and the slide, compositing into the workspace's back buffer, and the close box. Rendering lives in
// panel_render.cpp. The workspace is redrawn through the repaint function the shell registers, so
// that this module needs no window of its own.
#include "negora/app/view/panel.h"

#include "negora/app/view/panel_internal.h"
#include "negora/engine/blit.h"
#include "negora/engine/pixel.h"
#include "negora/toolkit/ui.h"

constexpr int kRedrawNow = 2;  // view_Paint: invalidate with erasing and update at once

static PanelState g_panel;
static TickClock g_clock = nullptr;
static int (*g_repaint)(const RECT*, int) = nullptr;

static uint32_t now() { return g_clock ? g_clock() : GetTickCount(); }

static void redraw() {
  if (g_repaint) g_repaint(nullptr, kRedrawNow);
}

// Where the panel stands at the moment, from its slide offset and size.
static RECT placed() {
  const int x = panel_SlideOffset(), y = ui_Scale(kPanelTop96);
  return RECT{x, y, x + g_panel.surface.width, y + g_panel.surface.height};
}

static RECT close_box_of(const RECT& r) {
  return RECT{r.right - ui_Scale(24), r.top + ui_Scale(4), r.right - ui_Scale(8), r.top + ui_Scale(20)};
}

static bool inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

PanelState* panel_State() { return &g_panel; }

void panel_Destroy() {
  if (g_panel.surface.kind) surface_destroy(&g_panel.surface);
  g_panel.surface = Surface{};
  g_panel.expiry = 0;
  g_panel.rect = RECT{};
  g_panel.close_box = RECT{};
}

int panel_Show(const wchar_t* text, int ms) {
  if (!text) {
    if (g_panel.surface.kind) {
      panel_Destroy();
      redraw();
    }
    return 1;
  }
  const PanelKey key = panel_KeyOf(text);
  const uint32_t t = now();
  if (g_panel.surface.kind && panel_IsRepeat(key, ms, g_panel.key, g_panel.duration, g_panel.expiry, t)) {
    return 1;
  }
  g_panel.key = key;
  g_panel.duration = ms;
  if (!panel_Render(&g_panel.surface, text)) {
    panel_Destroy();
    return 0;
  }
  g_panel.expiry = now() + uint32_t(ms) + panel_SlideOutTime();
  g_panel.rect = placed();
  g_panel.close_box = close_box_of(g_panel.rect);
  redraw();
  return 1;
}

uint32_t panel_SlideOutTime() {
  if (!g_panel.surface.kind) return 0;
  return panel_SlideOutTimeFor(g_panel.surface.width, ui_Scale(kPanelSlideMargin96));
}

int32_t panel_SlideOffset() {
  return panel_SlideOffsetAt(g_panel.expiry, now(), g_panel.surface.width, ui_Scale(kPanelSlideMargin96),
                             ui_Scale(kPanelRestX96));
}

int panel_Draw(Surface* target, RECT* update) {
  if (!g_panel.surface.kind) return 0;
  // A signed difference, so that a tick count wrapping past zero does not end the panel early.
  if (int32_t(g_panel.expiry - now()) <= 0) {
    panel_Destroy();
    return 0;
  }
  g_panel.rect = placed();
  g_panel.close_box = close_box_of(g_panel.rect);
  const RECT& r = g_panel.rect;
  if (target) {
    blit_alpha(target, r.left, r.top, r.right - 1, r.bottom - 1, &g_panel.surface, 0, 0, g_panel.surface.width - 1,
               g_panel.surface.height - 1, kFlagClip);
  }
  if (update) UnionRect(update, update, &r);
  return 1;
}

int panel_Exists() { return g_panel.surface.kind ? 1 : 0; }

const RECT* panel_Rect() { return &g_panel.rect; }

int panel_UpdateRect(RECT* out) {
  if (!out) return 0;
  *out = RECT{};
  if (!g_panel.surface.kind) return 0;
  const RECT now_at = placed();
  UnionRect(out, &g_panel.rect, &now_at);
  return 1;
}

int panel_ButtonUp(int x, int y) {
  if (!g_panel.surface.kind || !inside(g_panel.rect, x, y)) return 0;
  if (inside(g_panel.close_box, x, y)) {
    const uint32_t soon = now() + panel_SlideOutTime();
    if (int32_t(g_panel.expiry - soon) > 0) {
      g_panel.expiry = soon;
      redraw();
    }
  }
  return 1;
}

void panel_SetClock(TickClock clock) { g_clock = clock; }

void panel_SetRepaint(int (*repaint)(const RECT* rect, int flags)) { g_repaint = repaint; }
