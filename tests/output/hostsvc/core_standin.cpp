// A stand-in for the suite's core services DLL (built as tes_Core.dll) for the plug-in service
// tests: pictures are plain .bmp files, and the EXIF block is "Exif\0\0" followed by the mark-up
// text, so each conversion's result is easy to check. A file name, mark-up or EXIF block containing
// "fault" makes the function write through a null pointer, to test the host's guard.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <cwchar>

#define CORE_EXPORT extern "C" __declspec(dllexport)

static const char kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

static void fault() {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

static bool has_fault(const char* bytes, size_t n) {
  for (size_t i = 0; i + 5 <= n; ++i) {
    if (std::memcmp(bytes + i, "fault", 5) == 0) return true;
  }
  return false;
}

CORE_EXPORT HBITMAP __cdecl core_LoadPicture(const wchar_t* file, HWND, int32_t) {
  if (!file) return nullptr;
  if (std::wcsstr(file, L"fault")) fault();
  return static_cast<HBITMAP>(LoadImageW(nullptr, file, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
}

// Writes the bitmap as a 32-bit bottom-up .bmp. 1, or -21 when the file cannot be made, -12 for a
// bitmap that cannot be read.
CORE_EXPORT int32_t __cdecl core_SavePicture(HBITMAP bitmap, const wchar_t* file, HWND) {
  if (!bitmap || !file) return 0;
  if (std::wcsstr(file, L"fault")) fault();
  BITMAP bm = {};
  if (!GetObjectW(bitmap, sizeof(bm), &bm) || bm.bmWidth < 1 || bm.bmHeight < 1) return -12;
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof(info);
  info.biWidth = bm.bmWidth;
  info.biHeight = bm.bmHeight;
  info.biPlanes = 1;
  info.biBitCount = 32;
  info.biCompression = BI_RGB;
  const DWORD bytes = DWORD(bm.bmWidth) * DWORD(bm.bmHeight) * 4;
  void* pixels = HeapAlloc(GetProcessHeap(), 0, bytes);
  if (!pixels) return -3;
  HDC dc = GetDC(nullptr);
  const int rows =
      GetDIBits(dc, bitmap, 0, UINT(bm.bmHeight), pixels, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  int32_t result = -12;
  if (rows == bm.bmHeight) {
    result = -21;
    HANDLE out = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out != INVALID_HANDLE_VALUE) {
      BITMAPFILEHEADER head = {};
      head.bfType = 0x4D42;
      head.bfOffBits = sizeof(head) + sizeof(info);
      head.bfSize = head.bfOffBits + bytes;
      DWORD done = 0;
      const bool ok = WriteFile(out, &head, sizeof(head), &done, nullptr) &&
                      WriteFile(out, &info, sizeof(info), &done, nullptr) &&
                      WriteFile(out, pixels, bytes, &done, nullptr) && done == bytes;
      CloseHandle(out);
      result = ok ? 1 : -23;
    }
  }
  HeapFree(GetProcessHeap(), 0, pixels);
  return result;
}

static int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of the hex digits in text (up to a ';' or the end; other characters are skipped) after
// "Exif\0\0"; the bytes written, 0 when they do not fit.
static int32_t hex_block(const char* text, char* exif, int32_t sz_exif) {
  if (sz_exif < int32_t(sizeof(kExifHeader))) return 0;
  std::memcpy(exif, kExifHeader, sizeof(kExifHeader));
  int32_t n = int32_t(sizeof(kExifHeader));
  int high = -1;
  for (const char* p = text; *p && *p != ';'; ++p) {
    const int digit = hex_digit(*p);
    if (digit < 0) continue;
    if (high < 0) {
      high = digit;
      continue;
    }
    if (n >= sz_exif) return 0;
    exif[n++] = char(high << 4 | digit);
    high = -1;
  }
  return n;
}

// "Exif\0\0" and the mark-up text with its NUL; the bytes written, 0 when they do not fit. A mark-up
// that starts with "exif.hex=" gives the bytes its hex digits spell instead, so that a test can hand
// the plug-ins any TIFF-structured block, damaged ones included.
CORE_EXPORT int32_t __cdecl core_MarkupToEXIF(const char* markup, void* exif, int32_t sz_exif) {
  if (!markup || !exif) return 0;
  const size_t n = std::strlen(markup);
  if (has_fault(markup, n)) fault();
  if (std::strncmp(markup, "exif.hex=", 9) == 0) return hex_block(markup + 9, static_cast<char*>(exif), sz_exif);
  if (sz_exif < 0 || size_t(sz_exif) < sizeof(kExifHeader) + n + 1) return 0;
  std::memcpy(exif, kExifHeader, sizeof(kExifHeader));
  std::memcpy(static_cast<char*>(exif) + sizeof(kExifHeader), markup, n + 1);
  return int32_t(sizeof(kExifHeader) + n + 1);
}

// The text after "Exif\0\0" into the mark-up buffer (cut to sz_mk - 1 characters); its length, 0
// for a block without the header.
CORE_EXPORT int32_t __cdecl core_MarkupFromEXIF(char* markup, int32_t sz_mk, const void* exif, int32_t sz_ex) {
  if (!markup || !exif || sz_mk < 1 || sz_ex < int32_t(sizeof(kExifHeader))) return 0;
  const char* bytes = static_cast<const char*>(exif);
  if (has_fault(bytes, size_t(sz_ex))) fault();
  if (std::memcmp(bytes, kExifHeader, sizeof(kExifHeader)) != 0) return 0;
  int32_t n = 0;
  for (int32_t i = int32_t(sizeof(kExifHeader)); i < sz_ex && bytes[i] && n < sz_mk - 1; ++i) markup[n++] = bytes[i];
  markup[n] = 0;
  return n;
}
