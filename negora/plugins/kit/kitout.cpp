// Safe output. The encoder's bytes go to a temporary file made in the target's folder (so that the
// final move stays on one volume and is a rename), through a buffer of about 1 MB since many small
// writes are slow. Only a complete file replaces the target; any failure deletes the temporary file
// and leaves an existing target as it was. Failures of system calls reach the host as a hint naming
// the file and the system's reason.
#include "negora/plugins/kit/kitout.h"

#include <cstring>
#include <cwchar>

namespace {

constexpr size_t kBufferBytes = size_t(1) << 20;
constexpr int kHintChars = 256;
constexpr int kTempNameTries = 100;
constexpr size_t kTempNameChars = 3 + kPlgTempDigits + 4;  // "~fx", the digits, ".tmp"

}  // namespace

// The part of path after its last separator.
static const wchar_t* file_name(const wchar_t* path) {
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p; ++p)
    if (*p == L'\\' || *p == L'/' || *p == L':') name = p + 1;
  return name;
}

// "<what> <name>: <the system's text for error>" to the host, and code back.
static int32_t fail_with_system(flt_IMAGE_S* image, int32_t code, const wchar_t* what, DWORD error) {
  wchar_t reason[160] = {};
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, reason,
                           DWORD(sizeof reason / sizeof reason[0]), nullptr);
  while (n > 0 && (reason[n - 1] == L'\r' || reason[n - 1] == L'\n' || reason[n - 1] == L' ' || reason[n - 1] == L'.'))
    reason[--n] = 0;
  if (n == 0) _snwprintf(reason, sizeof reason / sizeof reason[0] - 1, L"system error %lu", error);
  wchar_t hint[kHintChars] = {};
  _snwprintf(hint, kHintChars - 1, L"%ls %ls: %ls", what, file_name(image->file), reason);
  return kitout_Fail(image, code, hint);
}

// Writes size bytes straight to the file; the first failure is kept in out->error.
static int32_t write_all(KitOut* out, const uint8_t* data, size_t size) {
  if (out->error != PLUGIN_OKAY) return out->error;
  while (size > 0) {
    const DWORD chunk = DWORD(size < kBufferBytes ? size : kBufferBytes);
    DWORD written = 0;
    SetLastError(ERROR_SUCCESS);
    if (!WriteFile(out->file, data, chunk, &written, nullptr) || written != chunk) {
      // A short write without an error code is a full disk.
      const DWORD error = GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL : GetLastError();
      out->error = fail_with_system(out->image, PLUGIN_ERR_FILE_WRITE, L"Cannot write", error);
      return out->error;
    }
    data += chunk;
    size -= chunk;
  }
  return PLUGIN_OKAY;
}

// Creates a new file of the kit's temporary name in the target's folder (out->target), named in
// out->temp; the kit's own name rather than GetTempFileNameW's, which refuses folders deeper than
// MAX_PATH - 14 characters.
static HANDLE create_temp(KitOut* out) {
  static uint32_t seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
  const size_t folder_chars = plgtemp_FolderChars(out->target);
  if (folder_chars == 0 || folder_chars + kTempNameChars >= size_t(kPlgTempPathChars)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_HANDLE_VALUE;
  }
  for (int i = 0; i < kTempNameTries; ++i) {
    seed = seed * 1664525u + 1013904223u;
    wmemcpy(out->temp, out->target, folder_chars);
    _snwprintf(out->temp + folder_chars, size_t(kPlgTempPathChars) - folder_chars, L"%ls%08x%ls", kPlgTempPrefix, seed,
               kPlgTempSuffix);
    // Readable as well, for libraries that read back what they wrote (kitout_Handle).
    HANDLE file =
        CreateFileW(out->temp, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

// Records the open temporary file in the host's store, or (file closed) takes the record back.
static void register_temp(KitOut* out, bool open) {
  const pi_STATESTORE* store = out->image ? out->image->pi_StateStore : nullptr;
  if (!store || !store->temp_write) return;
  if (!open) {
    if (out->registered) store->temp_write(kPlgTempFileEntry, L"", 0);
    out->registered = false;
    return;
  }
  PlgTempFile entry = {};
  entry.handle = uint64_t(reinterpret_cast<uintptr_t>(out->file));
  wcsncpy(entry.path, out->temp, kPlgTempPathChars - 1);
  out->registered = store->temp_write(kPlgTempFileEntry, &entry, int32_t(sizeof entry)) == int32_t(sizeof entry);
}

static int32_t flush(KitOut* out) {
  const size_t used = out->used;
  out->used = 0;
  return write_all(out, out->buffer, used);
}

int32_t kitout_Open(KitOut* out, flt_IMAGE_S* image) {
  *out = {};
  out->image = image;
  out->file = INVALID_HANDLE_VALUE;
  out->error = PLUGIN_OKAY;
  if (!image || !image->file || !image->file[0]) return out->error = PLUGIN_ERR_BAD_PARAM;

  if (!plgtemp_LongForm(image->file, out->target)) {
    return out->error = fail_with_system(image, PLUGIN_ERR_FILE_OPEN_W, L"Cannot create", ERROR_FILENAME_EXCED_RANGE);
  }
  // A new name that no file has, so two saves into one folder never meet.
  out->file = create_temp(out);
  if (out->file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    out->temp[0] = 0;
    return out->error = fail_with_system(image, PLUGIN_ERR_FILE_OPEN_W, L"Cannot create", error);
  }
  register_temp(out, true);
  out->buffer = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, kBufferBytes));
  if (!out->buffer) {
    kitout_Abort(out);
    return out->error = kitout_Fail(image, PLUGIN_ERR_OUT_OF_MEM, L"Not enough memory for the output buffer");
  }
  out->capacity = kBufferBytes;
  return PLUGIN_OKAY;
}

int32_t kitout_Write(KitOut* out, const void* data, size_t size) {
  if (out->error != PLUGIN_OKAY) return out->error;
  if (out->file == INVALID_HANDLE_VALUE) return out->error = PLUGIN_ERR_INTERNAL;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  if (out->used + size > out->capacity && flush(out) != PLUGIN_OKAY) return out->error;
  // A large block goes out as it is, without a copy through the buffer.
  if (size >= out->capacity) return write_all(out, bytes, size);
  std::memcpy(out->buffer + out->used, bytes, size);
  out->used += size;
  return PLUGIN_OKAY;
}

HANDLE kitout_Handle(KitOut* out) {
  if (out->error != PLUGIN_OKAY || out->file == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
  if (flush(out) != PLUGIN_OKAY) return INVALID_HANDLE_VALUE;
  return out->file;
}

int32_t kitout_Failed(KitOut* out, int32_t code, DWORD error) {
  if (out->error != PLUGIN_OKAY) return out->error;
  return out->error = fail_with_system(out->image, code, L"Cannot write", error);
}

int32_t kitout_Commit(KitOut* out) {
  if (out->error == PLUGIN_OKAY && out->file == INVALID_HANDLE_VALUE) out->error = PLUGIN_ERR_INTERNAL;
  if (out->error != PLUGIN_OKAY || flush(out) != PLUGIN_OKAY) {
    const int32_t error = out->error;
    kitout_Abort(out);
    return error;
  }
  const BOOL closed = CloseHandle(out->file);
  out->file = INVALID_HANDLE_VALUE;
  if (!closed) {
    out->error = fail_with_system(out->image, PLUGIN_ERR_FILE_WRITE, L"Cannot write", GetLastError());
    kitout_Abort(out);
    return out->error;
  }
  if (!MoveFileExW(out->temp, out->target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    out->error = fail_with_system(out->image, PLUGIN_ERR_FILE_OPEN_W, L"Cannot replace", GetLastError());
    kitout_Abort(out);
    return out->error;
  }
  out->temp[0] = 0;
  kitout_Abort(out);
  return PLUGIN_OKAY;
}

void kitout_Abort(KitOut* out) {
  if (out->file != INVALID_HANDLE_VALUE && out->file != nullptr) CloseHandle(out->file);
  out->file = INVALID_HANDLE_VALUE;
  if (out->temp[0]) DeleteFileW(out->temp);
  out->temp[0] = 0;
  register_temp(out, false);
  if (out->buffer) HeapFree(GetProcessHeap(), 0, out->buffer);
  out->buffer = nullptr;
  out->used = 0;
  out->capacity = 0;
}

int32_t kitout_Fail(flt_IMAGE_S* image, int32_t code, const wchar_t* hint) {
  if (image && image->set_err_info && hint) image->set_err_info(image, hint);
  return code;
}

int32_t kitout_Run(KitOut* out, flt_IMAGE_S* image, int32_t (*write)(void* job), void* job) {
  int32_t result = kitout_Open(out, image);
  if (result != PLUGIN_OKAY) return result;
  result = write(job);
  if (result == PLUGIN_OKAY) return kitout_Commit(out);
  kitout_Abort(out);
  return result;
}
