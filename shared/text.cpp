// Reading and writing whole text files. Reading accepts every encoding text_Decode recognises and
// gives CR LF line breaks over the whole decoded length, zero characters included; writing picks
// UTF-8 (no mark) for texts that Latin-1 covers, else UTF-16LE with its mark, so that files stay
// small and readable by the suite's older tools.
#include "shared/text.h"

#include <windows.h>

#include <cwchar>

namespace {

constexpr DWORD kChunkBytes = 1 << 20;  // large files are read and written in 1 MB steps
constexpr size_t kSpareBytes = 128;     // zeroed slack after the file's bytes
constexpr LONGLONG kMaxFileBytes = 0x3FFFFFFF;
// The longest text whose size in bytes, terminator included, a size_t holds (a 32-bit build's limit).
constexpr size_t kMaxTextChars = static_cast<size_t>(-1) / sizeof(wchar_t) - 1;

}  // namespace

static bool write_all(HANDLE file, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    DWORD step = size < kChunkBytes ? static_cast<DWORD>(size) : kChunkBytes;
    DWORD written = 0;
    if (!WriteFile(file, p, step, &written, nullptr) || written != step) return false;
    p += step;
    size -= step;
  }
  return true;
}

wchar_t* text_ReadFile(const wchar_t* path, size_t* lenChars) {
  if (!path || !*path) return nullptr;
  HANDLE file =
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  LARGE_INTEGER size{};
  unsigned char* bytes = nullptr;
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= kMaxFileBytes;
  if (ok) {
    bytes = static_cast<unsigned char*>(GlobalAlloc(GPTR, static_cast<size_t>(size.QuadPart) + kSpareBytes));
    ok = bytes != nullptr;
  }
  size_t total = ok ? static_cast<size_t>(size.QuadPart) : 0;
  for (size_t done = 0; ok && done < total;) {
    DWORD step = total - done < kChunkBytes ? static_cast<DWORD>(total - done) : kChunkBytes;
    DWORD got = 0;
    ok = ReadFile(file, bytes + done, step, &got, nullptr) && got == step;
    done += got;
  }
  CloseHandle(file);

  wchar_t* result = nullptr;
  size_t len = 0;
  wchar_t* decoded = ok ? text_Decode(bytes, total, &len) : nullptr;
  if (decoded) {
    // The decoded length, not the terminator, bounds the text: a zero character in the middle of
    // the file must not end it. Room for a CR before every lone LF.
    size_t added = 0;
    for (size_t i = 0; i < len; ++i) added += decoded[i] == L'\n' && (i == 0 || decoded[i - 1] != L'\r');
    if (len + added < kMaxTextChars)
      result = static_cast<wchar_t*>(GlobalAlloc(GPTR, (len + added + 1) * sizeof(wchar_t)));
    if (result) {
      size_t w = 0;
      for (size_t i = 0; i < len; ++i) {
        if (decoded[i] == L'\n' && (i == 0 || decoded[i - 1] != L'\r')) result[w++] = L'\r';
        result[w++] = decoded[i];
      }
      if (lenChars) *lenChars = w;
    }
    GlobalFree(decoded);
  }
  if (bytes) GlobalFree(bytes);
  return result;
}

void* text_Encode(const wchar_t* text, size_t* size) {
  if (!text || !size) return nullptr;
  *size = 0;
  size_t len = wcslen(text);
  if (len > 0x3FFFFFFF) return nullptr;
  bool latin1 = true;
  for (size_t i = 0; i < len && latin1; ++i) latin1 = text[i] < 0x100;

  if (len == 0) return GlobalAlloc(GPTR, 1);
  if (latin1) {
    // Latin-1 characters take at most two bytes each in UTF-8.
    int cap = static_cast<int>(len * 2);
    void* data = GlobalAlloc(GPTR, static_cast<size_t>(cap));
    if (!data) return nullptr;
    int n =
        WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(len), static_cast<char*>(data), cap, nullptr, nullptr);
    if (n <= 0) {
      GlobalFree(data);
      return nullptr;
    }
    *size = static_cast<size_t>(n);
    return data;
  }
  void* data = GlobalAlloc(GPTR, 2 + len * sizeof(wchar_t));
  if (!data) return nullptr;
  unsigned char* bytes = static_cast<unsigned char*>(data);
  bytes[0] = 0xFF;
  bytes[1] = 0xFE;
  for (size_t i = 0; i < len; ++i) {
    bytes[2 + 2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
    bytes[3 + 2 * i] = static_cast<unsigned char>(text[i] >> 8);
  }
  *size = 2 + len * sizeof(wchar_t);
  return data;
}

bool text_WriteFile(const wchar_t* path, const wchar_t* text) {
  if (!path || !*path || !text) return false;
  size_t size = 0;
  void* data = text_Encode(text, &size);
  if (!data) return false;

  HANDLE file =
      CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool ok = file != INVALID_HANDLE_VALUE;
  if (ok) {
    ok = write_all(file, data, size);
    ok = CloseHandle(file) && ok;
  }
  if (data) GlobalFree(data);
  return ok;
}
