// Writing into the suite's shared folders without following what another account planted there. A
// folder is judged through a handle: the system resolves every link on the way when it opens it, so
// the final path it gives back names where the handle really is. That must be the root's parent as
// the system sees it, followed by the folder's own tail, letter for letter (letter case aside); a link
// at the root or below it shows as another path and is refused. While a file is made, the folder's
// handle stays open without delete sharing, so that the folder cannot be renamed or swapped meanwhile.
#include "shared/datafile.h"

#include <windows.h>

#include <cwchar>

#include "shared/file.h"
#include "shared/folder.h"
#include "shared/path.h"
#include "shared/random.h"
#include "shared/str.h"

namespace {

constexpr size_t kPathChars = MAX_PATH;
constexpr DWORD kFinalChars = 1024;
constexpr DWORD kChunkBytes = 1 << 20;
constexpr DWORD kShareNoDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;

DataFileRefusal g_report = nullptr;

}  // namespace

void datafile_SetRefusalReport(DataFileRefusal report) { g_report = report; }

// Tells the program of a refusal (error kDataFileLinked), keeping the error code for the caller.
static void report_refusal(const wchar_t* path) {
  const DWORD error = GetLastError();
  if (error == kDataFileLinked && g_report) g_report(path);
  SetLastError(error);
}

// The full path of path without trailing separators; false when it does not fit.
static bool full_path(const wchar_t* path, wchar_t* out) {
  if (!path || !*path) return false;
  const DWORD n = GetFullPathNameW(path, kPathChars, out, nullptr);
  if (n == 0 || n >= kPathChars) return false;
  size_t len = wcslen(out);
  while (len > 3 && (out[len - 1] == L'\\' || out[len - 1] == L'/')) out[--len] = 0;
  return true;
}

// The final path of an open handle, without trailing separators.
static bool handle_final(HANDLE handle, wchar_t* out) {
  const DWORD n = GetFinalPathNameByHandleW(handle, out, kFinalChars, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0 || n >= kFinalChars) return false;
  size_t len = wcslen(out);
  while (len > 0 && out[len - 1] == L'\\') out[--len] = 0;
  return true;
}

static HANDLE open_folder(const wchar_t* folder, DWORD access, DWORD share) {
  return CreateFileW(folder, access, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Where folder (a full path) must be found by the system: root's parent's final path followed by the
// rest of folder. False when folder is neither root nor below it, or the parent cannot be opened.
static bool expected_final(const wchar_t* root, const wchar_t* folder, wchar_t* out) {
  wchar_t rootFull[kPathChars];
  if (!full_path(root, rootFull)) return false;
  const size_t rootLen = wcslen(rootFull);
  if (_wcsnicmp(folder, rootFull, rootLen) != 0 || (folder[rootLen] != 0 && folder[rootLen] != L'\\')) return false;
  wchar_t* cut = wcsrchr(rootFull, L'\\');
  if (!cut || cut == rootFull) return false;
  const size_t parentLen = static_cast<size_t>(cut - rootFull);
  wchar_t parent[kPathChars];
  str_Copy(parent, rootFull);
  parent[parentLen] = 0;
  if (parentLen == 2 && parent[1] == L':') str_Append(parent, L"\\");  // a drive's root folder
  HANDLE handle = open_folder(parent, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool ok = handle_final(handle, out);
  CloseHandle(handle);
  return ok && str_Append(out, kFinalChars, folder + parentLen);
}

// Whether the open handle is the folder (a full path) at its own place below root.
static bool handle_is_own(HANDLE handle, const wchar_t* root, const wchar_t* folder) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  wchar_t expected[kFinalChars], actual[kFinalChars];
  return expected_final(root, folder, expected) && handle_final(handle, actual) && _wcsicmp(expected, actual) == 0;
}

// Opens the folder and keeps it only when it is its own; INVALID_HANDLE_VALUE with
// kDataFileLinked when it lies elsewhere.
static HANDLE open_own_folder(const wchar_t* root, const wchar_t* folder, DWORD access) {
  wchar_t full[kPathChars];
  if (!full_path(folder, full)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = open_folder(full, access, kShareNoDelete);
  if (handle == INVALID_HANDLE_VALUE) return handle;
  if (!handle_is_own(handle, root, full)) {
    CloseHandle(handle);
    SetLastError(kDataFileLinked);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

bool datafile_IsOwnFolder(const wchar_t* root, const wchar_t* folder) {
  HANDLE handle = open_own_folder(root, folder, FILE_READ_ATTRIBUTES);
  if (handle == INVALID_HANDLE_VALUE) return false;
  CloseHandle(handle);
  return true;
}

bool datafile_MakeFolder(const wchar_t* root, const wchar_t* folder) {
  wchar_t rootFull[kPathChars], full[kPathChars];
  if (!full_path(root, rootFull) || !full_path(folder, full)) return false;
  const size_t rootLen = wcslen(rootFull);
  if (_wcsnicmp(full, rootFull, rootLen) != 0 || (full[rootLen] != 0 && full[rootLen] != L'\\')) return false;
  // The folders above the root are the machine's: made as they are missing. Then the root, then each
  // folder below it; each is made only in a parent that was found to be its own.
  if (GetFileAttributesW(rootFull) == INVALID_FILE_ATTRIBUTES) {
    wchar_t probe[kPathChars];
    if (str_Copy(probe, rootFull) && str_Append(probe, L"\\*")) path_CreateFolders(probe);
  }
  size_t end = rootLen;
  for (;;) {
    wchar_t step[kPathChars];
    str_Copy(step, full);
    step[end] = 0;
    if (GetFileAttributesW(step) == INVALID_FILE_ATTRIBUTES) {
      CreateDirectoryW(step, nullptr);
    }
    if (!datafile_IsOwnFolder(rootFull, step)) return false;
    if (full[end] == 0) return true;
    const wchar_t* next = wcschr(full + end + 1, L'\\');
    end = next ? static_cast<size_t>(next - full) : wcslen(full);
  }
}

bool datafile_ShareFolder(const wchar_t* root, const wchar_t* folder) {
  HANDLE handle = open_own_folder(root, folder, READ_CONTROL | WRITE_DAC | FILE_READ_ATTRIBUTES);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool ok = file_GrantSharedAccessTo(handle);
  CloseHandle(handle);
  return ok;
}

// Splits path into its folder and name (both into 260-character buffers).
static bool split(const wchar_t* path, wchar_t* folder, wchar_t* name) {
  wchar_t full[kPathChars];
  if (!full_path(path, full)) return false;
  wchar_t* cut = wcsrchr(full, L'\\');
  if (!cut || !cut[1]) return false;
  str_Copy(name, kPathChars, cut + 1);
  *cut = 0;
  return str_Copy(folder, kPathChars, full);
}

// Whether the open file is the plain file name in the folder whose final path is folderFinal: no link
// led elsewhere, and it has no second name through which another account could reach it.
// Whether the open file is the name in the folder whose final path is folderFinal: no link led
// elsewhere. info receives what the system knows of it.
static bool file_is_here(HANDLE file, const wchar_t* folderFinal, const wchar_t* name,
                         BY_HANDLE_FILE_INFORMATION* info) {
  wchar_t expected[kFinalChars], actual[kFinalChars];
  return str_Copy(expected, kFinalChars, folderFinal) && str_Append(expected, kFinalChars, L"\\") &&
         str_Append(expected, kFinalChars, name) && handle_final(file, actual) && _wcsicmp(expected, actual) == 0 &&
         GetFileInformationByHandle(file, info);
}

// The same, and a plain file without a second name through which another account could reach it.
static bool file_is_own(HANDLE file, const wchar_t* folderFinal, const wchar_t* name,
                        BY_HANDLE_FILE_INFORMATION* info) {
  return file_is_here(file, folderFinal, name, info) && info->nNumberOfLinks == 1 &&
         !(info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

static bool write_all(HANDLE file, const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const DWORD chunk = size > kChunkBytes ? kChunkBytes : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(file, p, chunk, &written, nullptr) || written != chunk) return false;
    p += chunk;
    size -= chunk;
  }
  return true;
}

// The data folder when path lies in it, else path's own folder: every store of the data folder is
// judged from the data folder down, a file elsewhere from its own folder.
static void root_of(const wchar_t* folder, wchar_t* root) {
  wchar_t data[kPathChars], full[kPathChars];
  if (folder_Data(data) && full_path(data, full)) {
    const size_t len = wcslen(full);
    if (_wcsnicmp(folder, full, len) == 0 && (folder[len] == 0 || folder[len] == L'\\')) {
      str_Copy(root, kPathChars, full);
      return;
    }
  }
  str_Copy(root, kPathChars, folder);
}

static bool write_file(const wchar_t* path, const void* data, size_t size, bool shared) {
  wchar_t folder[kPathChars], name[kPathChars], root[kPathChars];
  if (!split(path, folder, name) || (!data && size)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  root_of(folder, root);
  if (!datafile_MakeFolder(root, folder)) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(kDataFileLinked);
    return false;
  }
  HANDLE pin = open_own_folder(root, folder, FILE_READ_ATTRIBUTES);
  if (pin == INVALID_HANDLE_VALUE) return false;

  wchar_t temp[kPathChars], tempName[40];
  HANDLE file = INVALID_HANDLE_VALUE;
  bool ok = random_Name(tempName, 40, L"~tes", L".tmp") && str_Copy(temp, folder) && str_Append(temp, L"\\") &&
            str_Append(temp, tempName);
  if (ok) {
    file = CreateFileW(temp, GENERIC_WRITE | READ_CONTROL | WRITE_DAC, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
    ok = file != INVALID_HANDLE_VALUE;
  }
  DWORD error = ok ? ERROR_SUCCESS : GetLastError();
  if (ok && !write_all(file, data, size)) {
    error = GetLastError();
    ok = false;
  }
  // Opening the store up is wanted but not vital: a system that keeps no lists still keeps the file.
  if (ok && shared) file_GrantSharedAccessTo(file);
  if (file != INVALID_HANDLE_VALUE && !CloseHandle(file) && ok) {
    error = GetLastError();
    ok = false;
  }
  if (ok && !MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
    ok = false;
  }
  if (!ok && file != INVALID_HANDLE_VALUE) DeleteFileW(temp);
  CloseHandle(pin);
  SetLastError(error);
  return ok;
}

static HANDLE open_file(const wchar_t* path, DWORD share, bool shared) {
  wchar_t folder[kPathChars], name[kPathChars], root[kPathChars];
  if (!split(path, folder, name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  root_of(folder, root);
  if (!datafile_MakeFolder(root, folder)) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(kDataFileLinked);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE pin = open_own_folder(root, folder, FILE_READ_ATTRIBUTES);
  if (pin == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
  wchar_t folderFinal[kFinalChars];
  const bool known = handle_final(pin, folderFinal);

  const DWORD access = GENERIC_READ | GENERIC_WRITE | READ_CONTROL | WRITE_DAC;
  HANDLE file = CreateFileW(path, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool made = false;
  if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
    // A planted link, dangling or not, is a name that exists: creating anew never goes through it.
    file = CreateFileW(path, access, share, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    made = file != INVALID_HANDLE_VALUE;
  }
  DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  if (file != INVALID_HANDLE_VALUE) {
    // Opening did not change the file: what is not our own is closed untouched.
    BY_HANDLE_FILE_INFORMATION info;
    const bool own = known && file_is_own(file, folderFinal, name, &info);
    if (!own) {
      CloseHandle(file);
      file = INVALID_HANDLE_VALUE;
      error = kDataFileLinked;
    } else if (made && shared) {
      file_GrantSharedAccessTo(file);
    }
  }
  CloseHandle(pin);
  SetLastError(error);
  return file;
}

static bool delete_name(const wchar_t* path) {
  wchar_t folder[kPathChars], name[kPathChars], root[kPathChars];
  if (!split(path, folder, name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (GetFileAttributesW(folder) == INVALID_FILE_ATTRIBUTES) return true;
  root_of(folder, root);
  HANDLE pin = open_own_folder(root, folder, FILE_READ_ATTRIBUTES);
  if (pin == INVALID_HANDLE_VALUE) return false;
  wchar_t folderFinal[kFinalChars];
  const bool known = handle_final(pin, folderFinal);

  HANDLE file = CreateFileW(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    CloseHandle(pin);
    SetLastError(error);
    return error == ERROR_FILE_NOT_FOUND;
  }
  // Only the folder's own file goes, or a second name of a file, which goes as a name. A link stays:
  // some systems delete what a link points to when asked to delete the link.
  BY_HANDLE_FILE_INFORMATION info;
  const bool here = known && file_is_here(file, folderFinal, name, &info);
  if (here && info.nNumberOfLinks == 1 && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
    FILE_BASIC_INFO basic{};  // times of zero stay as they are
    basic.FileAttributes = info.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY;
    if (!basic.FileAttributes) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
  }
  CloseHandle(file);
  bool gone = false;
  DWORD error = kDataFileLinked;
  if (here) {
    gone = DeleteFileW(path) || GetLastError() == ERROR_FILE_NOT_FOUND;
    error = gone ? ERROR_SUCCESS : GetLastError();
  }
  CloseHandle(pin);
  SetLastError(error);
  return gone;
}

bool datafile_Write(const wchar_t* path, const void* data, size_t size, bool shared) {
  const bool ok = write_file(path, data, size, shared);
  if (!ok) report_refusal(path);
  return ok;
}

HANDLE datafile_Open(const wchar_t* path, DWORD share, bool shared) {
  HANDLE file = open_file(path, share, shared);
  if (file == INVALID_HANDLE_VALUE) report_refusal(path);
  return file;
}

bool datafile_Delete(const wchar_t* path) {
  const bool ok = delete_name(path);
  if (!ok) report_refusal(path);
  return ok;
}

bool datafile_IsOwnFile(const wchar_t* path) {
  wchar_t folder[kPathChars], name[kPathChars], full[kPathChars];
  if (!split(path, folder, name) || !full_path(path, full)) return false;
  HANDLE pin = open_folder(folder, FILE_READ_ATTRIBUTES, kShareNoDelete);
  if (pin == INVALID_HANDLE_VALUE) return false;
  wchar_t folderFinal[kFinalChars];
  bool own = handle_final(pin, folderFinal);
  HANDLE file = own ? CreateFileW(full, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr)
                    : INVALID_HANDLE_VALUE;
  BY_HANDLE_FILE_INFORMATION info;
  own = file != INVALID_HANDLE_VALUE && file_is_own(file, folderFinal, name, &info);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  CloseHandle(pin);
  return own;
}
