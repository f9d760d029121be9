// The photo handed on: Copy puts the shown image with its metadata block on the clipboard, Copy
// Location the open file's path, and Send to Easel hands the image to the suite's painter, through
// the clipboard when it can and otherwise through a TS5 file in the temporary folder that Easel
// deletes after loading it.
#include <windows.h>

#include <cwchar>

#include "negora/app/announce.h"
#include "negora/app/session.h"
#include "negora/app/shell.h"
#include "negora/toolkit/clip.h"
#include "shared/folder.h"
#include "shared/path.h"

constexpr int kArgumentChars = MAX_PATH + 32;

static int copy_image(HWND main) {
  AppSession* session = app_Session();
  return clip_CopyImage(main, &session->display, path_FileName(session->current_path), session->metadata,
                        app_MetadataSize());
}

void app_CopyImage(HWND main) {
  if (app_HasImage()) copy_image(main);
}

void app_CopyLocation(HWND main) {
  const wchar_t* current = app_Session()->current_path;
  if (current[0]) clip_CopyText(main, current);
}

// The hand-over file for the open file: <temporary folder>\_tes_raw\<name>.ts5. False when there is no
// open file or the path does not fit.
static bool handover_path(wchar_t* path) {
  const wchar_t* current = app_Session()->current_path;
  if (!current[0] || !folder_Temp(path) || !path_Join(path, L"_tes_raw")) return false;
  wchar_t name[MAX_PATH];
  lstrcpynW(name, path_FileName(current), MAX_PATH - 4);
  wchar_t* dot = wcsrchr(name, L'.');
  if (dot && dot != name) *dot = 0;  // ".CR2" alone keeps its text: ".CR2.ts5"
  wcscat(name, L".ts5");
  return path_Join(path, name) != nullptr;
}

static bool send_file(HWND main) {
  wchar_t path[MAX_PATH];
  if (!handover_path(path)) return false;
  path_CreateFolders(path);
  if (!app_SaveImage(path, 1)) return false;
  wchar_t argument[kArgumentChars];
  if (app_QuoteArgument(argument, kArgumentChars - 16, path)) {
    wcscat(argument, L" /delete_source");
    if (app_Launch(main, L"Easel.exe", argument, 0)) return true;
  }
  // Nobody is there to delete the file.
  DeleteFileW(path);
  return false;
}

void app_SendToEasel(HWND main) {
  if (!app_HasImage()) return;
  if (copy_image(main) && app_Launch(main, L"Easel.exe", L" /load_clipboard", 0)) return;
  if (send_file(main)) return;
  app_ShowStatus(L"Send to Easel\nImage transfer to Easel failed!");
}
