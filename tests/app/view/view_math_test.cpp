// The workspace's arithmetic: zoom steps and limits, fits, coordinates, scroll bars, placing a point,
// the animation rule, the wheel table, scroll bar messages, the information strip, histogram counts
// and ruler ticks. Runs natively under the sanitizers too.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "negora/app/view/view_math.h"

TEST(ViewZoom, StepsValuesAndLimits) {
  struct Row {
    const char* name;
    double zoom;
    int mode;
    double value, expected;
  } rows[] = {
      {"in from 1.0 gives 2.0", 1.0, kViewZoomUp, 0, 2.0},
      {"in from 0.995 finds 1.0 (caller sees no change)", 0.995, kViewZoomUp, 0, 1.0},
      {"in from just under a preset skips it", 0.9995, kViewZoomUp, 0, 2.0},
      {"out from 1.0 gives 0.7", 1.0, kViewZoomDown, 0, 0.7},
      {"out from 0.05 stays at the 5 % limit", 0.05, kViewZoomDown, 0, 0.05},
      {"out from 0.07 would be 0.05", 0.07, kViewZoomDown, 0, 0.05},
      {"in from 64 stays", 64.0, kViewZoomUp, 0, 64.0},
      {"in from 0.01 is limited to 5 %", 0.01, kViewZoomUp, 0, 0.05},
      {"custom 1 % gives 5 %", 1.0, kViewZoomTo, 0.01, 0.05},
      {"custom 10000 % gives 6400 %", 1.0, kViewZoomTo, 100.0, 64.0},
      {"custom 250 %", 1.0, kViewZoomTo, 2.5, 2.5},
      {"custom no number keeps the zoom", 2.0, kViewZoomTo, NAN, 2.0},
      {"other modes give 1.0", 3.0, 0, 0, 1.0},
      {"an unknown mode gives 1.0 too", 3.0, 7, 0, 1.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_DOUBLE_EQ(view_NextZoom(row.zoom, row.mode, row.value), row.expected);
  }
  // The caller's no-change band: 0.995 to 1.0 lies within 1 %, 1.0 to 2.0 does not.
  EXPECT_TRUE(view_WithinBand(view_NextZoom(0.995, kViewZoomUp, 0), 0.995, 1.01));
  EXPECT_FALSE(view_WithinBand(view_NextZoom(1.0, kViewZoomUp, 0), 1.0, 1.01));
}

TEST(ViewZoom, Fits) {
  struct Row {
    const char* name;
    int w, h, cw, ch;
    bool preset;
    double expected;
  } rows[] = {
      {"6000 x 4000 into 1000 x 700 after opening: 0.158 becomes the preset 0.1", 6000, 4000, 1000, 700, true, 0.1},
      {"Fit To Window: 968 / 6000", 6000, 4000, 1000, 700, false, 968.0 / 6000.0},
      {"tiny image is limited to 6400 %", 10, 10, 1000, 1000, true, 64.0},
      {"tall image: the height decides", 100, 1000, 1000, 532, false, 0.5},
      {"huge image: at least 5 %", 60000, 60000, 500, 500, false, 0.05},
      {"no pixels", 0, 10, 1000, 1000, true, 1.0},
      {"client smaller than the margin counts its distance", 100, 100, 8, 8, false, 0.24},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_NEAR(view_FitZoom(row.w, row.h, row.cw, row.ch, row.preset), row.expected, 1e-12);
  }
  EXPECT_NEAR(view_FitZoom(6000, 4000, 1000, 700, false), 0.16133, 1e-5);
  // The no-change bands: 10 % after opening, 1 % for Fit To Window.
  EXPECT_TRUE(view_WithinBand(0.105, 0.1, 1.1));
  EXPECT_FALSE(view_WithinBand(0.105, 0.1, 1.01));
}

TEST(ViewCoordinates, ToClientAndBack) {
  struct Row {
    const char* name;
    int c;
    double zoom, scroll;
    int image;
  } rows[] = {
      {"origin at 20", 20, 1.0, 0, 0},
      {"just left of the origin", 19, 1.5, 0, -1},
      {"an exact negative quotient also loses one", 19, 1.0, 0, -2},
      {"half zoom", 121, 0.5, 0, 202},
      {"scrolled", 20, 2.0, 100, 50},
      {"negative quotient rounds down", 0, 2.0, 0, -11},
      {"zoom 0 counts as 1", 25, 0.0, 0, 5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(view_ToImage(row.c, row.zoom, row.scroll), row.image);
  }
  EXPECT_EQ(view_ToClient(10, 2.0, 5.5), 34);
  int first = 0, last = 0;
  view_MapSpan(0, 99, 0.333, 0, &first, &last);
  EXPECT_EQ(first, 20);
  EXPECT_EQ(last, 20 + 33 - 1);
  view_MapSpan(10, 19, 64.0, 100, &first, &last);
  EXPECT_EQ(first, 560);
  EXPECT_EQ(last, 560 + 640 - 1);
}

TEST(ViewScrollBars, RangesInTheThousandthsOfAPixel) {
  // 1001-pixel client rounds to 1000; image 3000 wide at 0.5; thumb 17.
  const ViewBar bar = view_BarFor(3000, 1001, 0.5, -12.25, 17);
  EXPECT_EQ(bar.min, (-17 - 500) * 1024);
  EXPECT_EQ(bar.max, (500 + 1499) * 1024);
  EXPECT_EQ(bar.page, 1000 * 1024);
  EXPECT_EQ(bar.pos, -12544);
  // A huge image at 6400 % saturates instead of wrapping around.
  const ViewBar big = view_BarFor(65536, 2000, 64.0, 0, 17);
  EXPECT_EQ(big.max, 2147483647);
  EXPECT_GT(big.page, 0);
}

TEST(ViewPlace, PutsTheImagePointUnderTheClientPoint) {
  struct Row {
    const char* name;
    double a, b;
    int c, d;
    double zoom;
  } rows[] = {
      {"zoom 1", 100, 50, 300, 200, 1.0},
      {"zoom 0.1", 3000, 2000, 500, 400, 0.1},
      {"zoom 64", 1761, 1174, 640, 480, 64.0},
      {"point left of the client", 0, 0, 900, 900, 0.25},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    double sx = 0, sy = 0;
    view_PlaceOffsets(row.a, row.b, row.c, row.d, row.zoom, &sx, &sy);
    // It converges on scroll = (a + 0.5) x zoom - c + 20: the last correction was below 0.2, so
    // the point is off by less than 0.2 screen pixels.
    EXPECT_NEAR(sx, (row.a + 0.5) * row.zoom - row.c + 20, 0.2);
    EXPECT_NEAR(sy, (row.b + 0.5) * row.zoom - row.d + 20, 0.2);
    if (row.zoom >= 1) {
      EXPECT_EQ(view_ToImage(row.c, row.zoom, sx), int(row.a));
      EXPECT_EQ(view_ToImage(row.d, row.zoom, sy), int(row.b));
    }
  }
}

TEST(ViewAnimation, FrameRule) {
  EXPECT_DOUBLE_EQ(view_AnimationFraction(0, 5), 0.0);
  EXPECT_DOUBLE_EQ(view_AnimationFraction(51.25, 5), 0.5);
  EXPECT_DOUBLE_EQ(view_AnimationFraction(100, 0), 1.0);
  EXPECT_DOUBLE_EQ(view_AnimationFraction(-3, 5), 0.0);
  EXPECT_TRUE(view_Animates(false, 50.0));
  EXPECT_FALSE(view_Animates(false, 50.01));
  EXPECT_FALSE(view_Animates(true, 5.0));
  EXPECT_DOUBLE_EQ(view_NextAverage(5.0, 9.0), 7.0);
  EXPECT_DOUBLE_EQ(view_NextAverage(100.0, 0.0), 50.0);
}

TEST(ViewWheel, KeysAndTheSuiteOption) {
  struct Row {
    bool shift, ctrl, scrolls;
    ViewWheelAction expected;
  } rows[] = {
      {false, false, false, kWheelZoom},
      {false, false, true, kWheelScrollVertical},
      {true, false, false, kWheelScrollHorizontal},
      {true, false, true, kWheelScrollHorizontal},
      {false, true, false, kWheelZoom},
      {false, true, true, kWheelZoom},
      {true, true, false, kWheelScrollVertical},
      {true, true, true, kWheelZoom},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "shift " << row.shift << " ctrl " << row.ctrl << " scrolls " << row.scrolls);
    EXPECT_EQ(view_WheelAction(row.shift, row.ctrl, row.scrolls), row.expected);
  }
}

TEST(ViewScrollBars, Messages) {
  struct Row {
    const char* name;
    int code, pos, track, expected;
  } rows[] = {
      {"line up", 0, 5000, 0, 4999},
      {"line down", 1, 5000, 0, 5001},
      {"page up", 2, 5000, 0, 4936},
      {"page down", 3, 5000, 0, 5064},
      {"thumb track", 5, 5000, 777, 777},
      {"top", 6, 5000, 0, -1000},
      {"bottom", 7, 5000, 0, 90000},
      {"thumb position leaves it", 4, 5000, 777, 5000},
      {"end scroll leaves it", 8, 5000, 0, 5000},
      {"page up at the top stays at the minimum", 2, -990, 0, -1000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(view_BarMessagePosition(row.code, row.pos, row.track, -1000, 90000), row.expected);
  }
}

static std::wstring info(int w, int h, const wchar_t* camera = nullptr, int iso = 0) {
  wchar_t text[256];
  view_InfoText(text, 256, w, h, camera, iso);
  return text;
}

TEST(ViewInfoStrip, Text) {
  EXPECT_EQ(info(4000, 2500), L"4000 \u00D7 2500 px, x/y=16:10 | 10 MP");
  EXPECT_EQ(info(2500, 4000), L"2500 \u00D7 4000 px, x/y=10:16 | 10 MP");
  EXPECT_EQ(info(3522, 2348, L"Canon EOS 30D", 400),
            L"3522 \u00D7 2348 px, x/y=3:2 | 8.27 MP | Canon EOS 30D, ISO-400");
  EXPECT_EQ(info(640, 480), L"640 \u00D7 480 px, x/y=4:3 | 307.2 kP");
  EXPECT_EQ(info(0, 0), L" --- no image loaded --- ");
  struct Row {
    long long count;
    const wchar_t* expected;
  } rows[] = {
      {1000000000LL, L"1 GP"}, {1234567890LL, L"1.235 GP"},
      {1000001, L"1 MP"},      {12345678, L"12.35 MP"},
      {1000000, L"1 MP"},      {333001, L"0.333 MP"},
      {333000, L"333 kP"},     {1001, L"1.001 kP"},
      {1000, L"1000 px"},      {1, L"1 px"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.count);
    wchar_t text[32];
    view_PixelCountText(text, 32, row.count);
    EXPECT_EQ(std::wstring(text), row.expected);
  }
  // A tiny buffer is cut, never overrun.
  for (int capacity : {1, 12, 40, 48}) {
    SCOPED_TRACE(capacity);
    std::vector<wchar_t> small(size_t(capacity) + 8, L'#');
    const int n = view_InfoText(small.data(), capacity, 4000, 2500, L"Camera", 100);
    EXPECT_LT(n, capacity);
    EXPECT_EQ(small[size_t(n)], 0);
    EXPECT_EQ(small[size_t(capacity)], L'#');
  }
}

TEST(ViewHistogram, CountsASampleAndScalesBySquareRoot) {
  // 600 x 300: every 3rd pixel (600 / 256 + 1) of every 3rd row (300 / 128 + 1).
  std::vector<uint32_t> px(600 * 300, 0x00102030);
  for (int y = 0; y < 300; ++y) px[size_t(y) * 600 + 1] = 0x00FFFFFF;  // never sampled
  px[3] = 0x00FF0000;
  uint32_t counts[3][256];
  const uint32_t m = view_CountHistogram(px.data(), 600, 300, 600, counts);
  EXPECT_EQ(m, 200u * 100u - 1);
  EXPECT_EQ(counts[0][0x10], 200u * 100u - 1);
  EXPECT_EQ(counts[0][0xFF], 1u);
  EXPECT_EQ(counts[1][0x20], 200u * 100u - 1);
  EXPECT_EQ(counts[1][0x00], 1u);
  EXPECT_EQ(counts[2][0xFF], 0u);
  EXPECT_EQ(view_HistogramTop(m, m), 0);
  EXPECT_EQ(view_HistogramTop(25, 100), 255 - 128);  // sqrt 0.5 x 255 = 127.5 rounds up
  EXPECT_EQ(view_HistogramTop(1, 100), 255 - 26);
  EXPECT_EQ(view_HistogramTop(0, m), 255);
  EXPECT_EQ(view_CountHistogram(nullptr, 0, 0, 0, counts), 1u);
}

TEST(ViewRulers, TickStepsWidthsAndPlaces) {
  EXPECT_DOUBLE_EQ(view_TickStep(1.0), 10.0);
  EXPECT_DOUBLE_EQ(view_TickStep(0.1), 10.0);
  EXPECT_DOUBLE_EQ(view_TickStep(0.15), 15.0);
  EXPECT_DOUBLE_EQ(view_TickStep(0.05), 5.0);
  EXPECT_DOUBLE_EQ(view_TickStep(64), 640.0);
  EXPECT_EQ(view_TickWidth(1.0), 1);
  EXPECT_EQ(view_TickWidth(2.7), 2);
  EXPECT_EQ(view_TickWidth(2.8), 3);
  EXPECT_EQ(view_TickWidth(64), 64);
  ViewTick ticks[64];
  // Image from 20 to 80 (60 pixels at zoom 1), centre 50: ticks every 10 from 0 to 130, none on the
  // start, the centre or the end; the tenth after the start is a big one.
  const int n = view_RulerTicks(20, 10, 50, 80, 0, 130, ticks, 64);
  std::vector<int> at, big;
  for (int i = 0; i < n; ++i) {
    at.push_back(ticks[i].pos);
    if (ticks[i].big) big.push_back(ticks[i].pos);
  }
  EXPECT_EQ(at, (std::vector<int>{0, 10, 30, 40, 60, 70, 90, 100, 110, 120, 130}));
  EXPECT_EQ(big, (std::vector<int>{120}));
  // Fractional steps land on the pixel they fall in.
  EXPECT_EQ(view_RulerTicks(20.5, 2.5, 0, 0, 21, 26, ticks, 64), 2);
  EXPECT_EQ(ticks[0].pos, 23);
  EXPECT_EQ(ticks[1].pos, 25);
  EXPECT_EQ(view_RulerTicks(20, 0, 70, 120, 0, 130, ticks, 64), 0);
  EXPECT_EQ(view_RulerTicks(20, 10, 70, 120, 0, 1000, ticks, 5), 5);
}
