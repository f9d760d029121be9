// The workspace in a test process that holds Negora's main windows (made by the shell tests'
// fixture): the empty workspace, the sample photo at the fit, at 100 % and at 6400 % with frame,
// rulers, histogram and information strip where they belong (colours checked at computed places),
// wheel zoom about the cursor, panning with a left drag, scroll bar paging, animations on and off, the
// histogram's status text, tiny clients, and screenshots under <build>\tests\app\view\shots.
#include <winsock2.h>  // before windows.h: the raw decoder's headers include it

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "negora/app/develop/adjust.h"
#include "negora/app/view/panel.h"
#include "negora/app/develop/session.h"
#include "negora/app/shell.h"
#include "negora/app/develop/uiopt.h"
#include "negora/app/view/view.h"
#include "negora/app/view/view_internal.h"
#include "negora/engine/surface.h"
#include "negora/toolkit/bubble.h"
#include "negora/toolkit/ui.h"
#include "tests/support/sample.h"
#include "tests/app/fixture.h"
#include "tests/support/testkit.h"

namespace {

const wchar_t kSample[] = L"Z:\\usr\\share\\doc\\rawtran\\IMG_5952.CR2";
constexpr uint32_t kBackground = 0x485460;

HWND workspace() {
  shelltest::mainWindow();
  return app_State()->workspace;
}

int channel(uint32_t p, int shift) { return int((p >> shift) & 255); }

// The largest channel difference of two 0x00RRGGBB pixels.
int distance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int s = 0; s <= 16; s += 8) d = std::max(d, std::abs(channel(a, s) - channel(b, s)));
  return d;
}

// An engine colour 0xTTRRGGBB composited over an opaque pixel, as the engine weighs transparency.
uint32_t over(uint32_t d, uint32_t c) {
  const int t = int(c >> 24), w = t + (t >> 7);
  uint32_t out = 0;
  for (int s = 0; s <= 16; s += 8) {
    const int cs = channel(c, s), ds = channel(d, s);
    out |= uint32_t(cs + (ds - cs) * w / 256) << s;
  }
  return out;
}

void paintNow() {
  view_Paint(nullptr, kViewPaintNow);
  testkit::Pump();
}

// The pixels of the workspace's client area after a full repaint.
testkit::Capture shot() {
  paintNow();
  return shelltest::capture(workspace());
}

void saveBmp(const testkit::Capture& p, const wchar_t* name) {
  const std::wstring folder = shelltest::binaryPath(L"tests\\app\\view\\shots");
  testkit::MakeFolders(folder);
  testkit::SaveBmp(p, folder + L"\\" + name + L".bmp");
}

// Waits for a tick of the workspace timer, which repaints after a size change that nobody painted (an
// emptied last_client stands for one) and rebuilds the histogram from the shown image.
bool timerTick() {
  view_Record()->last_client = RECT{};
  return testkit::WaitUntil(
      [] {
        RECT c;
        GetClientRect(workspace(), &c);
        return EqualRect(&c, &view_Record()->last_client) != 0;
      },
      5000, 5, true);
}

// The display Surface's pixel (0x00RRGGBB).
uint32_t imagePixel(int x, int y) {
  Surface* s = &app_Session()->display;
  const uint32_t* px = surface_lock(s);
  const uint32_t v = px ? px[size_t(y) * s->pitch + x] & 0xFFFFFF : 0;
  surface_unlock(s);
  return v;
}

struct Placed {
  int l, t, r, b;
};
Placed imageRect() {
  const ViewRecord* v = view_Record();
  const Surface* s = &app_Session()->display;
  Placed p;
  view_MapSpan(0, s->width - 1, v->zoom, v->scroll_x, &p.l, &p.r);
  view_MapSpan(0, s->height - 1, v->zoom, v->scroll_y, &p.t, &p.b);
  return p;
}

// Closes whatever photo is shown: the workspace is empty again.
void closePhoto() {
  app_FreeSession();
  app_Session()->current_path[0] = 0;
}

// Opens the sample photo unless it is shown already (the tests share it); afresh: opened again in any
// case, as the user opens it.
bool openSample(bool afresh = false) {
  workspace();
  if (afresh) closePhoto();
  if (surface_check(&app_Session()->display) && wcscmp(app_Session()->current_path, kSample) == 0) return true;
  adj_ResetTables();  // the program's start-up does this before anything is opened
  const int opened = app_OpenFile(kSample);
  testkit::Pump();
  return opened == 1;
}

int whitish(const testkit::Capture& p, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = std::max(0, y0); y <= std::min(p.height - 1, y1); ++y) {
    for (int x = std::max(0, x0); x <= std::min(p.width - 1, x1); ++x) {
      const uint32_t v = p.Pixel(x, y);
      if (channel(v, 0) > 200 && channel(v, 8) > 200 && channel(v, 16) > 200) ++n;
    }
  }
  return n;
}

// The panel's clock while a test holds a PanelClock: the tick count plus what the test moved it ahead.
uint32_t g_panelClockAhead = 0;
uint32_t panelClock() { return GetTickCount() + g_panelClockAhead; }

class PanelClock {
 public:
  PanelClock() {
    g_panelClockAhead = 0;
    panel_SetClock(panelClock);
  }
  ~PanelClock() {
    panel_SetClock(nullptr);
    g_panelClockAhead = 0;
  }
};

class AnimationSwitch {
 public:
  explicit AnimationSwitch(bool off) : saved_(uiopt_Options()->animation_off) {
    uiopt_Options()->animation_off = off ? 1 : 0;
  }
  ~AnimationSwitch() { uiopt_Options()->animation_off = saved_; }

 private:
  uint8_t saved_;
};

}  // namespace

// Every test starts from the workspace as the program leaves it between user actions: no panel, no
// bubble, no mouse capture.
class ViewWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    workspace();
    panel_Show(nullptr, 0);
    bubble_Show(nullptr);
    ReleaseCapture();
    testkit::Pump();
  }
};

TEST_F(ViewWindow, EmptyWorkspaceShowsItsBoxAndText) {
  ASSERT_TRUE(workspace());
  closePhoto();
  ASSERT_FALSE(surface_check(&app_Session()->display));
  const testkit::Capture p = shot();
  ASSERT_GT(p.width, 400);
  const int cx = p.width / 2, cy = p.height / 2;
  saveBmp(p, L"empty");
  // Background away from everything, the box's white text at the centre, and the box around it.
  EXPECT_EQ(p.Pixel(p.width * 3 / 4, p.height / 3), kBackground);
  EXPECT_GT(whitish(p, cx - 100, cy - 20, cx + 100, cy + 20), 40);
  EXPECT_NE(p.Pixel(cx - 60, cy), kBackground);
  EXPECT_EQ(p.Pixel(cx - 160, cy), kBackground);
  // The information strip says there is no image: white text at the lower right.
  EXPECT_GT(whitish(p, p.width - 200, p.height - 20, p.width - 4, p.height - 4), 10);
  EXPECT_EQ(view_Paint(nullptr, kViewPaintOnly), 1);
}

TEST_F(ViewWindow, SamplePhotoAtTheFitWithFrameRulersHistogramAndStrip) {
  TESTKIT_REQUIRE_SAMPLE(kSample);
  ASSERT_TRUE(openSample(true));
  const RECT c = [] {
    RECT r;
    GetClientRect(workspace(), &r);
    return r;
  }();
  const Surface* s = &app_Session()->display;
  EXPECT_DOUBLE_EQ(view_Record()->zoom, view_FitZoom(s->width, s->height, c.right, c.bottom, true));
  timerTick();  // the workspace timer rebuilds the histogram from the new photo
  const testkit::Capture p = shot();
  saveBmp(p, L"fit");
  const Placed at = imageRect();
  const int g = ui_Scale(16);
  // Centred: the image's middle lies at the client's middle (+ 15 / 2 of the centring rule).
  EXPECT_NEAR((at.l + at.r) / 2.0, (c.right + 15) / 2, 2.0);
  EXPECT_NEAR((at.t + at.b) / 2.0, (c.bottom + 15) / 2, 2.0);
  // The frame one pixel outside the image, background beyond it.
  const int my = (at.t + at.b) / 2;
  EXPECT_LE(distance(p.Pixel(at.l - 1, my), over(kBackground, 0xCC000000)), 2);
  EXPECT_LE(distance(p.Pixel(at.r + 1, my), over(kBackground, 0xCC000000)), 2);
  EXPECT_EQ(p.Pixel(at.r + 3, my), kBackground);
  // The picture is the photo reduced: compare a grid against the nearest source pixel's area.
  const double z = view_Record()->zoom;
  long total = 0;
  int n = 0;
  for (int j = 1; j < 10; ++j) {
    for (int i = 1; i < 10; ++i) {
      const int x = at.l + (at.r - at.l) * i / 10, y = at.t + (at.b - at.t) * j / 10;
      const int ix = int((x - at.l + 0.5) / z), iy = int((y - at.t + 0.5) / z);
      int r = 0, gg = 0, b = 0, k = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const uint32_t v = imagePixel(ix + dx, iy + dy);
          r += channel(v, 16);
          gg += channel(v, 8);
          b += channel(v, 0);
          ++k;
        }
      }
      const uint32_t mean = uint32_t(r / k) << 16 | uint32_t(gg / k) << 8 | uint32_t(b / k);
      total += distance(p.Pixel(x, y), mean);
      ++n;
    }
  }
  EXPECT_LT(total / n, 24) << "the shown picture does not follow the photo";
  // Rulers: the top ruler's outer row and the left ruler's outer column away from the markers.
  EXPECT_LE(distance(p.Pixel(c.right / 4, 0), over(kBackground, 0x80607790)), 6);
  EXPECT_LE(distance(p.Pixel(0, c.bottom / 4), over(kBackground, 0x80607790)), 6);
  // The image's extent on the top ruler: lighter than the ruler beside it, its frame a little darker.
  const uint32_t ruler = p.Pixel(at.l - 4, g / 8 + 1), frame = p.Pixel(at.l, g / 8 + 1),
                 inside = p.Pixel(at.l + 1, g / 8 + 1);
  EXPECT_GT(channel(inside, 16), channel(ruler, 16) + 10);
  EXPECT_LT(channel(frame, 16), channel(inside, 16) - 5);
  // The centre marker (magenta-leaning) at the image's centre column on the top ruler.
  const int centre = view_ToClient(s->width / 2, z, view_Record()->scroll_x);
  const uint32_t mark = p.Pixel(centre, g / 2);
  EXPECT_GT(channel(mark, 16), channel(mark, 8) + 40);
  // The histogram box at the lower left: coloured bars inside it.
  const RECT h = view_Record()->histogram_rect;
  EXPECT_EQ(h.left, ui_Scale(20));
  EXPECT_EQ(h.bottom - 1, c.bottom - ui_Scale(6));
  int coloured = 0;
  for (int y = h.top + 4; y < h.bottom - 4; ++y) {
    for (int x = h.left + 4; x < h.right - 4; ++x) {
      const uint32_t v = p.Pixel(x, y);
      const int hi = std::max({channel(v, 0), channel(v, 8), channel(v, 16)});
      const int lo = std::min({channel(v, 0), channel(v, 8), channel(v, 16)});
      if (hi - lo > 100) ++coloured;
    }
  }
  EXPECT_GT(coloured, 500);
  // The information strip: the edge bar along the right, white text in its box at the lower right.
  EXPECT_LE(distance(p.Pixel(c.right - 2, c.bottom / 3), over(kBackground, 0xA0203040)), 3);
  EXPECT_GT(whitish(p, c.right - 330, c.bottom - 20, c.right - 4, c.bottom - 4), 30);
}

TEST_F(ViewWindow, OneHundredAndSixtyFourHundredPercentShowPixelsAsTheyAre) {
  TESTKIT_REQUIRE_SAMPLE(kSample);
  ASSERT_TRUE(openSample());
  AnimationSwitch off(true);
  view_Zoom(kViewZoomTo, kViewAnchorClient, 1.0);
  EXPECT_DOUBLE_EQ(view_Record()->zoom, 1.0);
  testkit::Capture p = shot();
  saveBmp(p, L"zoom100");
  const ViewRecord* v = view_Record();
  for (int k = 0; k < 8; ++k) {
    const int x = p.width / 3 + k * 37, y = p.height / 3 + k * 23;
    EXPECT_EQ(p.Pixel(x, y), imagePixel(view_ToImage(x, 1.0, v->scroll_x), view_ToImage(y, 1.0, v->scroll_y)))
        << "at " << x << "," << y;
  }
  view_Zoom(kViewZoomTo, kViewAnchorClient, 100.0);  // 10000 % is limited to 6400 %
  EXPECT_DOUBLE_EQ(view_Record()->zoom, 64.0);
  p = shot();
  saveBmp(p, L"zoom6400");
  // Every screen pixel of one image pixel's 64 x 64 block shows that pixel; the blocks are laid out
  // from the image rectangle's left and top edges.
  const Placed at = imageRect();
  const int x = p.width / 2, y = p.height / 2;
  const int ix = (x - at.l) / 64, iy = (y - at.t) / 64;
  const int bx = at.l + ix * 64, by = at.t + iy * 64;
  for (int k = 0; k < 4; ++k) {
    const uint32_t want = imagePixel(ix + k, iy + k);
    for (int dy = 0; dy < 64; dy += 9) {
      for (int dx = 0; dx < 64; dx += 9) EXPECT_EQ(p.Pixel(bx + k * 64 + dx, by + k * 64 + dy), want) << k;
    }
  }
  EXPECT_EQ(view_Fit(), 1);
  EXPECT_NEAR(view_Record()->zoom,
              view_FitZoom(app_Session()->display.width, app_Session()->display.height, p.width, p.height, false),
              1e-12);
  saveBmp(shot(), L"fit_to_window");
}

// The back buffer's client area (0x00RRGGBB) as the last paint left it.
testkit::Capture backPixels() {
  Surface* back = &view_Record()->back;
  RECT c;
  GetClientRect(workspace(), &c);
  testkit::Capture p;
  const uint32_t* px = surface_lock(back);
  if (!px) return p;
  p.width = c.right;
  p.height = c.bottom;
  p.bgr.reserve(size_t(p.width) * p.height * 3);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const uint32_t v = px[size_t(y) * back->pitch + x];
      p.bgr += {char(v & 255), char((v >> 8) & 255), char((v >> 16) & 255)};
    }
  }
  surface_unlock(back);
  return p;
}

int differing(const testkit::Capture& a, const testkit::Capture& b) {
  if (a.width != b.width || a.height != b.height) return -1;
  int n = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) n += a.Pixel(x, y) != b.Pixel(x, y);
  }
  return n;
}

// Paints the workspace's own way twice (the second paint at one zoom keeps the reduced picture).
testkit::Capture repaintTwice() {
  view_Repaint(nullptr, kViewPaintOnly);
  view_Repaint(nullptr, kViewPaintOnly);
  return backPixels();
}

// Fills an image block with a colour, or puts saved pixels back.
void paintBlock(int x0, int y0, int side, std::vector<uint32_t>* saved, bool restore) {
  Surface* s = &app_Session()->display;
  uint32_t* px = surface_lock(s);
  ASSERT_NE(px, nullptr);
  size_t k = 0;
  for (int y = y0; y < y0 + side; ++y) {
    for (int x = x0; x < x0 + side; ++x, ++k) {
      uint32_t& p = px[size_t(y) * s->pitch + x];
      if (restore) {
        p = (*saved)[k];
      } else {
        saved->push_back(p);
        p = 0x00FF00FF;
      }
    }
  }
  surface_unlock(s);
}

TEST_F(ViewWindow, KeptReducedPictureIsTheDirectStretchAndFollowsTheImage) {
  TESTKIT_REQUIRE_SAMPLE(kSample);
  ASSERT_TRUE(openSample());
  AnimationSwitch off(true);
  ViewTiming* timing = view_Timing();
  ViewRecord* v = view_Record();
  view_Zoom(kViewZoomTo, kViewAnchorClient, 0.3);
  view_Centre();
  // The kept reduced image and histogram bars give, pixel for pixel, what filtering directly gives,
  // also after scrolling by odd amounts.
  for (double dx : {0.0, 7.3, -120.6}) {
    SCOPED_TRACE(dx);
    v->scroll_x += dx;
    v->scroll_y -= dx / 2;
    timing->keep_scaled = false;
    const testkit::Capture direct = repaintTwice();
    timing->keep_scaled = true;
    view_Paint(nullptr, kViewPaintOnly);
    const testkit::Capture kept = repaintTwice();
    EXPECT_EQ(differing(direct, kept), 0);
  }
  view_Centre();
  // A block of the photo changes: a redraw from outside shows it, and so does the fit after opening
  // when it lands on the zoom of the kept picture.
  const Surface* s = &app_Session()->display;
  const int bx = s->width / 2, by = s->height / 2, side = 200;
  auto shownAtBlock = [&] {
    const testkit::Capture p = backPixels();
    const Placed at = imageRect();
    const double z = v->zoom;
    return p.Pixel(at.l + int((bx + side / 2) * z), at.t + int((by + side / 2) * z));
  };
  repaintTwice();
  std::vector<uint32_t> saved;
  paintBlock(bx, by, side, &saved, false);
  view_Paint(nullptr, kViewPaintOnly);
  EXPECT_EQ(shownAtBlock(), 0xFF00FFu);
  paintBlock(bx, by, side, &saved, true);
  view_Paint(nullptr, kViewPaintOnly);
  EXPECT_NE(shownAtBlock(), 0xFF00FFu);

  view_Zoom(kViewZoomTo, kViewAnchorClient, 1.0);
  view_FitPreset();
  const double fit = v->zoom;
  repaintTwice();
  view_Zoom(kViewZoomTo, kViewAnchorClient, 1.0);
  saved.clear();
  paintBlock(bx, by, side, &saved, false);
  ASSERT_EQ(view_FitPreset(), 1);
  ASSERT_EQ(v->zoom, fit);
  view_Repaint(nullptr, kViewPaintOnly);
  EXPECT_EQ(shownAtBlock(), 0xFF00FFu);
  paintBlock(bx, by, side, &saved, true);
  view_Paint(nullptr, kViewPaintNow);
}

TEST_F(ViewWindow, WheelZoomKeepsTheImagePointUnderTheCursor) {
  TESTKIT_REQUIRE_SAMPLE(kSample);
  ASSERT_TRUE(openSample());
  AnimationSwitch off(false);
  view_Zoom(kViewZoomTo, kViewAnchorClient, 0.5);
  HWND ws = workspace();
  POINT at = {300, 200};
  ClientToScreen(ws, &at);
  SetCursorPos(at.x, at.y);
  POINT got;
  GetCursorPos(&got);
  ASSERT_EQ(got.x, at.x) << "the display does not move the pointer";
  const ViewRecord* v = view_Record();
  const int ix = view_ToImage(300, v->zoom, v->scroll_x), iy = view_ToImage(200, v->zoom, v->scroll_y);
  struct Step {
    int delta;
    double zoom;
  } steps[] = {{120, 0.7}, {60, 0.7}, {60, 1.0}, {120, 2.0}, {-120, 1.0}, {-240, 0.7}};
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "delta " << s.delta);
    SendMessageW(app_State()->main, WM_MOUSEWHEEL, MAKEWPARAM(0, s.delta), MAKELPARAM(at.x, at.y));
    EXPECT_DOUBLE_EQ(v->zoom, s.zoom);
    EXPECT_EQ(view_ToImage(300, v->zoom, v->scroll_x), ix);
    EXPECT_EQ(view_ToImage(200, v->zoom, v->scroll_y), iy);
  }
  wchar_t status[256] = L"";
  GetWindowTextW(app_State()->status_bar, status, 256);
  EXPECT_STREQ(status, L"Zooming Out\nDisplaying at 70%");
}

TEST_F(ViewWindow, LeftDragPansByTheMouseDistance) {
  TESTKIT_REQUIRE_SAMPLE(kSample);
  ASSERT_TRUE(openSample());
  AnimationSwitch off(true);
  view_Zoom(kViewZoomTo, kViewAnchorClient, 1.0);
  HWND ws = workspace();
  ViewRecord* v = view_Record();
  const double sx = v->scroll_x, sy = v->scroll_y;
  SendMessageW(ws, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 300));
  EXPECT_EQ(GetCapture(), ws);
  SendMessageW(ws, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(420, 310));
  SendMessageW(ws, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(350, 260));
  SendMessageW(ws, WM_LBUTTONUP, 0, MAKELPARAM(350, 260));
  EXPECT_NE(GetCapture(), ws);
  EXPECT_NEAR(v->scroll_x, sx + 50, 1.0);
  EXPECT_NEAR(v->scroll_y, sy + 40, 1.0);
  EXPECT_EQ(v->buttons, 0u);
  // A move without a button held does not pan.
  const double after = v->scroll_x;
  SendMessageW(ws, WM_MOUSEMOVE, 0, MAKELPARAM(100, 100));
  EXPECT_DOUBLE_EQ(v->scroll_x, after);
}

TEST_F(ViewWindow, ScrollBarPagingMovesSixtyFourThousandthsOfAPixel) {
  TESTKIT_REQUIRE_SAMPLE(kSample);
  ASSERT_TRUE(openSample());
  AnimationSwitch off(true);
  view_Zoom(kViewZoomTo, kViewAnchorClient, 1.0);
  HWND ws = workspace();
  ViewRecord* v = view_Record();
  const int before = GetScrollPos(ws, SB_HORZ);
  SendMessageW(ws, WM_HSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(GetScrollPos(ws, SB_HORZ), before + 64);
  EXPECT_DOUBLE_EQ(v->scroll_x, (before + 64) / 1024.0);
  SendMessageW(ws, WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_DOUBLE_EQ(v->scroll_y, GetScrollPos(ws, SB_VERT) / 1024.0);
  SendMessageW(ws, WM_HSCROLL, SB_TOP, 0);
  SCROLLINFO si = {};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  GetScrollInfo(ws, SB_HORZ, &si);
  EXPECT_EQ(si.nPos, si.nMin);
  EXPECT_DOUBLE_EQ(v->scroll_x, si.nMin / 1024.0);
  // The range lets half the client area go beyond either edge of the image.
  RECT c;
  GetClientRect(ws, &c);
  EXPECT_EQ(si.nMin, (-GetSystemMetrics(SM_CXHTHUMB) - (c.right & ~1) / 2) * 1024);
  EXPECT_EQ(si.nMax, ((c.right & ~1) / 2 + app_Session()->display.width - 1) * 1024);
  view_Centre();
}

TEST_F(ViewWindow, ScrollBarsAreWrittenOnlyWhenAWholePixelChanges) {
  TESTKIT_REQUIRE_SAMPLE(kSample);
  ASSERT_TRUE(openSample());
  AnimationSwitch off(true);
  view_Zoom(kViewZoomTo, kViewAnchorClient, 1.0);
  HWND ws = workspace();
  ViewRecord* v = view_Record();
  view_UpdateScrollBars(0);
  EXPECT_EQ(view_UpdateScrollBars(0), 0);
  const int pos = GetScrollPos(ws, SB_HORZ);
  struct Row {
    const char* name;
    double move;
    int changed;
  } rows[] = {{"half a pixel", 0.5, 0}, {"another 0.49", 0.49, 0}, {"a whole pixel in all", 0.02, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    v->scroll_x += row.move;
    EXPECT_EQ(view_UpdateScrollBars(0), row.changed);
    EXPECT_EQ(GetScrollPos(ws, SB_HORZ), row.changed ? int(v->scroll_x * 1024) : pos);
  }
  // A new zoom changes the range at once.
  v->zoom = 2.0;
  EXPECT_EQ(view_UpdateScrollBars(0), 1);
  v->zoom = 1.0;
  // Placing a point within the bars' range needs no change afterwards; beyond it, the system holds
  // the bar at its end and the bars need another write.
  EXPECT_EQ(view_PlacePoint(100, 100, 300, 300), 1);
  EXPECT_EQ(view_PlacePoint(0, 0, 5000, 5000), 0);
  view_Centre();
}

// The scroll bars as the screen shows them: the workspace's window area below and right of its client
// area (0x00RRGGBB).
struct BarPixels {
  std::vector<uint32_t> horz, vert;
  bool operator==(const BarPixels& o) const { return horz == o.horz && vert == o.vert; }
};

BarPixels barPixels(HWND ws) {
  RECT window, client;
  GetWindowRect(ws, &window);
  GetClientRect(ws, &client);
  POINT origin = {0, 0};
  ClientToScreen(ws, &origin);
  const int left = origin.x - window.left, top = origin.y - window.top;
  const int width = window.right - window.left, height = window.bottom - window.top;
  HDC dc = GetWindowDC(ws);
  BarPixels out;
  for (int x = left; x < left + client.right; ++x) out.horz.push_back(GetPixel(dc, x, top + client.bottom + 8));
  for (int y = top; y < top + client.bottom; ++y) out.vert.push_back(GetPixel(dc, left + client.right + 8, y));
  ReleaseDC(ws, dc);
  EXPECT_LT(top + client.bottom + 8, height);
  EXPECT_LT(left + client.right + 8, width);
  return out;
}

TEST_F(ViewWindow, ScrollBarsShowTheirStateAfterPlacingCentringAndScrolling) {
  TESTKIT_REQUIRE_SAMPLE(kSample);
  ASSERT_TRUE(openSample());
  AnimationSwitch off(true);
  HWND ws = workspace();
  struct Row {
    const char* name;
    void (*act)();
  } rows[] = {
      {"a point within the range", [] { view_PlacePoint(100, 100, 300, 300); }},
      {"a point beyond the range", [] { view_PlacePoint(0, 0, 5000, 5000); }},
      {"centred", [] { view_Centre(); }},
      {"scrolled", [] { view_ScrollBy(-120, 80); }},
      {"zoomed", [] { view_Zoom(kViewZoomTo, kViewAnchorClient, 2.0); }},
      {"centred again", [] { view_Centre(); }},
  };
  view_Zoom(kViewZoomTo, kViewAnchorClient, 1.0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const BarPixels before = barPixels(ws);
    row.act();
    const BarPixels shown = barPixels(ws);
    EXPECT_FALSE(shown == before);
    // What a full repaint of the frame draws for the bars' state.
    RedrawWindow(ws, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOCHILDREN);
    EXPECT_TRUE(barPixels(ws) == shown);
  }
  view_Zoom(kViewZoomTo, kViewAnchorClient, 1.0);
  view_Centre();
}

TEST_F(ViewWindow, AnimationsRunFramesUnlessSwitchedOff) {
  TESTKIT_REQUIRE_SAMPLE(kSample);
  ASSERT_TRUE(openSample());
  {
    AnimationSwitch off(true);
    view_Zoom(kViewZoomTo, kViewAnchorClient, 1.0);
    EXPECT_EQ(view_Zoom(kViewZoomUp, kViewAnchorClient, 0), 1);
    EXPECT_EQ(view_Timing()->frames, 1);
    view_ScrollBy(30, 0);
    EXPECT_EQ(view_Timing()->frames, 1);
  }
  AnimationSwitch on(false);
  view_Timing()->zoom_ms = 5.0;
  EXPECT_EQ(view_Zoom(kViewZoomDown, kViewAnchorClient, 0), -1);
  EXPECT_GT(view_Timing()->frames, 1);
  EXPECT_GT(view_Timing()->zoom_ms, 0.0);
  // A slow average (over 50 ms) skips the animation outright.
  // (A second's average: the final paint, far quicker, halves the distance to it.)
  view_Timing()->zoom_ms = 1000.0;
  EXPECT_EQ(view_Zoom(kViewZoomUp, kViewAnchorClient, 0), 1);
  EXPECT_EQ(view_Timing()->frames, 1);
  EXPECT_LT(view_Timing()->zoom_ms, 600.0);
  // The scroll average stays within 10..1000 ms.
  view_Timing()->scroll_ms = 5.0;
  view_ScrollBy(0, 10);
  EXPECT_GE(view_Timing()->scroll_ms, 10.0);
  // Unchanged within 1 %: nothing moves.
  EXPECT_EQ(view_Zoom(kViewZoomTo, kViewAnchorClient, view_Record()->zoom * 1.005), 0);
}

TEST_F(ViewWindow, HistogramExplainsItselfAndTinyClientsDoNotPaint) {
  TESTKIT_REQUIRE_SAMPLE(kSample);
  ASSERT_TRUE(openSample());
  HWND ws = workspace();
  paintNow();
  const RECT h = view_Record()->histogram_rect;
  SendMessageW(ws, WM_MOUSEMOVE, 0, MAKELPARAM((h.left + h.right) / 2, (h.top + h.bottom) / 2));
  wchar_t status[256] = L"";
  GetWindowTextW(app_State()->status_bar, status, 256);
  EXPECT_STREQ(status, L"Color Histogram\nColor distribution for current layer");
  EXPECT_EQ(view_BuildHistogram(), 1);
  EXPECT_EQ(view_Record()->histogram.width, kViewHistogramSide);

  RECT before;
  GetWindowRect(ws, &before);
  MapWindowPoints(nullptr, app_State()->main, reinterpret_cast<POINT*>(&before), 2);
  SetWindowPos(ws, nullptr, 0, 0, 3 + 4 + GetSystemMetrics(SM_CXVSCROLL), 3 + 4 + GetSystemMetrics(SM_CYHSCROLL),
               SWP_NOZORDER | SWP_NOMOVE);
  RECT c;
  GetClientRect(ws, &c);
  if (c.right <= 3 || c.bottom <= 3) {
    EXPECT_EQ(view_Paint(nullptr, kViewPaintNow), 0);
  } else {
    ADD_FAILURE() << "the client area did not shrink: " << c.right << " x " << c.bottom;
  }
  const RECT empty = {10, 10, 10, 20};
  SetWindowPos(ws, nullptr, 0, 0, before.right - before.left, before.bottom - before.top, SWP_NOZORDER | SWP_NOMOVE);
  EXPECT_EQ(view_Paint(&empty, kViewPaintNow), 0);
  const RECT narrow = {100, 100, 101, 101};
  EXPECT_EQ(view_Paint(&narrow, kViewPaintNow), 1);
  // The timer repaints after a size change that nobody painted.
  GetClientRect(ws, &c);
  view_Record()->last_client = RECT{};
  testkit::WaitUntil([&] { return EqualRect(&c, &view_Record()->last_client) != 0; }, 5000, 5, true);
  EXPECT_TRUE(EqualRect(&c, &view_Record()->last_client));
}

TEST_F(ViewWindow, BubbleNamesTheImagePointAndHidesOverThePanel) {
  TESTKIT_REQUIRE_SAMPLE(kSample);
  ASSERT_TRUE(openSample());
  HWND ws = workspace();
  paintNow();
  const ViewRecord* v = view_Record();
  SendMessageW(ws, WM_MOUSEMOVE, 0, MAKELPARAM(500, 400));
  const std::wstring hand = L"Hand (" + std::to_wstring(view_ToImage(500, v->zoom, v->scroll_x)) + L"," +
                            std::to_wstring(view_ToImage(400, v->zoom, v->scroll_y)) + L")";
  EXPECT_EQ(std::wstring(bubble_State()->title), hand);
  EXPECT_STREQ(bubble_State()->body, L"Right-click for menu");
  const RECT h = v->histogram_rect;
  SendMessageW(ws, WM_MOUSEMOVE, 0, MAKELPARAM(h.left + 10, h.top + 10));
  EXPECT_STREQ(bubble_State()->title, L"Color Histogram");
  // A press over the histogram explains it and takes no capture.
  SendMessageW(ws, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(h.left + 10, h.top + 10));
  EXPECT_NE(GetCapture(), ws);
  SendMessageW(ws, WM_LBUTTONUP, 0, MAKELPARAM(h.left + 10, h.top + 10));
  // Over the message panel the bubble goes away.
  ASSERT_EQ(panel_Show(L"RAW\nUnpacking image...", 3500), 1);
  paintNow();
  const RECT* pr = panel_Rect();
  SendMessageW(ws, WM_MOUSEMOVE, 0, MAKELPARAM(pr->left + 5, pr->top + 5));
  EXPECT_STREQ(bubble_State()->title, L"");
  panel_Show(nullptr, 0);
}

TEST_F(ViewWindow, TheTimerRunsFastWhileThePanelSlides) {
  TESTKIT_REQUIRE_SAMPLE(kSample);
  ASSERT_TRUE(openSample());
  PanelClock clock;
  {
    AnimationSwitch off(true);
    view_Zoom(kViewZoomTo, kViewAnchorClient, 0.1);  // the panel's place then shows the background
  }
  paintNow();
  testkit::WaitUntil([] { return view_Timing()->timer_ms == kViewTimerSlowMs; }, 5000, 5, true);
  EXPECT_EQ(view_Timing()->timer_ms, kViewTimerSlowMs);
  ASSERT_EQ(panel_Show(L"RAW\nUnpacking image...", 3500), 1);
  testkit::WaitUntil([] { return view_Timing()->timer_ms == kViewTimerPanelMs; }, 5000, 5, true);
  EXPECT_EQ(view_Timing()->timer_ms, kViewTimerPanelMs);
  // The panel is composited at its place (left 20, top 52).
  const testkit::Capture p = shelltest::capture(workspace());
  saveBmp(p, L"panel");
  const RECT* r = panel_Rect();
  EXPECT_EQ(r->left, ui_Scale(20));
  EXPECT_EQ(r->top, ui_Scale(52));
  int panel = 0, area = 0;
  for (int y = r->top + 2; y < r->bottom - 2; ++y) {
    for (int x = r->left + 2; x < r->right - 2; ++x, ++area) panel += distance(p.Pixel(x, y), kBackground) > 30;
  }
  EXPECT_GT(panel, area / 2);
  // Its close box starts the slide-out; once it is gone the timer slows down again.
  const RECT close = panel_State()->close_box;
  SendMessageW(workspace(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(close.left + 4, close.top + 4));
  EXPECT_NE(GetCapture(), workspace());
  SendMessageW(workspace(), WM_LBUTTONUP, 0, MAKELPARAM(close.left + 4, close.top + 4));
  // The slide-out's time passes at once on the panel's clock.
  g_panelClockAhead = panel_SlideOutTime();
  testkit::WaitUntil([] { return !panel_Exists(); }, 6000, 5, true);
  EXPECT_FALSE(panel_Exists());
  testkit::WaitUntil([] { return view_Timing()->timer_ms == kViewTimerSlowMs; }, 5000, 5, true);
  EXPECT_EQ(view_Timing()->timer_ms, kViewTimerSlowMs);
}

TEST_F(ViewWindow, RightClickShowsTheImageMenu) {
  TESTKIT_REQUIRE_SAMPLE(kSample);
  ASSERT_TRUE(openSample());
  HWND ws = workspace();
  // The menu is modal: a watcher sees it come up and dismisses it.
  HWND main = app_State()->main;
  std::atomic<bool> seen{false};
  std::thread watcher([main, &seen] {
    seen = testkit::WaitUntil([] { return testkit::OpenMenus(GetCurrentProcessId()) > 0; }, 3000, 10);
    PostMessageW(main, WM_CANCELMODE, 0, 0);
    for (int k = 0; k < 2; ++k) {
      keybd_event(VK_ESCAPE, 0, 0, 0);
      keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
    }
  });
  SendMessageW(ws, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(500, 400));
  EXPECT_EQ(GetCapture(), ws);
  SendMessageW(ws, WM_RBUTTONUP, 0, MAKELPARAM(500, 400));
  watcher.join();
  EXPECT_TRUE(seen);
  EXPECT_NE(GetCapture(), ws);
  EXPECT_EQ(view_Record()->buttons, 0u);
  testkit::Pump();
}
