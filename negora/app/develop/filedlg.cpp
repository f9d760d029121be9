// The open and save dialogs of the develop session: the system's file dialogs with Negora's titles,
// filters and initial names, shown translated when a language is loaded, with shortcuts resolved
// to their targets.
#include <windows.h>
#include <commdlg.h>

#include <cwchar>

#include "negora/app/develop/session.h"
#include "negora/app/develop/filedlg.h"
#include "shared/file.h"
#include "shared/lang.h"
#include "shared/path.h"
#include "shared/str.h"

static const wchar_t kOpenFilter[] = L"All Files\0*.*\0";
static const wchar_t kSaveFilter[] =
    L"Tessaro Diza Image (.ts5)\0*.ts5\0"
    L"Bitmap, Windows (.bmp/dib)\0*.bmp;*.dib\0"
    L"JPEG (.jpg/jpeg)\0*.jpg;*.jpeg\0"
    L"JPEG-2000 image-data (.jp2)\0*.jp2\0"
    L"JPEG-2000 codestream (.j2k/j2c)\0*.j2k;*.j2c\0"
    L"JPEG-XR / HD-Photo (.jxr/wdp/hdp)\0*.jxr;*.wdp;*.hdp\0"
    L"NetPBM Bitmap (.pnm/pbm/pgm/ppm/pam)\0*.pnm;*.pbm;*.pgm;*.ppm;*.pam\0"
    L"PC Exchange Format (.pcx)\0*.pcx\0"
    L"PNG (.png)\0*.png\0"
    L"Targa Graphics (.tga)\0*.tga\0"
    L"TIFF (.tif/tiff)\0*.tif;*.tiff\0"
    L"WebP (.webp)\0*.webp\0"
    L"Any format\0*.*\0";

// Initial name and folder from the buffer: an existing file is the initial name; a folder is the
// initial folder with an empty name; otherwise fallback (may be null) gives the name.
static void initial(const wchar_t* buffer, wchar_t* name, wchar_t* folder, const wchar_t* fallback) {
  name[0] = folder[0] = 0;
  if (path_IsFile(buffer)) {
    lstrcpynW(name, buffer, MAX_PATH);
  } else if (path_IsFolder(buffer)) {
    lstrcpynW(folder, buffer, MAX_PATH);
  } else if (fallback) {
    lstrcpynW(name, fallback, MAX_PATH);
  }
}

// Runs the dialog through the translated copy when there is one. 1 OK, 0 cancelled, -1 error.
static int run(OPENFILENAMEW* record, bool save) {
  OPENFILENAMEW* translated = lang_IsLoaded() ? lang_TranslateFileDialog(record) : nullptr;
  OPENFILENAMEW* shown = translated ? translated : record;
  const BOOL ok = save ? GetSaveFileNameW(shown) : GetOpenFileNameW(shown);
  const DWORD error = ok ? 0 : CommDlgExtendedError();
  if (translated) {
    record->nFilterIndex = translated->nFilterIndex;
    GlobalFree(translated);
  }
  if (ok) return 1;
  return error ? -1 : 0;
}

static int finish(HWND owner, int result, const wchar_t* chosen, wchar_t* path) {
  if (result < 0) {
    lang_MessageBox(owner, L"Internal error while creating dialog.", L"Common Dialog Error", MB_OK | MB_ICONERROR);
    return 0;
  }
  if (result == 0) return 0;
  const wchar_t* dot = wcsrchr(chosen, L'.');
  if (dot && lstrcmpiW(dot, L".lnk") == 0) {
    wchar_t target[256];
    if (link_Resolve(target, chosen)) {
      lstrcpynW(path, target, MAX_PATH);
      return 1;
    }
  }
  lstrcpynW(path, chosen, MAX_PATH);
  return 1;
}

// The dialog record both dialogs share: the first filter chosen, a 260-character name buffer, the
// folder to start in (none when empty), Explorer style, sizable, no read-only box, and flags on top.
static OPENFILENAMEW dialog_record(HWND owner, const wchar_t* filter, wchar_t* name, const wchar_t* folder,
                                   const wchar_t* title, const wchar_t* extension, DWORD flags) {
  OPENFILENAMEW record = {};
  record.lStructSize = sizeof record;
  record.hwndOwner = owner;
  record.lpstrFilter = filter;
  record.nFilterIndex = 1;
  record.lpstrFile = name;
  record.nMaxFile = MAX_PATH;
  record.lpstrInitialDir = folder[0] ? folder : nullptr;
  record.lpstrTitle = title;
  record.lpstrDefExt = extension;
  record.Flags = flags | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLESIZING;
  return record;
}

int app_OpenDialog(HWND owner, wchar_t* path) {
  if (!path) return 0;
  wchar_t name[MAX_PATH], folder[MAX_PATH];
  initial(path, name, folder, nullptr);
  OPENFILENAMEW record = dialog_record(owner, kOpenFilter, name, folder, L"Load RAW camera file", L"raw",
                                       OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
  return finish(owner, run(&record, false), name, path);
}

// The current path with its extension made ".ts5" (appended when it has none).
static void default_save_name(wchar_t* dst) {
  lstrcpynW(dst, app_Session()->current_path, MAX_PATH - 4);
  wchar_t* dot = wcsrchr(dst, L'.');
  const wchar_t* name = path_FileName(dst);
  if (dot && dot >= name) *dot = 0;
  str_Append(dst, MAX_PATH, L".ts5");
}

int app_SaveDialog(HWND owner, wchar_t* path) {
  if (!path) return 0;
  wchar_t fallback[MAX_PATH], name[MAX_PATH], folder[MAX_PATH];
  default_save_name(fallback);
  initial(path, name, folder, fallback);
  OPENFILENAMEW record = dialog_record(owner, kSaveFilter, name, folder, L"Save to File", L"ts5", OFN_OVERWRITEPROMPT);
  const int result = run(&record, true);
  if (result == 1 && !wcschr(name, L'.')) return 0;
  return finish(owner, result, name, path);
}

int app_BrowseDialog(HWND owner, const wchar_t* title, const wchar_t* extension, wchar_t* path) {
  if (!path) return 0;
  wchar_t name[MAX_PATH], folder[MAX_PATH];
  initial(path, name, folder, nullptr);
  OPENFILENAMEW record =
      dialog_record(owner, kOpenFilter, name, folder, title, extension, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
  return finish(owner, run(&record, false), name, path);
}
