// Rectangle helpers; see rect.h.
#include "negora/toolkit/rect.h"

#include <cstdint>
#include <utility>

RECT rect_Make(int x0, int y0, int x1, int y1) {
  RECT r = {x0, y0, x1, y1};
  rect_Order(&r);
  return r;
}

void rect_Order(RECT* r) {
  if (r->left > r->right) std::swap(r->left, r->right);
  if (r->top > r->bottom) std::swap(r->top, r->bottom);
}

void rect_Move(RECT* r, int dx, int dy) {
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
}

void rect_Grow(RECT* r, int dx, int dy) {
  rect_Order(r);
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
}

static bool is_empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT rect_Union(const RECT& a, const RECT& b) {
  if (is_empty(a)) return b;
  if (is_empty(b)) return a;
  return RECT{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top, a.right > b.right ? a.right : b.right,
              a.bottom > b.bottom ? a.bottom : b.bottom};
}

RECT rect_Fit(const RECT& area, int width, int height) {
  const int64_t aw = int64_t(area.right) - area.left, ah = int64_t(area.bottom) - area.top;
  const LONG cx = LONG(area.left + aw / 2), cy = LONG(area.top + ah / 2);
  if (width <= 0 || height <= 0 || aw <= 0 || ah <= 0) return RECT{cx, cy, cx, cy};
  // The side that limits takes the area's whole length; the other follows the proportions.
  int64_t w = aw, h = ah;
  if (aw * height <= ah * width) {
    h = aw * height / width;
  } else {
    w = ah * width / height;
  }
  const LONG x = LONG(area.left + (aw - w) / 2), y = LONG(area.top + (ah - h) / 2);
  return RECT{x, y, LONG(x + w), LONG(y + h)};
}
