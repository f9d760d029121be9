// Image buttons; see imgbtn.h. A fixed table of subclassed buttons, each with its theme data and its
// own window procedure, and one scratch Surface that every paint composes in. A paint asks the parent
// for the picture, then either draws the whole button itself (parent background, themed face, picture)
// and copies it to the screen in one go, or, without usable theme data, lets the button paint itself
// and puts the picture over what it painted. The button's caption is never drawn by the themed path:
// an image button shows its picture only.
#include "negora/toolkit/imgbtn.h"

#include <algorithm>

#include "negora/engine/blit.h"
#include "negora/toolkit/theme.h"
#include "negora/toolkit/ui.h"
#include "shared/lang.h"

constexpr int kPushButtonPart = 1;        // BP_PUSHBUTTON
constexpr int kScratchSide96 = 256;       // the scratch Surface's least side, scaled with the screen
constexpr int32_t kDisabledThemed = 187;  // extra transparency of the picture on a disabled button
constexpr int32_t kDisabledPlain = 204;   // the same over the system's own (flatter) disabled face

struct ImageButton {
  HWND window;  // null: a free slot
  HTHEME theme;
  WNDPROC own_proc;
};

static ImageButton g_buttons[kImageButtonSlots];
static Surface g_scratch;

// ---- the table -------------------------------------------------------------------------------------

static void close_theme(ImageButton* b) {
  const ThemeFunctions* f = theme_Functions();
  if (b->theme && f) f->close_theme_data(b->theme);
  b->theme = nullptr;
}

static bool any_attached() {
  for (const ImageButton& b : g_buttons)
    if (b.window) return true;
  return false;
}

static void free_scratch_when_unused() {
  if (g_scratch.kind && !any_attached()) {
    surface_destroy(&g_scratch);
    g_scratch = Surface{};
  }
}

// Slots whose window is gone (destroyed without its destroy message reaching us, for instance under
// a later subclass) are freed; their procedure cannot be put back, there is no window left.
static void purge() {
  for (ImageButton& b : g_buttons) {
    if (b.window && !IsWindow(b.window)) {
      close_theme(&b);
      b = ImageButton{};
    }
  }
  free_scratch_when_unused();
}

static ImageButton* find(HWND button) {
  if (!button) return nullptr;
  for (ImageButton& b : g_buttons)
    if (b.window == button) return &b;
  return nullptr;
}

static ImageButton* free_slot() {
  for (ImageButton& b : g_buttons)
    if (!b.window) return &b;
  return nullptr;
}

// ---- painting ------------------------------------------------------------------------------------

// The scratch Surface holds at least the whole button and never less than 256 x 256 (scaled), so
// that buttons of ordinary sizes share it without recreating it. False when it cannot be made.
static bool ensure_scratch(int width, int height) {
  const int side = ui_Scale(kScratchSide96);
  if (g_scratch.kind && g_scratch.width >= width && g_scratch.height >= height) return true;
  if (g_scratch.kind) surface_destroy(&g_scratch);
  g_scratch = Surface{};
  if (surface_create(&g_scratch, std::max(width, side), std::max(height, side), kCreateExact) == kCreated) return true;
  if (g_scratch.kind) surface_destroy(&g_scratch);
  g_scratch = Surface{};
  return false;
}

static bool has_picture(const ButtonPicture& p) { return p.picture && p.width > 0 && p.height > 0; }

// Each input of the state rule is asked only when the rule still needs it: under Wine the pointer's
// position is a round trip to the display (about 0.2 ms), the focus and the key state trips to the
// server, and every paint asks.
static int current_state(HWND button) {
  if (!IsWindowEnabled(button)) return imgbtn_State(false, false, false, false);
  POINT pt;
  RECT r;
  if (GetCursorPos(&pt) && GetWindowRect(button, &r) && PtInRect(&r, pt)) {
    return imgbtn_State(true, true, GetKeyState(VK_LBUTTON) < 0, false);
  }
  return imgbtn_State(true, false, false, GetFocus() == button);
}

// The picture onto the scratch Surface with its top-left corner at (x, y), width x height pixels.
static void draw_picture(const ButtonPicture& p, int x, int y, int width, int height, int32_t rop, int32_t disabled,
                         bool enabled) {
  Surface* src = p.picture;
  const int32_t sx1 = p.x + p.width - 1, sy1 = p.y + p.height - 1;
  const int32_t dx1 = x + width - 1, dy1 = y + height - 1;
  if (p.mode == kButtonCombine) {
    if (enabled) {
      blit_rop(&g_scratch, x, y, dx1, dy1, src, p.x, p.y, sx1, sy1, rop, 0);
    } else {
      blit_layer(&g_scratch, x, y, dx1, dy1, src, p.x, p.y, sx1, sy1, disabled, rop, 0);
    }
  } else if (enabled) {
    blit_alpha(&g_scratch, x, y, dx1, dy1, src, p.x, p.y, sx1, sy1, 0);
  } else {
    blit_layer(&g_scratch, x, y, dx1, dy1, src, p.x, p.y, sx1, sy1, disabled, kRopCopy, 0);
  }
}

// Parent background, themed face and the scaled picture on the scratch Surface; false when the theme
// could not draw (the scratch then holds nothing useful).
static bool compose_themed(HWND button, HTHEME theme, const RECT& client, int state, const ButtonPicture& p) {
  const ThemeFunctions* f = theme_Functions();
  if (!theme || !f) return false;
  HDC dc = nullptr;
  if (!surface_get_dc(&g_scratch, &dc) || !dc) return false;
  const bool drawn = SUCCEEDED(f->draw_theme_parent_background(button, dc, &client)) &&
                     SUCCEEDED(f->draw_theme_background(theme, dc, kPushButtonPart, state, &client, nullptr));
  surface_release_dc(&g_scratch, &dc);
  if (!drawn) return false;
  if (has_picture(p)) {
    const int w = ui_Scale(p.width), h = ui_Scale(p.height);
    draw_picture(p, (client.right - w) / 2, (client.bottom - h) / 2, w, h, kRopMul, kDisabledThemed,
                 state != kButtonDisabled);
  }
  return true;
}

// The unscaled picture over what the button painted on dc: the pixels under the centred picture
// (inside the client area) go through the scratch Surface and back.
static void overlay_plain(HDC dc, const RECT& client, int state, const ButtonPicture& p) {
  const int px = (client.right - p.width) / 2, py = (client.bottom - p.height) / 2;
  RECT area = {px, py, px + p.width, py + p.height};
  if (!IntersectRect(&area, &area, &client)) return;
  const int w = area.right - area.left, h = area.bottom - area.top;
  HDC sdc = nullptr;
  if (!surface_get_dc(&g_scratch, &sdc) || !sdc) return;
  const bool taken = BitBlt(sdc, 0, 0, w, h, dc, area.left, area.top, SRCCOPY) != 0;
  surface_release_dc(&g_scratch, &sdc);
  if (!taken) return;
  // GDI leaves the fourth byte undefined; the screen is opaque.
  if (uint32_t* px0 = surface_lock(&g_scratch)) {
    for (int y = 0; y < h; ++y) {
      uint32_t* row = px0 + size_t(y) * g_scratch.pitch;
      for (int x = 0; x < w; ++x) row[x] &= 0x00FFFFFF;
    }
    surface_unlock(&g_scratch);
  }
  draw_picture(p, px - area.left, py - area.top, p.width, p.height, kRopDec, kDisabledPlain, state != kButtonDisabled);
  blit_to_dc(dc, area.left, area.top, area.right - 1, area.bottom - 1, &g_scratch, 0, 0, w - 1, h - 1);
}

// A paint of the button (wParam: a device context to paint into instead of the window's).
static LRESULT on_paint(HWND button, WNDPROC own, WPARAM wp, LPARAM lp) {
  ButtonPicture picture = {};
  SendMessageW(GetParent(button), UM_BUTTONPICTURE, WPARAM(GetDlgCtrlID(button)), reinterpret_cast<LPARAM>(&picture));
  // The parent may have detached the button while answering: then it paints as a plain button.
  const ImageButton* b = find(button);
  if (!b) return CallWindowProcW(own, button, WM_PAINT, wp, lp);
  RECT client;
  GetClientRect(button, &client);
  // Without a scratch Surface the button keeps its system look until a later paint gets one.
  if (client.right <= 0 || client.bottom <= 0 || !ensure_scratch(client.right, client.bottom)) {
    return CallWindowProcW(own, button, WM_PAINT, wp, lp);
  }
  const int state = current_state(button);
  if (compose_themed(button, b->theme, client, state, picture)) {
    PAINTSTRUCT ps;
    HDC dc = wp ? reinterpret_cast<HDC>(wp) : BeginPaint(button, &ps);
    if (dc)
      blit_to_dc(dc, 0, 0, client.right - 1, client.bottom - 1, &g_scratch, 0, 0, client.right - 1, client.bottom - 1);
    if (!wp) EndPaint(button, &ps);
    return 0;
  }
  // The button paints (and validates) itself first; the picture goes over the result.
  const LRESULT result = CallWindowProcW(own, button, WM_PAINT, wp, lp);
  if (!has_picture(picture)) return result;
  HDC dc = wp ? reinterpret_cast<HDC>(wp) : GetDC(button);
  if (dc) {
    overlay_plain(dc, client, state, picture);
    if (!wp) ReleaseDC(button, dc);
  }
  return result;
}

static LRESULT on_destroy(HWND button, WNDPROC own, WPARAM wp, LPARAM lp) {
  const LRESULT result = CallWindowProcW(own, button, WM_DESTROY, wp, lp);
  imgbtn_Detach(button);
  return result;
}

static LRESULT on_enable(HWND button, WNDPROC own, WPARAM wp, LPARAM lp) {
  InvalidateRect(button, nullptr, FALSE);
  return CallWindowProcW(own, button, WM_ENABLE, wp, lp);
}

static LRESULT on_mouse_move(HWND button, WNDPROC own, WPARAM wp, LPARAM lp) {
  const LRESULT result = CallWindowProcW(own, button, WM_MOUSEMOVE, wp, lp);
  SendMessageW(GetParent(button), UM_BUTTONHINT, WPARAM(GetDlgCtrlID(button)), 0);
  return result;
}

static LRESULT CALLBACK ImageButtonProc(HWND button, UINT msg, WPARAM wp, LPARAM lp) {
  const ImageButton* b = find(button);
  if (!b) {
    // Only when a later subclass still calls us after the slot was freed: the class's own procedure.
    const WNDPROC cls = reinterpret_cast<WNDPROC>(GetClassLongPtrW(button, GCLP_WNDPROC));
    return cls && cls != &ImageButtonProc ? CallWindowProcW(cls, button, msg, wp, lp)
                                          : DefWindowProcW(button, msg, wp, lp);
  }
  const WNDPROC own = b->own_proc;
  switch (msg) {
    case WM_DESTROY:
      return on_destroy(button, own, wp, lp);
    case WM_ENABLE:
      return on_enable(button, own, wp, lp);
    case WM_MOUSEMOVE:
      return on_mouse_move(button, own, wp, lp);
    case WM_PAINT:
      return on_paint(button, own, wp, lp);
  }
  return CallWindowProcW(own, button, msg, wp, lp);
}

// ---- public --------------------------------------------------------------------------------------

int imgbtn_State(bool enabled, bool pointer_inside, bool left_button_down, bool focused) {
  if (!enabled) return kButtonDisabled;
  if (pointer_inside) return left_button_down ? kButtonPressed : kButtonHot;
  return focused ? kButtonDefaulted : kButtonNormal;
}

int imgbtn_Attach(HWND button) {
  if (!theme_Available() || !button || !IsWindow(button)) return 0;
  purge();
  if (find(button)) return 1;
  ImageButton* b = free_slot();
  if (!b) return 0;
  // The slot is filled before the procedure changes: the new procedure finds it from the first message.
  b->window = button;
  b->own_proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(button, GWLP_WNDPROC));
  const LONG_PTR previous = SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ImageButtonProc));
  if (!previous) {  // another process's window, or one that went away meanwhile
    *b = ImageButton{};
    return 0;
  }
  b->own_proc = reinterpret_cast<WNDPROC>(previous);
  b->theme = theme_Functions()->open_theme_data(button, L"Button");
  InvalidateRect(button, nullptr, TRUE);
  return 1;
}

int imgbtn_AttachOrLabel(HWND button, const wchar_t* label) {
  if (imgbtn_Attach(button)) return 1;
  if (button && label && IsWindow(button)) {
    wchar_t text[kLangDestChars];
    lang_Translate(text, label);
    SetWindowTextW(button, text);
  }
  return 0;
}

void imgbtn_Detach(HWND button) {
  ImageButton* b = find(button);
  if (!b) return;
  close_theme(b);
  if (IsWindow(button)) SetWindowLongPtrW(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(b->own_proc));
  *b = ImageButton{};
  free_scratch_when_unused();
  if (IsWindow(button)) InvalidateRect(button, nullptr, TRUE);
}

int imgbtn_Count() {
  purge();
  int n = 0;
  for (const ImageButton& b : g_buttons)
    if (b.window) ++n;
  return n;
}

const Surface* imgbtn_ScratchForTest() { return g_scratch.kind ? &g_scratch : nullptr; }
