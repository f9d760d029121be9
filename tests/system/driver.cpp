#include "tests/system/driver.h"

#include <cstdio>
#include <cwchar>

#include "shared/path.h"

namespace systest {

namespace {

constexpr int kStateCommand = 41010;
constexpr int kSetStatusCommand = 41012;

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
  const wchar_t* title;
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
  if (f->title && windowText(wnd) != f->title) return TRUE;
  f->wnd = wnd;
  return FALSE;
}

BOOL CALLBACK longestStatic(HWND child, LPARAM lp) {
  wchar_t cls[32] = {};
  GetClassNameW(child, cls, 32);
  if (_wcsicmp(cls, L"Static") != 0) return TRUE;
  std::wstring text = windowText(child);
  auto* best = reinterpret_cast<std::wstring*>(lp);
  if (text.size() > best->size()) *best = text;
  return TRUE;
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

std::wstring windowText(HWND wnd) {
  wchar_t text[1024] = {};
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutW(wnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 3000, &got)) {
    return L"";
  }
  return text;
}

HWND findDialog(DWORD pid, const wchar_t* title) {
  Found f = {pid, L"#32770", title, nullptr};
  EnumWindows(findTop, reinterpret_cast<LPARAM>(&f));
  return f.wnd;
}

HWND findDescendant(HWND parent, const wchar_t* cls) {
  Descendant d = {cls, nullptr};
  EnumChildWindows(parent, findChild, reinterpret_cast<LPARAM>(&d));
  return d.found;
}

std::wstring dataFolder() { return L"C:\\ProgramData\\Tessaro"; }

std::string readBytes(const std::wstring& path) {
  std::string out;
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  fclose(f);
  return out;
}

std::wstring readWide(const std::wstring& path) {
  const std::string b = readBytes(path);
  return std::wstring(reinterpret_cast<const wchar_t*>(b.data()), b.size() / 2);
}

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

Negora::Negora(const Options& options) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  static int counter;
  wchar_t name[MAX_PATH];
  swprintf(name, MAX_PATH, L"%lsnegora_sys_%lu_%d", temp, GetCurrentProcessId(), ++counter);
  folder_ = name;
  CreateDirectoryW(folder_.c_str(), nullptr);
  const std::wstring program = folder_ + L"\\Negora.exe";
  CopyFileW(binaryPath(L"tests\\system\\NegoraTest.exe").c_str(), program.c_str(), FALSE);
  for (const std::wstring& s : options.siblings) {
    CopyFileW(binaryPath(L"tools\\standins\\sibling_standin.exe").c_str(), (folder_ + L"\\" + s).c_str(), FALSE);
  }
  trace_ = folder_ + L"\\trace.txt";
  stateFile_ = folder_ + L"\\state.txt";
  // A clean data folder: no error log, no settings, no recent files.
  DeleteFileW((dataFolder() + L"\\suite_error.log").c_str());
  DeleteFileW((dataFolder() + L"\\Negora\\settings.bin").c_str());
  DeleteFileW((dataFolder() + L"\\Negora\\mru_list.bin").c_str());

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
  // Stand-ins started by the program may still run; they hold files of the folder.
  for (int i = 0; i < 50 && exists(folder_) && !path_DeleteTree(folder_.c_str()); ++i) Sleep(100);
}

bool Negora::answerBoxes() {
  HWND box = findDialog(pid_, nullptr);
  if (!box) return false;
  // The program's file dialogs are answered by the tests themselves.
  if (findDescendant(box, L"ComboBoxEx32") || findDescendant(box, L"Edit")) return false;
  Box b;
  b.caption = windowText(box);
  EnumChildWindows(box, longestStatic, reinterpret_cast<LPARAM>(&b.text));
  boxes_.push_back(b);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  Sleep(50);
  return true;
}

bool Negora::waitReady(int ms, bool untilGo) {
  for (int waited = 0; waited < ms; waited += 20) {
    answerBoxes();
    if (!main_) {
      Found f = {pid_, L"TessGlass_Main", nullptr, nullptr};
      EnumWindows(findTop, reinterpret_cast<LPARAM>(&f));
      if (f.wnd) {
        main_ = f.wnd;
        bar_ = FindWindowExW(main_, nullptr, L"TessGlass_StatusBar", nullptr);
        workspace_ = FindWindowExW(main_, nullptr, L"TessGlass_Workspace", nullptr);
      }
    }
    if (main_ && (!untilGo || statusText().find(L"All Systems GO!!") != std::wstring::npos)) return true;
    if (WaitForSingleObject(process_, 20) == WAIT_OBJECT_0) return false;
  }
  return false;
}

std::wstring Negora::title() const { return main_ ? windowText(main_) : L""; }

std::wstring Negora::statusText() const { return bar_ ? windowText(bar_) : L""; }

bool Negora::responsive(int ms) const {
  DWORD_PTR r = 0;
  return main_ && SendMessageTimeoutW(main_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, UINT(ms), &r) != 0;
}

bool Negora::sync(int ms) {
  // Posted messages are handled in order: once the state is written, everything posted before is done.
  DeleteFileW(stateFile_.c_str());
  PostMessageW(main_, WM_COMMAND, kStateCommand, 0);
  return waitFor([&] { return !readBytes(stateFile_).empty(); }, ms);
}

void Negora::command(int id, int ms) {
  PostMessageW(main_, WM_COMMAND, WPARAM(id), 0);
  sync(ms);
}

std::vector<std::pair<std::wstring, std::wstring>> Negora::state() {
  sync(10000);
  std::vector<std::pair<std::wstring, std::wstring>> out;
  const std::wstring text = readWide(stateFile_);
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
  FILE* f = _wfopen(stateFile_.c_str(), L"wb");
  if (f) {
    fwrite(text.data(), sizeof(wchar_t), text.size(), f);
    fclose(f);
  }
  PostMessageW(main_, WM_COMMAND, kSetStatusCommand, 0);
  // The state command rewrites the file; wait until the text has been taken first.
  waitFor([&] { return statusText() == text; }, 5000);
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

std::vector<uint32_t> clientPixels(HWND wnd, int* width, int* height) {
  RECT r;
  GetClientRect(wnd, &r);
  POINT origin = {0, 0};
  ClientToScreen(wnd, &origin);
  *width = r.right;
  *height = r.bottom;
  std::vector<uint32_t> out;
  if (r.right <= 0 || r.bottom <= 0) return out;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = r.right;
  bi.bmiHeader.biHeight = -r.bottom;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, r.right, r.bottom, screen, origin.x, origin.y, SRCCOPY);
  GdiFlush();
  out.assign(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + size_t(r.right) * r.bottom);
  for (uint32_t& p : out) p &= 0xFFFFFF;
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return out;
}

std::wstring screenshot(HWND wnd, const wchar_t* name) {
  RECT r;
  if (wnd) {
    GetWindowRect(wnd, &r);
  } else {
    r = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  // A maximized window reaches past the screen's edges; the screen has nothing there.
  const RECT screenRect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  IntersectRect(&r, &r, &screenRect);
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return L"";
  const std::wstring folder = binaryPath(L"tests\\system\\shots");
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring path = folder + L"\\" + name + L".bmp";
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;  // bottom-up, as BMP files store it
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  GdiFlush();
  const DWORD row = DWORD((w * 3 + 3) & ~3), size = row * DWORD(h);
  BITMAPFILEHEADER fh = {};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
  fh.bfSize = fh.bfOffBits + size;
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (f) {
    fwrite(&fh, sizeof fh, 1, f);
    fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f);
    fwrite(bits, 1, size, f);
    fclose(f);
  }
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return path;
}

}  // namespace systest
