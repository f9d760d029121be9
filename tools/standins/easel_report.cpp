// What the stand-in Easel.exe does with a hand-off from Negora, so that tests can see what arrived:
// " /load_clipboard" saves the clipboard's layer record and bitmap copy beside the stand-in as
// "<name>.layer" and "<name>.dib" (the blocks as the clipboard hands them out); a path followed by
// " /delete_source" is copied to "<name>.ts5" and then deleted, as Easel does after loading it.
#include "tools/standins/easel_report.h"

#include <cwchar>

static void save(const wchar_t* self, const wchar_t* suffix, const void* data, SIZE_T bytes) {
  wchar_t path[MAX_PATH + 16];
  _snwprintf(path, MAX_PATH + 16, L"%s%s", self, suffix);
  path[MAX_PATH + 15] = 0;
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, data, DWORD(bytes), &written, nullptr);
  CloseHandle(file);
}

static void save_block(const wchar_t* self, const wchar_t* suffix, UINT format) {
  HANDLE block = format ? GetClipboardData(format) : nullptr;
  const void* data = block ? GlobalLock(block) : nullptr;
  if (!data) return;
  save(self, suffix, data, GlobalSize(block));
  GlobalUnlock(block);
}

static void load_clipboard(const wchar_t* self) {
  // Negora closed the clipboard before starting us; another program may hold it for a moment.
  for (int tries = 0; tries < 50; ++tries) {
    if (OpenClipboard(nullptr)) {
      save_block(self, L".layer", RegisterClipboardFormatW(L"Tessaro.Layer"));
      save_block(self, L".dib", CF_DIB);
      CloseClipboard();
      return;
    }
    Sleep(20);
  }
}

// The first argument: quoted, or up to the first blank.
static void first_argument(const wchar_t* args, wchar_t* out) {
  while (*args == L' ') ++args;
  const wchar_t* end;
  if (*args == L'"') {
    ++args;
    end = wcschr(args, L'"');
  } else {
    end = wcschr(args, L' ');
  }
  size_t n = end ? size_t(end - args) : wcslen(args);
  if (n >= MAX_PATH) n = 0;
  wmemcpy(out, args, n);
  out[n] = 0;
}

void standin_EaselReport(const wchar_t* self, const wchar_t* args) {
  if (wcsstr(args, L"/load_clipboard")) load_clipboard(self);
  if (!wcsstr(args, L"/delete_source")) return;
  wchar_t source[MAX_PATH];
  first_argument(args, source);
  wchar_t copy[MAX_PATH + 16];
  _snwprintf(copy, MAX_PATH + 16, L"%s.ts5", self);
  copy[MAX_PATH + 15] = 0;
  if (source[0] && CopyFileW(source, copy, FALSE)) DeleteFileW(source);
}
