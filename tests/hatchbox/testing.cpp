#include "tests/hatchbox/testing.h"

#include "shared/path.h"

#include <algorithm>
#include <cstdio>

namespace hbtest {

namespace {

void listInto(const std::wstring& root, const std::wstring& rel, std::vector<std::wstring>* out) {
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW((root + L"\\" + rel + L"*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      out->push_back(rel + name + L"\\");
      listInto(root, rel + name + L"\\", out);
    } else {
      out->push_back(rel + name);
    }
  } while (FindNextFileW(find, &fd));
  FindClose(find);
}

}  // namespace

std::wstring widen(const char* text) {
  int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n - 1 : 0), L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
  return out;
}

std::wstring binaryPath(const wchar_t* rel) { return widen(TESSARO_BINARY_DIR) + L"\\" + rel; }

std::wstring sourcePath(const wchar_t* rel) { return widen(TESSARO_SOURCE_DIR) + L"\\" + rel; }

std::string payload(const char* name) {
  std::wstring path = binaryPath(L"tests\\hatchbox\\payloads\\") + widen(name) + L".bin";
  return readFile(path);
}

std::wstring demoSetupPath() { return binaryPath(L"hatchbox\\demo\\Setup.exe"); }

std::string readFile(const std::wstring& path) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return {};
  std::string bytes(GetFileSize(f, nullptr), '\0');
  DWORD got = 0;
  if (!bytes.empty() && !ReadFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) got = 0;
  CloseHandle(f);
  bytes.resize(got);
  return bytes;
}

bool writeFile(const std::wstring& path, const std::string& bytes) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(f);
  return ok;
}

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool saveScreenBmp(const RECT& rect, const std::wstring& path) {
  int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0) return false;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, rect.left, rect.top, SRCCOPY);
    GdiFlush();
    DWORD stride = (static_cast<DWORD>(w) * 3 + 3) & ~3u;
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + stride * static_cast<DWORD>(h);
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    bytes.append(static_cast<const char*>(bits), stride * static_cast<DWORD>(h));
    SelectObject(memory, old);
    DeleteObject(bitmap);
    ok = writeFile(path, bytes);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return ok;
}

ScratchFolder::ScratchFolder(const wchar_t* tag) {
  static int counter = 0;
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, temp);
  wchar_t name[64];
  swprintf(name, 64, L"hbt_%ls_%lu_%d", tag, GetCurrentProcessId(), ++counter);
  path = std::wstring(temp) + name;
  path_DeleteTree(path.c_str());
  CreateDirectoryW(path.c_str(), nullptr);
}

ScratchFolder::~ScratchFolder() { path_DeleteTree(path.c_str()); }

std::vector<std::wstring> listTree(const std::wstring& root) {
  std::vector<std::wstring> out;
  listInto(root, L"", &out);
  std::sort(out.begin(), out.end());
  return out;
}

bool makeLink(const std::wstring& link, const std::wstring& target, bool folder) {
  if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0)) return false;
  DWORD attr = GetFileAttributesW(link.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace hbtest
