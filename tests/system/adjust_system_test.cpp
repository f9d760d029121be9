// The curves and sharpness windows end to end: a curve dragged in the curve editor and the sharpness
// slider change the shown image exactly as the adjustments say for the same curves and amount
// (computed here with adj_Render on the sampled pixels), Reset brings back the reset curves' tables,
// the slider keeps its step when the window opens again; screenshots of both windows.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "negora/app/develop/adjust.h"
#include "negora/app/develop/curve.h"
#include "negora/engine/surface.h"
#include "negora/res/resource.h"
#include "tests/support/sample.h"
#include "tests/system/driver.h"
#include "tests/system/hook_commands.h"

using namespace systest;

namespace {

constexpr wchar_t kCurvesCaption[] = L"Curves | Negora";
constexpr wchar_t kSharpnessCaption[] = L"Sharpness | Negora";

struct AdjustDump {
  CurveSet set;
  double amount;
  uint16_t entries[3][4];  // red, green, blue
  std::vector<AdjustSample> samples;
};

bool readAdjust(Negora& n, AdjustDump* out) {
  const std::wstring path = n.folder() + L"\\state.txt.adjust";
  DeleteFileW(path.c_str());
  n.command(kHookDumpAdjust);
  const std::string bytes = testkit::ReadFile(path).value_or("");
  const size_t head = sizeof out->set + sizeof out->amount + sizeof out->entries;
  if (bytes.size() < head) return false;
  std::memcpy(&out->set, bytes.data(), sizeof out->set);
  std::memcpy(&out->amount, bytes.data() + sizeof out->set, sizeof out->amount);
  std::memcpy(out->entries, bytes.data() + sizeof out->set + sizeof out->amount, sizeof out->entries);
  out->samples.resize((bytes.size() - head) / sizeof(AdjustSample));
  std::memcpy(out->samples.data(), bytes.data() + head, out->samples.size() * sizeof(AdjustSample));
  return !out->samples.empty();
}

// What the adjustments show for a sample with the dump's curves and amount: adj_Render of a 2 x 2
// buffer whose lower right pixel has the sample's upper and left neighbours.
uint32_t expectedShown(const AdjustDump& d, const AdjustSample& s) {
  static bool engine = engine_startup(nullptr) != 0;
  if (!engine) return 0xFFFFFFFF;
  *curve_Global() = d.set;
  curve_Global()->window = nullptr;
  adj_BuildCurveTables();
  adj_BuildOutputTables();
  adj_SetAmount(d.amount);
  uint16_t pixels[2][2][3] = {};
  for (int c = 0; c < 3; ++c) {
    pixels[0][1][c] = s.up[c];
    pixels[1][0][c] = s.left[c];
    pixels[1][1][c] = s.here[c];
  }
  DevelopedBuffer buffer = {2, 2, 12, &pixels[0][0][0]};
  Surface out = {};
  if (!adj_Render(&buffer, &out)) return 0xFFFFFFFF;
  const uint32_t* p = surface_lock(&out);
  const uint32_t shown = p ? p[out.pitch + 1] & 0xFFFFFF : 0xFFFFFFFF;
  surface_unlock(&out);
  surface_destroy(&out);
  return shown;
}

// Every sample shows what the adjustments give it.
bool showsAsComputed(const AdjustDump& d) {
  for (const AdjustSample& s : d.samples) {
    if (s.shown != expectedShown(d, s)) return false;
  }
  return true;
}

std::wstring quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

}  // namespace

TEST(CurvesWindow, ADraggedGreenCurveShowsAsItsTablesSayAndResetRestores) {
  TESTKIT_REQUIRE_SAMPLE(samplePhoto());
  Options o;
  o.args = quoted(samplePhoto());
  Negora n(o);
  ASSERT_TRUE(n.main());
  HWND curves = testkit::FindDialog(n.pid(), kCurvesCaption);
  ASSERT_TRUE(curves) << "the curves window opens at start-up";
  HWND editor = GetDlgItem(curves, IDC_CURVE_EDITOR);
  ASSERT_TRUE(editor);

  // At start the reset curves are rendered: their tables spread 4096 samples over 0..65520.
  AdjustDump start;
  ASSERT_TRUE(readAdjust(n, &start));
  EXPECT_EQ(start.set.counts[1], 2);
  const uint16_t reset[4] = {128, 32776, 65534, 65535};
  for (int channel = 0; channel < 3; ++channel) {
    EXPECT_EQ(std::memcmp(start.entries[channel], reset, sizeof reset), 0)
        << channel << ": " << start.entries[channel][1] << " " << start.entries[channel][2];
  }
  EXPECT_TRUE(showsAsComputed(start));

  // Only G checked, then the middle of the curve dragged up by a quarter of the editor's height.
  PostMessageW(GetDlgItem(curves, IDC_CURVE_RED), BM_CLICK, 0, 0);
  PostMessageW(GetDlgItem(curves, IDC_CURVE_BLUE), BM_CLICK, 0, 0);
  n.sync();
  EXPECT_EQ(IsDlgButtonChecked(curves, IDC_CURVE_GREEN), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(curves, IDC_CURVE_RED), BST_UNCHECKED);
  RECT c;
  GetClientRect(editor, &c);
  const int x = c.right / 2, y = c.bottom / 2;
  PostMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  for (int step = 1; step <= 4; ++step) {
    PostMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y - step * c.bottom / 16));
  }
  PostMessageW(editor, WM_LBUTTONUP, 0, MAKELPARAM(x, y - c.bottom / 4));
  n.sync();
  AdjustDump bent;
  ASSERT_TRUE(testkit::WaitUntil(
      [&] { return readAdjust(n, &bent) && bent.set.counts[1] == 3 && bent.entries[kAdjGreen][1] != reset[1]; }, 10000,
      100))
      << "the green curve gained the dragged point and the tables were rebuilt";
  EXPECT_EQ(bent.set.counts[0], 2);
  EXPECT_EQ(bent.set.counts[2], 2);
  EXPECT_TRUE(showsAsComputed(bent));
  int greener = 0;
  for (size_t i = 0; i < bent.samples.size(); ++i) {
    const uint32_t was = start.samples[i].shown, now = bent.samples[i].shown;
    EXPECT_EQ(now & 0xFF00FF, was & 0xFF00FF) << "red and blue stay";
    greener += ((now >> 8) & 255) > ((was >> 8) & 255);
  }
  EXPECT_GT(greener, 0);
  EXPECT_GT(bent.entries[kAdjGreen][1], reset[1]);
  EXPECT_EQ(std::memcmp(bent.entries[kAdjRed], reset, sizeof reset), 0);
  EXPECT_EQ(std::memcmp(bent.entries[kAdjBlue], reset, sizeof reset), 0);
  screenshot(nullptr, L"curves_bent");

  // Reset: the reset curves' tables and image again.
  PostMessageW(curves, WM_COMMAND, IDC_TOOL_RESET, 0);
  AdjustDump back;
  ASSERT_TRUE(
      testkit::WaitUntil([&] { return readAdjust(n, &back) && back.entries[kAdjGreen][1] == reset[1]; }, 10000, 100));
  EXPECT_EQ(std::memcmp(back.entries[kAdjGreen], reset, sizeof reset), 0);
  EXPECT_EQ(back.set.counts[1], 2);
  for (size_t i = 0; i < back.samples.size(); ++i) EXPECT_EQ(back.samples[i].shown, start.samples[i].shown) << i;
  EXPECT_EQ(n.close(), 0);
}

TEST(SharpnessWindow, TheSliderShowsAsTheFilterSaysAndKeepsItsStep) {
  TESTKIT_REQUIRE_SAMPLE(samplePhoto());
  Options o;
  o.args = quoted(samplePhoto());
  Negora n(o);
  ASSERT_TRUE(n.main());
  EXPECT_FALSE(testkit::FindDialog(n.pid(), kSharpnessCaption)) << "opened from the Window menu only";
  // Docking handles waiting messages while the window is made: wait for it to show.
  n.command(CMD_WINDOW_SHARPNESS);
  HWND sharp = testkit::WaitForDialog(n.pid(), kSharpnessCaption, 10000);
  ASSERT_TRUE(sharp);
  HWND slider = GetDlgItem(sharp, IDC_SHARPNESS_SLIDER);
  EXPECT_EQ(SendMessageW(slider, TBM_GETRANGEMAX, 0, 0), 100);
  EXPECT_EQ(SendMessageW(slider, TBM_GETPAGESIZE, 0, 0), 10);
  EXPECT_EQ(testkit::WindowText(GetDlgItem(sharp, IDC_SHARPNESS_LABEL)), L"0%");

  const auto slide = [&](int position) {
    SendMessageW(slider, TBM_SETPOS, TRUE, position);
    PostMessageW(sharp, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, position), LPARAM(slider));
    n.sync();
  };
  slide(50);
  EXPECT_EQ(testkit::WindowText(GetDlgItem(sharp, IDC_SHARPNESS_LABEL)), L"50%");
  AdjustDump d;
  ASSERT_TRUE(
      testkit::WaitUntil([&] { return readAdjust(n, &d) && d.amount == 0.5 && showsAsComputed(d); }, 10000, 100));
  screenshot(nullptr, L"sharpness_50");

  // 29 % survives closing and opening the window (29 x 0.01 x 100 is 28.99... in binary).
  slide(29);
  PostMessageW(sharp, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(testkit::WaitUntil([&] { return !IsWindow(sharp); }, 5000, 20));
  n.command(CMD_WINDOW_SHARPNESS);
  sharp = testkit::WaitForDialog(n.pid(), kSharpnessCaption, 10000);
  ASSERT_TRUE(sharp);
  EXPECT_EQ(SendDlgItemMessageW(sharp, IDC_SHARPNESS_SLIDER, TBM_GETPOS, 0, 0), 29);
  EXPECT_EQ(testkit::WindowText(GetDlgItem(sharp, IDC_SHARPNESS_LABEL)), L"29%");
  ASSERT_TRUE(readAdjust(n, &d));
  EXPECT_DOUBLE_EQ(d.amount, 0.29);
  EXPECT_EQ(n.close(), 0);
}
