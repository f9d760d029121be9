// Helpers of roamkit's tests; see support.h.
#include "support.h"

#include <shlobj.h>

#include <algorithm>
#include <cwchar>

#include "roamkit/resource.h"
#include "shared/folder.h"
#include "shared/portable.h"
#include "tests/support/testkit.h"

namespace {

const wchar_t* const kProgramList[] = {
    L"Easel.exe",    L"Batcher.exe",    L"Negora.exe",        L"Update.exe",        L"Gallery.exe",
    L"Setup.exe",    L"tool_Other.exe", L"tool_Language.exe", L"tool_Plugins.exe",  L"tes_Core.dll",
    L"tes_Netw.dll", L"Help.chm",       L"license.rtf",       L"release_notes.rtf",
};

UiCapture* activeCapture = nullptr;

}  // namespace

// ---- files --------------------------------------------------------------------------------------

std::wstring Join(const std::wstring& base, const std::wstring& rel) {
  if (base.empty()) return rel;
  if (base.back() == L'\\') return base + rel;
  return base + L"\\" + rel;
}

std::string Utf8(const std::wstring& text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
  return out;
}

std::vector<std::wstring> ListFiles(const std::wstring& root) {
  std::vector<std::wstring> files = testkit::ListTree(root, false);
  for (std::wstring& file : files) std::replace(file.begin(), file.end(), L'\\', L'/');
  std::sort(files.begin(), files.end());
  return files;
}

std::wstring BuildFile(const std::wstring& name) { return Join(TESSARO_BINARY_DIR L"\\tests\\roamkit", name); }

// ---- the fake installed suite -------------------------------------------------------------------

SuitePrograms DefaultPrograms() {
  SuitePrograms programs;
  for (const wchar_t* name : kProgramList) programs[name] = L"fake_admin.exe";
  programs.erase(L"tes_Netw.dll");
  programs.erase(L"release_notes.rtf");
  programs[L"license.rtf"] = L"";
  return programs;
}

void MakeSuite(const std::wstring& suite, const SuitePrograms& programs) {
  for (const auto& [name, fixture] : programs) {
    std::string bytes =
        fixture.empty() ? "{\\rtf1 " + Utf8(name) + "}" : testkit::ReadFile(BuildFile(fixture)).value_or("");
    testkit::WriteFile(Join(suite, name), bytes, true);
  }
  testkit::WriteFile(Join(suite, L"Plugins\\a.8bf"), "plug-in a", true);
  testkit::WriteFile(Join(suite, L"Plugins\\Filters\\b.8bf"), "plug-in b", true);
  testkit::WriteFile(Join(suite, L"Plugins\\Filters\\Deep\\c.8bf"), "plug-in c", true);
  testkit::WriteFile(Join(suite, L"Plugins\\50%\\d%s.txt"), "per-cent names", true);
  CreateDirectoryW(Join(suite, L"Plugins\\Empty").c_str(), nullptr);
  testkit::WriteFile(Join(suite, L"Language\\Deutsch.lang"), "#LANG\r\n", true);
  testkit::WriteFile(Join(suite, L"Language\\extra\\x.txt"), "x", true);
}

std::wstring ContentFolder() {
  wchar_t documents[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, documents))) return L"";
  return Join(documents, L"Tessaro");
}

std::wstring MakeContent() {
  std::wstring content = ContentFolder();
  testkit::RemoveTree(content);
  testkit::WriteFile(Join(content, L"extras.ico"), "icon", true);
  testkit::WriteFile(Join(content, L"Brushes\\b1.abr"), "brush 1", true);
  SetFileAttributesW(Join(content, L"Brushes\\b1.abr").c_str(), FILE_ATTRIBUTE_READONLY);
  testkit::WriteFile(Join(content, L"Brushes\\Sub\\b2.abr"), "brush 2", true);
  testkit::WriteFile(Join(content, L"Images\\Samples\\s.jpg"), "sample", true);
  testkit::WriteFile(Join(content, L"Images\\other.jpg"), "not listed", true);
  testkit::WriteFile(Join(content, L"Textures\\t.png"), "texture", true);
  testkit::WriteFile(Join(content, L"Unlisted\\u.txt"), "not listed", true);
  return content;
}

std::vector<std::wstring> ExpectedLayout(bool withResources) {
  std::vector<std::wstring> files = {
      L"Batcher.exe",
      L"Easel.exe",
      L"Gallery.exe",
      L"Help.chm",
      L"Negora.exe",
      L"Update.exe",
      L"license.rtf",
      L"tes_Core.dll",
      L"tool_Language.exe",
      L"tool_Other.exe",
      L"tool_Plugins.exe",
      L"Portable/Setup.exe",
      L"Plugins/a.8bf",
      L"Plugins/Filters/b.8bf",
      L"Plugins/Filters/Deep/c.8bf",
      L"Plugins/50%/d%s.txt",
      L"Language/Deutsch.lang",
      L"Language/extra/x.txt",
  };
  if (withResources) {
    for (const wchar_t* f :
         {L"extras.ico", L"Brushes/b1.abr", L"Brushes/Sub/b2.abr", L"Images/Samples/s.jpg", L"Textures/t.png"})
      files.push_back(std::wstring(L"Portable/Extras/Content/") + f);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// ---- resources ------------------------------------------------------------------------------------

bool ResourceBytes(const std::wstring& file, LPCWSTR type, LPCWSTR name, WORD language, std::string* bytes) {
  HMODULE module = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return false;
  bool found = false;
  if (HRSRC res = FindResourceExW(module, type, name, language)) {
    DWORD size = SizeofResource(module, res);
    const char* data = static_cast<const char*>(LockResource(LoadResource(module, res)));
    if (data) {
      bytes->assign(data, size);
      found = true;
    }
  }
  FreeLibrary(module);
  return found;
}

static BOOL CALLBACK AddLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) {
  reinterpret_cast<std::vector<WORD>*>(param)->push_back(language);
  return TRUE;
}

std::vector<WORD> ResourceLanguages(const std::wstring& file, LPCWSTR type, LPCWSTR name) {
  std::vector<WORD> languages;
  HMODULE module = LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return languages;
  EnumResourceLanguagesW(module, type, name, AddLanguage, reinterpret_cast<LONG_PTR>(&languages));
  FreeLibrary(module);
  std::sort(languages.begin(), languages.end());
  return languages;
}

bool HasPortableMark(const std::wstring& file) {
  return !ResourceLanguages(file, kPortableMarkType, kPortableMarkName).empty();
}

// ---- language ----------------------------------------------------------------------------------

std::wstring WriteLanguageFile(const std::wstring& path, const std::vector<std::wstring>& pairs) {
  std::wstring text = L"#LANG\r\n#VER=1.7\r\n#CODE=de-DE\r\n\r\n#XLAT_BEGIN\r\n";
  for (const std::wstring& pair : pairs) text += pair + L"\r\n";
  text += L"#XLAT_END\r\n";
  testkit::WriteFile(path, "\xEF\xBB\xBF" + Utf8(text), true);
  return path;
}

LanguageGuard::LanguageGuard(const std::wstring& langFile) {
  wchar_t data[MAX_PATH];
  folder_Data(data);
  bin_ = Join(data, L"language.bin");
  hadOld_ = testkit::IsFile(bin_);
  if (hadOld_) old_ = testkit::ReadFile(bin_).value_or("");
  testkit::WriteFile(bin_, Utf8(langFile), true);
}

LanguageGuard::~LanguageGuard() {
  if (hadOld_) {
    testkit::WriteFile(bin_, old_, true);
  } else {
    DeleteFileW(bin_.c_str());
  }
}

// ---- windows of the wizard inside the test process -------------------------------------------------

static BOOL CALLBACK AddText(HWND child, LPARAM param) {
  wchar_t text[4096] = L"";
  GetWindowTextW(child, text, 4096);
  if (text[0]) reinterpret_cast<std::vector<std::wstring>*>(param)->push_back(text);
  return TRUE;
}

std::vector<std::wstring> WindowTexts(HWND window) {
  std::vector<std::wstring> texts;
  AddText(window, reinterpret_cast<LPARAM>(&texts));
  EnumChildWindows(window, AddText, reinterpret_cast<LPARAM>(&texts));
  return texts;
}

static char IconKind(HWND box) {
  struct Kinds {
    LPCWSTR id;
    char kind;
  };
  const Kinds kinds[] = {{IDI_ERROR, 'E'}, {IDI_INFORMATION, 'I'}, {IDI_WARNING, 'W'}};
  char found = '?';
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    HICON icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
    if (!icon) continue;
    for (const Kinds& k : kinds)
      if (icon == LoadIconW(nullptr, k.id)) found = k.kind;
  }
  return found;
}

static LRESULT CALLBACK CaptureHook(int code, WPARAM wp, LPARAM lp) {
  UiCapture* capture = activeCapture;
  HWND wnd = reinterpret_cast<HWND>(wp);
  if (capture && code == HCBT_ACTIVATE && testkit::IsDialog(wnd)) {
    if (GetDlgItem(wnd, IDC_DESTINATION)) {
      if (capture->wizardTexts.empty()) {
        capture->wizardTexts = WindowTexts(wnd);
        if (capture->onWizard) capture->onWizard(wnd);
      }
    } else if (GetDlgItem(wnd, IDC_LOG)) {
      if (capture->progressCaption.empty()) {
        wchar_t caption[256] = L"";
        GetWindowTextW(wnd, caption, 256);
        capture->progressCaption = caption;
        if (capture->onProgress) capture->onProgress(wnd);
      }
    } else if (testkit::IsMessageBox(wnd)) {
      const testkit::MessageBoxView box = testkit::ReadMessageBox(wnd);
      capture->boxes.push_back({box.caption, box.text, IconKind(wnd)});
      testkit::PressButton(wnd, IDOK);
    }
  }
  if (capture && code == HCBT_DESTROYWND && testkit::IsDialog(wnd) && GetDlgItem(wnd, IDC_LOG)) {
    HWND list = GetDlgItem(wnd, IDC_LOG);
    std::vector<std::wstring> lines;
    LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      std::wstring line(SendMessageW(list, LB_GETTEXTLEN, i, 0), L'\0');
      SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line.data()));
      lines.push_back(line);
    }
    capture->logs.push_back(lines);
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

UiCapture::UiCapture() {
  activeCapture = this;
  hook_ = SetWindowsHookExW(WH_CBT, CaptureHook, nullptr, GetCurrentThreadId());
}

UiCapture::~UiCapture() {
  if (hook_) UnhookWindowsHookEx(hook_);
  activeCapture = nullptr;
}
