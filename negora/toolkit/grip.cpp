// The size grip and the sizing rules; see grip.h.
#include "negora/toolkit/grip.h"

#include <algorithm>

#include "negora/engine/draw.h"
#include "negora/toolkit/ui.h"
#include "shared/dpi.h"

constexpr uint32_t kGripColour = 0x00002040;  // opaque (0, 32, 64)

void grip_Squares(const RECT& area, int dpi, RECT squares[kGripSquares]) {
  const int size = dpi_Scale(2, dpi), pitch = dpi_Scale(3, dpi);
  const int right = area.right - dpi_Scale(4, dpi), bottom = area.bottom - dpi_Scale(10, dpi);
  int n = 0;
  for (int row = 0; row < 3; ++row) {
    const int row_bottom = bottom - (2 - row) * pitch;
    for (int k = 0; k <= row; ++k) {
      const int square_right = right - k * pitch;
      squares[n++] = RECT{square_right - size, row_bottom - size, square_right, row_bottom};
    }
  }
}

void grip_DrawDc(HDC dc, const RECT& area) {
  RECT squares[kGripSquares];
  grip_Squares(area, ui_Dpi(), squares);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  for (const RECT& r : squares) FillRect(dc, &r, black);
}

int grip_DrawSurface(Surface* surface, const RECT& area) {
  if (!surface_lock(surface)) return 0;
  RECT squares[kGripSquares];
  grip_Squares(area, ui_Dpi(), squares);
  for (const RECT& r : squares) fill_rect(surface, r.left, r.top, r.right, r.bottom, kGripColour, kDrawExclusive);
  surface_unlock(surface);
  return 1;
}

// --- sizing rules of the program's resizable windows -------------------------------------------------

void grip_LimitSizing(RECT* r, WPARAM edge, int frame_w, int frame_h, int min_client) {
  frame_w = std::clamp(frame_w, 0, 32);
  frame_h = std::clamp(frame_h, 0, 96);
  const bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
  const bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
  const bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
  const bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
  if (top && r->top > r->bottom - frame_h - min_client) r->top = r->bottom - frame_h - min_client;
  if (bottom && r->bottom < r->top + frame_h + min_client) r->bottom = r->top + frame_h + min_client;
  if (left && r->left > r->right - frame_w - min_client) r->left = r->right - frame_w - min_client;
  if (right && r->right < r->left + frame_w + min_client) r->right = r->left + frame_w + min_client;
}

bool grip_InSizeCorner(HWND wnd, LPARAM lp, int side) {
  POINT p = {short(LOWORD(lp)), short(HIWORD(lp))};
  ScreenToClient(wnd, &p);
  RECT client;
  GetClientRect(wnd, &client);
  return !IsZoomed(wnd) && p.x >= client.right - side && p.x < client.right && p.y >= client.bottom - side &&
         p.y < client.bottom;
}

void grip_LimitWindowSizing(HWND wnd, WPARAM edge, RECT* r, int minClient) {
  RECT window, client;
  GetWindowRect(wnd, &window);
  GetClientRect(wnd, &client);
  grip_LimitSizing(r, edge, (window.right - window.left) - client.right, (window.bottom - window.top) - client.bottom,
                   minClient);
}
