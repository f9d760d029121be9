// The curve editor control (see curvectl.h). Each window keeps only its drawing Surfaces and the point
// dragged in each curve; the curves themselves are the parent's curve set, fetched afresh for every
// press, move and redraw, so that a reset or a mask change elsewhere shows at the next message.
//
// The picture is drawn supersampled (three times the client size at 96 dots per inch, less where
// the screen is finer) and reduced with the high-quality filter: the curves, points and rings come
// out smooth without the drawing calls having to be sub-pixel exact. Strokes and points subtract
// their colour from the light background, so each curve shows in its own colour and crossings mix.
// Both Surfaces, the supersampled one and the reduced picture, stay from one redraw to the next: a
// fresh 900 x 900 Surface costs about 10 ms of page faults, more than the whole drawing.
#include "negora/app/tools/curvectl.h"

#include <cmath>
#include <cstdlib>
#include <cwchar>

#include "negora/engine/blit.h"
#include "negora/engine/draw.h"
#include "negora/engine/pixel.h"
#include "negora/engine/stretch.h"
#include "negora/toolkit/ui.h"

constexpr int kNoPoint = -1;
constexpr int kSmallestSide = 4;   // client sides below this ignore presses and draw nothing
constexpr int kGrabRadius96 = 12;  // curve units at 96 dots per inch
constexpr int kSupersamplingDpi = 288;
constexpr int kMaxSupersampling = 3;
constexpr int kTipChars = 96;
constexpr wchar_t kTipFormat[] = L"Fn (%i) = %i\nL-click to set points, R-click to remove";

constexpr uint32_t kDiagonalColour = 0xB0664400;
constexpr uint32_t kBorderColour = 0xE0004466;
constexpr uint32_t kAxisColour = 0xA0880000;
constexpr uint32_t kGridColour = 0xC0004466;
constexpr uint32_t kRingColour = 0x000000;
// Subtracted from the background: what is left is the curve's own colour. Curve 3 (the single
// curve) takes everything away and shows black.
constexpr uint32_t kStrokeColours[4] = {0xFFFF00, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
constexpr uint32_t kMaskBits[3] = {kCurveMaskBlue, kCurveMaskGreen, kCurveMaskRed};

struct CurveControl {
  Surface work;     // the supersampled drawing
  Surface picture;  // the drawing reduced to the client size, what the window shows
  int press_w;      // client size at the last button press
  int press_h;
  int dragged[4];  // index of the dragged point of each curve, kNoPoint for none
};

// --- helpers ----------------------------------------------------------------------------------------

static CurveControl* control_of(HWND wnd) {
  return reinterpret_cast<CurveControl*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
}

// The parent's curve set, or null when it has none or the record is not valid.
static CurveSet* fetch_set(HWND wnd) {
  CurveSetRequest request = {nullptr};
  SendMessageW(GetParent(wnd), UM_GETCURVESET, 0, reinterpret_cast<LPARAM>(&request));
  return curve_Check(request.set) ? request.set : nullptr;
}

static void notify(HWND wnd, WORD code) {
  SendMessageW(GetParent(wnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(wnd), code), reinterpret_cast<LPARAM>(wnd));
}

static void client_size(HWND wnd, int* w, int* h) {
  RECT r = {};
  GetClientRect(wnd, &r);
  *w = r.right - r.left;
  *h = r.bottom - r.top;
}

static int clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// A length given in thirds of a supersampled pixel at 96 dots per inch, on this screen. The third
// is taken after scaling, so that the thin stroke keeps a width at fine resolutions.
static int scaled_thirds(int thirds) { return ui_Scale(thirds) / 3; }

// The curves a press or a picture deals with: blue, green and red for kind 23, curve 3 alone for
// kind 19, none for other kinds. Returns the number written to curves.
static int curves_of(const CurveSet* set, int curves[3]) {
  if (set->kind == kCurveKindRgb) {
    curves[0] = 0;
    curves[1] = 1;
    curves[2] = 2;
    return 3;
  }
  if (set->kind == kCurveKindSingle) {
    curves[0] = 3;
    return 1;
  }
  return 0;
}

// Whether the editor changes curve c: its mask bit for the three colour curves; the single curve
// has no bit and is always edited.
static bool curve_edited(const CurveSet* set, int c) { return c == 3 || (set->channel_mask & kMaskBits[c]) != 0; }

// --- editing ----------------------------------------------------------------------------------------

// One curve's share of a button press at (cx, cy): grab, remove or add a point.
static void press_curve(CurveSet* set, int c, int cx, int cy, bool left, int grab, CurveControl* state) {
  CurvePoint* p = set->points[c];
  int& n = set->counts[c];
  int found = kNoPoint;
  for (int i = 0; i < n; ++i) {
    const double dx = double(p[i].x) - cx, dy = double(p[i].y) - cy;
    if (int(std::sqrt(dx * dx + dy * dy)) < grab) {
      found = i;
      break;
    }
  }
  state->dragged[c] = kNoPoint;
  if (found != kNoPoint) {
    if (left) {
      state->dragged[c] = found;
    } else if (n > kCurveMinPoints && found != 0 && found != n - 1) {
      for (int i = found; i + 1 < n; ++i) p[i] = p[i + 1];
      --n;
    }
    return;
  }
  // A new point goes just before the last stored one, which keeps the end points at the ends.
  if (n < kCurveMaxPoints) {
    p[n] = p[n - 1];
    p[n - 1] = CurvePoint{cx, cy};
    state->dragged[c] = n - 1;
    ++n;
  }
}

static void on_button_down(HWND wnd, LPARAM lp, bool left) {
  CurveControl* state = control_of(wnd);
  if (!state) return;
  client_size(wnd, &state->press_w, &state->press_h);
  if (state->press_w < kSmallestSide || state->press_h < kSmallestSide) return;
  SetCapture(wnd);
  CurveSet* set = fetch_set(wnd);
  if (!set) return;
  int cx = 0, cy = 0;
  curvectl_ToCurve(short(LOWORD(lp)), short(HIWORD(lp)), state->press_w, state->press_h, &cx, &cy);
  // A press lands outside the client area only while the mouse is captured (the other button
  // held); a point added there still keeps to the curve range.
  cx = clamp255(cx);
  cy = clamp255(cy);
  const int grab = kGrabRadius96 * ui_Dpi() / 96;
  int curves[3];
  const int count = curves_of(set, curves);
  for (int k = 0; k < count; ++k) {
    if (curve_edited(set, curves[k])) press_curve(set, curves[k], cx, cy, left, grab, state);
  }
  PostMessageW(wnd, kCurveRedrawMessage, 0, 0);
  notify(wnd, kCurveNotifyEditing);
}

static void on_mouse_move(HWND wnd, WPARAM wp, LPARAM lp) {
  CurveControl* state = control_of(wnd);
  int w = 0, h = 0;
  client_size(wnd, &w, &h);
  if (!state || w < kSmallestSide || h < kSmallestSide) return;
  int cx = 0, cy = 0;
  curvectl_ToCurve(short(LOWORD(lp)), short(HIWORD(lp)), w, h, &cx, &cy);
  wchar_t tip[kTipChars];
  _snwprintf(tip, kTipChars, kTipFormat, cx, cy);
  tip[kTipChars - 1] = 0;
  SendMessageW(GetParent(wnd), UM_SHOWTIP, 0, reinterpret_cast<LPARAM>(tip));

  if (!(wp & MK_LBUTTON)) return;
  CurveSet* set = fetch_set(wnd);
  if (!set) return;
  const CurvePoint to = {clamp255(cx), clamp255(cy)};
  for (int c = 0; c < 4; ++c) {
    if (state->dragged[c] >= 0 && state->dragged[c] < set->counts[c]) set->points[c][state->dragged[c]] = to;
  }
  // The end points stay at the ends whatever was dragged: only their height can change.
  for (int c = 0; c < 4; ++c) {
    set->points[c][0].x = 0;
    set->points[c][set->counts[c] - 1].x = 255;
  }
  PostMessageW(wnd, kCurveRedrawMessage, 0, 0);
  notify(wnd, kCurveNotifyEditing);
}

static void on_button_up(HWND wnd) {
  CurveControl* state = control_of(wnd);
  ReleaseCapture();
  if (state) {
    for (int& d : state->dragged) d = kNoPoint;
  }
  notify(wnd, kCurveNotifyChanged);
}

// --- picture ----------------------------------------------------------------------------------------

// Makes the Surface w x h unless it already is. Its pixels are left as they were.
static bool ensure_surface(Surface* s, int w, int h) {
  if (s->kind && s->width == w && s->height == h) return true;
  surface_destroy(s);
  *s = Surface{};
  return surface_create(s, w, h, kCreateExact) != 0;
}

static uint32_t button_face() {
  const COLORREF c = GetSysColor(COLOR_BTNFACE);
  return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

// Background, diagonal, frame and grid over the whole W x H Surface (locked by the caller).
static void draw_grid(Surface* s) {
  const int w = s->width, h = s->height;
  fill_rect_alpha(s, 0, 0, w - 1, h - 1, button_face(), 0);
  draw_line_alpha(s, 0, h - 1, w - 1, 0, kDiagonalColour, 0);
  draw_line_alpha(s, 0, 0, w - 1, 0, kBorderColour, 0);
  draw_line_alpha(s, w - 1, 0, w - 1, h - 1, kBorderColour, 0);
  draw_line_alpha(s, 1, 0, 1, h - 1, kAxisColour, 0);
  draw_line_alpha(s, 0, h - 2, w - 1, h - 2, kAxisColour, 0);
  for (int q = 1; q <= 3; ++q) {
    draw_line_alpha(s, w * q / 4, 0, w * q / 4, h - 1, kGridColour, 0);
    draw_line_alpha(s, 0, h * q / 4, w - 1, h * q / 4, kGridColour, 0);
  }
}

// The curve through its 256 samples, the column of sample n at (n (W - 1) + 127) / 255.
static void stroke_curve(Surface* s, Path* path, CurveSet* set, int c, int width) {
  const int w = s->width, h = s->height;
  path->count = 0;
  static const auto kSamplesAt = [] {
    struct Samples {
      double x[256];
    } samples;
    for (int n = 0; n < 256; ++n) samples.x[n] = n;
    return samples;
  }();
  double values[256];
  curve_EvaluateRising(set, c, kSamplesAt.x, 256, values);
  for (int n = 0; n < 256; ++n) {
    path_add(path, (n * (w - 1) + 127) / 255, int((255 - values[n]) * (h - 1) / 255 + 0.5));
  }
  path_stroke_smooth(s, path, width, kStrokeColours[c]);
}

// The curve's points as subtracted discs; the dragged one also gets a black ring. The Surface is
// locked by the caller.
static void draw_points(Surface* s, const CurveSet* set, int c, int radius, int dragged, int ring_radius,
                        int ring_width) {
  const int w = s->width, h = s->height;
  for (int i = 0; i < set->counts[c]; ++i) {
    const int x = (w - 1) * set->points[c][i].x / 255, y = (255 - set->points[c][i].y) * (h - 1) / 255;
    fill_ellipse_rop(s, x - radius, y - radius, x + radius, y + radius, kStrokeColours[c], kStrokeColours[c], kRopSub);
    if (i == dragged) {
      draw_ellipse_smooth(s, x - ring_radius, y - ring_radius, x + ring_radius, y + ring_radius, ring_width,
                          kRingColour);
    }
  }
}

static void redraw(HWND wnd) {
  CurveControl* state = control_of(wnd);
  CurveSet* set = fetch_set(wnd);
  int w = 0, h = 0;
  client_size(wnd, &w, &h);
  if (!state || !set || w < kSmallestSide || h < kSmallestSide) return;
  const int s = curvectl_Supersampling(ui_Dpi());
  Surface* work = &state->work;
  if (!ensure_surface(work, w * s, h * s) || !surface_lock(work)) return;
  draw_grid(work);
  surface_unlock(work);

  int curves[3];
  const int count = curves_of(set, curves);
  Path path = {};
  if (count && path_reset(&path)) {
    for (int k = 0; k < count; ++k) {
      const int c = curves[k];
      stroke_curve(work, &path, set, c, curve_edited(set, c) ? ui_Scale(2 * s) : scaled_thirds(2 * s));
    }
  }
  path_free(&path);
  if (surface_lock(work)) {
    for (int k = 0; k < count; ++k) {
      const int c = curves[k];
      const int radius = scaled_thirds((curve_edited(set, c) ? 10 : 6) * s);
      draw_points(work, set, c, radius, state->dragged[c], ui_Scale(7 * s), scaled_thirds(2 * s));
    }
    surface_unlock(work);
  }

  // The high-quality reduction of surface_resize, into the kept picture.
  if (!ensure_surface(&state->picture, w, h)) return;
  stretch_copy(&state->picture, 0, 0, w - 1, h - 1, work, 0, 0, work->width - 1, work->height - 1, kFlagHighQuality);
  InvalidateRect(wnd, nullptr, FALSE);
  UpdateWindow(wnd);
}

static void on_paint(HWND wnd) {
  CurveControl* state = control_of(wnd);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(wnd, &ps);
  if (state && state->picture.kind) {
    RECT r = ps.rcPaint;
    if (IsRectEmpty(&r)) GetClientRect(wnd, &r);
    // After a size change and before the next redraw the picture may be smaller than the window.
    if (r.right > state->picture.width) r.right = state->picture.width;
    if (r.bottom > state->picture.height) r.bottom = state->picture.height;
    if (r.left < r.right && r.top < r.bottom) {
      blit_to_dc(dc, r.left, r.top, r.right - 1, r.bottom - 1, &state->picture, r.left, r.top, r.right - 1,
                 r.bottom - 1);
    }
  }
  EndPaint(wnd, &ps);
}

// --- window procedure -------------------------------------------------------------------------------

static LRESULT on_create(HWND wnd) {
  CurveControl* state = static_cast<CurveControl*>(calloc(1, sizeof(CurveControl)));
  if (!state) return -1;
  for (int& d : state->dragged) d = kNoPoint;
  SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
  PostMessageW(wnd, kCurveRedrawMessage, 0, 0);
  return 0;
}

static void on_destroy(HWND wnd) {
  CurveControl* state = control_of(wnd);
  if (!state) return;
  SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
  surface_destroy(&state->picture);
  surface_destroy(&state->work);
  free(state);
}

static LRESULT CALLBACK control_proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      return on_create(wnd);
    case WM_DESTROY:
      on_destroy(wnd);
      return 0;
    case WM_LBUTTONDOWN:
      on_button_down(wnd, lp, true);
      return 0;
    case WM_RBUTTONDOWN:
      on_button_down(wnd, lp, false);
      return 0;
    case WM_MOUSEMOVE:
      on_mouse_move(wnd, wp, lp);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      on_button_up(wnd);
      return 0;
    case UM_CURVESCHANGED:
      redraw(wnd);
      notify(wnd, kCurveNotifyChanged);
      return 0;
    case kCurveRedrawMessage:
      redraw(wnd);
      return 0;
    case WM_PAINT:
      on_paint(wnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
  }
  return DefWindowProcW(wnd, msg, wp, lp);
}

// --- public -----------------------------------------------------------------------------------------

int curvectl_Register(HINSTANCE instance, HCURSOR cursor) {
  WNDCLASSW wc = {};
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = control_proc;
  wc.hInstance = instance;
  wc.hCursor = cursor;
  wc.lpszClassName = kCurveControlClass;
  return RegisterClassW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

int curve_Bind(HWND control, CurveSet* set) {
  if (!set) return 0;
  if (!curve_Check(set) || set->kind != kCurveKindRgb) {
    *set = CurveSet{};
    curve_Reset(set);
  }
  set->magic = kCurveMagic;
  set->window = control;
  set->kind = kCurveKindRgb;
  curve_Check(set);
  if (control && IsWindow(control)) PostMessageW(control, UM_CURVESCHANGED, 0, 0);
  return 1;
}

void curvectl_ToCurve(int x, int y, int w, int h, int* cx, int* cy) {
  *cx = w > 0 ? x * 255 / w : 0;
  *cy = h > 0 ? 255 - y * 255 / h : 255;
}

int curvectl_Supersampling(int dpi) {
  const int s = dpi > 0 ? kSupersamplingDpi / dpi : kMaxSupersampling;
  return s < 1 ? 1 : s > kMaxSupersampling ? kMaxSupersampling : s;
}

const Surface* curvectl_PictureForTest(HWND control) {
  CurveControl* state = control_of(control);
  return state && state->picture.kind ? &state->picture : nullptr;
}
