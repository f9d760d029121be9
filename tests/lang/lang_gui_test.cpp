// The wrappers on real windows under Wine: a dialog with a child page and a menu bar, a menu with
// mnemonics, accelerators, separators and sub-menus, message boxes, drawn text and the open-file
// dialog shown from a translated record.
#include "shared/lang.h"
#include "shared/lang_internal.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <dlgs.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/testkit.h"

namespace {

int Install(const std::wstring& pairs) {
  std::wstring text = L"#CODE=de-DE\r\n#XLAT_BEGIN\r\n" + pairs + L"#XLAT_END\r\n";
  auto* buf = static_cast<wchar_t*>(lang_MemAlloc((text.size() + 1) * sizeof(wchar_t)));
  wmemcpy(buf, text.c_str(), text.size() + 1);
  return lang_Install(L"C:\\gui.lang", buf, text.size());
}

const wchar_t kPairs[] =
    L"colour=Farbe\r\n"
    L"Colour Settings=Farbeinstellungen\r\n"
    L"Open file=Datei \u00f6ffnen\r\n"
    L"Open=\u00d6ffnen\r\n"
    L"Save=Speichern\r\n"
    L"grey=Grau\r\n"
    L"centre=Mitte\r\n"
    L"dialogue=Dialog\r\n"
    L"File=Datei\r\n"
    L"Ctrl+O=Strg+O\r\n"
    L"UI Animation & Effects=UI-Animation & Effekte\r\n"
    L"Exit=Beenden\r\n"
    L"Load RAW camera file=RAW-Kameradatei laden\r\n"
    L"All Files=Alle Dateien\r\n"
    L"Pictures=Bilder\r\n"
    L"Warning=Warnung\r\n"
    L"Something failed=Etwas ist fehlgeschlagen\r\n";

std::wstring Text(HWND w) {
  wchar_t buf[512] = {};
  GetWindowTextW(w, buf, 512);
  return buf;
}

std::wstring ItemText(HMENU menu, int pos) {
  wchar_t buf[512] = {};
  GetMenuStringW(menu, pos, buf, 512, MF_BYPOSITION);
  return buf;
}

// An in-memory dialog template (classic layout): header, then DWORD-aligned items.
class Template {
 public:
  Template(DWORD style, const wchar_t* title, short cx, short cy) {
    Dword(style | DS_SETFONT);
    Dword(0);
    countAt_ = words_.size();
    Word(0);
    Word(0), Word(0), Word(cx), Word(cy);
    Word(0);  // no menu
    Word(0);  // default class
    Str(title);
    Word(8);
    Str(L"MS Shell Dlg");
  }
  void Item(WORD atom, DWORD style, WORD id, const wchar_t* text, short x, short y, short cx, short cy) {
    if (words_.size() % 2) Word(0);
    Dword(style | WS_CHILD | WS_VISIBLE);
    Dword(0);
    Word(x), Word(y), Word(cx), Word(cy);
    Word(id);
    Word(0xFFFF), Word(atom);
    Str(text);
    Word(0);
    words_[countAt_]++;
  }
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void Word(WORD w) { words_.push_back(w); }
  void Dword(DWORD d) { Word(LOWORD(d)), Word(HIWORD(d)); }
  void Str(const wchar_t* s) {
    for (; *s; ++s) Word(static_cast<WORD>(*s));
    Word(0);
  }
  std::vector<WORD> words_;
  size_t countAt_ = 0;
};

constexpr WORD kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082;

INT_PTR CALLBACK PlainProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

HMENU MakeMenu() {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  HMENU colours = CreatePopupMenu();
  AppendMenuW(colours, MF_STRING, 301, L"&Grey");
  AppendMenuW(colours, MF_STRING, 302, L"Unknown && odd");
  AppendMenuW(file, MF_STRING, 101, L"&Open\tCtrl+O");
  AppendMenuW(file, MF_STRING, 102, L"UI Animation && Effects");
  AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(file, MF_STRING, 103, L"&Save ...");
  AppendMenuW(file, MF_POPUP, reinterpret_cast<UINT_PTR>(colours), L"&Colour");
  AppendMenuW(file, MF_STRING, 104, L"&Unknown");
  AppendMenuW(file, MF_STRING, 105, L"E&xit");
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"&File");
  return bar;
}

class LangGui : public ::testing::Test {
 protected:
  void TearDown() override { lang_Unload(); }
};

TEST_F(LangGui, MenuItemsLoseMnemonicsAndKeepTheirPlaces) {
  HMENU bar = MakeMenu();
  EXPECT_EQ(lang_TranslateMenu(bar), -1);  // no table
  EXPECT_EQ(ItemText(bar, 0), L"&File");
  ASSERT_EQ(Install(kPairs), 1);
  HMENU file = GetSubMenu(bar, 0);
  HMENU colours = GetSubMenu(file, 4);
  EXPECT_EQ(lang_TranslateMenu(bar), 8);  // all but the separator and the unknown literal
  struct Row {
    HMENU menu;
    int pos;
    const wchar_t* text;
    UINT id;
  } rows[] = {
      {bar, 0, L"Datei", static_cast<UINT>(-1)},
      {file, 0, L"\u00d6ffnen\tStrg+O", 101},
      {file, 1, L"UI-Animation && Effekte", 102},
      {file, 3, L"Speichern ...", 103},
      {file, 4, L"Farbe", static_cast<UINT>(-1)},
      {file, 5, L"Unknown", 104},
      {file, 6, L"Beenden", 105},
      {colours, 0, L"Grau", 301},
      {colours, 1, L"Unknown && odd", 302},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.pos);
    wchar_t buf[256] = {};
    MENUITEMINFOW mii{};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_STRING;
    mii.dwTypeData = buf;
    mii.cch = 256;
    ASSERT_TRUE(GetMenuItemInfoW(row.menu, row.pos, TRUE, &mii));
    EXPECT_STREQ(buf, row.text);
    EXPECT_EQ(GetMenuItemID(row.menu, row.pos), row.id);
  }
  EXPECT_EQ(GetSubMenu(bar, 0), file);
  EXPECT_EQ(GetSubMenu(file, 4), colours);
  EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
  // Again: nothing left to change.
  EXPECT_EQ(lang_TranslateMenu(bar), 0);
  EXPECT_EQ(lang_TranslateMenu(nullptr), 0);
  DestroyMenu(bar);
}

TEST_F(LangGui, DialogPageAndMenuBarAreTranslated) {
  Template dlg(WS_POPUP | WS_CAPTION | WS_SYSMENU, L"Colour Settings", 220, 160);
  dlg.Item(kStatic, SS_LEFT, 1001, L"Open file.", 5, 5, 100, 10);
  dlg.Item(kButton, BS_PUSHBUTTON, 1002, L"&Save", 5, 20, 50, 14);
  dlg.Item(kButton, BS_AUTOCHECKBOX, 1003, L"Grey", 5, 40, 50, 10);
  dlg.Item(kButton, BS_GROUPBOX, 1004, L"Centre", 60, 20, 60, 40);
  dlg.Item(kEdit, ES_LEFT | WS_BORDER, 1005, L"colour", 5, 60, 80, 12);
  dlg.Item(kStatic, SS_LEFT, 1006, L"x", 5, 75, 20, 10);
  dlg.Item(kStatic, SS_LEFT, 1007, L"", 5, 90, 20, 10);
  Template page(WS_CHILD | DS_CONTROL, L"", 100, 50);
  page.Item(kStatic, SS_LEFT, 2001, L"Dialogue", 2, 2, 60, 10);
  page.Item(kButton, BS_PUSHBUTTON, 2002, L"Cancel", 2, 20, 50, 14);

  HWND w = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), dlg.Get(), nullptr, PlainProc, 0);
  ASSERT_NE(w, nullptr);
  HWND p = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), page.Get(), w, PlainProc, 0);
  ASSERT_NE(p, nullptr);
  HMENU bar = MakeMenu();
  ASSERT_TRUE(SetMenu(w, bar));

  EXPECT_EQ(lang_TranslateWindow(w), -1);  // no table: nothing changes
  EXPECT_EQ(Text(w), L"Colour Settings");
  ASSERT_EQ(Install(kPairs), 1);
  // 8 menu items, the title, 5 controls and one control of the page.
  EXPECT_EQ(lang_TranslateWindow(w), 8 + 1 + 5 + 1);
  struct Row {
    HWND window;
    const wchar_t* text;
  } rows[] = {
      {w, L"Farbeinstellungen"},
      {GetDlgItem(w, 1001), L"Datei \u00f6ffnen."},
      {GetDlgItem(w, 1002), L"&Speichern"},
      {GetDlgItem(w, 1003), L"Grau"},
      {GetDlgItem(w, 1004), L"Mitte"},
      {GetDlgItem(w, 1005), L"Farbe"},
      {GetDlgItem(w, 1006), L"x"},
      {GetDlgItem(w, 1007), L""},
      {GetDlgItem(p, 2001), L"Dialog"},
      {GetDlgItem(p, 2002), L"Cancel"},
  };
  for (const Row& row : rows) {
    ASSERT_NE(row.window, nullptr);
    EXPECT_EQ(Text(row.window), row.text);
  }
  EXPECT_EQ(ItemText(GetMenu(w), 0), L"Datei");
  EXPECT_EQ(ItemText(GetSubMenu(GetMenu(w), 0), 0), L"\u00d6ffnen\tStrg+O");
  // A child's "menu" is its id: translating a control alone leaves menus out of it.
  EXPECT_EQ(lang_TranslateWindow(GetDlgItem(w, 1002)), 0);
  EXPECT_EQ(lang_TranslateWindow(nullptr), 0);
  DestroyWindow(w);
}

// Runs a message-box call while a helper thread looks for the box under `caption`, records its
// text and presses OK.
struct BoxWatch {
  std::wstring seenText;
  bool seen = false;
};

int ShowAndClose(const wchar_t* caption, BoxWatch* watch, const std::function<int()>& show) {
  std::atomic<bool> done{false};
  std::thread helper([&] {
    HWND box = nullptr;
    testkit::WaitUntil([&] { return done || (box = testkit::FindDialog(GetCurrentProcessId(), caption)) != nullptr; },
                       10000, 10);
    if (box) {
      watch->seen = true;
      watch->seenText = testkit::ReadMessageBox(box).text;
      testkit::PressButton(box, IDOK);
    }
  });
  int result = show();
  done = true;
  helper.join();
  return result;
}

TEST_F(LangGui, MessageBoxesAreTranslatedOrNotShown) {
  ASSERT_EQ(Install(kPairs), 1);
  BoxWatch watch;
  int r = ShowAndClose(L"Warnung", &watch,
                       [] { return lang_MessageBox(nullptr, L"Something failed.", L"Warning", MB_OK); });
  EXPECT_EQ(r, IDOK);
  EXPECT_TRUE(watch.seen);
  EXPECT_EQ(watch.seenText, L"Etwas ist fehlgeschlagen.");

  // With a table, an empty caption or text shows nothing at all.
  struct Row {
    const char* name;
    const wchar_t* text;
    const wchar_t* caption;
  } rows[] = {
      {"empty caption", L"Something failed.", L""},
      {"null caption", L"Something failed.", nullptr},
      {"empty text", L"", L"Warning"},
      {"null text", nullptr, L"Warning"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(lang_MessageBox(nullptr, row.text, row.caption, MB_OK), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  }

  // Without a table the box is the system's, untranslated, even with an empty caption.
  lang_Unload();
  BoxWatch plain;
  r = ShowAndClose(L"Warning", &plain,
                   [] { return lang_MessageBox(nullptr, L"Something failed.", L"Warning", MB_OK); });
  EXPECT_EQ(r, IDOK);
  EXPECT_EQ(plain.seenText, L"Something failed.");
}

// Renders text into a small 32-bit DIB and returns its pixels.
std::vector<DWORD> Render(const std::function<int(HDC, RECT*)>& draw, int* result) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = 240;
  bi.bmiHeader.biHeight = -24;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldBmp = SelectObject(dc, bmp);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  RECT all{0, 0, 240, 24};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  RECT r{2, 2, 238, 22};
  *result = draw(dc, &r);
  GdiFlush();
  std::vector<DWORD> px(static_cast<DWORD*>(bits), static_cast<DWORD*>(bits) + 240 * 24);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBmp);
  DeleteObject(bmp);
  DeleteDC(dc);
  return px;
}

TEST_F(LangGui, DrawTextDrawsTheTranslation) {
  int plainResult = 0, langResult = 0;
  auto expected =
      Render([](HDC dc, RECT* r) { return DrawTextW(dc, L"Datei \u00f6ffnen.", -1, r, DT_SINGLELINE); }, &plainResult);
  auto original =
      Render([](HDC dc, RECT* r) { return DrawTextW(dc, L"Open file.", -1, r, DT_SINGLELINE); }, &plainResult);
  ASSERT_NE(expected, original);
  // Without a table: the text as it is.
  auto drawn = Render([](HDC dc, RECT* r) { return lang_DrawText(dc, L"Open file.", r, DT_SINGLELINE); }, &langResult);
  EXPECT_EQ(drawn, original);
  ASSERT_EQ(Install(kPairs), 1);
  drawn = Render([](HDC dc, RECT* r) { return lang_DrawText(dc, L"Open file.", r, DT_SINGLELINE); }, &langResult);
  EXPECT_EQ(drawn, expected);
  EXPECT_EQ(langResult, plainResult);
  // Measuring goes through the translation too; an empty text draws nothing.
  HDC dc = CreateCompatibleDC(nullptr);
  RECT a{0, 0, 0, 0}, b{0, 0, 0, 0};
  lang_DrawText(dc, L"Open file.", &a, DT_CALCRECT | DT_SINGLELINE);
  DrawTextW(dc, L"Datei \u00f6ffnen.", -1, &b, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_TRUE(EqualRect(&a, &b));
  RECT untouched{1, 2, 3, 4};
  EXPECT_EQ(lang_DrawText(dc, L"", &untouched, DT_CALCRECT), 0);
  EXPECT_EQ(untouched.right, 3);
  EXPECT_EQ(lang_DrawText(dc, nullptr, &untouched, DT_CALCRECT), 0);
  DeleteDC(dc);
}

TEST_F(LangGui, OpenDialogShowsTheTranslatedCopy) {
  ASSERT_EQ(Install(kPairs), 1);
  wchar_t fileName[260] = L"";
  OPENFILENAMEW record{};
  record.lStructSize = sizeof(record);
  record.lpstrTitle = L"Load RAW camera file";
  record.lpstrFilter = L"All Files\0*.*\0Pictures\0*.bmp\0\0";
  record.lpstrFile = fileName;
  record.nMaxFile = 260;
  record.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
  OPENFILENAMEW* copy = lang_TranslateFileDialog(&record);
  ASSERT_NE(copy, nullptr);

  std::vector<std::wstring> types;
  std::atomic<bool> done{false};
  bool found = false;
  std::thread helper([&] {
    HWND dlg = nullptr;
    testkit::WaitUntil(
        [&] { return done || (dlg = testkit::FindDialog(GetCurrentProcessId(), L"RAW-Kameradatei laden")) != nullptr; },
        10000, 10);
    if (!dlg) return;
    found = true;
    // The file-type list of the explorer-style dialog.
    HWND combo = GetDlgItem(dlg, cmb1);
    int n = combo ? static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0)) : 0;
    for (int i = 0; i < n; i++) {
      wchar_t item[256] = {};
      SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
      types.push_back(item);
    }
    PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
  });
  BOOL ok = GetOpenFileNameW(copy);
  done = true;
  helper.join();
  GlobalFree(copy);
  EXPECT_FALSE(ok);
  ASSERT_TRUE(found);
  EXPECT_EQ(types, (std::vector<std::wstring>{L"Alle Dateien", L"Bilder"}));
}

}  // namespace
