// The plain workspace: paints the display Surface whole, at the view's zoom and centred, into an
// off-screen bitmap that is then copied to the window, so that a repaint never flickers. Zoom
// presets and limits are the full workspace's; zoom changes take effect in one paint.
#include <winsock2.h>  // before windows.h: the raw decoder's headers include it

#include "negora/app/view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "negora/app/session.h"
#include "negora/app/shell.h"
#include "negora/engine/blit.h"
#include "negora/res/resource.h"
#include "negora/toolkit/fonts.h"
#include "shared/lang.h"

constexpr COLORREF kBackground = RGB(0x48, 0x54, 0x60);
constexpr double kMinZoom = 0.05;
constexpr double kMaxZoom = 64.0;
static const double kPresets[] = {0.01, 0.02, 0.03, 0.05, 0.07, 0.1, 0.2, 0.3, 0.5, 0.7, 1,
                                  2,    3,    4,    5,    8,    10,  16,  24,  32,  64};

static ViewRecord g_view = {nullptr, 1.0};

// The reduced picture of the last paint, so that a repaint does not filter the whole photo again.
struct ScaledCache {
  Surface picture;
  HBITMAP source;
  int width, height;
  double zoom;
  uint32_t samples;
};
static ScaledCache g_cache;

ViewRecord* view_Record() { return &g_view; }

void view_Reset(HWND workspace) {
  g_view = ViewRecord{};
  g_view.workspace = workspace;
  g_view.zoom = 1.0;
}

static double limit(double zoom) { return std::clamp(zoom, kMinZoom, kMaxZoom); }

static double current_zoom() { return g_view.zoom < 0.0001 ? 1.0 : g_view.zoom; }

double view_NextZoom(double zoom, int mode, double value) {
  double next = zoom;
  if (mode == 1) {
    for (double p : kPresets) {
      if (p > zoom * 1.001) {
        next = p;
        break;
      }
    }
  } else if (mode == 2) {
    for (double p : kPresets) {
      if (p < zoom * 0.999) next = p;
    }
  } else if (mode == 3) {
    next = value;
  } else {
    next = 1.0;
  }
  return limit(next);
}

static void show_zoom(double zoom) {
  g_view.zoom = zoom;
  view_Paint(nullptr, 2);
  HWND bar = app_State()->status_bar;
  if (bar) {
    InvalidateRect(bar, nullptr, FALSE);
    UpdateWindow(bar);
  }
}

int view_Zoom(int mode, int, double value) {
  const double old = current_zoom();
  const double next = view_NextZoom(old, mode, value);
  if (next / old < 1.01 && old / next < 1.01) return 0;
  show_zoom(next);
  return next > old ? 1 : -1;
}

double view_FitZoom(int w, int h, int cw, int ch, bool preset) {
  if (w <= 0 || h <= 0) return 1.0;
  const int margin = preset ? 48 : 32;
  double f = std::min(std::abs(cw - margin) / double(w), std::abs(ch - margin) / double(h));
  if (preset) {
    double best = -1;
    for (double p : kPresets) {
      if (p <= f) best = p;
    }
    if (best > 0) f = best;
  }
  return limit(f);
}

static int fit(bool preset) {
  Surface* image = &app_Session()->display;
  RECT client;
  if (!g_view.workspace || !surface_check(image) || !GetClientRect(g_view.workspace, &client)) return 0;
  const double old = current_zoom();
  const double next = view_FitZoom(image->width, image->height, client.right, client.bottom, preset);
  const double band = preset ? 1.1 : 1.01;
  if (next / old < band && old / next < band) return 0;
  show_zoom(next);
  return 1;
}

int view_FitPreset() { return fit(true); }

int view_Fit() { return fit(false); }

int view_Paint(const RECT* rect, int flags) {
  if (!g_view.workspace) return 0;
  if (flags == 2) {
    InvalidateRect(g_view.workspace, rect, TRUE);
    UpdateWindow(g_view.workspace);
  } else if (flags == 1) {
    InvalidateRect(g_view.workspace, rect, FALSE);
  }
  return 1;
}

static void draw_empty(HDC dc, const RECT& client) {
  const wchar_t* text = L"No Image To Display";
  HFONT font = font_Get(kFontBoldHeading);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  wchar_t shown[kLangDestChars];
  lang_Translate(shown, text);
  SIZE size = {};
  GetTextExtentPoint32W(dc, shown, lstrlenW(shown), &size);
  const int cx = (client.left + client.right) / 2, cy = (client.top + client.bottom) / 2;
  const int hx = size.cx / 2 + 16, hy = size.cy / 2 + 10;
  HBRUSH box = CreateSolidBrush(RGB(0x70, 0x84, 0x9C));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0xB0, 0xC7, 0xE0));
  HGDIOBJ old_brush = SelectObject(dc, box), old_pen = SelectObject(dc, pen);
  RoundRect(dc, cx - hx, cy - hy, cx + hx, cy + hy, 16, 16);
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(box);
  DeleteObject(pen);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(255, 255, 255));
  RECT r = {cx - 100, cy - 20, cx + 100, cy + 20};
  DrawTextW(dc, shown, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (old) SelectObject(dc, old);
}

// A checksum of a grid of the image's pixels: a re-render into the same Surface changes it.
static uint32_t sample_image(Surface* image) {
  const uint32_t* px = surface_lock(image);
  if (!px) return 0;
  uint32_t sum = 2166136261u;
  for (int j = 0; j < 64; ++j) {
    const int y = int(int64_t(image->height - 1) * j / 63);
    for (int i = 0; i < 64; ++i) {
      const int x = int(int64_t(image->width - 1) * i / 63);
      sum = (sum ^ px[size_t(y) * image->pitch + x]) * 16777619u;
    }
  }
  surface_unlock(image);
  return sum;
}

// The image reduced to w x h with GDI's smoothing filter, made again only when the image or the
// zoom changed. Null when it cannot be made.
static Surface* scaled(Surface* image, int w, int h, double zoom) {
  const uint32_t samples = sample_image(image);
  if (g_cache.picture.kind && g_cache.source == image->bitmap && g_cache.width == w && g_cache.height == h &&
      g_cache.zoom == zoom && g_cache.samples == samples) {
    return &g_cache.picture;
  }
  if (g_cache.picture.kind) surface_destroy(&g_cache.picture);
  g_cache = ScaledCache{};
  if (!surface_create(&g_cache.picture, w, h, kCreateExact)) return nullptr;
  HDC dc = nullptr;
  surface_get_dc(&g_cache.picture, &dc);
  if (!dc) return nullptr;
  SetStretchBltMode(dc, HALFTONE);
  SetBrushOrgEx(dc, 0, 0, nullptr);
  const int ok = blit_to_dc(dc, 0, 0, w - 1, h - 1, image, 0, 0, image->width - 1, image->height - 1);
  surface_release_dc(&g_cache.picture, &dc);
  if (!ok) {
    surface_destroy(&g_cache.picture);
    g_cache = ScaledCache{};
    return nullptr;
  }
  g_cache.source = image->bitmap;
  g_cache.width = w;
  g_cache.height = h;
  g_cache.zoom = zoom;
  g_cache.samples = samples;
  return &g_cache.picture;
}

static void paint(HWND wnd) {
  PAINTSTRUCT ps;
  HDC screen = BeginPaint(wnd, &ps);
  RECT client;
  GetClientRect(wnd, &client);
  const int cw = client.right, ch = client.bottom;
  HDC dc = cw > 0 && ch > 0 ? CreateCompatibleDC(screen) : nullptr;
  HBITMAP back = dc ? CreateCompatibleBitmap(screen, cw, ch) : nullptr;
  if (!back) {
    if (dc) DeleteDC(dc);
    EndPaint(wnd, &ps);
    return;
  }
  HGDIOBJ old = SelectObject(dc, back);
  HBRUSH brush = CreateSolidBrush(kBackground);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  Surface* image = &app_Session()->display;
  if (surface_check(image)) {
    const double zoom = current_zoom();
    const int w = std::max(1, int(image->width * zoom)), h = std::max(1, int(image->height * zoom));
    const int x = (cw - w) / 2, y = (ch - h) / 2;
    Surface* reduced = zoom < 0.99 ? scaled(image, w, h, zoom) : nullptr;
    if (reduced) {
      blit_to_dc(dc, x, y, x + w - 1, y + h - 1, reduced, 0, 0, w - 1, h - 1);
    } else {
      SetStretchBltMode(dc, COLORONCOLOR);
      blit_to_dc(dc, x, y, x + w - 1, y + h - 1, image, 0, 0, image->width - 1, image->height - 1);
    }
  } else {
    draw_empty(dc, client);
  }
  BitBlt(screen, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
         ps.rcPaint.bottom - ps.rcPaint.top, dc, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
  SelectObject(dc, old);
  DeleteObject(back);
  DeleteDC(dc);
  EndPaint(wnd, &ps);
}

LRESULT CALLBACK view_WorkspaceProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT:
      paint(wnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      InvalidateRect(wnd, nullptr, FALSE);
      return 0;
    case WM_RBUTTONUP:
      app_PopupMenu(IDM_IMAGE);
      return 0;
  }
  return DefWindowProcW(wnd, msg, wp, lp);
}
