// Driving the real roamkit.exe; see drive.h.
#include "drive.h"

#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "roamkit/resource.h"
#include "tests/support/testkit.h"

namespace {

struct Search {
  DWORD pid;
  bool (*accept)(HWND);
  HWND found;
};

// Wine's mount manager request for a drive letter (its device interface, used by its own drive
// configuration): a fixed header, then the Unix mount point as narrow text.
#define MOUNTMGR_DEFINE_UNIX_DRIVE CTL_CODE(0x6D, 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS)
struct UnixDrive {
  ULONG size;
  ULONG type;
  ULONG fsType;
  DWORD serial;
  ULONGLONG unixDev;
  WCHAR letter;
  USHORT mountPointOffset;
  USHORT deviceOffset;
  USHORT labelOffset;
};
static_assert(sizeof(UnixDrive) == 32, "layout of the mount manager's request");

}  // namespace

bool IsWizard(HWND wnd) { return testkit::IsDialog(wnd) && GetDlgItem(wnd, IDC_DESTINATION); }

bool IsMessageBox(HWND wnd) { return testkit::IsMessageBox(wnd) && !GetDlgItem(wnd, IDC_DESTINATION); }

static BOOL CALLBACK FindIn(HWND wnd, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  if (pid == search->pid && IsWindowVisible(wnd) && search->accept(wnd)) {
    search->found = wnd;
    return FALSE;
  }
  return TRUE;
}

HWND WaitWindow(DWORD pid, bool (*accept)(HWND), DWORD timeoutMs) {
  Search search = {pid, accept, nullptr};
  testkit::WaitUntil(
      [&] {
        EnumWindows(FindIn, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
      },
      timeoutMs, 20);
  return search.found;
}

std::wstring TextOf(HWND wnd) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(wnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return L"";
  // The text may grow between the two messages (a window retitled meanwhile): leave room for that.
  std::wstring text(std::max<size_t>(length + 1, 1024), L'\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutW(wnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 5000,
                      &got);
  text.resize(got);
  return text;
}

void SetTextOf(HWND wnd, const std::wstring& text) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000, &result);
}

void Press(HWND dlg, int id) { testkit::PressButton(dlg, id); }

bool DefineDrive(wchar_t letter, UINT type, const char* unixPath) {
  HANDLE manager = CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (manager == INVALID_HANDLE_VALUE) return false;
  unsigned char buffer[sizeof(UnixDrive) + MAX_PATH] = {};
  auto* request = reinterpret_cast<UnixDrive*>(buffer);
  ULONG size = sizeof(UnixDrive);
  request->letter = static_cast<WCHAR>(towlower(letter));
  request->type = unixPath ? type : DRIVE_NO_ROOT_DIR;
  if (unixPath) {
    size_t n = strlen(unixPath);
    if (n >= MAX_PATH) {
      CloseHandle(manager);
      return false;
    }
    request->mountPointOffset = static_cast<USHORT>(size);
    memcpy(buffer + size, unixPath, n + 1);
    size += static_cast<ULONG>(n + 1);
  }
  request->size = size;
  DWORD returned = 0;
  BOOL ok = DeviceIoControl(manager, MOUNTMGR_DEFINE_UNIX_DRIVE, buffer, size, nullptr, 0, &returned, nullptr);
  CloseHandle(manager);
  return ok != 0;
}
