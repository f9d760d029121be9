// Negora at 144 dots per inch: the camera setup and curves windows stay on the screen once a photo
// opened through the Open dialog is developed (the main window must not end up over them, as it did
// when the dialog closed), inside the workspace and clear of each other, and again after Dock All.
// The resolution is Wine's LogPixels value of the test prefix, set for the test and put back after;
// this test has its own program, so that no other test starts Negora at 144 dots per inch.
#include <gtest/gtest.h>

#include <string>

#include "negora/res/resource.h"
#include "tests/support/sample.h"
#include "tests/system/driver.h"

using namespace systest;

namespace {

constexpr wchar_t kSetupCaption[] = L"Camera Setup | Negora";
constexpr wchar_t kCurvesCaption[] = L"Curves | Negora";

// The screen resolution every program started from now on reads, for the life of the object.
class ScreenDpi {
 public:
  explicit ScreenDpi(DWORD dpi) {
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                        nullptr, &key_, nullptr) != ERROR_SUCCESS) {
      key_ = nullptr;
      return;
    }
    DWORD size = sizeof old_, type = 0;
    had_ =
        RegQueryValueExW(key_, L"LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&old_), &size) == ERROR_SUCCESS &&
        type == REG_DWORD;
    set_ = RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi) ==
           ERROR_SUCCESS;
  }
  ~ScreenDpi() {
    if (!key_) return;
    if (had_) {
      RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_), sizeof old_);
    } else {
      RegDeleteValueW(key_, L"LogPixels");
    }
    RegCloseKey(key_);
  }
  bool set() const { return set_; }

 private:
  HKEY key_ = nullptr;
  DWORD old_ = 0;
  bool had_ = false, set_ = false;
};

bool above(HWND a, HWND b) {
  for (HWND w = GetWindow(b, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV)) {
    if (w == a) return true;
  }
  return false;
}

// The share of the screen's pixels in the rectangle that have the dialog face colour: what the
// screen shows of a tool window's plain parts, or next to nothing where the photo covers them.
double faceShare(const RECT& screenRect) {
  testkit::Capture c;
  if (!testkit::CaptureScreen(screenRect, &c) || c.width <= 0 || c.height <= 0) return 0;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const DWORD want = (DWORD(GetRValue(face)) << 16) | (DWORD(GetGValue(face)) << 8) | GetBValue(face);
  size_t hits = 0;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) hits += c.Pixel(x, y) == want;
  }
  return double(hits) / (double(c.width) * c.height);
}

RECT childRect(HWND dialog, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(dialog, id), &r);
  return r;
}

// Where each window must be for the user to see it: shown, above the main window (in the window
// list and on the screen), inside the screen and the workspace, and clear of the other.
void expectOnScreen(Negora& n, HWND setup, HWND curves, const char* when) {
  SCOPED_TRACE(when);
  // The plain parts of each: the camera setup's page area, the curves window's strip below its editor.
  RECT pages, strip;
  GetClientRect(setup, &pages);
  MapWindowPoints(setup, nullptr, reinterpret_cast<POINT*>(&pages), 2);
  pages.top = childRect(setup, IDC_PAGE_LIST).bottom + 4;
  pages.bottom = childRect(setup, IDC_TOOL_HELP).top - 4;
  GetClientRect(curves, &strip);
  MapWindowPoints(curves, nullptr, reinterpret_cast<POINT*>(&strip), 2);
  strip.top = childRect(curves, IDC_CURVE_EDITOR).bottom + 1;
  // Wine may put the main window over them a moment after the dialog is gone: the windows must come
  // back and stay.
  const bool shown = testkit::WaitUntil(
      [&] {
        return faceShare(pages) > 0.3 && faceShare(strip) > 0.3 && above(setup, n.main()) && above(curves, n.main());
      },
      5000, 100);
  EXPECT_TRUE(shown) << "camera setup " << faceShare(pages) << ", curves " << faceShare(strip)
                     << " of their plain parts on the screen";
  const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT workspace, a, b, both;
  GetWindowRect(n.workspace(), &workspace);
  GetWindowRect(setup, &a);
  GetWindowRect(curves, &b);
  for (const RECT* r : {&a, &b}) {
    EXPECT_TRUE(IntersectRect(&both, r, &screen) && EqualRect(&both, r)) << "inside the screen";
    EXPECT_TRUE(IntersectRect(&both, r, &workspace) && EqualRect(&both, r)) << "inside the workspace";
  }
  EXPECT_FALSE(IntersectRect(&both, &a, &b)) << "the windows overlap";
}

}  // namespace

TEST(HighDpi, ToolWindowsStayOnScreenAfterTheDevelopmentAt144Dpi) {
  TESTKIT_REQUIRE_SAMPLE(samplePhoto());
  ScreenDpi dpi(144);
  ASSERT_TRUE(dpi.set());
  Negora n(Options{});
  ASSERT_TRUE(n.main());
  ASSERT_EQ(n.stateValue(L"dpi"), L"144");
  n.command(CMD_TRANSPARENCY_OFF);  // opaque, so that the screen shows each window's own colours
  HWND setup = testkit::FindDialog(n.pid(), kSetupCaption);
  HWND curves = testkit::FindDialog(n.pid(), kCurvesCaption);
  ASSERT_TRUE(setup && curves);

  PostMessageW(n.main(), WM_COMMAND, CMD_OPEN, 0);
  HWND dialog = testkit::WaitForDialog(n.pid(), L"Load RAW camera file", 10000);
  ASSERT_TRUE(dialog);
  HWND edit = findDescendant(dialog, L"Edit");
  ASSERT_TRUE(edit);
  const std::wstring photo = samplePhoto();
  DWORD_PTR r = 0;
  SendMessageTimeoutW(edit, WM_SETTEXT, 0, LPARAM(photo.c_str()), SMTO_NORMAL, 5000, &r);
  PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(testkit::WaitUntil([&] { return n.title() == L"IMG_5952.CR2 | Tessaro Negora"; }, 120000, 100));
  n.sync();
  ASSERT_TRUE(IsWindow(setup) && IsWindow(curves));
  expectOnScreen(n, setup, curves, "after the development");
  screenshot(nullptr, L"tool_windows_144dpi");

  n.command(CMD_DOCK_ALL);
  expectOnScreen(n, setup, curves, "after Dock All");
  EXPECT_EQ(n.close(), 0);
}
