// The status bar: which texts are warnings, how a text is split into title and rest, the zoom
// indicator's areas, and what the real bar shows for texts and progress.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "negora/app/develop/announce.h"
#include "negora/app/shell.h"
#include "negora/app/statusbar.h"
#include "negora/toolkit/bubble.h"
#include "negora/toolkit/ui.h"
#include "shared/lang.h"
#include "shared/lang_internal.h"
#include "tests/app/fixture.h"
#include "tests/app/taskbar_fake.h"

using namespace shelltest;

TEST(StatusText, WarningWordsInAnyCase) {
  struct Row {
    const wchar_t* text;
    bool warning;
  } rows[] = {
      {L"LOADER\nLoading FAILED!!...", true},
      {L"Upload fAiL", true},
      {L"RAW ERROR\nUnsupported file format", true},
      {L"a Warning here", true},
      {L"Check ::App! state", true},
      {L"::app! counts too", true},
      {L"OPEN\nFile loaded successfully...", false},
      {L"", false},
      {nullptr, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << (row.text ? row.text : L"(null)"));
    EXPECT_EQ(statusbar_IsWarning(row.text), row.warning);
  }
}

TEST(StatusText, SplitsIntoTitleAndRest) {
  struct Row {
    const wchar_t* text;
    const wchar_t* title;
    const wchar_t* rest;
  } rows[] = {
      {L"OPEN\nFile loaded successfully...", L"OPEN", L"File loaded successfully..."},
      {L"START-UP\nTessaro 4.49.01 (Nov  1 2017)\n\nAll Systems GO!!", L"START-UP",
       L"Tessaro 4.49.01 (Nov  1 2017)... ... All Systems GO!!"},
      {L"  Title only \r\n", L"Title only", L""},
      {L"A\tB\r\nC\tD", L"A | B", L"C | D"},
      {L"\n  rest only", L"", L"rest only"},
      {L"", L"", L""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.text);
    wchar_t title[kStatusTextChars], rest[kStatusTextChars];
    statusbar_SplitText(row.text, title, rest);
    EXPECT_STREQ(title, row.title);
    EXPECT_STREQ(rest, row.rest);
  }
}

// The text's place at each resolution: at 96 dots per inch the lengths as given (the area from
// (W - total - 12 - 172) / 2 + 6, the rest 16 after the title, the square 11 before the rest); at
// 120 and 144 every gap grows with the text, so the square stays clear of the title's end.
TEST(StatusText, TheLayoutScalesEveryGap) {
  struct Row {
    int dpi, title_cx, rest_cx;
    StatusTextLayout expected;
  } rows[] = {
      {96, 60, 300, {(1280 - 364 - 12 - 172) / 2 + 6, 1280 - 172, 372 + 60 + 16, 372 + 60 + 5, 5}},
      {96, 60, 0, {(1280 - 60 - 12 - 172) / 2 + 6, 1280 - 172, 524 + 60 + 16, 524 + 60 + 5, 5}},
      {120, 75, 375, {(1280 - 455 - 15 - 215) / 2 + 8, 1280 - 215, 305 + 75 + 20, 305 + 75 + 6, 6}},
      {144, 90, 450, {(1280 - 546 - 18 - 258) / 2 + 9, 1280 - 258, 238 + 90 + 24, 238 + 90 + 7, 8}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.dpi << " dpi, rest " << row.rest_cx);
    const StatusTextLayout at = statusbar_TextLayout(1280, row.title_cx, row.rest_cx, row.dpi);
    EXPECT_EQ(at.left, row.expected.left);
    EXPECT_EQ(at.right, row.expected.right);
    EXPECT_EQ(at.rest_x, row.expected.rest_x);
    EXPECT_EQ(at.square_x, row.expected.square_x);
    EXPECT_EQ(at.square_side, row.expected.square_side);
    EXPECT_GE(at.square_x, at.left + row.title_cx + 4) << "the square stands clear of the title";
    EXPECT_LE(at.square_x + at.square_side, at.rest_x - 4) << "and of the rest";
  }
}

TEST(StatusText, LongTextIsCutNotOverrun) {
  std::wstring text(2000, L'x');
  text[10] = L'\n';
  wchar_t title[kStatusTextChars], rest[kStatusTextChars];
  statusbar_SplitText(text.c_str(), title, rest);
  EXPECT_EQ(wcslen(title), 10u);
  EXPECT_LT(wcslen(rest), size_t(kStatusTextChars));
}

TEST(ZoomIndicator, AreasOfTheBox) {
  const int w = 1000, h = ui_Scale(28);
  const int left = w - ui_Scale(141), right = left + ui_Scale(60), top = ui_Scale(2);
  const int buttons = right - ui_Scale(12);
  struct Row {
    const char* name;
    int x, y, hit;
  } rows[] = {
      {"left of the box", left - 1, top + 5, 0},
      {"box start", left, top + 5, 1},
      {"just before the buttons", buttons - 1, top + 5, 1},
      {"upper half of the buttons", buttons, top + 1, 2},
      {"lower half of the buttons", right - 1, top + ui_Scale(24) - 1, 3},
      {"right of the box", right, top + 5, 0},
      {"above the box", left + 5, top - 1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(statusbar_ZoomHit(row.x, row.y, w, h), row.hit);
  }
}

namespace {

// Pixels of the bar's text area whose colour leans to red (warning) or to the normal blue-grey.
struct TextColours {
  int reddish = 0, bluish = 0;
};

TextColours textColours(HWND bar) {
  const testkit::Capture p = capture(bar);
  TextColours c;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width / 2; ++x) {
      const uint32_t v = p.Pixel(x, y);
      const int r = (v >> 16) & 255, g = (v >> 8) & 255, b = v & 255;
      if (r > g + 40 && r > b + 40) ++c.reddish;
      if (b > r + 30 && g > r + 10 && r < 160) ++c.bluish;
    }
  }
  return c;
}

}  // namespace

TEST(StatusBar, WarningTextsAreDrawnInTheWarningColours) {
  ASSERT_TRUE(mainWindow());
  HWND bar = app_State()->status_bar;
  ASSERT_TRUE(bar);
  ASSERT_EQ(app_SetStatusText(L"Negora\nOpening went well"), 1);
  testkit::Pump();
  EXPECT_FALSE(statusbar_Warning());
  const TextColours normal = textColours(bar);
  EXPECT_EQ(normal.reddish, 0);
  EXPECT_GT(normal.bluish, 20);

  ASSERT_EQ(app_SetStatusText(L"Negora\nOpening went wrong: fAIL"), 1);
  testkit::Pump();
  EXPECT_TRUE(statusbar_Warning());
  const TextColours warning = textColours(bar);
  EXPECT_GT(warning.reddish, 20);

  wchar_t text[kStatusTextChars] = {};
  GetWindowTextW(bar, text, kStatusTextChars);
  EXPECT_STREQ(text, L"Negora\nOpening went wrong: fAIL");
  app_SetStatusText(L"");
}

// Announcements keep the program's own words up to the status bar and the workspace message, which
// translate them when they draw: with a language loaded the warning words are still found.
TEST(StatusBar, UnderALanguageAnnouncementsStayEnglishAndWarn) {
  ASSERT_TRUE(mainWindow());
  HWND bar = app_State()->status_bar;
  ASSERT_EQ(lang_LoadFile(binaryPath(L"bin\\Language\\German.lang").c_str()), 1);
  struct Row {
    const wchar_t* text;
    bool warning;
  } rows[] = {
      {L"LOADER\nLoading FAILED!!...", true},
      {L"RAW ERROR\nUnsupported file format or not RAW file", true},
      {L"OPEN\nFile loaded successfully...", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.text);
    announce_Clear();
    ASSERT_EQ(app_ShowStatus(row.text), 1);
    testkit::Pump();
    wchar_t text[kStatusTextChars] = {};
    GetWindowTextW(bar, text, kStatusTextChars);
    EXPECT_STREQ(text, row.text);
    EXPECT_EQ(statusbar_Warning(), row.warning);
    const TextColours colours = textColours(bar);
    if (row.warning) {
      EXPECT_GT(colours.reddish, 20);
    } else {
      EXPECT_EQ(colours.reddish, 0);
    }
    ASSERT_EQ(announce_Count(), 2);
    EXPECT_EQ(announce_Entry(1)->kind, kAnnounceWorkspaceMessage);
    EXPECT_STREQ(announce_Entry(1)->text, row.text);
  }
  lang_Unload();
  app_ShowStatus(nullptr);
  app_SetStatusText(L"");
}

// Over the zoom indicator the bubble names it (in the language loaded); elsewhere in the bar it goes.
TEST(StatusBar, ZoomIndicatorHint) {
  ASSERT_TRUE(mainWindow());
  HWND bar = app_State()->status_bar;
  // The pointer really moves there: the bubble stands beside the pointer's screen position.
  auto moveTo = [bar](int x, int y) {
    POINT p = {x, y};
    ClientToScreen(bar, &p);
    SetCursorPos(p.x, p.y);
    SendMessageW(bar, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
  };
  RECT r;
  GetClientRect(bar, &r);
  const int indicator = r.right - ui_Scale(141) + ui_Scale(10), y = ui_Scale(8);
  moveTo(indicator, y);
  ASSERT_NE(bubble_State()->window, nullptr);
  EXPECT_TRUE(IsWindowVisible(bubble_State()->window));
  EXPECT_STREQ(bubble_State()->title, L"Zoom Level Indicator");
  moveTo(ui_Scale(40), y);
  EXPECT_FALSE(IsWindowVisible(bubble_State()->window));

  ASSERT_EQ(lang_LoadFile(binaryPath(L"bin\\Language\\German.lang").c_str()), 1);
  moveTo(indicator + 2, y);
  EXPECT_TRUE(IsWindowVisible(bubble_State()->window));
  EXPECT_STREQ(bubble_State()->title, L"Zoomstufenanzeige");
  lang_Unload();
  bubble_Show(nullptr);
}

TEST(StatusBar, ProgressIsDrawnAndGoesAway) {
  ASSERT_TRUE(mainWindow());
  HWND bar = app_State()->status_bar;
  app_SetStatusText(L"");
  app_SetProgress(0, 0);
  testkit::Pump();
  const testkit::Capture none = capture(bar);
  EXPECT_EQ(statusbar_Progress(), 10001);

  app_SetProgress(1, 2);
  EXPECT_EQ(statusbar_Progress(), 5000);
  testkit::Pump();
  const testkit::Capture half = capture(bar);
  ASSERT_EQ(half.bgr.size(), none.bgr.size());
  // The bar covers the left part of the progress box, not its right end.
  const int y = half.height / 2;
  const int x_in = ui_Scale(24) + (half.width - ui_Scale(208)) / 4;
  const int x_out = ui_Scale(24) + (half.width - ui_Scale(208)) * 3 / 4;
  EXPECT_NE(half.Pixel(x_in, y), none.Pixel(x_in, y));
  EXPECT_NE(half.Pixel(x_in, y), half.Pixel(x_out, y));

  // Without news for two seconds the bar goes (the bar's timer looks every so often).
  testkit::WaitUntil([] { return statusbar_Progress() == 0; }, 3200, 5, true);
  EXPECT_EQ(statusbar_Progress(), 0);
  testkit::Pump();
  const testkit::Capture later = capture(bar);
  EXPECT_EQ(later.Pixel(x_in, y), none.Pixel(x_in, y));

  // A full bar is painted once and then cleared.
  app_SetProgress(5, 5);
  EXPECT_EQ(statusbar_Progress(), 0) << "cleared by the synchronous paint";
}

// The taskbar button shows the progress too, in steps of a thousandth: a value within the step shown
// changes nothing there, none or a full bar takes the progress off, and so does the bar's clearing
// after two seconds without news.
TEST(StatusBar, TheTaskbarButtonShowsTheProgressInThousandths) {
  HWND main = mainWindow();
  ASSERT_TRUE(main);
  ASSERT_TRUE(RegisterTaskbarFake());
  app_SetProgress(0, 0);
  struct Row {
    const char* name;
    int done, total;
    std::vector<std::wstring> calls;  // on the main window
  } rows[] = {
      {"half", 1, 2, {L"state 2", L"value 5000/10000"}},
      {"the same thousandth", 5004, 10000, {}},
      {"the next thousandth", 5010, 10000, {L"state 2", L"value 5010/10000"}},
      {"none", 0, 0, {L"state 0"}},
      {"none again", 0, 0, {}},
      {"a quarter", 1, 4, {L"state 2", L"value 2500/10000"}},
      {"full", 4, 4, {L"state 0"}},
      {"three quarters", 3, 4, {L"state 2", L"value 7500/10000"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ClearTaskbarCalls();
    app_SetProgress(row.done, row.total);
    std::vector<std::wstring> calls;
    for (const TaskbarCall& c : TaskbarCalls()) {
      EXPECT_EQ(c.window, main);
      calls.push_back(c.call);
    }
    EXPECT_EQ(calls, row.calls);
  }
  ClearTaskbarCalls();
  ASSERT_TRUE(testkit::WaitUntil([] { return !TaskbarCalls().empty(); }, 3500, 5, true)) << "never cleared";
  EXPECT_EQ(TaskbarCalls()[0].call, L"state 0");
  app_SetProgress(0, 0);
}
