// A stand-in installer for hatchbox's demo payload. It records what it was given - its command line,
// its own folder and the files found below that folder - in "tes_demo_setup.log" in the temporary
// folder (UTF-8, one item per line), so that tests can check the hand-over. Unless its command line
// is exactly "/silent" it also shows the command line in a message box and waits for it to close.
// Two marker files beside it make it behave like awkward real installers, for the hand-over tests:
// "tes_broadcast.txt" sends a message to every top-level window first (as installers do after
// changing settings) and logs how long the answers took; "tes_exit259.txt" makes it end with exit
// code 259, the value that also means "still running".
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

constexpr const wchar_t* kLogName = L"tes_demo_setup.log";

void list_files(const std::wstring& root, const std::wstring& rel, std::wstring* out) {
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW((root + rel + L"*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      *out += L"folder: " + rel + name + L"\r\n";
      list_files(root, rel + name + L"\\", out);
    } else {
      ULONGLONG size = (static_cast<ULONGLONG>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
      *out += L"file: " + rel + name + L" " + std::to_wstring(size) + L"\r\n";
    }
  } while (FindNextFileW(find, &fd));
  FindClose(find);
}

bool write_utf8(const std::wstring& path, const std::wstring& text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
  CloseHandle(f);
  return ok;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  const wchar_t* cmdLine = GetCommandLineW();
  wchar_t module[MAX_PATH + 1] = {};
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  std::wstring folder = module;
  folder.erase(folder.find_last_of(L"\\/") + 1);

  std::wstring log = L"command line: " + std::wstring(cmdLine) + L"\r\n";
  log += L"folder: " + folder + L"\r\n";
  list_files(folder, L"", &log);
  if (GetFileAttributesW((folder + L"tes_broadcast.txt").c_str()) != INVALID_FILE_ATTRIBUTES) {
    // A window that does not answer holds this up to the time-out, per window.
    UINT message = RegisterWindowMessageW(L"TessaroDemoSetupBroadcast");
    ULONGLONG start = GetTickCount64();
    DWORD_PTR result = 0;
    SendMessageTimeoutW(HWND_BROADCAST, message, 0, 0, SMTO_NORMAL, 10000, &result);
    log += L"broadcast ms: " + std::to_wstring(GetTickCount64() - start) + L"\r\n";
  }

  wchar_t temp[MAX_PATH + 1] = {};
  DWORD n = GetTempPathW(MAX_PATH, temp);
  if (n == 0 || n >= MAX_PATH) return 2;
  if (!write_utf8(std::wstring(temp) + kLogName, log)) return 3;
  if (std::wcscmp(cmdLine, L"/silent") != 0)
    MessageBoxW(nullptr, cmdLine, L"Tessaro Setup (demo)", MB_OK | MB_ICONINFORMATION);
  if (GetFileAttributesW((folder + L"tes_exit259.txt").c_str()) != INVALID_FILE_ATTRIBUTES) return STILL_ACTIVE;
  return 0;
}
