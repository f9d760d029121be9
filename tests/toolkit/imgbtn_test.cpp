// Image buttons: real push buttons in a parent window that answers the picture request and records
// what its buttons send. The table (one slot per button, its limit, freeing slots of dead buttons),
// the state rule, the subclass put back on detach, the picture on screen, the system look without
// themes, the hint on mouse moves and the scratch Surface's life.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "negora/engine/surface.h"
#include "negora/toolkit/imgbtn.h"
#include "negora/toolkit/theme.h"
#include "negora/toolkit/ui.h"
#include "tests/support/testkit.h"

TEST(ImgbtnState, DisabledWinsThenPointerThenFocus) {
  struct Row {
    const char* name;
    bool enabled, inside, left_down, focused;
    int state;
  } rows[] = {
      {"nothing", true, false, false, false, kButtonNormal},
      {"left button down elsewhere", true, false, true, false, kButtonNormal},
      {"focused without the pointer", true, false, false, true, kButtonDefaulted},
      {"focused, left button down elsewhere", true, false, true, true, kButtonDefaulted},
      {"pointer inside", true, true, false, false, kButtonHot},
      {"pointer inside, focused", true, true, false, true, kButtonHot},
      {"pointer inside, left button down", true, true, true, false, kButtonPressed},
      {"pointer inside, left down, focused", true, true, true, true, kButtonPressed},
      {"disabled", false, false, false, false, kButtonDisabled},
      {"disabled, focused", false, false, false, true, kButtonDisabled},
      {"disabled under a pressed pointer", false, true, true, true, kButtonDisabled},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.state, imgbtn_State(row.enabled, row.inside, row.left_down, row.focused));
  }
}

namespace {

constexpr wchar_t kParentClass[] = L"tes_ImgbtnParent";
constexpr int kHalfWidth = 140, kPictureHeight = 70;  // the test picture: two halves

// What the parent saw and what it answers with.
struct ParentLog {
  std::vector<WPARAM> requests;  // control ids of picture requests
  bool request_zeroed = true;    // every request record arrived zeroed
  std::vector<WPARAM> hints;     // control ids of hints
  ButtonPicture answer = {};     // filled into every request (a null picture: no answer)
};
ParentLog g_log;

LRESULT CALLBACK ParentProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case UM_BUTTONPICTURE: {
      auto* request = reinterpret_cast<ButtonPicture*>(lp);
      const ButtonPicture zero = {};
      g_log.requests.push_back(wp);
      if (std::memcmp(request, &zero, sizeof zero) != 0) g_log.request_zeroed = false;
      if (g_log.answer.picture) *request = g_log.answer;
      return 0;
    }
    case UM_BUTTONHINT:
      g_log.hints.push_back(wp);
      return 0;
  }
  return DefWindowProcW(wnd, msg, wp, lp);
}

bool RegisterParent() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = ParentProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kParentClass;
  return RegisterClassW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// A parent window (shown or hidden) with push buttons; every button and the picture go with it.
class ImageButton : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log = ParentLog{};
    theme_ResetForTest(nullptr);
    SetCursorPos(0, 0);  // away from every button: no button is hot
    ASSERT_TRUE(RegisterParent());
  }
  void TearDown() override {
    if (parent) DestroyWindow(parent);
    if (picture.kind) surface_destroy(&picture);
    g_log = ParentLog{};
    theme_ResetForTest(nullptr);
  }

  void MakeParent(bool visible) {
    parent = CreateWindowW(kParentClass, L"buttons", WS_POPUP | (visible ? WS_VISIBLE : 0), 40, 40, 520, 200, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, parent);
    if (visible) SetForegroundWindow(parent);
  }
  HWND Button(int id, int x = 10, int y = 10, int w = 120, int h = 60) {
    return CreateWindowW(L"BUTTON", L"Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, x, y, w, h, parent,
                         reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleW(nullptr), nullptr);
  }
  // A picture whose left half is `left` and right half `right` (0xTTRRGGBB), of which the parent
  // answers width x height pixels from column x in `mode` to every request.
  void AnswerWith(uint32_t left, uint32_t right, uint32_t mode, int x, int width, int height) {
    if (!picture.kind) {
      ASSERT_TRUE(surface_create(&picture, 2 * kHalfWidth, kPictureHeight, kCreateExact));
    }
    uint32_t* px = surface_lock(&picture);
    ASSERT_NE(nullptr, px);
    for (int y = 0; y < kPictureHeight; ++y)
      for (int i = 0; i < 2 * kHalfWidth; ++i) px[y * picture.pitch + i] = i < kHalfWidth ? left : right;
    surface_unlock(&picture);
    g_log.answer = ButtonPicture{&picture, mode, x, 0, width, height};
  }
  // A 16 x 16 picture of one colour.
  void AnswerWith(uint32_t colour, uint32_t mode) { AnswerWith(colour, colour, mode, 0, 16, 16); }
  void AnswerNothing() { g_log.answer = ButtonPicture{}; }
  // Repaints the button now and reads its client area as it was drawn.
  testkit::Capture Paint(HWND button) {
    RedrawWindow(button, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    testkit::Pump();
    testkit::Capture c;
    EXPECT_TRUE(testkit::CaptureClient(button, &c));
    return c;
  }

  HWND parent = nullptr;
  Surface picture = {};
};

WNDPROC WindowProc(HWND w) { return reinterpret_cast<WNDPROC>(GetWindowLongPtrW(w, GWLP_WNDPROC)); }

int Channel(uint32_t pixel, int shift) { return int((pixel >> shift) & 0xFF); }

// Makes the button's theme data null from now on, as where the theme has nothing for buttons: its
// image-button paint then takes the plain path.
bool DropTheme(HWND button) {
  if (!theme_Available()) return false;
  HMODULE ux = GetModuleHandleW(L"uxtheme.dll");
  auto set_window_theme = reinterpret_cast<HRESULT(WINAPI*)(HWND, LPCWSTR, LPCWSTR)>(
      ux ? reinterpret_cast<void*>(GetProcAddress(ux, "SetWindowTheme")) : nullptr);
  if (!set_window_theme || FAILED(set_window_theme(button, L" ", L" "))) return false;
  HTHEME left = theme_Functions()->open_theme_data(button, L"Button");
  if (left) theme_Functions()->close_theme_data(left);
  return !left;
}

// The screen pixel (0xRRGGBB) a picture pixel s (0xTTRRGGBB) makes of the face pixel d. The themed
// path multiplies combined pictures (MUL) and fades disabled ones by 187; the plain path darkens them
// (DEC) and fades by 204.
DWORD Expected(DWORD d, uint32_t s, bool combine, bool enabled, bool themed) {
  auto w = [](int v) { return v + (v >> 7); };
  auto mix = [](int a, int b, int weight) { return a + ((weight * (b - a)) >> 8); };  // floor
  const int t = Channel(s, 24);
  const int b = themed ? 187 : 204;
  const int seen = std::clamp((65535 * b + 32767 + t * (65535 - 257 * b)) >> 16, 0, 255);
  DWORD out = 0;
  for (int shift : {16, 8, 0}) {
    const int dc = Channel(d, shift), sc = Channel(s, shift);
    const int r = !combine ? sc : themed ? (dc * w(sc)) >> 8 : std::max(0, dc - (255 - sc));
    int c;
    if (enabled) {
      c = combine ? r : mix(sc, dc, w(t));  // a combined picture ignores its transparency
    } else {
      c = seen == 255 ? dc : mix(r, dc, w(seen));
    }
    out |= DWORD(c) << shift;
  }
  return out;
}

bool Near(DWORD a, DWORD b) {
  for (int shift : {16, 8, 0})
    if (std::abs(Channel(a, shift) - Channel(b, shift)) > 1) return false;
  return true;
}

}  // namespace

TEST_F(ImageButton, AttachingTwiceKeepsOneSlotAndDetachPutsTheProcedureBack) {
  MakeParent(false);
  HWND a = Button(101), b = Button(102, 140);
  ASSERT_TRUE(a && b);
  const WNDPROC own = WindowProc(a);
  ASSERT_EQ(1, imgbtn_Attach(a));
  EXPECT_NE(own, WindowProc(a));
  EXPECT_EQ(1, imgbtn_Attach(a));
  EXPECT_EQ(1, imgbtn_Count());
  ASSERT_EQ(1, imgbtn_Attach(b));
  EXPECT_EQ(2, imgbtn_Count());

  imgbtn_Detach(a);
  EXPECT_EQ(own, WindowProc(a));
  EXPECT_EQ(1, imgbtn_Count());
  imgbtn_Detach(a);  // no longer attached: nothing happens
  EXPECT_EQ(1, imgbtn_Count());
  EXPECT_EQ(own, WindowProc(a));
  // A destroyed button leaves the table by its own destroy message.
  DestroyWindow(b);
  EXPECT_EQ(0, imgbtn_Count());
  EXPECT_EQ(0, imgbtn_Attach(nullptr));
  EXPECT_EQ(0, imgbtn_Attach(b));  // gone
}

// Hidden parent: 1025 buttons are made without a single paint.
TEST_F(ImageButton, ATableOf1024SlotsFreedByDestroyAndByPurge) {
  MakeParent(false);
  std::vector<HWND> buttons;
  for (int i = 0; i < kImageButtonSlots + 2; ++i) {
    buttons.push_back(Button(1000 + i, 0, 0, 20, 20));
    ASSERT_NE(nullptr, buttons.back());
  }
  for (int i = 0; i < kImageButtonSlots; ++i) ASSERT_EQ(1, imgbtn_Attach(buttons[i])) << i;
  EXPECT_EQ(kImageButtonSlots, imgbtn_Count());
  HWND spare = buttons[kImageButtonSlots], spare2 = buttons[kImageButtonSlots + 1];
  const WNDPROC own = WindowProc(spare);
  EXPECT_EQ(0, imgbtn_Attach(spare));
  EXPECT_EQ(own, WindowProc(spare));        // a refused button stays as it was
  EXPECT_EQ(1, imgbtn_Attach(buttons[7]));  // already attached: still fine when full

  DestroyWindow(buttons[7]);
  EXPECT_EQ(1, imgbtn_Attach(spare));
  EXPECT_EQ(0, imgbtn_Attach(spare2));

  // A button whose destroy message never reaches the image-button procedure (a later subclass eats
  // it): its slot is freed when one is sought.
  HWND eaten = buttons[8];
  static WNDPROC below;
  below = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      eaten, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        return m == WM_DESTROY ? 0 : CallWindowProcW(below, w, m, wp, lp);
      })));
  ASSERT_NE(nullptr, below);
  DestroyWindow(eaten);
  EXPECT_EQ(1, imgbtn_Attach(spare2));
  EXPECT_EQ(kImageButtonSlots, imgbtn_Count());

  DestroyWindow(parent);
  parent = nullptr;
  EXPECT_EQ(0, imgbtn_Count());
  EXPECT_EQ(nullptr, imgbtn_ScratchForTest());
}

TEST_F(ImageButton, APaintAsksTheParentWithTheIdAndAZeroedRecord) {
  MakeParent(true);
  HWND button = Button(321);
  ASSERT_NE(nullptr, button);
  AnswerWith(0xC02020, 0);
  ASSERT_EQ(1, imgbtn_Attach(button));
  testkit::Pump();
  g_log.requests.clear();
  Paint(button);
  Paint(button);
  ASSERT_GE(g_log.requests.size(), 2u);
  for (WPARAM id : g_log.requests) EXPECT_EQ(WPARAM(321), id);
  // Each request starts zeroed again, although the parent filled the one before.
  EXPECT_TRUE(g_log.request_zeroed);
  // The paint validated the button: no paint is left waiting.
  EXPECT_FALSE(GetUpdateRect(button, nullptr, FALSE));
  // Disabling repaints: the new paint asks again.
  g_log.requests.clear();
  EnableWindow(button, FALSE);
  testkit::Pump();
  EXPECT_FALSE(g_log.requests.empty());
  EXPECT_FALSE(GetUpdateRect(button, nullptr, FALSE));
}

// The parent's picture on the screen, centred over the face, in every way it can be drawn, on a
// themed face and on the system's own: every pixel of the button against the face painted without a
// picture in the same state, through a per-pixel reference of the drawing.
TEST_F(ImageButton, TheParentsPictureAppearsCentredOverTheFace) {
  MakeParent(true);
  struct Row {
    const char* name;
    uint32_t left, right;
    int x, width, height;
    uint32_t mode;
    bool enabled;
  } rows[] = {
      {"opaque red, blended", 0x00E01010, 0, 0, 16, 16, 0, true},
      {"transparent, blended: nothing shows", 0xFFE01010, 0, 0, 16, 16, 0, true},
      {"half transparent blue, wider than high", 0x801020E0, 0, 0, 24, 10, 0, true},
      {"grey, combined", 0x00808080, 0, 0, 16, 16, kButtonCombine, true},
      {"combined, larger than the button: the face's edges too", 0x00A06040, 0, 0, kHalfWidth, kPictureHeight,
       kButtonCombine, true},
      {"from the picture's right half", 0x00E01010, 0x0010C010, kHalfWidth, 16, 16, 0, true},
      {"opaque red on a disabled button", 0x00E01010, 0, 0, 16, 16, 0, false},
      {"combined on a disabled button, larger than it", 0x00A06040, 0, 0, kHalfWidth, kPictureHeight, kButtonCombine,
       false},
  };
  for (const bool themed : {true, false}) {
    SCOPED_TRACE(themed ? "themed face" : "the system's face");
    HWND button = CreateWindowW(L"BUTTON", L"A caption", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 120, 60, parent,
                                reinterpret_cast<HMENU>(INT_PTR(7)), GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(nullptr, button);
    if (!themed) {
      ASSERT_TRUE(DropTheme(button));
    } else if (HTHEME probe = theme_Functions()->open_theme_data(button, L"Button")) {
      theme_Functions()->close_theme_data(probe);
    } else {
      ADD_FAILURE() << "the theme has no data for buttons here: only the plain path is tested";
      DestroyWindow(button);
      continue;
    }
    ASSERT_EQ(1, imgbtn_Attach(button));
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      EnableWindow(button, row.enabled);
      AnswerNothing();
      const testkit::Capture face = Paint(button);
      AnswerWith(row.left, row.right ? row.right : row.left, row.mode, row.x, row.width, row.height);
      const testkit::Capture shot = Paint(button);
      ASSERT_TRUE(face.width == 120 && face.height == 60 && shot.width == 120 && shot.height == 60);
      const uint32_t s = row.x >= kHalfWidth ? row.right : row.left;
      // Drawn at the screen's scale on the themed face, as it is on the system's.
      const int width = themed ? ui_Scale(row.width) : row.width, height = themed ? ui_Scale(row.height) : row.height;
      const int left = (face.width - width) / 2, top = (face.height - height) / 2;
      int wrong = 0;
      for (int y = 0; y < face.height; ++y) {
        for (int x = 0; x < face.width; ++x) {
          const bool inside = x >= left && x < left + width && y >= top && y < top + height;
          const DWORD want = inside ? Expected(face.Pixel(x, y), s, row.mode == kButtonCombine, row.enabled, themed)
                                    : face.Pixel(x, y);
          if (!Near(want, shot.Pixel(x, y)) && wrong++ < 3) {
            ADD_FAILURE() << "at " << x << "," << y << std::hex << ": want " << want << ", got " << shot.Pixel(x, y)
                          << " over " << face.Pixel(x, y);
          }
        }
      }
      EXPECT_EQ(0, wrong);
    }
    DestroyWindow(button);
  }
}

// Without a picture the button is the theme's push button over the parent's background, in the state
// the button is in (pointer, focus, enabled), as the theme draws it for the test itself.
TEST_F(ImageButton, TheFaceIsTheThemesPushButtonInTheButtonsState) {
  MakeParent(true);
  HWND button = Button(9, 10, 10, 120, 60), other = Button(10, 200, 10, 120, 60);
  ASSERT_TRUE(button && other);
  const ThemeFunctions* f = theme_Functions();
  HTHEME theme = f->open_theme_data(button, L"Button");
  if (!theme) GTEST_SKIP() << "the theme has no data for buttons here";
  ASSERT_EQ(1, imgbtn_Attach(button));
  // The theme's drawing of the button in `state`, as 0xRRGGBB pixels.
  auto reference = [&](int state) {
    Surface s = {};
    std::vector<DWORD> out;
    HDC dc = nullptr;
    if (!surface_create(&s, 120, 60, kCreateExact) || !surface_get_dc(&s, &dc)) return out;
    const RECT r = {0, 0, 120, 60};
    f->draw_theme_parent_background(button, dc, &r);
    f->draw_theme_background(theme, dc, 1, state, &r, nullptr);
    surface_release_dc(&s, &dc);
    const uint32_t* px = surface_lock(&s);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 120; ++x) out.push_back(px[y * s.pitch + x] & 0x00FFFFFF);
    surface_unlock(&s);
    surface_destroy(&s);
    return out;
  };
  auto shown = [&] {
    const testkit::Capture c = Paint(button);
    std::vector<DWORD> out;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) out.push_back(c.Pixel(x, y));
    return out;
  };
  struct Row {
    const char* name;
    bool enabled, pointer_inside, focused;
    int state;
  } rows[] = {
      {"nothing", true, false, false, kButtonNormal},
      {"focused", true, false, true, kButtonDefaulted},
      {"pointer inside", true, true, false, kButtonHot},
      {"disabled under the pointer", false, true, false, kButtonDisabled},
  };
  RECT at;
  GetWindowRect(button, &at);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EnableWindow(button, row.enabled);
    SetFocus(row.focused ? button : other);
    SetCursorPos(row.pointer_inside ? (at.left + at.right) / 2 : 0, row.pointer_inside ? (at.top + at.bottom) / 2 : 0);
    const std::vector<DWORD> want = reference(row.state);
    ASSERT_EQ(size_t(120 * 60), want.size());
    EXPECT_TRUE(want == shown());
    if (row.state != kButtonNormal && want == reference(kButtonNormal)) {
      ADD_FAILURE() << "the theme draws this state as the normal one: the row shows nothing";
    }
  }
  f->close_theme_data(theme);
}

TEST_F(ImageButton, WithoutThemesTheButtonKeepsItsSystemLook) {
  MakeParent(true);
  HWND plain = Button(1), control = Button(2, 140);
  ASSERT_TRUE(plain && control);
  const testkit::Capture before = Paint(plain);
  theme_ResetForTest(L"nosuch.dll");
  const WNDPROC own = WindowProc(plain);
  AnswerWith(0xE01010, 0);
  EXPECT_EQ(0, imgbtn_Attach(plain));
  EXPECT_EQ(own, WindowProc(plain));
  EXPECT_EQ(0, imgbtn_Count());
  const testkit::Capture after = Paint(plain);
  EXPECT_TRUE(g_log.requests.empty());
  EXPECT_EQ(before.bgr, after.bgr);
  EXPECT_NE(0xE01010u, after.Pixel(after.width / 2, after.height / 2));
}

TEST_F(ImageButton, MouseMovesHintTheParentWithTheId) {
  MakeParent(true);
  HWND button = Button(77);
  ASSERT_NE(nullptr, button);
  ASSERT_EQ(1, imgbtn_Attach(button));
  SendMessageW(button, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  SendMessageW(button, WM_MOUSEMOVE, 0, MAKELPARAM(6, 5));
  EXPECT_EQ((std::vector<WPARAM>{77, 77}), g_log.hints);
  imgbtn_Detach(button);
  SendMessageW(button, WM_MOUSEMOVE, 0, MAKELPARAM(7, 5));
  EXPECT_EQ(2u, g_log.hints.size());
}

// The scratch Surface comes with the first paint, holds the largest button painted (at least 256
// scaled each way) and goes with the last button, detached or destroyed.
TEST_F(ImageButton, TheScratchSurfaceLivesWithTheButtons) {
  MakeParent(true);
  HWND small = Button(1, 10, 10, 80, 30), wide = Button(2, 10, 60, 500, 40);
  ASSERT_TRUE(small && wide);
  EXPECT_EQ(nullptr, imgbtn_ScratchForTest());
  ASSERT_EQ(1, imgbtn_Attach(small));
  Paint(small);
  const Surface* scratch = imgbtn_ScratchForTest();
  ASSERT_NE(nullptr, scratch);
  EXPECT_GE(scratch->width, ui_Scale(256));
  EXPECT_GE(scratch->height, ui_Scale(256));
  ASSERT_EQ(1, imgbtn_Attach(wide));
  Paint(wide);
  ASSERT_NE(nullptr, imgbtn_ScratchForTest());
  EXPECT_GE(imgbtn_ScratchForTest()->width, 500);

  imgbtn_Detach(small);
  EXPECT_NE(nullptr, imgbtn_ScratchForTest());
  imgbtn_Detach(wide);
  EXPECT_EQ(nullptr, imgbtn_ScratchForTest());

  ASSERT_EQ(1, imgbtn_Attach(small));
  Paint(small);
  EXPECT_NE(nullptr, imgbtn_ScratchForTest());
  DestroyWindow(small);
  EXPECT_EQ(nullptr, imgbtn_ScratchForTest());
}

// Painting over and over holds on to no device contexts, brushes or fonts.
TEST_F(ImageButton, PaintsLeakNoGdiObjects) {
  MakeParent(true);
  HWND button = Button(5);
  ASSERT_NE(nullptr, button);
  ASSERT_EQ(1, imgbtn_Attach(button));
  AnswerWith(0x2080E0, 0);
  Paint(button);
  const int before = testkit::GdiObjects();
  ASSERT_GT(before, 0);
  for (int i = 0; i < 50; ++i) Paint(button);
  EXPECT_LE(testkit::GdiObjects(), before + 2);
}
