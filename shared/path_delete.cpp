// Deleting a whole folder tree, with retries for entries that another program still holds open for a
// moment (virus scanners and indexers do that right after a file was written). A link is removed as
// a name and never followed: every entry is opened as itself and deleted through that handle, once its
// final path shows that the handle is the entry and not what it points to. Where the system follows a
// link all the same (Wine follows its Unix links whatever the flags say, and its deletion of one
// removes the target), the link stays and the tree is reported as not removed.
#include <windows.h>

#include <cwchar>

#include "shared/path.h"
#include "shared/str.h"

namespace {

constexpr size_t kPathChars = MAX_PATH;
constexpr size_t kFinalChars = 2 * MAX_PATH + 8;  // a final path is longer than its path through a link
constexpr int kFileAttempts = 3;
constexpr DWORD kFileRetryMs = 330;
constexpr int kFolderAttempts = 20;
constexpr DWORD kFolderRetryMs = 500;

enum Removal {
  kRemoved,  // gone, or was never there
  kBusy,     // still there after the attempts (held open, refused, or a folder not yet empty)
  kLinked,   // a link that this system follows when opened: left alone, and so is its folder
};

}  // namespace

static bool is_dots(const wchar_t* name) { return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0; }

// The handle's final path without the "\\?\" prefix and trailing backslashes ("\\?\UNC\" becomes
// "\\"); false when it does not fit.
static bool final_path(HANDLE handle, wchar_t* out) {
  wchar_t raw[kFinalChars];
  const DWORD n = GetFinalPathNameByHandleW(handle, raw, kFinalChars, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0 || n >= kFinalChars) return false;
  const wchar_t* from = raw;
  if (wcsncmp(raw, L"\\\\?\\UNC\\", 8) == 0) {
    from = raw + 6;
    raw[6] = L'\\';
  } else if (wcsncmp(raw, L"\\\\?\\", 4) == 0) {
    from = raw + 4;
  }
  if (!str_Copy(out, kFinalChars, from)) return false;
  size_t len = wcslen(out);
  while (len > 0 && out[len - 1] == L'\\') out[--len] = 0;
  return true;
}

// The entry opened as itself for deletion: a link is not followed where the system honours that.
static HANDLE open_entry(const wchar_t* path) {
  return CreateFileW(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Whether the open handle is the entry that expected names (a final path): a link that the system
// followed anyway names its target instead, and anything done through the handle would happen there.
static bool is_itself(HANDLE handle, const wchar_t* expected) {
  wchar_t final[kFinalChars];
  return final_path(handle, final) && _wcsicmp(final, expected) == 0;
}

// Clears the read-only mark through the handle (of the entry itself: a link's target keeps its own).
static void clear_read_only(HANDLE handle) {
  FILE_BASIC_INFO info = {};
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info)) return;
  if (!(info.FileAttributes & FILE_ATTRIBUTE_READONLY)) return;
  info.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  info.CreationTime.QuadPart = info.LastAccessTime.QuadPart = 0;  // zero: the times stay as they are
  info.LastWriteTime.QuadPart = info.ChangeTime.QuadPart = 0;
  SetFileInformationByHandle(handle, FileBasicInfo, &info, sizeof info);
}

// One attempt: the entry is opened as itself, checked, stripped of its read-only mark and deleted
// through the same handle, so that nothing can be swapped in between the check and the deletion.
static Removal remove_once(const wchar_t* path, const wchar_t* expected) {
  HANDLE handle = open_entry(path);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD err = GetLastError();
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND ? kRemoved : kBusy;
  }
  Removal result = kLinked;
  if (is_itself(handle, expected)) {
    clear_read_only(handle);
    FILE_DISPOSITION_INFO disposition = {TRUE};
    result =
        SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) ? kRemoved : kBusy;
  }
  CloseHandle(handle);
  return result;
}

static Removal remove_with_retries(const wchar_t* path, const wchar_t* expected, int attempts, DWORD retryMs) {
  Removal result = kBusy;
  for (int attempt = 0; attempt < attempts && result == kBusy; ++attempt) {
    if (attempt > 0) Sleep(retryMs);
    result = remove_once(path, expected);
  }
  return result;
}

// Opens a folder before entering it: kRemoved when it is itself (its read-only mark cleared, so that
// its entries can go), kLinked when the system followed a link, kBusy when it cannot be opened.
static Removal check_folder(const wchar_t* folder, const wchar_t* expected) {
  HANDLE handle = open_entry(folder);
  if (handle == INVALID_HANDLE_VALUE) return kBusy;
  Removal result = kLinked;
  if (is_itself(handle, expected)) {
    clear_read_only(handle);
    result = kRemoved;
  }
  CloseHandle(handle);
  return result;
}

// Deletes what folder holds, then folder; expected is folder's final path, checked already.
static Removal delete_tree(const wchar_t* folder, const wchar_t* expected) {
  bool linked = false;
  wchar_t pattern[kPathChars];
  str_Copy(pattern, folder);
  if (path_Join(pattern, L"*")) {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(pattern, &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        if (is_dots(found.cFileName)) continue;
        wchar_t child[kPathChars];
        wchar_t childExpected[kFinalChars];
        str_Copy(child, folder);
        str_Copy(childExpected, kFinalChars, expected);
        // Too long: the entry stays, and the folder's removal fails below.
        if (!path_Join(child, found.cFileName) || !str_Append(childExpected, kFinalChars, L"\\") ||
            !str_Append(childExpected, kFinalChars, found.cFileName)) {
          continue;
        }
        const DWORD attr = found.dwFileAttributes;
        Removal r = kBusy;
        if ((attr & FILE_ATTRIBUTE_DIRECTORY) && !(attr & FILE_ATTRIBUTE_REPARSE_POINT)) {
          r = check_folder(child, childExpected);
          if (r == kRemoved) r = delete_tree(child, childExpected);
        } else {
          // Files, and links of either kind: a link goes as a name, never what it points to.
          r = remove_with_retries(child, childExpected, kFileAttempts, kFileRetryMs);
        }
        if (r == kLinked) linked = true;
      } while (FindNextFileW(find, &found));
      FindClose(find);
    }
  }
  // A link left inside keeps the folder: waiting for it to empty would be in vain.
  if (linked) return kLinked;
  return remove_with_retries(folder, expected, kFolderAttempts, kFolderRetryMs);
}

// The final path that folder (a full path, no trailing backslash) must have when it is itself: its
// parent's final path (links above it are the caller's choice) and its own long name.
static bool expected_final(const wchar_t* folder, wchar_t* out) {
  const wchar_t* cut = wcsrchr(folder, L'\\');
  if (!cut || cut[1] == 0) return false;  // a drive's root folder is never deleted
  wchar_t parent[kPathChars];
  str_Copy(parent, folder);
  parent[cut - folder] = 0;
  if (cut - folder == 2 && parent[1] == L':') str_Append(parent, L"\\");
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(folder, &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  HANDLE handle = CreateFileW(parent, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool ok = final_path(handle, out);
  CloseHandle(handle);
  return ok && str_Append(out, kFinalChars, L"\\") && str_Append(out, kFinalChars, found.cFileName);
}

bool path_DeleteTree(const wchar_t* folder) {
  if (!folder || wcsnlen(folder, kPathChars) < 3 || !path_IsFolder(folder)) return false;
  wchar_t target[kPathChars];
  const DWORD n = GetFullPathNameW(folder, kPathChars, target, nullptr);
  if (n == 0 || n >= kPathChars) return false;
  path_Join(target, L"");  // trims blanks and a trailing backslash
  wchar_t expected[kFinalChars];
  if (!expected_final(target, expected)) return false;

  // The folder must not be the current folder of this process while it is removed.
  wchar_t saved[kPathChars] = L"";
  DWORD savedLen = GetCurrentDirectoryW(kPathChars, saved);
  wchar_t windows[kPathChars];
  UINT winLen = GetWindowsDirectoryW(windows, kPathChars);
  if (winLen > 0 && winLen < kPathChars) SetCurrentDirectoryW(windows);

  // A folder that is itself a link or junction: the link goes, never what it points to.
  const DWORD attr = GetFileAttributesW(target);
  Removal r = kBusy;
  if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_REPARSE_POINT)) {
    r = remove_with_retries(target, expected, kFolderAttempts, kFolderRetryMs);
  } else {
    r = check_folder(target, expected);
    if (r == kRemoved) r = delete_tree(target, expected);
  }
  if (savedLen > 0 && savedLen < kPathChars) SetCurrentDirectoryW(saved);
  return r == kRemoved;
}
