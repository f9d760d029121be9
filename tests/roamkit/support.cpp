// Helpers of roamkit's tests; see support.h.
#include "support.h"

#include <shlobj.h>

#include <algorithm>
#include <cwchar>

#include "roamkit/resource.h"
#include "shared/folder.h"
#include "shared/portable.h"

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

static void CreateFoldersFor(const std::wstring& path) {
  for (size_t i = 3; i < path.size(); ++i)
    if (path[i] == L'\\') CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  CreateFoldersFor(path);
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
  return ok && written == bytes.size();
}

std::string ReadBytes(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string bytes(GetFileSize(h, nullptr), '\0');
  DWORD got = 0;
  if (!bytes.empty()) ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(h);
  bytes.resize(got);
  return bytes;
}

bool IsFile(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFolder(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(Join(path, L"*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring entry = Join(path, name);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(entry);
      } else {
        SetFileAttributesW(entry.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(entry.c_str());
      }
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  RemoveDirectoryW(path.c_str());
}

std::wstring FreshFolder(const std::wstring& name) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = Join(Join(temp, L"roamkit_tests"), name);
  RemoveTree(folder);
  CreateFoldersFor(Join(folder, L"x"));
  return folder;
}

static void ListInto(const std::wstring& root, const std::wstring& rel, std::vector<std::wstring>* out) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(Join(Join(root, rel), L"*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    std::wstring sub = rel.empty() ? name : rel + L"\\" + name;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ListInto(root, sub, out);
    } else {
      std::replace(sub.begin(), sub.end(), L'\\', L'/');
      out->push_back(sub);
    }
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

std::vector<std::wstring> ListFiles(const std::wstring& root) {
  std::vector<std::wstring> files;
  ListInto(root, L"", &files);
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
    std::string bytes = fixture.empty() ? "{\\rtf1 " + Utf8(name) + "}" : ReadBytes(BuildFile(fixture));
    WriteBytes(Join(suite, name), bytes);
  }
  WriteBytes(Join(suite, L"Plugins\\a.8bf"), "plug-in a");
  WriteBytes(Join(suite, L"Plugins\\Filters\\b.8bf"), "plug-in b");
  WriteBytes(Join(suite, L"Plugins\\Filters\\Deep\\c.8bf"), "plug-in c");
  WriteBytes(Join(suite, L"Plugins\\50%\\d%s.txt"), "per-cent names");
  CreateDirectoryW(Join(suite, L"Plugins\\Empty").c_str(), nullptr);
  WriteBytes(Join(suite, L"Language\\Deutsch.lang"), "#LANG\r\n");
  WriteBytes(Join(suite, L"Language\\extra\\x.txt"), "x");
}

std::wstring ContentFolder() {
  wchar_t documents[MAX_PATH];
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, documents))) return L"";
  return Join(documents, L"Tessaro");
}

std::wstring MakeContent() {
  std::wstring content = ContentFolder();
  RemoveTree(content);
  WriteBytes(Join(content, L"extras.ico"), "icon");
  WriteBytes(Join(content, L"Brushes\\b1.abr"), "brush 1");
  SetFileAttributesW(Join(content, L"Brushes\\b1.abr").c_str(), FILE_ATTRIBUTE_READONLY);
  WriteBytes(Join(content, L"Brushes\\Sub\\b2.abr"), "brush 2");
  WriteBytes(Join(content, L"Images\\Samples\\s.jpg"), "sample");
  WriteBytes(Join(content, L"Images\\other.jpg"), "not listed");
  WriteBytes(Join(content, L"Textures\\t.png"), "texture");
  WriteBytes(Join(content, L"Unlisted\\u.txt"), "not listed");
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
  WriteBytes(path, "\xEF\xBB\xBF" + Utf8(text));
  return path;
}

LanguageGuard::LanguageGuard(const std::wstring& langFile) {
  wchar_t data[MAX_PATH];
  folder_Data(data);
  bin_ = Join(data, L"language.bin");
  hadOld_ = IsFile(bin_);
  if (hadOld_) old_ = ReadBytes(bin_);
  WriteBytes(bin_, Utf8(langFile));
}

LanguageGuard::~LanguageGuard() {
  if (hadOld_) {
    WriteBytes(bin_, old_);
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

static bool IsDialog(HWND wnd) {
  wchar_t cls[32] = L"";
  GetClassNameW(wnd, cls, 32);
  return wcscmp(cls, L"#32770") == 0;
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
  if (capture && code == HCBT_ACTIVATE && IsDialog(wnd)) {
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
    } else if (GetDlgItem(wnd, 0xFFFF)) {
      wchar_t caption[1024] = L"", text[4096] = L"";
      GetWindowTextW(wnd, caption, 1024);
      GetDlgItemTextW(wnd, 0xFFFF, text, 4096);
      capture->boxes.push_back({caption, text, IconKind(wnd)});
      PostMessageW(wnd, WM_COMMAND, IDOK, 0);
    }
  }
  if (capture && code == HCBT_DESTROYWND && IsDialog(wnd) && GetDlgItem(wnd, IDC_LOG)) {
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
