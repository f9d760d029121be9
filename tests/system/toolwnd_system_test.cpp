// The camera setup and mark-up windows end to end: settings chosen on the pages reach the decoder on
// Apply and change the shown image, Reset brings back the defaults, a reopened window shows the
// first page with the current settings; Apply is greyed without an image; edited mark-up travels
// into a saved file within its entry's size and survives reloading the window but not a new
// development; a fault inside a tool window is logged and survived; the windows fade by the
// transparency level; screenshots of both windows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>

#include "negora/app/develop/announce.h"
#include "negora/app/shell.h"
#include "negora/output/ts5/metadata.h"
#include "negora/res/resource.h"
#include "tests/support/sample.h"
#include "tests/system/driver.h"
#include "tests/system/hook_commands.h"
#include "tools/ts5/ts5_reader.h"

using namespace systest;

namespace {

constexpr wchar_t kSetupCaption[] = L"Camera Setup | Negora";
constexpr wchar_t kMarkupCaption[] = L"Mark-up";

std::wstring quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// The decoder parameters of the last development ("user_qual" -> "1" ...).
std::map<std::wstring, std::wstring> developParams(Negora& n) {
  const std::wstring path = n.folder() + L"\\state.txt.develop";
  DeleteFileW(path.c_str());
  n.command(kHookDumpDevelop);
  std::map<std::wstring, std::wstring> out;
  const std::wstring text = testkit::ReadWide(path);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L"\r\n", start);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring line = text.substr(start, end - start);
    const size_t tab = line.find(L'\t');
    if (tab != std::wstring::npos) out[line.substr(0, tab)] = line.substr(tab + 1);
    start = end + 2;
  }
  return out;
}

std::string shownImage(Negora& n) {
  n.command(kHookDumpImage);
  return testkit::ReadFile(n.folder() + L"\\state.txt.pixels").value_or("");
}

// The page of the camera setup window that is showing.
HWND visiblePage(HWND setup) {
  for (HWND c = GetWindow(setup, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t cls[32] = L"";
    GetClassNameW(c, cls, 32);
    if (lstrcmpW(cls, L"#32770") == 0 && IsWindowVisible(c)) return c;
  }
  return nullptr;
}

// Chooses a page through the list, as a selection by the user would.
HWND choosePage(Negora& n, HWND setup, int index) {
  HWND list = GetDlgItem(setup, IDC_PAGE_LIST);
  SendMessageW(list, CB_SETCURSEL, WPARAM(index), 0);
  PostMessageW(setup, WM_COMMAND, MAKEWPARAM(IDC_PAGE_LIST, CBN_SELCHANGE), LPARAM(list));
  n.sync();
  return visiblePage(setup);
}

// A click on a page's button, with the notification the button sends its page.
void click(Negora& n, HWND page, int id) {
  PostMessageW(GetDlgItem(page, id), BM_CLICK, 0, 0);
  n.sync();
  n.sync();  // the page stores on a message it posts itself
}

// Apply (or another command) to a tool window, then waits for the development it starts.
bool developFrom(Negora& n, HWND window, int id) {
  const size_t before = n.announcements(kAnnounceStatusText).size();
  PostMessageW(window, WM_COMMAND, id, 0);
  return testkit::WaitUntil(
      [&] {
        const auto texts = n.announcements(kAnnounceStatusText);
        for (size_t i = before; i < texts.size(); ++i) {
          if (texts[i].rfind(L"RAW\\nRAW file loaded", 0) == 0 || texts[i].rfind(L"RAW ERROR", 0) == 0) return true;
        }
        return false;
      },
      120000, 100);
}

BOOL CALLBACK unpainted(HWND w, LPARAM any) {
  if (IsWindowVisible(w) && GetUpdateRect(w, nullptr, FALSE)) *reinterpret_cast<bool*>(any) = true;
  return TRUE;
}

// Waits until the windows and their children have no part left to paint, for a screenshot.
void waitPainted(std::initializer_list<HWND> windows) {
  testkit::WaitUntil(
      [&] {
        bool any = false;
        for (HWND w : windows) {
          unpainted(w, LPARAM(&any));
          EnumChildWindows(w, unpainted, LPARAM(&any));
        }
        return !any;
      },
      5000, 50);
}

}  // namespace

TEST(CameraSetup, ChosenSettingsReachTheDecoderResetRestoresAndReopeningShowsTheFirstPage) {
  TESTKIT_REQUIRE_SAMPLE(samplePhoto());
  Options o;
  o.args = quoted(samplePhoto());
  Negora n(o);
  ASSERT_TRUE(n.main());
  HWND setup = testkit::FindDialog(n.pid(), kSetupCaption);
  ASSERT_TRUE(setup);
  EXPECT_TRUE(IsWindowVisible(setup));
  EXPECT_EQ(developParams(n)[L"user_qual"], L"3");
  const std::string defaultImage = shownImage(n);

  // Interpolation and Highlights: VNG and "2 - Blend".
  HWND page = choosePage(n, setup, 1);
  ASSERT_TRUE(page);
  EXPECT_EQ(GetDlgCtrlID(page), 0);
  EXPECT_TRUE(GetDlgItem(page, IDC_HIGHLIGHT_LIST));
  click(n, page, IDC_RADIO_2);
  HWND highlights = GetDlgItem(page, IDC_HIGHLIGHT_LIST);
  EXPECT_EQ(SendMessageW(highlights, CB_GETCOUNT, 0, 0), 10);
  SendMessageW(highlights, CB_SETCURSEL, 2, 0);
  PostMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_HIGHLIGHT_LIST, CBN_SELCHANGE), LPARAM(highlights));
  n.sync();
  ASSERT_TRUE(developFrom(n, setup, IDC_TOOL_APPLY));
  auto params = developParams(n);
  EXPECT_EQ(params[L"user_qual"], L"1");
  EXPECT_EQ(params[L"highlight"], L"2");
  const std::string changedImage = shownImage(n);
  ASSERT_EQ(changedImage.size(), defaultImage.size());
  EXPECT_NE(changedImage, defaultImage);

  // Reset, then Apply: the defaults again, and the page shows them.
  PostMessageW(setup, WM_COMMAND, IDC_TOOL_RESET, 0);
  n.sync();
  EXPECT_EQ(IsDlgButtonChecked(page, IDC_RADIO_4), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(page, IDC_RADIO_2), BST_UNCHECKED);
  ASSERT_TRUE(developFrom(n, setup, IDC_TOOL_APPLY));
  params = developParams(n);
  EXPECT_EQ(params[L"user_qual"], L"3");
  EXPECT_EQ(params[L"highlight"], L"0");
  EXPECT_EQ(shownImage(n), defaultImage);

  // PPG chosen, the window closed with Esc and reopened from the Window menu: the first page shows,
  // and the interpolation page holds the current choice.
  click(n, page, IDC_RADIO_3);
  PostMessageW(setup, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(testkit::WaitUntil([&] { return !IsWindow(setup); }, 5000, 20));
  n.command(CMD_WINDOW_CAMERA);
  setup = testkit::WaitForDialog(n.pid(), kSetupCaption, 10000);
  ASSERT_TRUE(setup);
  EXPECT_EQ(SendDlgItemMessageW(setup, IDC_PAGE_LIST, CB_GETCURSEL, 0, 0), 0);
  HWND first = visiblePage(setup);
  ASSERT_TRUE(first);
  EXPECT_TRUE(GetDlgItem(first, IDC_RADIO_5));  // the white-balance page has five choices
  EXPECT_EQ(IsDlgButtonChecked(first, IDC_RADIO_2), BST_CHECKED);
  page = choosePage(n, setup, 1);
  ASSERT_TRUE(page);
  EXPECT_EQ(IsDlgButtonChecked(page, IDC_RADIO_3), BST_CHECKED);
  EXPECT_EQ(n.close(), 0);
}

TEST(CameraSetup, ApplyIsGreyedWithoutAnImageAndEnterStillDevelops) {
  Options o;
  testkit::ScratchFolder scratch(L"not_raw");
  const std::wstring junk = scratch.File(L"junk.cr2", std::string(4096, 'x'));
  o.args = quoted(junk);
  Negora n(o);
  ASSERT_TRUE(n.main());
  HWND setup = testkit::FindDialog(n.pid(), kSetupCaption);
  ASSERT_TRUE(setup);
  HWND apply = GetDlgItem(setup, IDC_TOOL_APPLY);
  EXPECT_TRUE(testkit::WaitUntil([&] { return !IsWindowEnabled(apply); }, 5000, 50));
  const size_t before = n.announcements(kAnnounceStatusText).size();
  PostMessageW(setup, WM_COMMAND, IDOK, 0);
  n.sync(60000);
  const auto texts = n.announcements(kAnnounceStatusText);
  bool error = false;
  for (size_t i = before; i < texts.size(); ++i) error |= texts[i].rfind(L"RAW ERROR\\n", 0) == 0;
  EXPECT_TRUE(error);
  EXPECT_TRUE(n.responsive());
  EXPECT_EQ(n.close(), 0);
}

TEST(MarkupWindow, EditsTravelIntoTheSavedFileWithinTheEntryAndANewDevelopmentDiscardsThem) {
  TESTKIT_REQUIRE_SAMPLE(samplePhoto());
  Options o;
  o.args = quoted(samplePhoto());
  Negora n(o);
  ASSERT_TRUE(n.main());
  HWND markup = testkit::FindDialog(n.pid(), kMarkupCaption);
  ASSERT_TRUE(markup) << "the development opens the mark-up window";
  const std::wstring original = editText(markup);
  ASSERT_NE(original.find(L"exif.model="), std::wstring::npos);

  // Characters outside ASCII survive apply and reload while they fit: "EOS 30D" and "ÉOS€" are
  // both seven bytes of UTF-8.
  ASSERT_NE(original.find(L"exif.model=EOS 30D;"), std::wstring::npos);
  const std::wstring accented = replaceValue(original, L"exif.model=", L"ÉOS€");
  setEditText(markup, accented);
  PostMessageW(markup, WM_COMMAND, IDC_TOOL_APPLY, 0);
  n.sync();
  EXPECT_EQ(n.statusText(), L"Mark-up Attachment Updated");
  setEditText(markup, L"");
  PostMessageW(markup, UM_REFRESHMARKUP, 0, 0);
  n.sync();
  EXPECT_EQ(editText(markup), accented);

  // A longer model name: the saved file's entry holds the text cut to the entry's size.
  const std::wstring longer = replaceValue(original, L"exif.model=", L"A Much Longer Camera Model Name Than Before");
  setEditText(markup, longer);
  PostMessageW(markup, WM_COMMAND, IDC_TOOL_APPLY, 0);
  n.sync();
  EXPECT_EQ(n.statusText(), L"MARK-UP WARNING\nText too long for the attachment: the last " +
                                std::to_wstring(longer.size() - original.size()) + L" characters were dropped");
  const std::wstring target = n.folder() + L"\\marked.ts5";
  PostMessageW(n.main(), WM_COMMAND, CMD_SAVE_AS, 0);
  HWND dlg = testkit::WaitForDialog(n.pid(), L"Save to File", 10000);
  ASSERT_TRUE(dlg);
  HWND edit = findDescendant(dlg, L"Edit");
  ASSERT_TRUE(edit);
  DWORD_PTR r = 0;
  SendMessageTimeoutW(edit, WM_SETTEXT, 0, LPARAM(target.c_str()), SMTO_NORMAL, 5000, &r);
  PostMessageW(dlg, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(testkit::WaitUntil([&] { return !IsWindow(dlg); }, 10000, 20));
  n.sync(60000);
  const std::string bytes = testkit::ReadFile(target).value_or("");
  Ts5ReadImage image;
  std::string error;
  ASSERT_EQ(1, ts5read_Parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &image, &error)) << error;
  ASSERT_EQ(image.layers.size(), 1u);
  const std::vector<uint8_t>& block = image.layers[0].metadata;
  uint32_t size = 0;
  const uint8_t* entry = meta_FindEntry(block.data(), uint32_t(block.size()), META_ID_MARK, &size);
  ASSERT_TRUE(entry);
  ASSERT_EQ(size, original.size() + 1);  // the size the development gave the entry
  std::string expected;
  for (size_t i = 0; i + 1 < size; ++i) expected += char(longer[i] & 0xFF);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry), size - 1), expected);
  EXPECT_EQ(entry[size - 1], 0);

  // Reload develops again: the mark-up is built anew.
  n.command(CMD_RELOAD, 120000);
  ASSERT_TRUE(testkit::WaitUntil([&] { return editText(markup) == original; }, 60000, 100));
  EXPECT_EQ(n.close(), 0);
}

TEST(ToolWindows, AFaultInsideAToolWindowIsLoggedAndNegoraGoesOn) {
  Negora n(Options{});
  ASSERT_TRUE(n.main());
  HWND setup = testkit::FindDialog(n.pid(), kSetupCaption);
  ASSERT_TRUE(setup);
  const std::wstring log = dataFolder() + L"\\suite_error.log";
  DeleteFileW(log.c_str());
  n.command(kHookTrapToolWindow);
  PostMessageW(setup, WM_COMMAND, kHookWriteNull, 0);
  ASSERT_TRUE(testkit::WaitUntil([&] { return testkit::ReadWide(log).find(L"Access Violation") != std::wstring::npos; },
                                 10000, 50));
  EXPECT_TRUE(n.responsive());
  EXPECT_TRUE(IsWindow(setup));
  // Docking handles waiting messages while the window is made: wait for it to show.
  n.command(CMD_WINDOW_MARKUP);
  EXPECT_TRUE(testkit::WaitForDialog(n.pid(), kMarkupCaption, 10000));
  EXPECT_EQ(n.close(), 0);
}

TEST(ToolWindows, FadeToTheLowOpacityOfTheTransparencyLevelAndStayOpaqueWhenOff) {
  Negora n(Options{});
  ASSERT_TRUE(n.main());
  HWND setup = testkit::FindDialog(n.pid(), kSetupCaption);
  ASSERT_TRUE(setup);
  SetCursorPos(0, 0);
  RECT r;
  GetWindowRect(setup, &r);
  ASSERT_FALSE(PtInRect(&r, POINT{0, 0}));
  const auto alpha = [&] {
    BYTE a = 0;
    DWORD flags = 0;
    if (!(GetWindowLongW(setup, GWL_EXSTYLE) & WS_EX_LAYERED)) return 256;
    if (!GetLayeredWindowAttributes(setup, nullptr, &a, &flags) || !(flags & LWA_ALPHA)) return 256;
    return int(a);
  };
  n.command(CMD_TRANSPARENCY_HIGH);
  EXPECT_TRUE(testkit::WaitUntil([&] { return alpha() == 30; }, 10000, 50)) << alpha();
  n.command(CMD_TRANSPARENCY_OFF);
  EXPECT_TRUE(testkit::WaitUntil([&] { return alpha() == 256; }, 5000, 50)) << alpha();
  EXPECT_EQ(n.close(), 0);
}

TEST(Screens, ToolWindowsOverThePhoto) {
  TESTKIT_REQUIRE_SAMPLE(samplePhoto());
  Options o;
  o.args = quoted(samplePhoto());
  Negora n(o);
  ASSERT_TRUE(n.main());
  n.command(CMD_TRANSPARENCY_OFF);
  HWND setup = testkit::FindDialog(n.pid(), kSetupCaption);
  HWND markup = testkit::FindDialog(n.pid(), kMarkupCaption);
  ASSERT_TRUE(setup && markup);
  n.command(CMD_DOCK_ALL);
  RECT a, b, ws;
  GetWindowRect(setup, &a);
  GetWindowRect(markup, &b);
  GetWindowRect(n.workspace(), &ws);
  EXPECT_LE(b.right, a.left) << "the mark-up window stacks to the left of the camera setup window";
  EXPECT_GT(a.right, (ws.left + ws.right) / 2);
  EXPECT_LE(a.bottom, ws.bottom);
  waitPainted({n.main(), setup, markup});
  screenshot(nullptr, L"tool_windows");
  SendDlgItemMessageW(setup, IDC_PAGE_LIST, CB_SHOWDROPDOWN, TRUE, 0);
  waitPainted({n.main(), setup, markup});
  screenshot(nullptr, L"camera_setup_list");
  SendDlgItemMessageW(setup, IDC_PAGE_LIST, CB_SHOWDROPDOWN, FALSE, 0);
  for (int i = 1; i < 5; ++i) {
    choosePage(n, setup, i);
    waitPainted({setup});
    screenshot(setup, (L"camera_setup_page" + std::to_wstring(i + 1)).c_str());
  }
  EXPECT_EQ(n.close(), 0);
}
