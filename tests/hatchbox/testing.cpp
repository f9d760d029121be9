#include "tests/hatchbox/testing.h"
#include "tests/support/testkit.h"

#include <cstdio>

namespace hbtest {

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
  return testkit::ReadFile(path).value_or("");
}

std::wstring demoSetupPath() { return binaryPath(L"hatchbox\\demo\\Setup.exe"); }

bool makeLink(const std::wstring& link, const std::wstring& target, bool folder) {
  if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0)) return false;
  DWORD attr = GetFileAttributesW(link.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace hbtest
