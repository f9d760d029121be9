#include "testkit.h"

#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <cwchar>

namespace testkit {

// ---- files ---------------------------------------------------------------------------------------

// tag, the process and a counter: unique among the scratch folders of all running tests.
static std::wstring ScratchName(const wchar_t* tag) {
  static LONG counter = 0;
  wchar_t name[96];
  swprintf(name, 96, L"%ls_%lu_%ld", tag ? tag : L"tes", GetCurrentProcessId(), InterlockedIncrement(&counter));
  return name;
}

ScratchFolder::ScratchFolder(const wchar_t* tag) {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, temp);
  root_ = std::wstring(temp) + ScratchName(tag);
  RemoveTree(root_);
  CreateDirectoryW(root_.c_str(), nullptr);
}

ScratchFolder::ScratchFolder(const std::wstring& parent, const wchar_t* tag) {
  root_ = parent + L"\\" + ScratchName(tag);
  RemoveTree(root_);
  CreateDirectoryW(root_.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder() { RemoveTree(root_); }

std::wstring ScratchFolder::File(const std::wstring& rel, const std::string& bytes) const {
  std::wstring p = Path(rel);
  WriteFile(p, bytes, true);
  return p;
}

std::wstring ScratchFolder::Folder(const std::wstring& rel) const {
  std::wstring p = Path(rel);
  MakeFolders(p);
  return p;
}

std::optional<std::string> ReadFile(const std::wstring& path, size_t limitBytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string out;
  char buf[65536];
  DWORD got = 0;
  bool ok = true;
  while (out.size() < limitBytes) {
    const DWORD want = static_cast<DWORD>(std::min<size_t>(sizeof buf, limitBytes - out.size()));
    if (!(ok = ::ReadFile(f, buf, want, &got, nullptr)) || got == 0) break;
    out.append(buf, got);
  }
  CloseHandle(f);
  if (!ok) return std::nullopt;
  return out;
}

std::wstring ReadWide(const std::wstring& path) {
  const std::string bytes = ReadFile(path).value_or("");
  std::wstring out(bytes.size() / sizeof(wchar_t), L'\0');
  if (!out.empty()) memcpy(out.data(), bytes.data(), out.size() * sizeof(wchar_t));
  return out;
}

bool WriteFile(const std::wstring& path, const std::string& bytes, bool makeFolders) {
  if (makeFolders) {
    size_t slash = path.find_last_of(L"\\/");
    if (slash != std::wstring::npos) MakeFolders(path.substr(0, slash));
  }
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
    DWORD written = 0;
    ok = ::WriteFile(f, bytes.data() + done, chunk, &written, nullptr) && written == chunk;
    done += written;
  }
  CloseHandle(f);
  return ok;
}

bool AppendFile(const std::wstring& path, const std::string& bytes) {
  HANDLE f = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      ::WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(f);
  return ok;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFile(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFolder(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool MakeFolders(const std::wstring& path) {
  if (path.empty() || IsFolder(path)) return !path.empty();
  size_t slash = path.find_last_of(L"\\/");
  if (slash != std::wstring::npos && slash > 0 && path[slash - 1] != L':') MakeFolders(path.substr(0, slash));
  return CreateDirectoryW(path.c_str(), nullptr) || IsFolder(path);
}

static std::string UnixPath(const std::wstring& path);
static std::string ShellQuoted(const std::string& text);

bool RemoveTree(const std::wstring& path) {
  if (UnderWine()) {
    // Wine's own deletion follows links and removes what they point to, and it cannot see a dangling
    // link at all: the tree goes the Unix way, every link as a name.
    std::string unix = UnixPath(path);
    if (!unix.empty() && unix != "/" &&
        UnixShell("chmod -R u+w " + ShellQuoted(unix) + " 2>/dev/null; rm -rf " + ShellQuoted(unix))) {
      return !Exists(path);
    }
  }
  DWORD a = GetFileAttributesW(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return true;
  if (a & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), a & ~FILE_ATTRIBUTE_READONLY);
  // A link to a folder goes by itself, never what it points at.
  if ((a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &fd);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        if (wcscmp(fd.cFileName, L".") && wcscmp(fd.cFileName, L"..")) RemoveTree(path + L"\\" + fd.cFileName);
      } while (FindNextFileW(find, &fd));
      FindClose(find);
    }
  }
  if (!(a & FILE_ATTRIBUTE_DIRECTORY)) {
    DeleteFileW(path.c_str());
  } else if (!RemoveDirectoryW(path.c_str()) && (a & FILE_ATTRIBUTE_REPARSE_POINT)) {
    DeleteFileW(path.c_str());  // some systems remove a folder's link only as a file name
  }
  return !Exists(path);
}

bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The Unix path Wine maps a Windows path to; "" when there is none. A name whose folder exists but
// which does not itself exist is mapped through its folder.
static std::string UnixPath(const std::wstring& path) {
  using ToUnix = char*(CDECL*)(const wchar_t*);
  auto toUnix = reinterpret_cast<ToUnix>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
  if (!toUnix) return "";
  if (char* unix = toUnix(path.c_str())) {
    std::string result = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
  }
  size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return "";
  std::string folder = UnixPath(path.substr(0, slash));
  if (folder.empty()) return "";
  char name[MAX_PATH * 3];
  int n = WideCharToMultiByte(CP_UTF8, 0, path.c_str() + slash + 1, -1, name, sizeof name, nullptr, nullptr);
  return n > 0 ? folder + "/" + name : "";
}

std::wstring FinalPath(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return L"";
  wchar_t buffer[1024];
  DWORD n = GetFinalPathNameByHandleW(h, buffer, 1024, 0);
  CloseHandle(h);
  if (n == 0 || n >= 1024) return L"";
  std::wstring result(buffer, n);
  return result.rfind(L"\\\\?\\", 0) == 0 ? result.substr(4) : result;
}

// Single quotes for a Unix shell: the text stays literal whatever it holds.
static std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool UnixShell(const std::string& script) {
  if (!UnderWine()) return false;
  // Wine does not follow a Unix program to its end (its process may count as ended at once, and its
  // exit code does not come through): the script leaves a marker file when it is done.
  wchar_t temp[MAX_PATH], marker[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  static int counter = 0;
  _snwprintf(marker, MAX_PATH, L"%ls\\tes_unix_%lu_%d.done", temp, GetCurrentProcessId(), ++counter);
  marker[MAX_PATH - 1] = 0;
  std::string unixMarker = UnixPath(marker);
  if (unixMarker.empty()) return false;
  // Wine splits the command line into the Unix program's arguments by the Windows rules: the script
  // goes as one argument in double quotes (a double quote inside escaped by a backslash).
  std::string argument;
  for (char c : script + "; echo $? > " + ShellQuoted(unixMarker)) {
    if (c == '"') argument += '\\';
    argument += c;
  }
  std::string line = "/bin/sh -c \"" + argument + "\"";
  std::wstring wide(line.size() + 1, L'\0');
  if (MultiByteToWideChar(CP_UTF8, 0, line.c_str(), -1, wide.data(), int(wide.size())) <= 0) return false;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(L"Z:\\bin\\sh", wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    return false;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::string code;
  WaitUntil([&] { return !(code = ReadFile(marker).value_or("")).empty() && code.back() == '\n'; }, 10000, 5);
  DeleteFileW(marker);
  return code == "0\n";
}

bool MakeLink(const std::wstring& linkPath, const std::wstring& target) {
  if (!UnderWine()) {
    DWORD flags = (IsFolder(target) ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    return CreateSymbolicLinkW(linkPath.c_str(), target.c_str(), flags) != 0;
  }
  std::string from = UnixPath(target), to = UnixPath(linkPath);
  return !from.empty() && !to.empty() && UnixShell("ln -sfn " + ShellQuoted(from) + " " + ShellQuoted(to));
}

bool MakeShortcut(const std::wstring& lnk, const std::wstring& target) {
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  const bool ok = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                             reinterpret_cast<void**>(&link))) &&
                  SUCCEEDED(link->SetPath(target.c_str())) &&
                  SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
                  SUCCEEDED(file->Save(lnk.c_str(), TRUE));
  if (file) file->Release();
  if (link) link->Release();
  if (SUCCEEDED(init)) CoUninitialize();
  return ok;
}

bool RemoveLink(const std::wstring& linkPath) {
  if (!UnderWine()) {
    return DeleteFileW(linkPath.c_str()) || RemoveDirectoryW(linkPath.c_str());
  }
  // Wine's own deletion follows a link and removes what it points to.
  std::string unix = UnixPath(linkPath);
  return !unix.empty() && UnixShell("test -L " + ShellQuoted(unix) + " && rm -f " + ShellQuoted(unix));
}

static void ListInto(const std::wstring& folder, const std::wstring& prefix, bool withFolders,
                     std::vector<std::wstring>* out) {
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!wcscmp(fd.cFileName, L".") || !wcscmp(fd.cFileName, L"..")) continue;
    std::wstring rel = prefix + fd.cFileName;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (withFolders) out->push_back(rel + L"\\");
      ListInto(folder + L"\\" + fd.cFileName, rel + L"\\", withFolders, out);
    } else {
      out->push_back(rel);
    }
  } while (FindNextFileW(find, &fd));
  FindClose(find);
}

std::vector<std::wstring> ListTree(const std::wstring& root, bool withFolders) {
  std::vector<std::wstring> out;
  ListInto(root, L"", withFolders, &out);
  std::sort(out.begin(), out.end());
  return out;
}

// ---- GDI objects ---------------------------------------------------------------------------------

int GdiObjects() {
  const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (counted > 0 || !UnderWine()) return static_cast<int>(counted);
  int live = 0;
  for (UINT_PTR index = 1; index <= 0xFFFF; ++index) {
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(index)) != 0) ++live;
  }
  return live;
}

// ---- pictures ------------------------------------------------------------------------------------

DWORD Capture::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bgr.data()) + (size_t(y) * width + x) * 3;
  return (DWORD(p[2]) << 16) | (DWORD(p[1]) << 8) | p[0];
}

// Copies the w x h pixels at (x, y) of source into out.
static bool CaptureFrom(HDC source, int x, int y, int w, int h, Capture* out) {
  if (w <= 0 || h <= 0 || !out || !source) return false;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  HDC memory = CreateCompatibleDC(source);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (bitmap && bits) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    ok = BitBlt(memory, 0, 0, w, h, source, x, y, SRCCOPY) != FALSE;
    GdiFlush();
    if (ok) {
      size_t stride = (size_t(w) * 3 + 3) & ~size_t(3);
      out->width = w;
      out->height = h;
      out->bgr.resize(size_t(w) * 3 * h);
      for (int y = 0; y < h; ++y)
        memcpy(&out->bgr[size_t(y) * w * 3], static_cast<const char*>(bits) + stride * y, size_t(w) * 3);
    }
    SelectObject(memory, old);
  }
  if (bitmap) DeleteObject(bitmap);
  DeleteDC(memory);
  return ok;
}

bool CaptureScreen(const RECT& rect, Capture* out) {
  HDC screen = GetDC(nullptr);
  const bool ok = CaptureFrom(screen, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, out);
  if (screen) ReleaseDC(nullptr, screen);
  return ok;
}

bool CaptureWindow(HWND window, Capture* out) {
  RECT r;
  if (!window || !GetWindowRect(window, &r)) return false;
  return CaptureScreen(r, out);
}

bool CaptureClient(HWND window, Capture* out) {
  RECT r;
  if (!window || !GetClientRect(window, &r)) return false;
  HDC dc = GetDC(window);
  const bool ok = CaptureFrom(dc, 0, 0, r.right, r.bottom, out);
  if (dc) ReleaseDC(window, dc);
  return ok;
}

std::string BmpBytes(const Capture& c) {
  DWORD stride = (static_cast<DWORD>(c.width) * 3 + 3) & ~3u;
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER head = {};
  head.biSize = sizeof head;
  head.biWidth = c.width;
  head.biHeight = c.height;  // bottom-up, as every reader expects
  head.biPlanes = 1;
  head.biBitCount = 24;
  head.biCompression = BI_RGB;
  head.biSizeImage = stride * static_cast<DWORD>(c.height);
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof head;
  file.bfSize = file.bfOffBits + head.biSizeImage;
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
  bytes.append(reinterpret_cast<const char*>(&head), sizeof head);
  std::string row(stride, '\0');
  for (int y = c.height - 1; y >= 0; --y) {
    memcpy(row.data(), c.bgr.data() + size_t(y) * c.width * 3, size_t(c.width) * 3);
    bytes += row;
  }
  return bytes;
}

bool SaveBmp(const Capture& capture, const std::wstring& path) {
  if (capture.width <= 0 || capture.height <= 0) return false;
  return WriteFile(path, BmpBytes(capture));
}

// ---- dialogs and message boxes ------------------------------------------------------------------

namespace {

// The control id of a message box's text.
constexpr int kTextId = 0xFFFF;

std::wstring TextOf(HWND w) {
  // WM_GETTEXT reads other processes' controls too, where GetWindowTextW gives "".
  // A hung owner costs at most five seconds per control (a loaded machine can take over one).
  DWORD_PTR n = 0;
  if (!SendMessageTimeoutW(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &n) || n == 0) return {};
  std::wstring s(size_t(n) + 1, L'\0');
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutW(w, WM_GETTEXT, WPARAM(s.size()), LPARAM(s.data()), SMTO_ABORTIFHUNG, 5000, &got)) got = 0;
  s.resize(std::min<size_t>(got, s.size()));
  return s;
}

std::wstring ClassOf(HWND w) {
  wchar_t name[64] = L"";
  GetClassNameW(w, name, 64);
  return name;
}

struct FindBox {
  DWORD pid;
  HWND owner;
  HWND found;
};

struct FindDialogOf {
  DWORD pid;
  const wchar_t* title;
  int controlId;
  HWND found;
};

BOOL CALLBACK FindDialogProc(HWND w, LPARAM lp) {
  auto* f = reinterpret_cast<FindDialogOf*>(lp);
  if (!IsWindowVisible(w) || !IsDialog(w)) return TRUE;
  if (f->pid) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != f->pid) return TRUE;
  }
  if (f->controlId && !GetDlgItem(w, f->controlId)) return TRUE;
  if (f->title && TextOf(w) != f->title) return TRUE;
  f->found = w;
  return FALSE;
}

BOOL CALLBACK FindBoxProc(HWND w, LPARAM lp) {
  auto* f = reinterpret_cast<FindBox*>(lp);
  if (!IsWindowVisible(w) || !IsMessageBox(w)) return TRUE;
  if (f->owner && GetWindow(w, GW_OWNER) != f->owner) return TRUE;
  if (f->pid) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid != f->pid) return TRUE;
  }
  f->found = w;
  return FALSE;
}

std::wstring WithoutAmpersands(const std::wstring& s) {
  std::wstring out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == L'&' && i + 1 < s.size()) ++i;
    out += s[i];
  }
  return out;
}

}  // namespace

std::wstring WindowText(HWND window) { return window ? TextOf(window) : std::wstring(); }

ClipboardHolder::ClipboardHolder()
    : opened_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  thread_ = CreateThread(nullptr, 0, run, this, 0, nullptr);
  if (thread_) WaitForSingleObject(opened_, 20000);
}

ClipboardHolder::~ClipboardHolder() {
  SetEvent(release_);
  if (thread_) {
    WaitForSingleObject(thread_, 20000);
    CloseHandle(thread_);
  }
  CloseHandle(opened_);
  CloseHandle(release_);
}

DWORD WINAPI ClipboardHolder::run(void* arg) {
  ClipboardHolder* self = static_cast<ClipboardHolder*>(arg);
  HWND wnd = CreateWindowExW(0, L"STATIC", L"clipboard holder", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  self->held_ = OpenClipboard(wnd) != 0;
  SetEvent(self->opened_);
  WaitForSingleObject(self->release_, 120000);
  if (self->held_) CloseClipboard();
  DestroyWindow(wnd);
  return 0;
}

std::string ClipboardBlock(UINT format) {
  std::string out;
  if (!WaitUntil([] { return OpenClipboard(nullptr) != 0; }, 1000, 20)) return out;
  HANDLE block = GetClipboardData(format);
  const char* data = block ? static_cast<const char*>(GlobalLock(block)) : nullptr;
  if (data) {
    out.assign(data, GlobalSize(block));
    GlobalUnlock(block);
  }
  CloseClipboard();
  return out;
}

bool IsDialog(HWND window) { return window && ClassOf(window) == L"#32770"; }

HWND FindDialog(DWORD pid, const wchar_t* title, int controlId) {
  FindDialogOf f{pid, title, controlId, nullptr};
  EnumWindows(FindDialogProc, reinterpret_cast<LPARAM>(&f));
  return f.found;
}

HWND WaitForDialog(DWORD pid, const wchar_t* title, DWORD timeoutMs, int controlId) {
  HWND dialog = nullptr;
  WaitUntil([&] { return (dialog = FindDialog(pid, title, controlId)) != nullptr; }, timeoutMs, 10);
  return dialog;
}

bool IsMessageBox(HWND window) { return IsDialog(window) && GetDlgItem(window, kTextId) != nullptr; }

HWND FindMessageBox(DWORD pid, HWND owner) {
  FindBox f{pid, owner, nullptr};
  EnumWindows(FindBoxProc, reinterpret_cast<LPARAM>(&f));
  return f.found;
}

MessageBoxView ReadMessageBox(HWND box) {
  MessageBoxView v;
  if (!box || !IsWindow(box)) return v;
  v.box = box;
  v.caption = TextOf(box);
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    std::wstring cls = ClassOf(c);
    if (cls == L"Button") {
      v.buttons.push_back(TextOf(c));
    } else if (cls == L"Static" && GetDlgCtrlID(c) != kTextId) {
      std::wstring t = TextOf(c);
      if (t.empty()) continue;  // the icon
      if (!v.text.empty()) v.text += L"\n";
      v.text += t;
    }
  }
  // A message box's own text control holds the whole message.
  if (HWND message = GetDlgItem(box, kTextId)) v.text = TextOf(message);
  return v;
}

MessageBoxView WaitForMessageBox(DWORD pid, HWND owner, DWORD timeoutMs) {
  HWND box = nullptr;
  WaitUntil([&] { return (box = FindMessageBox(pid, owner)) != nullptr; }, timeoutMs, 10);
  return ReadMessageBox(box);
}

bool PressButton(HWND box, int id) {
  // Posted: the handler may run long or show another box. Sent even without such a button, as a
  // dialog also takes IDOK and IDCANCEL from the keyboard.
  HWND button = GetDlgItem(box, id);
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  return button != nullptr;
}

bool PressButton(HWND box, const std::wstring& text) {
  std::wstring want = WithoutAmpersands(text);
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (ClassOf(c) == L"Button" && WithoutAmpersands(TextOf(c)) == want) {
      return PressButton(box, GetDlgCtrlID(c));
    }
  }
  return false;
}

int OpenMenus(DWORD pid) {
  int n = 0;
  for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w;
       w = FindWindowExW(nullptr, w, L"#32768", nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(w, &owner);
    if (IsWindowVisible(w) && (!pid || owner == pid)) ++n;
  }
  return n;
}

// ---- waiting -------------------------------------------------------------------------------------

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs, DWORD stepMs, bool pump) {
  ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    if (done()) return true;
    if (GetTickCount64() >= deadline) return done();
    if (pump) Pump();
    Sleep(stepMs);
  }
}

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

bool WaitForRounds(HWND window, int rounds, DWORD timeoutMs) {
  for (int i = 0; i < rounds; ++i) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &result)) return false;
  }
  return true;
}

// ---- programs ------------------------------------------------------------------------------------

Program::~Program() { EndProgram(this); }

bool StartProgram(const std::wstring& exe, const std::wstring& arguments, Program* program) {
  std::wstring line = L"\"" + exe + L"\"";
  if (!arguments.empty()) line += L" " + arguments;
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  CloseHandle(pi.hThread);
  program->process = pi.hProcess;
  program->pid = pi.dwProcessId;
  return true;
}

DWORD WaitExit(Program* program, DWORD timeoutMs) {
  if (!program->process || WaitForSingleObject(program->process, timeoutMs) != WAIT_OBJECT_0) return STILL_ACTIVE;
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(program->process, &code);
  return code;
}

void EndProgram(Program* program) {
  if (!program->process) return;
  if (WaitForSingleObject(program->process, 0) != WAIT_OBJECT_0) {
    TerminateProcess(program->process, 99);
    WaitForSingleObject(program->process, 5000);
  }
  CloseHandle(program->process);
  program->process = nullptr;
}

long RunProgram(const std::wstring& exe, const std::wstring& arguments, DWORD timeoutMs) {
  Program program;
  if (!StartProgram(exe, arguments, &program)) return -long(ERROR_FILE_NOT_FOUND);
  return long(WaitExit(&program, timeoutMs));
}

}  // namespace testkit
