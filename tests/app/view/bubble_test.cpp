// The notification bubble window under Wine with a display: creation, placement beside the pointer,
// problem colours, the fade driven tick by tick, hiding, mouse transparency and destruction.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "negora/engine/surface.h"
#include "negora/toolkit/bubble.h"
#include "negora/toolkit/fonts.h"
#include "shared/lang.h"
#include "shared/lang_internal.h"

namespace {

// Opaque colour of the premultiplied bubble picture at (x, y): alpha and the colour undone.
struct Px {
  int a, r, g, b;
};
Px bubble_pixel(int x, int y) {
  Surface* s = const_cast<Surface*>(&bubble_State()->surface);
  uint32_t* px = surface_lock(s);
  EXPECT_NE(px, nullptr);
  const uint32_t p = px ? px[size_t(y) * s->pitch + x] : 0;
  surface_unlock(s);
  return {int(p >> 24), int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
}

class Bubble : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(engine_startup(nullptr));
    ASSERT_TRUE(font_LoadAll());
  }
  void SetUp() override {
    screen_w = GetSystemMetrics(SM_CXSCREEN);
    screen_h = GetSystemMetrics(SM_CYSCREEN);
    point(400, 300);
  }
  void TearDown() override { bubble_Destroy(); }
  void point(int x, int y) {
    SetCursorPos(x, y);
    POINT p = {};
    GetCursorPos(&p);
    ASSERT_EQ(p.x, x);
    ASSERT_EQ(p.y, y);
  }
  void tick_until(int elapsed) {
    for (int i = 0; i < 1000 && bubble_State()->elapsed_ms < elapsed && bubble_State()->shown[0]; ++i) {
      bubble_Tick();
    }
  }
  int screen_w = 0, screen_h = 0;
};

TEST_F(Bubble, MadeOnFirstShowAsLayeredTopmostNoActivateWindow) {
  EXPECT_EQ(bubble_State()->window, nullptr);
  ASSERT_EQ(bubble_Show(L"Color Histogram\nColor distribution for current layer"), 1);
  HWND w = bubble_State()->window;
  ASSERT_NE(w, nullptr);
  wchar_t cls[64] = {};
  GetClassNameW(w, cls, 64);
  ASSERT_EQ(std::wcslen(cls), 21u);
  EXPECT_EQ(std::wcsncmp(cls, L"TessGlass_Bubble_", 17), 0);
  for (int i = 17; i < 21; ++i) EXPECT_TRUE(cls[i] >= L'0' && cls[i] <= L'9');
  const LONG_PTR ex = GetWindowLongPtrW(w, GWL_EXSTYLE);
  for (LONG_PTR bit :
       {LONG_PTR(WS_EX_NOACTIVATE), LONG_PTR(WS_EX_TOOLWINDOW), LONG_PTR(WS_EX_TOPMOST), LONG_PTR(WS_EX_LAYERED)}) {
    EXPECT_TRUE(ex & bit) << std::hex << bit;
  }
  EXPECT_TRUE(GetWindowLongPtrW(w, GWL_STYLE) & WS_POPUP);
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_NE(GetForegroundWindow(), w);
  EXPECT_EQ(bubble_State()->opacity, 232);
  EXPECT_EQ(bubble_State()->interval_ms, 249);
  EXPECT_EQ(std::wcscmp(bubble_State()->title, L"Color Histogram"), 0);
  EXPECT_EQ(std::wcscmp(bubble_State()->body, L"Color distribution for current layer"), 0);
  // Right of and below the pointer, where there is room.
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 424);
  EXPECT_EQ(r.top, 324);
  EXPECT_EQ(r.left, bubble_State()->rect.left);
  EXPECT_EQ(r.right - r.left, bubble_State()->rect.right - bubble_State()->rect.left);
  EXPECT_GT(r.bottom - r.top, 2 * 12);  // title and body lines
  // Clicks go through to the window below.
  EXPECT_EQ(SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(r.left + 3, r.top + 3)), HTTRANSPARENT);
}

TEST_F(Bubble, PlacedAwayFromTheMonitorEdges) {
  point(screen_w - 20, 300);
  ASSERT_EQ(bubble_Show(L"Zoom Level Indicator"), 1);
  RECT r = bubble_State()->rect;
  EXPECT_EQ(r.right, screen_w - 20 - 30 + 12);  // left of the pointer: x - w - 30, window w + 12
  EXPECT_EQ(r.top, 324);

  point(300, screen_h - 10);
  ASSERT_EQ(bubble_Show(L"Zoom Level Indicator"), 1);
  r = bubble_State()->rect;
  EXPECT_EQ(r.left, 324);
  EXPECT_LT(r.bottom, screen_h - 10);  // above the pointer
  EXPECT_GT(r.top, screen_h - 100);
}

TEST_F(Bubble, ProblemTextsAreWarm) {
  struct Row {
    const wchar_t* text;
    int problem;
    uint32_t top, bottom;  // the gradient
  } rows[] = {
      {L"Copy Failed", 1, 0xEEEE66, 0xEE9A66},
      {L"Zoom Level Indicator", 0, 0xD0E0E0, 0xA0B8CF},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.problem);
    ASSERT_EQ(bubble_Show(row.text), 1);
    EXPECT_EQ(bubble_State()->problem, row.problem);
    const int w = bubble_State()->rect.right - bubble_State()->rect.left;
    const int h = bubble_State()->rect.bottom - bubble_State()->rect.top;
    const int y = h / 2 + 2;
    const Px p = bubble_pixel(w - 4, y);  // right of the short title, below the gloss
    EXPECT_EQ(p.a, 255);
    for (int shift : {16, 8, 0}) {
      SCOPED_TRACE(shift);
      const int a = int((row.top >> shift) & 255), b = int((row.bottom >> shift) & 255);
      const int got = shift == 16 ? p.r : shift == 8 ? p.g : p.b;
      EXPECT_NEAR(got, a + (b - a) * y / (h - 1), 3);
    }
    // The corner lies outside the rounded shape.
    EXPECT_EQ(bubble_pixel(0, 0).a, 0);
  }
}

TEST_F(Bubble, FadesAfterTwoSecondsAndRepeatingDoesNotRestart) {
  ASSERT_EQ(bubble_Show(L"Hand (10,20)\nRight-click for menu"), 1);
  tick_until(1990);  // eight ticks of 249 ms
  EXPECT_EQ(bubble_State()->elapsed_ms, 1992);
  EXPECT_EQ(bubble_State()->opacity, 232);
  tick_until(2500);
  const int elapsed = bubble_State()->elapsed_ms;
  EXPECT_GE(elapsed, 2500);
  EXPECT_LT(bubble_State()->opacity, 232);
  EXPECT_EQ(bubble_State()->interval_ms, 25);

  ASSERT_EQ(bubble_Show(L"Hand (10,20)\nRight-click for menu"), 1);
  EXPECT_EQ(bubble_State()->elapsed_ms, elapsed);  // same text, same place: the fade goes on
  tick_until(5000);
  EXPECT_EQ(bubble_State()->opacity, 0);
  EXPECT_FALSE(IsWindowVisible(bubble_State()->window));
  EXPECT_EQ(bubble_State()->interval_ms, 999);

  ASSERT_EQ(bubble_Show(L"Hand (11,20)\nRight-click for menu"), 1);
  EXPECT_EQ(bubble_State()->elapsed_ms, 0);
  EXPECT_EQ(bubble_State()->opacity, 232);
  EXPECT_TRUE(IsWindowVisible(bubble_State()->window));
}

TEST_F(Bubble, EmptyTextAndAnotherWindowHide) {
  ASSERT_EQ(bubble_Show(L"Zoom Level Indicator"), 1);
  ASSERT_EQ(bubble_Show(L""), 1);
  EXPECT_EQ(bubble_State()->opacity, 0);
  EXPECT_EQ(bubble_State()->shown[0], 0);
  EXPECT_FALSE(IsWindowVisible(bubble_State()->window));
  // The same text shows again after being forgotten.
  ASSERT_EQ(bubble_Show(L"Zoom Level Indicator"), 1);
  EXPECT_TRUE(IsWindowVisible(bubble_State()->window));

  // The pointer moves onto another window: the next tick hides the bubble.
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"BubbleTestOther";
  RegisterClassW(&wc);
  HWND other = CreateWindowExW(WS_EX_TOPMOST, L"BubbleTestOther", L"", WS_POPUP | WS_VISIBLE, 600, 100, 100, 100,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  point(650, 150);
  if (WindowFromPoint(POINT{650, 150}) != other) {
    DestroyWindow(other);
    GTEST_SKIP() << "the window under the pointer is not reported here";
  }
  bubble_Tick();
  EXPECT_EQ(bubble_State()->shown[0], 0);
  EXPECT_FALSE(IsWindowVisible(bubble_State()->window));
  DestroyWindow(other);
}

TEST_F(Bubble, TabPartIsRightAligned) {
  ASSERT_EQ(bubble_Show(L"Zoom\t100%\nsome longer body text to widen the bubble"), 1);
  const int w = bubble_State()->rect.right - bubble_State()->rect.left;
  const int th = 10;
  // Dark title pixels near the right edge (the right part), none in the middle of the title band.
  auto dark_in = [&](int x0, int x1) {
    int n = 0;
    for (int y = 2; y < th + 4; ++y) {
      for (int x = x0; x < x1; ++x) {
        const Px p = bubble_pixel(x, y);
        if (p.r + p.g + p.b < 550) ++n;  // text, even under the gloss
      }
    }
    return n;
  };
  EXPECT_GT(dark_in(w - 40, w - 5), 5);
  EXPECT_EQ(dark_in(w / 2 - 10, w / 2 + 10), 0);
}

// Columns of the bubble picture within rows [y0, y1) that hold ink: pixels clearly darker than the
// gradient behind the text (the texts are dark, the gradient and the gloss are light).
struct InkSpan {
  int left = -1, right = -1;
};
InkSpan ink_in_picture(int y0, int y1, int width) {
  InkSpan s;
  for (int y = y0; y < y1; ++y) {
    for (int x = 0; x < width; ++x) {
      const Px p = bubble_pixel(x, y);
      if (p.a == 255 && p.r + p.g + p.b < 330) {
        if (s.left < 0 || x < s.left) s.left = x;
        if (x > s.right) s.right = x;
      }
    }
  }
  return s;
}

// The same text drawn with the same font on a white 32-bit picture, without any clipping.
InkSpan ink_unclipped(HFONT font, const wchar_t* text) {
  constexpr int kW = 600, kH = 60, kLeft = 50;
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = kW;
  bi.bmiHeader.biHeight = -kH;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  InkSpan s;
  if (!bmp || !bits) return s;
  HGDIOBJ old_bmp = SelectObject(dc, bmp);
  std::memset(bits, 0xFF, size_t(kW) * kH * 4);
  HGDIOBJ old_font = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(34, 68, 34));
  RECT r = {kLeft, 10, kW, kH};
  DrawTextW(dc, text, -1, &r, DT_NOPREFIX | DT_NOCLIP);
  GdiFlush();
  const uint32_t* px = static_cast<const uint32_t*>(bits);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const uint32_t p = px[size_t(y) * kW + x];
      if (((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255) < 330) {
        if (s.left < 0 || x - kLeft < s.left) s.left = x - kLeft;
        if (x - kLeft > s.right) s.right = x - kLeft;
      }
    }
  }
  SelectObject(dc, old_font);
  SelectObject(dc, old_bmp);
  DeleteObject(bmp);
  DeleteDC(dc);
  return s;
}

// The body line of the workspace hint, and others whose last letters lean or overhang: every column of
// ink the text has when drawn freely is in the bubble, inside its opaque shape.
TEST_F(Bubble, BodyTextIsDrawnWhole) {
  for (const wchar_t* text : {L"Hand (1331,804)\nRight-click for menu", L"Hand (10,20)\nRight-click for menu",
                              L"Color Histogram\nColor distribution for current layer", L"Zoom\nwww.jjjfff.Wyf/"}) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(text)));
    ASSERT_EQ(bubble_Show(text), 1);
    const BubbleState* s = bubble_State();
    const int w = s->rect.right - s->rect.left, h = s->rect.bottom - s->rect.top;
    const InkSpan free = ink_unclipped(s->body_font, s->body);
    ASSERT_GT(free.right, free.left);
    // The body's rows: from the body's top (th + 4) to the bottom.
    RECT title = {0, 0, 0, 0};
    HDC screen = GetDC(nullptr);
    HGDIOBJ old = SelectObject(screen, s->title_font);
    DrawTextW(screen, s->title, -1, &title, DT_CALCRECT | DT_NOPREFIX);
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    const InkSpan got = ink_in_picture(title.bottom + 4, h, w);
    EXPECT_EQ(got.right - got.left, free.right - free.left) << "ink columns lost";
    EXPECT_GE(got.left, 2);
    EXPECT_LE(got.right, w - 3);
  }
}

// What the bubble window went through while a hidden bubble showed again: how many pictures it had
// presented when it became visible, and its rectangle then.
struct ShowWatch {
  WNDPROC proc = nullptr;
  int presents = 0;
  int shown = 0;  // times it became visible
  int presents_when_shown = -1;
  RECT rect_when_shown = {};
};
ShowWatch g_watch;

LRESULT CALLBACK watch_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kBubblePresentMessage) ++g_watch.presents;
  if (msg == WM_WINDOWPOSCHANGED && (reinterpret_cast<const WINDOWPOS*>(lp)->flags & SWP_SHOWWINDOW) &&
      g_watch.shown++ == 0) {
    g_watch.presents_when_shown = g_watch.presents;
    GetWindowRect(w, &g_watch.rect_when_shown);
  }
  return CallWindowProcW(g_watch.proc, w, msg, wp, lp);
}

// A bubble hidden by an empty text or by the end of its fade shows its new picture, at its new size,
// from the moment it is visible again: never the faded or stale picture of the last show.
TEST_F(Bubble, ShowsAgainOnlyWithItsNewPicture) {
  for (int faded : {0, 1}) {
    SCOPED_TRACE(faded);
    ASSERT_EQ(bubble_Show(L"Zoom Level Indicator"), 1);
    if (faded) {
      tick_until(5000);
    } else {
      ASSERT_EQ(bubble_Show(L""), 1);
    }
    HWND w = bubble_State()->window;
    ASSERT_FALSE(IsWindowVisible(w));
    g_watch = ShowWatch{};
    g_watch.proc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(watch_proc)));
    ASSERT_EQ(bubble_Show(L"Hand (10,20)\nRight-click for menu"), 1);
    SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_watch.proc));
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(g_watch.shown, 1);
    EXPECT_EQ(g_watch.presents_when_shown, 1);
    const RECT want = bubble_State()->rect;
    EXPECT_EQ(g_watch.rect_when_shown.left, want.left);
    EXPECT_EQ(g_watch.rect_when_shown.top, want.top);
    EXPECT_EQ(g_watch.rect_when_shown.right, want.right);
    EXPECT_EQ(g_watch.rect_when_shown.bottom, want.bottom);
    bubble_Destroy();
  }
}

// The texts are the program's own and are shown in the language loaded, measured as shown.
TEST_F(Bubble, TextsAreShownInTheLanguageLoaded) {
  struct Row {
    const wchar_t* text;
    const wchar_t* title;
    const wchar_t* body;
  } rows[] = {
      {L"Color Histogram\nColor distribution for current layer", L"Farbhistogramm",
       L"Farbverteilung der aktuellen Ebene"},
      {L"Zoom Level Indicator", L"Zoomstufenanzeige", L""},
      {L"Hand (10,20)\nRight-click for menu", L"Hand (10,20)", L"Rechtsklick f\u00FCr Men\u00FC"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(row.title)));
    ASSERT_EQ(lang_LoadFile(TESSARO_BINARY_DIR L"\\bin\\Language\\German.lang"), 1);
    point(400, 300);
    ASSERT_EQ(bubble_Show(row.text), 1);
    EXPECT_STREQ(bubble_State()->title, row.title);
    EXPECT_STREQ(bubble_State()->body, row.body);
    const RECT translated = bubble_State()->rect;
    // As wide and high as the German text shown without a language.
    lang_Unload();
    std::wstring german = row.title;
    if (row.body[0]) german += std::wstring(L"\n") + row.body;
    point(401, 300);
    ASSERT_EQ(bubble_Show(german.c_str()), 1);
    EXPECT_EQ(bubble_State()->rect.right - bubble_State()->rect.left, translated.right - translated.left);
    EXPECT_EQ(bubble_State()->rect.bottom - bubble_State()->rect.top, translated.bottom - translated.top);
  }
}

TEST_F(Bubble, SurfaceKeptForSimilarSizes) {
  ASSERT_EQ(bubble_Show(L"Zoom Level Indicator"), 1);
  const HBITMAP first = bubble_State()->surface.bitmap;
  ASSERT_EQ(bubble_Show(L"Zoom Level Indicatr"), 1);
  EXPECT_EQ(bubble_State()->surface.bitmap, first);
  ASSERT_EQ(bubble_Show(L"A much longer title that needs a far wider bubble than before"), 1);
  EXPECT_NE(bubble_State()->surface.bitmap, first);
  EXPECT_GE(bubble_State()->surface.width, bubble_State()->rect.right - bubble_State()->rect.left);
}

TEST_F(Bubble, DestroyAndMakeAgain) {
  ASSERT_EQ(bubble_Show(L"Zoom Level Indicator"), 1);
  HWND w = bubble_State()->window;
  wchar_t cls[64] = {};
  GetClassNameW(w, cls, 64);
  bubble_Destroy();
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(bubble_State()->window, nullptr);
  EXPECT_EQ(bubble_State()->surface.kind, 0);
  ASSERT_EQ(bubble_Show(L"Zoom Level Indicator"), 1);
  wchar_t again[64] = {};
  GetClassNameW(bubble_State()->window, again, 64);
  EXPECT_EQ(std::wcscmp(cls, again), 0);  // the class is registered once per process
}

}  // namespace
