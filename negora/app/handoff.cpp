// The photo handed on: Copy puts the shown image with its metadata block on the clipboard, Copy
// Location the open file's path, and Send to Easel hands the image to the suite's painter, through
// the clipboard when it can and otherwise through a TS5 file in a fresh folder of the temporary
// folder; Easel deletes the file after loading it.
#include <windows.h>

#include <cwchar>

#include "negora/app/develop/announce.h"
#include "negora/app/develop/session.h"
#include "negora/app/shell.h"
#include "negora/toolkit/clip.h"
#include "shared/folder.h"
#include "shared/path.h"
#include "shared/random.h"
#include "shared/str.h"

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

// The last hand-over folder: Easel deletes the file it loaded, and the emptied folder goes at the next
// hand-over.
static wchar_t g_last_folder[MAX_PATH];

static void remove_last_folder() {
  if (g_last_folder[0]) RemoveDirectoryW(g_last_folder);  // only while it is empty
  g_last_folder[0] = 0;
}

// The hand-over file for the open file: <temporary folder>\_tes_raw_<random>\<name>.ts5, in a folder
// that this call made (creating fails on any name that stood there, a planted link included), so no
// other account can have put anything in its place. False when there is no open file, the path does
// not fit or the folder cannot be made.
static bool handover_path(wchar_t* folder, wchar_t* path) {
  const wchar_t* current = app_Session()->current_path;
  wchar_t unique[40];
  if (!current[0] || !folder_Temp(folder) || !random_Name(unique, 40, L"_tes_raw_", L"") ||
      !path_Join(folder, unique) || !CreateDirectoryW(folder, nullptr)) {
    return false;
  }
  wchar_t name[MAX_PATH];
  lstrcpynW(name, path_FileName(current), MAX_PATH - 4);
  wchar_t* dot = wcsrchr(name, L'.');
  if (dot && dot != name) *dot = 0;  // ".CR2" alone keeps its text: ".CR2.ts5"
  wcscat(name, L".ts5");
  str_Copy(path, MAX_PATH, folder);
  if (path_Join(path, name)) return true;
  RemoveDirectoryW(folder);
  return false;
}

static bool send_file(HWND main) {
  remove_last_folder();
  wchar_t folder[MAX_PATH], path[MAX_PATH];
  if (!handover_path(folder, path)) return false;
  if (app_SaveImage(path, 1)) {
    wchar_t argument[kArgumentChars];
    if (app_QuoteArgument(argument, kArgumentChars - 16, path)) {
      wcscat(argument, L" /delete_source");
      if (app_Launch(main, L"Easel.exe", argument, 0)) {
        str_Copy(g_last_folder, folder);
        return true;
      }
    }
    // Nobody is there to delete the file.
    DeleteFileW(path);
  }
  RemoveDirectoryW(folder);
  return false;
}

void app_SendToEasel(HWND main) {
  if (!app_HasImage()) return;
  if (copy_image(main) && app_Launch(main, L"Easel.exe", L" /load_clipboard", 0)) return;
  // The last word says what happened, after whatever the clipboard reported on the way.
  if (send_file(main)) {
    app_ShowStatus(L"Send to Easel\nImage sent to Easel through a file");
    return;
  }
  app_ShowStatus(L"Send to Easel\nImage transfer to Easel failed!");
}
