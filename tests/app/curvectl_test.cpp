// The curve editor as a real window in a test parent that hands out a curve set and records the
// tips and notifications it is sent. The mouse is driven with button and move messages on a
// 255 x 255 client area, where a client position (x, y) is the curve position (x, 255 - y): adding,
// grabbing, removing and dragging points, the end points that stay at the ends, the 20-point limit,
// the channel mask, the tip, the notifications, binding a set, and the picture (background, grid,
// diagonal, each curve in its colour, the dragged point's ring, the paint).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "negora/app/tools/curvectl.h"
#include "negora/engine/surface.h"
#include "negora/toolkit/ui.h"
#include "tests/support/testkit.h"

namespace {

constexpr wchar_t kParentClass[] = L"tes_CurveTestParent";
constexpr int kControlId = 1100;
constexpr int kSide = 255;  // client x = curve x, client y = 255 - curve y
constexpr WORD kEditing = kCurveNotifyEditing, kChanged = kCurveNotifyChanged;

using Points = std::vector<std::pair<int, int>>;

struct Note {
  int id;
  int code;
};

// What the parent hands out and what it was told.
struct Recorder {
  CurveSet* set = nullptr;
  std::vector<std::wstring> tips;
  std::vector<Note> notes;
};

LRESULT CALLBACK ParentProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  Recorder* r = reinterpret_cast<Recorder*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
  if (r) {
    switch (msg) {
      case UM_GETCURVESET:
        reinterpret_cast<CurveSetRequest*>(lp)->set = r->set;
        return 0;
      case UM_SHOWTIP:
        r->tips.push_back(reinterpret_cast<const wchar_t*>(lp));
        return 0;
      case WM_COMMAND:
        r->notes.push_back({LOWORD(wp), HIWORD(wp)});
        return 0;
    }
  }
  return DefWindowProcW(wnd, msg, wp, lp);
}

std::wstring tipAt(int cx, int cy) {
  return L"Fn (" + std::to_wstring(cx) + L") = " + std::to_wstring(cy) + L"\nL-click to set points, R-click to remove";
}

// 0x00RRGGBB of the system's button face, the picture's background.
uint32_t buttonFace() {
  const COLORREF c = GetSysColor(COLOR_BTNFACE);
  return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

int red(uint32_t p) { return int(p >> 16 & 255); }
int green(uint32_t p) { return int(p >> 8 & 255); }
int blue(uint32_t p) { return int(p & 255); }

// A copy of a picture's pixels (0x00RRGGBB), so that two redraws can be compared.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> px;
  uint32_t at(int x, int y) const { return px[size_t(y) * width + x] & 0xFFFFFF; }
};

Picture copyOf(const Surface* s) {
  Picture p;
  if (!s) return p;
  Surface* surface = const_cast<Surface*>(s);
  const uint32_t* px = surface_lock(surface);
  if (!px) return p;
  p.width = s->width;
  p.height = s->height;
  for (int y = 0; y < s->height; ++y)
    p.px.insert(p.px.end(), px + size_t(y) * s->pitch, px + size_t(y) * s->pitch + s->width);
  surface_unlock(surface);
  return p;
}

class CurveControl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    engine_startup(nullptr);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kParentClass;
    RegisterClassW(&wc);
  }

  void SetUp() override {
    ASSERT_TRUE(curvectl_Register(GetModuleHandleW(nullptr), LoadCursorW(nullptr, IDC_ARROW)));
    parent_ = CreateWindowExW(WS_EX_TOOLWINDOW, kParentClass, L"curves", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(parent_);
    SetWindowLongPtrW(parent_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&rec_));
    set_ = CurveSet{};
    curve_Reset(&set_);
    set_.kind = kCurveKindRgb;
    set_.channel_mask = kCurveMaskRed | kCurveMaskGreen | kCurveMaskBlue;
    rec_.set = &set_;
    control_ = makeControl(kSide, kSide);
    ASSERT_TRUE(control_);
    testkit::Pump();
    rec_.tips.clear();
    rec_.notes.clear();
  }

  void TearDown() override {
    if (IsWindow(parent_)) DestroyWindow(parent_);
    testkit::Pump();
  }

  HWND makeControl(int w, int h, int id = kControlId) {
    return CreateWindowExW(0, kCurveControlClass, L"", WS_CHILD | WS_VISIBLE, 10, 10, w, h, parent_,
                           reinterpret_cast<HMENU>(INT_PTR(id)), GetModuleHandleW(nullptr), nullptr);
  }

  static LPARAM at(int cx, int cy) { return MAKELPARAM(cx, kSide - cy); }

  void press(int cx, int cy, bool left = true) {
    SendMessageW(control_, left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, left ? MK_LBUTTON : MK_RBUTTON, at(cx, cy));
  }
  void drag(int cx, int cy) { SendMessageW(control_, WM_MOUSEMOVE, MK_LBUTTON, at(cx, cy)); }
  void release(bool left = true) { SendMessageW(control_, left ? WM_LBUTTONUP : WM_RBUTTONUP, 0, at(0, 0)); }
  // A click: press and release at one place.
  void click(int cx, int cy, bool left = true) {
    press(cx, cy, left);
    release(left);
  }

  void setCurve(int c, const Points& p) {
    set_.counts[c] = int(p.size());
    for (size_t i = 0; i < p.size(); ++i) set_.points[c][i] = CurvePoint{p[i].first, p[i].second};
  }
  Points curve(int c) const {
    Points p;
    for (int i = 0; i < set_.counts[c]; ++i) p.emplace_back(set_.points[c][i].x, set_.points[c][i].y);
    return p;
  }
  std::vector<int> codes() const {
    std::vector<int> c;
    for (const Note& n : rec_.notes) c.push_back(n.code);
    return c;
  }
  // The picture rebuilt now (the redraw message sent rather than posted).
  Picture redrawn() {
    SendMessageW(control_, kCurveRedrawMessage, 0, 0);
    return copyOf(curvectl_PictureForTest(control_));
  }

  HWND parent_ = nullptr;
  HWND control_ = nullptr;
  Recorder rec_;
  CurveSet set_ = {};
};

const Points kIdentity = {{0, 0}, {255, 255}};

// --- coordinates ----------------------------------------------------------------------------------

TEST(CurveControlMath, MouseToCurveAndSupersampling) {
  struct Row {
    const char* name;
    int x, y, w, h, cx, cy;
  } rows[] = {
      {"top left", 0, 0, 255, 255, 0, 255},
      {"last pixel", 254, 254, 255, 255, 254, 1},
      {"larger control", 100, 50, 300, 300, 85, 213},
      {"wide control", 150, 75, 300, 150, 127, 128},
      {"outside, left and below", -20, 300, 255, 255, -20, -45},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int cx = -1, cy = -1;
    curvectl_ToCurve(row.x, row.y, row.w, row.h, &cx, &cy);
    EXPECT_EQ(cx, row.cx);
    EXPECT_EQ(cy, row.cy);
  }

  const int factors[][2] = {{72, 3}, {96, 3}, {120, 2}, {144, 2}, {192, 1}, {288, 1}, {384, 1}};
  for (const auto& f : factors) EXPECT_EQ(curvectl_Supersampling(f[0]), f[1]) << f[0] << " dpi";
}

TEST_F(CurveControl, RegisteringAgainSucceeds) {
  EXPECT_EQ(curvectl_Register(GetModuleHandleW(nullptr), LoadCursorW(nullptr, IDC_ARROW)), 1);
  WNDCLASSW wc = {};
  ASSERT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), kCurveControlClass, &wc));
  EXPECT_TRUE(wc.style & CS_OWNDC);
  EXPECT_EQ(wc.hCursor, LoadCursorW(nullptr, IDC_ARROW));
}

// --- editing --------------------------------------------------------------------------------------

TEST_F(CurveControl, ClickOnEmptySpaceAddsAPointBeforeTheLastAndDragsIt) {
  for (bool left : {true, false}) {
    SCOPED_TRACE(left ? "left button" : "right button");
    for (int c = 0; c < 3; ++c) setCurve(c, kIdentity);
    rec_.notes.clear();

    press(100, 205, left);
    EXPECT_EQ(GetCapture(), control_);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(curve(c), (Points{{0, 0}, {100, 205}, {255, 255}})) << c;
    EXPECT_EQ(curve(3), kIdentity);  // the single curve belongs to the other kind
    // The move carries the new point along (the left button is what drags).
    drag(120, 60);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(curve(c), (Points{{0, 0}, {120, 60}, {255, 255}})) << c;
    release(left);
    EXPECT_EQ(GetCapture(), nullptr);
    // After the release nothing is dragged any more.
    drag(30, 30);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(curve(c), (Points{{0, 0}, {120, 60}, {255, 255}})) << c;
    EXPECT_EQ(codes(), (std::vector<int>{kEditing, kEditing, kChanged, kEditing}));
    for (const Note& n : rec_.notes) EXPECT_EQ(n.id, kControlId);
  }

  // A press outside the client area (it arrives there while the mouse is captured) adds its point
  // at the edge of the curve range.
  set_.channel_mask = kCurveMaskBlue;
  setCurve(0, kIdentity);
  SendMessageW(control_, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(-40, 100));
  release(false);
  EXPECT_EQ(curve(0), (Points{{0, 0}, {0, 155}, {255, 255}}));
}

TEST_F(CurveControl, LeftClickGrabsTheFirstPointWithinTwelveUnits) {
  set_.channel_mask = kCurveMaskBlue;
  struct Row {
    const char* name;
    int dx, dy;
    bool grabbed;
  } rows[] = {
      {"on the point", 0, 0, true},    {"11 across", 11, 0, true},  {"8, 8 (11.3)", 8, 8, true},
      {"-8, -8 (11.3)", -8, -8, true}, {"12 across", 12, 0, false}, {"8, 9 (12.04)", 8, 9, false},
      {"0, -12", 0, -12, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    setCurve(0, {{0, 0}, {100, 100}, {255, 255}});
    press(100 + row.dx, 100 + row.dy);
    drag(150, 50);
    release();
    if (row.grabbed) {
      EXPECT_EQ(curve(0), (Points{{0, 0}, {150, 50}, {255, 255}}));
    } else {
      EXPECT_EQ(curve(0), (Points{{0, 0}, {100, 100}, {150, 50}, {255, 255}}));
    }
  }

  // Two points within reach: the first one stored is taken, not the nearest.
  setCurve(0, {{0, 0}, {110, 100}, {100, 100}, {255, 255}});
  press(104, 100);
  drag(104, 140);
  release();
  EXPECT_EQ(curve(0), (Points{{0, 0}, {104, 140}, {100, 100}, {255, 255}}));
}

TEST_F(CurveControl, RightClickRemovesInnerPointsButNeverTheEnds) {
  set_.channel_mask = kCurveMaskBlue;
  const Points start = {{0, 0}, {60, 80}, {180, 200}, {255, 255}};
  struct Row {
    const char* name;
    int cx, cy;
    Points after;
  } rows[] = {
      {"first inner point", 62, 84, {{0, 0}, {180, 200}, {255, 255}}},
      {"second inner point", 180, 200, {{0, 0}, {60, 80}, {255, 255}}},
      {"first end point", 0, 1, start},
      {"last end point", 254, 254, start},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    setCurve(0, start);
    press(row.cx, row.cy, false);
    EXPECT_EQ(curve(0), row.after);
    // A right press never leaves a grabbed point behind.
    drag(128, 20);
    release(false);
    EXPECT_EQ(curve(0), row.after);
  }

  // Two points are the least a curve has.
  setCurve(0, kIdentity);
  click(1, 1, false);
  click(254, 254, false);
  EXPECT_EQ(curve(0), kIdentity);
}

TEST_F(CurveControl, DragKeepsTheEndPointsAtTheEnds) {
  set_.channel_mask = kCurveMaskBlue;
  struct Row {
    const char* name;
    int grab_x, grab_y;
    LPARAM to;  // client position
    Points after;
  } rows[] = {
      {"first point up", 2, 2, MAKELPARAM(50, 155), {{0, 100}, {128, 128}, {255, 255}}},
      {"last point down", 250, 250, MAKELPARAM(200, 215), {{0, 0}, {128, 128}, {255, 40}}},
      {"inner point out to the lower left", 128, 128, MAKELPARAM(-20, 300), {{0, 0}, {0, 0}, {255, 255}}},
      {"inner point out to the upper right", 128, 128, MAKELPARAM(400, -50), {{0, 0}, {255, 255}, {255, 255}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    setCurve(0, {{0, 0}, {128, 128}, {255, 255}});
    press(row.grab_x, row.grab_y);
    SendMessageW(control_, WM_MOUSEMOVE, MK_LBUTTON, row.to);
    release();
    EXPECT_EQ(curve(0), row.after);
  }

  // Every drag puts the ends of all four curves back at x 0 and 255, edited or not.
  setCurve(1, {{7, 10}, {250, 240}});
  setCurve(3, {{30, 0}, {100, 50}, {200, 255}});
  press(60, 200);
  drag(60, 190);
  release();
  EXPECT_EQ(curve(1), (Points{{0, 10}, {255, 240}}));
  EXPECT_EQ(curve(3), (Points{{0, 0}, {100, 50}, {255, 255}}));
}

TEST_F(CurveControl, TwentyPointsTakeNoMore) {
  set_.channel_mask = kCurveMaskRed;
  for (int n : {19, 20}) {
    SCOPED_TRACE(n);
    Points full;
    for (int i = 0; i < n; ++i) full.emplace_back(i * 255 / (n - 1), i * 255 / (n - 1));
    setCurve(2, full);
    press(100, 200);  // far from the diagonal
    drag(110, 210);
    release();
    if (n < kCurveMaxPoints) {
      Points grown = full;
      grown.insert(grown.end() - 1, {110, 210});
      EXPECT_EQ(curve(2), grown);
    } else {
      EXPECT_EQ(curve(2), full);
    }
  }
}

TEST_F(CurveControl, ChannelMaskChoosesTheCurvesAPressEdits) {
  const Points green = {{0, 0}, {100, 100}, {255, 255}};
  const Points kDragged = {{0, 0}, {150, 60}, {255, 255}};
  struct Row {
    const char* name;
    uint32_t kind, mask;
    std::vector<int> edited;
  } rows[] = {
      {"red only, near a green point", kCurveKindRgb, kCurveMaskRed, {2}},
      {"green only", kCurveKindRgb, kCurveMaskGreen, {1}},
      {"blue only", kCurveKindRgb, kCurveMaskBlue, {0}},
      {"all three", kCurveKindRgb, 7, {0, 1, 2}},
      {"none", kCurveKindRgb, 0, {}},
      {"single curve, no mask", kCurveKindSingle, 0, {3}},
      {"single curve, mask ignored", kCurveKindSingle, 7, {3}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (int c = 0; c < 4; ++c) setCurve(c, c == 1 ? green : kIdentity);
    set_.kind = row.kind;
    set_.channel_mask = row.mask;
    rec_.tips.clear();
    rec_.notes.clear();
    press(104, 102);
    drag(150, 60);
    release();
    for (int c = 0; c < 4; ++c) {
      SCOPED_TRACE(c);
      const Points before = c == 1 ? green : kIdentity;
      const bool edited = std::find(row.edited.begin(), row.edited.end(), c) != row.edited.end();
      // An edited curve either had its point grabbed (green, near its point) or got a new one;
      // either way the drag put it at (150, 60).
      EXPECT_EQ(curve(c), edited ? kDragged : before);
    }
    // The tip and the notifications come whatever the mask.
    EXPECT_EQ(rec_.tips, std::vector<std::wstring>{tipAt(150, 60)});
    EXPECT_EQ(codes(), (std::vector<int>{kEditing, kEditing, kChanged}));
  }
}

TEST_F(CurveControl, TipShowsTheCurvePositionOfEveryMove) {
  struct Row {
    const char* name;
    int w, h, x, y;
    bool tip;
    int cx, cy;
  } rows[] = {
      {"corner", kSide, kSide, 0, 0, true, 0, 255},
      {"middle", kSide, kSide, 100, 50, true, 100, 205},
      {"outside", kSide, kSide, -5, 260, true, -5, -5},
      {"wide control", 300, 150, 150, 75, true, 127, 128},
      {"4 x 4", 4, 4, 2, 2, true, 127, 128},
      {"3 x 3", 3, 3, 1, 1, false, 0, 0},
      {"4 x 3", 4, 3, 1, 1, false, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HWND c = makeControl(row.w, row.h, 7);
    ASSERT_TRUE(c);
    testkit::Pump();
    rec_.tips.clear();
    rec_.notes.clear();
    SendMessageW(c, WM_MOUSEMOVE, 0, MAKELPARAM(row.x, row.y));
    if (row.tip) {
      EXPECT_EQ(rec_.tips, std::vector<std::wstring>{tipAt(row.cx, row.cy)});
    } else {
      EXPECT_TRUE(rec_.tips.empty());
    }
    // Without a held button a move edits nothing and tells nothing.
    EXPECT_TRUE(rec_.notes.empty());
    DestroyWindow(c);
  }
}

TEST_F(CurveControl, PressesOnATinyControlOrWithoutAValidSetChangeNothing) {
  // A control narrower than 4 pixels ignores the press altogether.
  HWND tiny = makeControl(3, 40, 7);
  ASSERT_TRUE(tiny);
  SendMessageW(tiny, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 20));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(rec_.notes.empty());
  for (int c = 0; c < 4; ++c) EXPECT_EQ(curve(c), kIdentity);
  DestroyWindow(tiny);

  // A parent without a set, or with a record that is not valid: no edit and no notification; the
  // tip still shows.
  CurveSet invalid = set_;
  invalid.magic = 0;
  for (CurveSet* given : {static_cast<CurveSet*>(nullptr), &invalid}) {
    SCOPED_TRACE(given ? "invalid record" : "no record");
    rec_.set = given;
    rec_.notes.clear();
    rec_.tips.clear();
    press(100, 100);
    drag(120, 80);
    release();
    EXPECT_EQ(codes(), std::vector<int>{kChanged});  // the release alone
    EXPECT_EQ(rec_.tips.size(), 1u);
    for (int c = 0; c < 4; ++c) {
      EXPECT_EQ(invalid.counts[c], 2);
      EXPECT_EQ(curve(c), kIdentity);
    }
  }
  rec_.set = &set_;
}

// --- binding --------------------------------------------------------------------------------------

TEST_F(CurveControl, BindResetsForeignSetsClampsCountsAndAsksForARedraw) {
  EXPECT_EQ(curve_Bind(control_, nullptr), 0);

  const Points bent = {{0, 0}, {90, 140}, {255, 255}};
  struct Row {
    const char* name;
    uint32_t magic, kind;
    int counts[4];
    bool reset;
  } rows[] = {
      {"zero record", 0, 0, {0, 0, 0, 0}, true},
      {"wrong magic", 0x12345678, kCurveKindRgb, {3, 3, 3, 3}, true},
      {"single curve", kCurveMagic, kCurveKindSingle, {3, 3, 3, 3}, true},
      {"unknown kind", kCurveMagic, 5, {3, 3, 3, 3}, true},
      {"valid, counts out of range", kCurveMagic, kCurveKindRgb, {25, 1, 3, -4}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CurveSet s = {};
    for (int c = 0; c < 4; ++c) {
      for (int i = 0; i < 3; ++i) s.points[c][i] = CurvePoint{bent[i].first, bent[i].second};
      s.counts[c] = row.counts[c];
    }
    s.magic = row.magic;
    s.kind = row.kind;
    s.channel_mask = 2;
    rec_.set = &s;
    rec_.notes.clear();
    EXPECT_EQ(curve_Bind(control_, &s), 1);
    EXPECT_EQ(s.magic, kCurveMagic);
    EXPECT_EQ(s.kind, kCurveKindRgb);
    EXPECT_EQ(s.window, control_);
    if (row.reset) {
      for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(s.counts[c], 2);
        EXPECT_EQ(s.points[c][0].x, 0);
        EXPECT_EQ(s.points[c][0].y, 0);
        EXPECT_EQ(s.points[c][1].x, 255);
        EXPECT_EQ(s.points[c][1].y, 255);
        EXPECT_EQ(s.points[c][2].x, 0);  // the rest of the record is cleared
      }
    } else {
      const int clamped[4] = {20, 2, 3, 2};
      for (int c = 0; c < 4; ++c) EXPECT_EQ(s.counts[c], clamped[c]);
      EXPECT_EQ(s.points[0][1].x, 90);
      EXPECT_EQ(s.channel_mask, 2u);
    }
    // "Curves changed" was posted: the control redraws and tells its parent.
    EXPECT_TRUE(rec_.notes.empty());
    testkit::Pump();
    EXPECT_EQ(codes(), std::vector<int>{kChanged});
    EXPECT_TRUE(curvectl_PictureForTest(control_));
  }
  rec_.set = &set_;

  // Without a window nothing is posted; the record is bound to no window.
  CurveSet loose = {};
  rec_.notes.clear();
  EXPECT_EQ(curve_Bind(nullptr, &loose), 1);
  EXPECT_EQ(loose.window, nullptr);
  EXPECT_EQ(loose.magic, kCurveMagic);
  testkit::Pump();
  EXPECT_TRUE(rec_.notes.empty());
}

// --- picture --------------------------------------------------------------------------------------

TEST_F(CurveControl, PictureShowsGridDiagonalAndEachCurveInItsColour) {
  ASSERT_EQ(ui_Dpi(), 96) << "the places below are worked out for a supersampling factor of 3";
  // Curves that keep apart, each through a point where no other curve passes.
  setCurve(0, {{0, 0}, {100, 30}, {255, 255}});
  setCurve(1, {{0, 0}, {40, 150}, {255, 255}});
  setCurve(2, {{0, 0}, {160, 240}, {255, 255}});
  const Picture p = redrawn();
  ASSERT_EQ(p.width, kSide);
  ASSERT_EQ(p.height, kSide);
  const uint32_t face = buttonFace();

  // Open background: the button face exactly, after the reduction too.
  for (auto xy : {std::pair{30, 30}, std::pair{230, 150}}) EXPECT_EQ(p.at(xy.first, xy.second), face);
  // Where one supersampled line crosses a pixel (one of its three columns or rows; three of its nine
  // sub-pixels for the diagonal), the pixel is the face mixed with the line's colour at a third of
  // its opacity (0xTT: transparency).
  struct Mark {
    const char* name;
    int x, y;
    uint32_t colour;
  } marks[] = {{"vertical quarter", 127, 245, 0xC0004466}, {"horizontal quarter", 230, 127, 0xC0004466},
               {"diagonal", 200, 54, 0xB0664400},          {"left axis", 0, 40, 0xA0880000},
               {"bottom axis", 40, 254, 0xA0880000},       {"top border", 40, 0, 0xE0004466},
               {"right border", 254, 40, 0xE0004466}};
  for (const Mark& m : marks) {
    SCOPED_TRACE(m.name);
    const double opacity = (255.0 - (m.colour >> 24)) / 255 / 3;
    for (int (*channel)(uint32_t) : {red, green, blue}) {
      const double expected = channel(face) + (channel(m.colour) - channel(face)) * opacity;
      EXPECT_NEAR(channel(p.at(m.x, m.y)), expected, 2.0);
    }
  }

  // Each curve's own point: the stroke and the disc take the other two channels away.
  struct Hue {
    const char* name;
    int x, y;
    int (*kept)(uint32_t);
    int (*gone1)(uint32_t);
    int (*gone2)(uint32_t);
  } hues[] = {
      {"blue", 100, 225, blue, red, green}, {"green", 40, 105, green, red, blue}, {"red", 160, 15, red, green, blue}};
  for (const Hue& h : hues) {
    SCOPED_TRACE(h.name);
    const uint32_t px = p.at(h.x, h.y);
    EXPECT_GT(h.kept(px), 150);
    EXPECT_LT(h.gone1(px), 40);
    EXPECT_LT(h.gone2(px), 40);
  }
}

TEST_F(CurveControl, DraggedPointWearsARingUntilTheRelease) {
  ASSERT_EQ(ui_Dpi(), 96);
  set_.channel_mask = kCurveMaskBlue;
  setCurve(0, {{0, 0}, {100, 30}, {255, 255}});
  press(100, 30);
  testkit::Pump();  // the posted redraw
  const Picture dragging = copyOf(curvectl_PictureForTest(control_));
  release();
  SendMessageW(control_, UM_CURVESCHANGED, 0, 0);
  const Picture released = copyOf(curvectl_PictureForTest(control_));
  ASSERT_EQ(dragging.px.size(), released.px.size());
  ASSERT_FALSE(dragging.px.empty());

  // The ring, 7 pixels round the point (100, 225 on the client), is the only difference; it darkens
  // the pixels it passes and leaves the point's own disc alone.
  int darkest = 0;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const uint32_t a = dragging.at(x, y), b = released.at(x, y);
      const double d = std::hypot(x - 100, y - 225);
      if (d > 9 || d < 4) {
        ASSERT_EQ(a, b) << x << ", " << y;
        continue;
      }
      darkest = std::max(darkest, (red(b) + green(b) + blue(b)) - (red(a) + green(a) + blue(a)));
    }
  }
  EXPECT_GT(darkest, 150);
}

TEST_F(CurveControl, PaintCopiesThePictureAndNoValidSetDrawsNothing) {
  // Creation asked for the first picture.
  const Surface* s = curvectl_PictureForTest(control_);
  ASSERT_TRUE(s);
  const Picture p = copyOf(s);
  RedrawWindow(control_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  testkit::Capture shown;
  ASSERT_TRUE(testkit::CaptureClient(control_, &shown));
  ASSERT_EQ(shown.width, p.width);
  ASSERT_EQ(shown.height, p.height);
  int different = 0;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) different += shown.Pixel(x, y) != p.at(x, y);
  }
  EXPECT_EQ(different, 0);

  // A control whose parent has no valid set makes no picture (and paints nothing over its area).
  rec_.set = nullptr;
  HWND other = makeControl(50, 50, 7);
  ASSERT_TRUE(other);
  testkit::Pump();
  SendMessageW(other, kCurveRedrawMessage, 0, 0);
  EXPECT_EQ(curvectl_PictureForTest(other), nullptr);
  DestroyWindow(other);
  rec_.set = &set_;
}

}  // namespace
