// The size grip; see grip.h.
#include "negora/toolkit/grip.h"

#include "negora/engine/draw.h"
#include "negora/toolkit/ui.h"

constexpr uint32_t kGripColour = 0x00002040;  // opaque (0, 32, 64)

void grip_Squares(const RECT& area, int dpi, RECT squares[kGripSquares]) {
  const int size = ui_ScaleAt(2, dpi), pitch = ui_ScaleAt(3, dpi);
  const int right = area.right - ui_ScaleAt(4, dpi), bottom = area.bottom - ui_ScaleAt(10, dpi);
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
