// The workspace message panel rendered and driven for real: fonts and text through GDI under Wine,
// time from a test clock, redraws counted through the repaint hook.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "negora/app/view/panel.h"
#include "negora/engine/blit.h"
#include "negora/engine/draw.h"
#include "negora/engine/surface.h"
#include "negora/toolkit/fonts.h"
#include "shared/lang.h"
#include "shared/lang_internal.h"

namespace {

uint32_t g_tick;
int g_repaints;

uint32_t test_clock() { return g_tick; }
int count_repaint(const RECT*, int) { return ++g_repaints; }

struct Rgb {
  int r, g, b;
};
Rgb rgb_of(uint32_t p) { return {int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)}; }
int transparency(uint32_t p) { return int(p >> 24); }
bool close_to(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
Rgb lerp(uint32_t top, uint32_t bottom, int y, int height) {
  const Rgb a = rgb_of(top), b = rgb_of(bottom);
  auto mixc = [&](int u, int v) { return u + (v - u) * y / (height - 1); };
  return {mixc(a.r, b.r), mixc(a.g, b.g), mixc(a.b, b.b)};
}

// Line height of the bold heading font, as the panel measures it.
int title_line_height() {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font_Get(kFontBoldHeading));
  RECT r = {0, 0, 0, 0};
  DrawTextW(dc, L"RAW", -1, &r, DT_CALCRECT | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return r.bottom - r.top;
}

class Panel : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(engine_startup(nullptr));
    ASSERT_TRUE(font_LoadAll());
  }
  void SetUp() override {
    g_tick = 100000;
    g_repaints = 0;
    panel_SetClock(test_clock);
    panel_SetRepaint(count_repaint);
    panel_Destroy();
    panel_State()->key = PanelKey{};
    panel_State()->duration = 0;
  }
  void TearDown() override {
    panel_Destroy();
    panel_SetClock(nullptr);
    panel_SetRepaint(nullptr);
  }
  const Surface& surface() { return panel_State()->surface; }
  uint32_t pixel(int x, int y) {
    Surface* s = &panel_State()->surface;
    uint32_t* px = surface_lock(s);
    EXPECT_NE(px, nullptr);
    const uint32_t p = px ? px[size_t(y) * s->pitch + x] : 0;
    surface_unlock(s);
    return p;
  }
};

struct StyleRow {
  const char* name;
  const wchar_t* text;
  uint32_t top, bottom, close_fill, cross;
  Rgb body;
};

const StyleRow kStyles[] = {
    {"news", L"RAW\nUnpacking image...", 0xCCDDEE, 0x668899, 0xCCDDEE, 0x996633, {0x22, 0x44, 0x66}},
    {"alert", L"RAW ERROR\nOut of Memory", 0xFFDD33, 0xFF6633, 0xFFFFCC, 0xCC3300, {0x80, 0x40, 0x40}},
    {"alert in other case", L"Save\nwriting FAILED here", 0xFFDD33, 0xFF6633, 0xFFFFCC, 0xCC3300, {0x80, 0x40, 0x40}},
};

TEST_F(Panel, RendersNewsAndAlertStyles) {
  for (const StyleRow& row : kStyles) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(panel_Show(row.text, 3500), 1);
    const int w = surface().width, h = surface().height;
    ASSERT_GT(w, 40);
    ASSERT_GE(h, 26);
    // Outside the rounded shape: fully transparent.
    EXPECT_EQ(transparency(pixel(0, 0)), 255);
    EXPECT_EQ(transparency(pixel(w - 1, h - 1)), 255);
    // The left margin below the gloss: the gradient, slightly see-through.
    for (int y : {17, h / 2 + 4, h - 3}) {
      if (y >= h - 2 || y < 16) continue;
      SCOPED_TRACE(y);
      const uint32_t p = pixel(2, y);
      EXPECT_EQ(transparency(p), 0x40);
      EXPECT_TRUE(close_to(rgb_of(p), lerp(row.top, row.bottom, y, h), 3)) << std::hex << p;
    }
    // Close box: its fill below the cross, the cross at its lower end (under the gloss's faint end).
    const int a = w - 24, b = 4;
    const uint32_t fill = pixel(a + 8, b + 14);
    EXPECT_EQ(transparency(fill), 0x40);
    EXPECT_TRUE(close_to(rgb_of(fill), rgb_of(row.close_fill), 3)) << std::hex << fill;
    const Rgb cross = rgb_of(pixel(a + 11, b + 11)), cross_colour = rgb_of(row.cross);
    EXPECT_LT(std::abs(cross.g - cross_colour.g) + std::abs(cross.b - cross_colour.b), 100);
    // The body text is drawn in its colour: the darkest pixel of the body band comes close to it.
    int best = 1 << 30;
    Rgb darkest = {};
    for (int y = h / 2; y < h - 2; ++y) {
      for (int x = 5; x < a; ++x) {
        const Rgb c = rgb_of(pixel(x, y));
        if (c.r + c.g + c.b < best) {
          best = c.r + c.g + c.b;
          darkest = c;
        }
      }
    }
    EXPECT_TRUE(close_to(darkest, row.body, 48)) << darkest.r << "," << darkest.g << "," << darkest.b;
  }
}

// The panel gets the program's own words and translates them when it draws: with a language loaded
// the English alert words still make an alert, and so do their translations in a text that arrives
// translated already.
TEST_F(Panel, UnderALanguageAlertWordsOfEitherLanguageWarn) {
  ASSERT_EQ(lang_LoadFile(TESSARO_BINARY_DIR L"\\bin\\Language\\German.lang"), 1);
  struct Row {
    const wchar_t* text;
    int alert;
  } rows[] = {
      {L"LOADER\nLoading FAILED!!...", 1},
      {L"RAW ERROR\nUnsupported file format or not RAW file", 1},
      {L"SAVE ERROR\nImage Not Saved!!", 1},
      {L"Reading\nOut of memory", 1},
      {L"LADEN\nLaden FEHLGESCHLAGEN!!...", 1},
      {L"OPEN\nFile loaded successfully...", 0},
      {L"\u00D6FFNEN\nDatei erfolgreich geladen...", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(row.text)));
    ASSERT_EQ(panel_Show(row.text, 3500), 1);
    const uint32_t top = row.alert ? 0xFFDD33 : 0xCCDDEE, bottom = row.alert ? 0xFF6633 : 0x668899;
    const int y = surface().height - 3;
    EXPECT_TRUE(close_to(rgb_of(pixel(2, y)), lerp(top, bottom, y, surface().height), 3));
  }
  lang_Unload();
}

TEST_F(Panel, TitleOnlyPanelIsAsHighAsItsTitle) {
  ASSERT_EQ(panel_Show(L"Ready", 3500), 1);
  EXPECT_EQ(surface().height, title_line_height() + 6);
  ASSERT_EQ(panel_Show(L"Ready\nset", 3500), 1);
  EXPECT_GE(surface().height, 26);  // with a body: at least 20 + 6
}

TEST_F(Panel, LongTitleWrapsAndGrows) {
  const wchar_t* title = L"A title made of many words that is certainly wider than the panel allows on one line";
  ASSERT_EQ(panel_Show(title, 3500), 1);
  EXPECT_LE(surface().width, 296 + 24 + 12);
  EXPECT_GE(surface().height, 2 * title_line_height() + 6);
  // A wrapped title is drawn on its lines: the lower half of the title band holds dark text too.
  int dark = 0;
  for (int y = surface().height / 2; y < surface().height - 3; ++y) {
    for (int x = 5; x < surface().width - 30; ++x) {
      const Rgb c = rgb_of(pixel(x, y));
      if (c.r + c.g + c.b < 200) ++dark;
    }
  }
  EXPECT_GT(dark, 10);
}

TEST_F(Panel, TimingOfAnAnnouncement) {
  const uint32_t start = g_tick;
  ASSERT_EQ(panel_Show(L"RAW\nUnpacking image...", 3500), 1);
  EXPECT_EQ(g_repaints, 1);
  const uint32_t slide = panel_SlideOutTime();
  EXPECT_EQ(slide, panel_SlideOutTimeFor(surface().width, 20));
  EXPECT_EQ(panel_State()->expiry, start + 3500 + slide);
  Surface target = {};
  ASSERT_TRUE(surface_create(&target, 800, 600, kCreateExact));
  surface_lock(&target);
  fill_rect(&target, 0, 0, 799, 599, 0x00000000, 0);
  surface_unlock(&target);
  engine_set_clip(0, 0, 799, 599);

  struct Step {
    const char* name;
    uint32_t elapsed;
    int exists;
    bool resting;
  } steps[] = {
      {"resting", 0, 1, true},
      {"still resting", 3499, 1, true},
      {"sliding", 3500 + slide / 2, 1, false},
      {"last moment", 3500 + slide - 1, 1, false},
      {"gone", 3500 + slide, 0, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    g_tick = start + s.elapsed;
    const int32_t x = panel_SlideOffset();
    RECT update = {700, 500, 710, 510};
    EXPECT_EQ(panel_Draw(&target, &update), s.exists);
    EXPECT_EQ(panel_Exists(), s.exists);
    if (!s.exists) {
      EXPECT_EQ(panel_State()->expiry, 0u);
      continue;
    }
    if (s.resting) {
      EXPECT_EQ(x, 20);
    } else {
      EXPECT_LT(x, 20);
    }
    const RECT* r = panel_Rect();
    EXPECT_EQ(r->left, x);
    EXPECT_EQ(r->top, 52);
    EXPECT_EQ(r->right - r->left, surface().width);
    EXPECT_EQ(panel_State()->close_box.left, r->right - 24);
    EXPECT_EQ(panel_State()->close_box.bottom, r->top + 20);
    EXPECT_EQ(update.left, std::min<LONG>(700, r->left));
    EXPECT_EQ(update.top, 52);
  }
  // The resting panel was composited: its lower left margin shows the gradient over black.
  uint32_t* px = surface_lock(&target);
  const uint32_t p = px[size_t(52 + 20) * target.pitch + 22];
  const uint32_t outside = px[size_t(40) * target.pitch + 10];
  surface_unlock(&target);
  EXPECT_GT(rgb_of(p).b, 0x40);
  EXPECT_EQ(outside & 0xFFFFFF, 0u);
  surface_destroy(&target);
}

TEST_F(Panel, RepeatingTheAnnouncement) {
  ASSERT_EQ(panel_Show(L"RAW\nUnpacking image...", 3500), 1);
  const uint32_t expiry = panel_State()->expiry;
  const HBITMAP bitmap = surface().bitmap;
  EXPECT_EQ(g_repaints, 1);

  // Fresh: more than three quarters of 3500 ms still to run.
  g_tick = expiry - 2626;
  ASSERT_EQ(panel_Show(L"RAW\nUnpacking image...", 3500), 1);
  EXPECT_EQ(panel_State()->expiry, expiry);
  EXPECT_EQ(surface().bitmap, bitmap);
  EXPECT_EQ(g_repaints, 1);

  // Another duration is another announcement.
  ASSERT_EQ(panel_Show(L"RAW\nUnpacking image...", 3000), 1);
  EXPECT_EQ(g_repaints, 2);
  const uint32_t expiry3000 = panel_State()->expiry;
  EXPECT_EQ(expiry3000, g_tick + 3000 + panel_SlideOutTime());

  // Later than the first quarter: restarts.
  g_tick = expiry3000 - 2250;
  ASSERT_EQ(panel_Show(L"RAW\nUnpacking image...", 3000), 1);
  EXPECT_EQ(panel_State()->expiry, g_tick + 3000 + panel_SlideOutTime());
  EXPECT_EQ(g_repaints, 3);
}

TEST_F(Panel, NullTextRemovesThePanel) {
  ASSERT_EQ(panel_Show(nullptr, 3500), 1);
  EXPECT_EQ(g_repaints, 0);  // nothing to remove, nothing redrawn
  ASSERT_EQ(panel_Show(L"RAW\nUnpacking image...", 3500), 1);
  ASSERT_EQ(panel_Show(nullptr, 0), 1);
  EXPECT_EQ(panel_Exists(), 0);
  EXPECT_EQ(g_repaints, 2);
  RECT u;
  EXPECT_EQ(panel_UpdateRect(&u), 0);
  // The same text again after a removal shows again.
  ASSERT_EQ(panel_Show(L"RAW\nUnpacking image...", 3500), 1);
  EXPECT_EQ(panel_Exists(), 1);
}

TEST_F(Panel, CloseBoxShortensTheExpiry) {
  ASSERT_EQ(panel_Show(L"SAVE ERROR\nImage Not Saved!!", 3500), 1);
  const uint32_t expiry = panel_State()->expiry;
  ASSERT_EQ(panel_Draw(nullptr, nullptr), 1);
  const RECT r = *panel_Rect();
  const RECT box = panel_State()->close_box;
  g_tick += 500;
  EXPECT_EQ(panel_ButtonUp(r.left - 5, r.top + 5), 0);  // beside the panel
  EXPECT_EQ(panel_ButtonUp(r.left + 3, r.top + 8), 1);  // on it, not the box
  EXPECT_EQ(panel_State()->expiry, expiry);
  EXPECT_EQ(g_repaints, 1);
  EXPECT_EQ(panel_ButtonUp(box.left + 8, box.top + 8), 1);  // the close box
  EXPECT_EQ(panel_State()->expiry, g_tick + panel_SlideOutTime());
  EXPECT_EQ(g_repaints, 2);
  EXPECT_LT(panel_SlideOffset(), 20);  // sliding at once
  // Clicking again while it slides out changes nothing more.
  const uint32_t shortened = panel_State()->expiry;
  g_tick += 10;
  EXPECT_EQ(panel_ButtonUp(box.left + 8, box.top + 8), 1);
  EXPECT_EQ(panel_State()->expiry, shortened);
  EXPECT_EQ(g_repaints, 2);
}

TEST_F(Panel, UpdateRectCoversOldAndNewPlace) {
  ASSERT_EQ(panel_Show(L"RAW\nUnpacking image...", 3500), 1);
  ASSERT_EQ(panel_Draw(nullptr, nullptr), 1);
  const RECT drawn = *panel_Rect();
  g_tick = panel_State()->expiry - panel_SlideOutTime() / 2;
  RECT u;
  ASSERT_EQ(panel_UpdateRect(&u), 1);
  EXPECT_EQ(u.right, drawn.right);
  EXPECT_EQ(u.left, panel_SlideOffset());
  EXPECT_LT(u.left, drawn.left);
}

}  // namespace
