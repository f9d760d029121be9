#include "tests/system/driver.h"

#include <cwchar>

#include "negora/res/resource.h"
#include "tests/system/hook_commands.h"

namespace systest {

namespace {

std::wstring environmentWith(const std::map<std::wstring, std::wstring>& extra) {
  std::wstring block;
  wchar_t* env = GetEnvironmentStringsW();
  for (const wchar_t* p = env; *p; p += wcslen(p) + 1) {
    bool replaced = false;
    for (const auto& [k, v] : extra) {
      if (_wcsnicmp(p, (k + L"=").c_str(), k.size() + 1) == 0) replaced = true;
    }
    if (!replaced) block.append(p).push_back(L'\0');
  }
  FreeEnvironmentStringsW(env);
  for (const auto& [k, v] : extra) {
    if (!v.empty()) block.append(k + L"=" + v).push_back(L'\0');
  }
  block.push_back(L'\0');
  return block;
}

struct Found {
  DWORD pid;
  const wchar_t* cls;
  HWND wnd;
};

BOOL CALLBACK findTop(HWND wnd, LPARAM lp) {
  auto* f = reinterpret_cast<Found*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  if (pid != f->pid || !IsWindowVisible(wnd)) return TRUE;
  wchar_t cls[64] = {};
  GetClassNameW(wnd, cls, 64);
  if (_wcsicmp(cls, f->cls) != 0) return TRUE;
  f->wnd = wnd;
  return FALSE;
}

struct Descendant {
  const wchar_t* cls;
  HWND found;
};

BOOL CALLBACK findChild(HWND wnd, LPARAM lp) {
  auto* d = reinterpret_cast<Descendant*>(lp);
  wchar_t cls[64] = {};
  GetClassNameW(wnd, cls, 64);
  if (_wcsicmp(cls, d->cls) == 0) {
    d->found = wnd;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

std::wstring binaryPath(const wchar_t* relative) { return std::wstring(L"" TESSARO_BINARY_DIR) + L"\\" + relative; }

std::wstring samplePhoto() { return L"Z:\\usr\\share\\doc\\rawtran\\IMG_5952.CR2"; }

HWND findDescendant(HWND parent, const wchar_t* cls) {
  Descendant d = {cls, nullptr};
  EnumChildWindows(parent, findChild, reinterpret_cast<LPARAM>(&d));
  return d.found;
}

std::wstring dataFolder() { return L"C:\\ProgramData\\Tessaro"; }

Negora::Negora(const Options& options) : folder_(scratch_.Root()) {
  const std::wstring program = folder_ + L"\\Negora.exe";
  CopyFileW(binaryPath(L"tests\\system\\NegoraTest.exe").c_str(), program.c_str(), FALSE);
  for (const std::wstring& s : options.siblings) {
    CopyFileW(binaryPath(L"tools\\standins\\sibling_standin.exe").c_str(), (folder_ + L"\\" + s).c_str(), FALSE);
  }
  if (options.formats) {
    CopyFileW(binaryPath(L"bin\\tes_Core.dll").c_str(), (folder_ + L"\\tes_Core.dll").c_str(), FALSE);
    const std::wstring plugins = folder_ + L"\\Plugins";
    CreateDirectoryW(plugins.c_str(), nullptr);
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(binaryPath(L"bin\\Plugins\\*.dll").c_str(), &found);
    for (BOOL more = find != INVALID_HANDLE_VALUE; more; more = FindNextFileW(find, &found)) {
      CopyFileW(binaryPath((std::wstring(L"bin\\Plugins\\") + found.cFileName).c_str()).c_str(),
                (plugins + L"\\" + found.cFileName).c_str(), FALSE);
    }
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
  }
  for (const std::wstring& name : options.plantedDlls) {
    CopyFileW(binaryPath(L"tests\\system\\planted.dll").c_str(), (folder_ + L"\\" + name).c_str(), FALSE);
  }
  trace_ = folder_ + L"\\trace.txt";
  stateFile_ = folder_ + L"\\state.txt";
  // A clean data folder: no error log, no settings, no recent files.
  // A name that a test planted as a link stays: deleting it here would delete what it points to.
  for (const wchar_t* name : {L"\\suite_error.log", L"\\Negora\\settings.bin", L"\\Negora\\mru_list.bin"}) {
    const std::wstring path = dataFolder() + name;
    if (lstrcmpiW(testkit::FinalPath(path).c_str(), path.c_str()) == 0) DeleteFileW(path.c_str());
  }

  std::map<std::wstring, std::wstring> extra = {
      {L"TESSARO_TEST_TRACE", trace_},
      {L"TESSARO_TEST_STATE", stateFile_},
      {L"TESSARO_TEST_FAIL_STEP", options.failStep ? std::to_wstring(options.failStep) : L""},
  };
  std::wstring env = environmentWith(extra);
  std::wstring cmd = L"\"" + program + L"\"";
  if (!options.args.empty()) cmd += L" " + options.args;
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(program.c_str(), cmd.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, env.data(),
                      folder_.c_str(), &si, &pi)) {
    return;
  }
  CloseHandle(pi.hThread);
  process_ = pi.hProcess;
  pid_ = pi.dwProcessId;
  tid_ = pi.dwThreadId;
  if (options.waitReady) waitReady(60000, true);
}

Negora::~Negora() {
  if (process_) {
    if (WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) {
      TerminateProcess(process_, 99);
      WaitForSingleObject(process_, 5000);
    }
    CloseHandle(process_);
  }
  // Stand-ins started by the program may still run; they hold files of the folder for a while.
  testkit::WaitUntil([&] { return testkit::RemoveTree(folder_); }, 5000, 100);
}

bool saveAs(Negora& n, const std::wstring& path) {
  PostMessageW(n.main(), WM_COMMAND, CMD_SAVE_AS, 0);
  HWND dlg = testkit::WaitForDialog(n.pid(), L"Save to File", 10000);
  if (!dlg) return false;
  HWND edit = findDescendant(dlg, L"Edit");
  if (!edit) return false;
  DWORD_PTR r = 0;
  SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()), SMTO_NORMAL, 5000, &r);
  PostMessageW(dlg, WM_COMMAND, IDOK, 0);
  testkit::WaitUntil([&] { return !IsWindow(dlg); }, 10000, 20);
  return true;
}

bool Negora::answerBoxes() {
  HWND box = testkit::FindMessageBox(pid_);
  if (!box) return false;
  const testkit::MessageBoxView view = testkit::ReadMessageBox(box);
  boxes_.push_back(Box{view.caption, view.text});
  testkit::PressButton(box, IDOK);
  // Answered once it has gone: the next look must not find it again.
  testkit::WaitUntil([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 5000);
  return true;
}

bool Negora::waitReady(int ms, bool untilGo) {
  bool ended = false;
  const bool ready = testkit::WaitUntil(
      [&] {
        answerBoxes();
        if (!main_) {
          Found f = {pid_, L"TessGlass_Main", nullptr};
          EnumWindows(findTop, reinterpret_cast<LPARAM>(&f));
          if (f.wnd) {
            main_ = f.wnd;
            bar_ = FindWindowExW(main_, nullptr, L"TessGlass_StatusBar", nullptr);
            workspace_ = FindWindowExW(main_, nullptr, L"TessGlass_Workspace", nullptr);
          }
        }
        if (main_ && (!untilGo || statusText().find(L"All Systems GO!!") != std::wstring::npos)) return true;
        ended = WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
        return ended;
      },
      DWORD(ms), 20);
  return ready && !ended;
}

std::wstring Negora::title() const { return main_ ? testkit::WindowText(main_) : L""; }

std::wstring Negora::statusText() const { return bar_ ? testkit::WindowText(bar_) : L""; }

bool Negora::responsive(int ms) const {
  DWORD_PTR r = 0;
  return main_ && SendMessageTimeoutW(main_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, UINT(ms), &r) != 0;
}

bool Negora::sync(int ms) {
  // Posted messages are handled in order: once the state is written, everything posted before is done.
  DeleteFileW(stateFile_.c_str());
  PostMessageW(main_, WM_COMMAND, kHookWriteState, 0);
  return testkit::WaitUntil([&] { return !testkit::ReadFile(stateFile_).value_or("").empty(); }, DWORD(ms), 20);
}

bool Negora::openMenu(wchar_t key) {
  SetForegroundWindow(main_);
  testkit::WaitUntil([&] { return GetForegroundWindow() == main_; }, 5000, 20);
  sync();
  // Asked for once more when no menu came: in one full run, Wine opened none for the first request,
  // which did not happen again alone or under load. A user would press the key again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    PostMessageW(main_, WM_SYSCOMMAND, SC_KEYMENU, key);
    if (testkit::WaitUntil([&] { return testkit::OpenMenus(pid_) > 0; }, 2500, 20)) return true;
  }
  return false;
}

void Negora::command(int id, int ms) {
  PostMessageW(main_, WM_COMMAND, WPARAM(id), 0);
  sync(ms);
}

std::vector<std::pair<std::wstring, std::wstring>> Negora::state() {
  sync(10000);
  std::vector<std::pair<std::wstring, std::wstring>> out;
  const std::wstring text = testkit::ReadWide(stateFile_);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L"\r\n", start);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring line = text.substr(start, end - start);
    const size_t tab = line.find(L'\t');
    if (tab != std::wstring::npos) out.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    start = end + 2;
  }
  return out;
}

std::wstring Negora::stateValue(const wchar_t* key) {
  for (const auto& [k, v] : state()) {
    if (k == key) return v;
  }
  return L"";
}

std::vector<std::wstring> Negora::announcements(int kind) {
  std::vector<std::wstring> out;
  const std::wstring prefix = std::to_wstring(kind) + L"\t";
  for (const auto& [k, v] : state()) {
    if (k != L"announce" || v.compare(0, prefix.size(), prefix) != 0) continue;
    const size_t tab = v.find(L'\t', prefix.size());
    out.push_back(tab == std::wstring::npos ? L"" : v.substr(tab + 1));
  }
  return out;
}

void Negora::setStatusText(const std::wstring& text) {
  testkit::WriteFile(stateFile_,
                     std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t)));
  PostMessageW(main_, WM_COMMAND, kHookSetStatus, 0);
  // The state command rewrites the file; wait until the text has been taken first.
  testkit::WaitUntil([&] { return statusText() == text; }, 5000, 20);
}

int Negora::waitExit(int ms) {
  if (!process_ || WaitForSingleObject(process_, DWORD(ms)) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return int(code);
}

int Negora::close(int ms) {
  if (main_) PostMessageW(main_, WM_CLOSE, 0, 0);
  return waitExit(ms);
}

int Negora::closeAnsweringBoxes(int ms) {
  if (main_) PostMessageW(main_, WM_CLOSE, 0, 0);
  bool ended = testkit::WaitUntil(
      [&] {
        answerBoxes();
        return WaitForSingleObject(process_, 0) == WAIT_OBJECT_0;
      },
      DWORD(ms), 20);
  return ended ? waitExit(0) : -1;
}

testkit::Capture clientPixels(HWND wnd) {
  RECT r;
  GetClientRect(wnd, &r);
  MapWindowPoints(wnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
  testkit::Capture c;
  testkit::CaptureScreen(r, &c);
  return c;
}

std::wstring screenshot(HWND wnd, const wchar_t* name) {
  // A maximized window reaches past the screen's edges; the screen has nothing there.
  const RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT r = screen;
  if (wnd) GetWindowRect(wnd, &r);
  IntersectRect(&r, &r, &screen);
  testkit::Capture c;
  if (!testkit::CaptureScreen(r, &c)) return L"";
  const std::wstring folder = binaryPath(L"tests\\system\\shots");
  testkit::MakeFolders(folder);
  const std::wstring path = folder + L"\\" + name + L".bmp";
  testkit::SaveBmp(c, path);
  return path;
}

std::wstring editText(HWND markup) {
  wchar_t text[8192] = L"";
  DWORD_PTR r = 0;
  SendMessageTimeoutW(GetDlgItem(markup, IDC_MARKUP_EDIT), WM_GETTEXT, 8192, LPARAM(text), SMTO_NORMAL, 5000, &r);
  return text;
}

void setEditText(HWND markup, const std::wstring& text) {
  DWORD_PTR r = 0;
  SendMessageTimeoutW(GetDlgItem(markup, IDC_MARKUP_EDIT), WM_SETTEXT, 0, LPARAM(text.c_str()), SMTO_NORMAL, 5000, &r);
}

std::wstring replaceValue(const std::wstring& text, const std::wstring& key, const std::wstring& value) {
  const size_t at = text.find(key);
  if (at == std::wstring::npos) return text;
  const size_t end = text.find(L';', at);
  return text.substr(0, at + key.size()) + value + text.substr(end);
}

}  // namespace systest
