// The session record, opening a file, saving the shown image and the window title.
// The decoder's headers bring winsock2.h, which must come before windows.h.
#include <winsock2.h>
#include <windows.h>

#include <new>

#include <libraw/libraw.h>

#include "negora/app/develop/adjust.h"
#include "negora/app/develop/announce.h"
#include "negora/app/develop/develop.h"
#include "negora/app/develop/session.h"
#include "negora/app/develop/session_internal.h"
#include "negora/output/ts5/metadata.h"
#include "negora/output/save/mru.h"
#include "negora/output/save/save.h"
#include "negora/toolkit/clip.h"
#include "shared/folder.h"
#include "shared/path.h"
#include "shared/wnd.h"
#include "shared/str.h"

constexpr int kTitleChars = 128;
constexpr int kTitleNameLimit = 32;

static AppSession g_session;
static AppShell g_shell;

AppSession* app_Session() { return &g_session; }

void app_SetShell(const AppShell* shell) {
  g_shell = shell ? *shell : AppShell{};
  clip_SetStatusSink(shell ? app_ShowStatus : nullptr);
}

const AppShell* app_Shell() { return &g_shell; }

static const AppSaveCalls kSaveCalls = {save_Image, mru_Add};
static AppSaveCalls g_save_calls = kSaveCalls;

void app_SetSaveCalls(const AppSaveCalls* calls) { g_save_calls = calls ? *calls : kSaveCalls; }

int app_HasImage() { return surface_check(&app_Session()->display) ? 1 : 0; }

void app_TitleText(const wchar_t* path, wchar_t* dst, int capacity) {
  if (!dst || capacity < 1) return;
  dst[0] = 0;
  const wchar_t* name = path ? path_FileName(path) : L"";
  wchar_t shortened[kTitleChars];
  if (lstrlenW(name) > kTitleNameLimit) {
    path_Shorten(shortened, name);
  } else {
    lstrcpynW(shortened, name, kTitleChars);
  }
  wchar_t title[kTitleChars * 2];
  str_Copy(title, shortened);
  str_Append(title, L" | Tessaro Negora");
  if (folder_IsPortable()) str_Append(title, L" (Portable)");
  lstrcpynW(dst, title, capacity);
}

// The developed buffer may live in the decoder's memory: it goes with the decoder.
static void delete_decoder() {
  g_session.developed = DevelopedBuffer{};
  delete g_session.decoder;
  g_session.decoder = nullptr;
}

static void free_preview() {
  if (g_session.preview.kind) surface_destroy(&g_session.preview);
  g_session.preview = Surface{};
  g_session.preview_width = g_session.preview_height = 0;
}

void session_CoverSize(int* w, int* h) {
  RECT r = {};
  if (!g_shell.workspace || !GetClientRect(g_shell.workspace, &r)) r = RECT{};
  *w = r.right - r.left;
  *h = r.bottom - r.top;
}

void session_ShowPreview(Surface* preview, int photo_w, int photo_h) {
  free_preview();
  g_session.preview = *preview;
  *preview = Surface{};
  g_session.preview_width = photo_w;
  g_session.preview_height = photo_h;
  if (g_shell.show_preview) g_shell.show_preview();
}

// Rendering with the redraw that fits the situation: a new photo is fitted to the workspace. The
// preview gives way to the rendered image in the same redraw.
static int render(void (*redraw)()) {
  AppSession* s = app_Session();
  if (!s->developed.pixels) return 0;
  adj_BuildOutputTables();
  if (!adj_Render(&s->developed, &s->display)) return 0;
  free_preview();
  if (redraw) redraw();
  return 1;
}

// A failed development takes its preview away and gives the view back as it was before it.
static void withdraw_preview() {
  if (!g_session.preview.kind) return;
  free_preview();
  if (g_shell.drop_preview) g_shell.drop_preview();
}

// Whether the current file differs on disk from what its last development read.
static bool file_changed() {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!g_session.file_time || !GetFileAttributesExW(g_session.current_path, GetFileExInfoStandard, &data)) {
    return false;
  }
  const uint64_t time = uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
  const uint64_t bytes = uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
  return time != g_session.file_time || bytes != g_session.file_bytes;
}

int app_Render() { return render(g_shell.redraw); }

// Development, then rendering and the end of development; redraw as for render().
static int develop_and_render(void (*redraw)(), int preview) {
  if (!develop_Run(preview)) {
    withdraw_preview();
    return 0;
  }
  if (!render(redraw)) {
    // The developed buffer is good, but nothing new could be shown: not a success.
    withdraw_preview();
    app_ShowStatus(L"RAW ERROR\nOut of Memory");
    app_SetProgress(0, 0);
    return 0;
  }
  app_ShowStatus(L"RAW\nRAW file loaded successfully...");
  develop_AnnounceUnusableFiles();
  develop_AnnounceDataError();
  app_SetProgress(0, 0);
  if (g_shell.show_popups) g_shell.show_popups();
  if (g_shell.refresh_markup) g_shell.refresh_markup();
  return 1;
}

int app_Develop() { return develop_and_render(g_shell.redraw, file_changed() ? 1 : 0); }

int app_OpenFile(const wchar_t* path) {
  app_ShowStatus(nullptr);
  if (!path) return 0;
  const int length = lstrlenW(path);
  if (length < 3 || length > MAX_PATH - 1 || !path_IsFile(path)) return 0;

  delete_decoder();
  g_session.decoder = develop_NewDecoder();
  app_ShowStatus(L"LOADER\nLoading file...");
  wchar_t previous[MAX_PATH];
  str_Copy(previous, g_session.current_path);
  str_Copy(g_session.current_path, path);
  if (!develop_and_render(g_shell.fit_and_redraw, 1)) {
    str_Copy(g_session.current_path, previous);
    app_ShowStatus(L"LOADER\nLoading FAILED!!...");
    return 0;
  }
  HWND main = wnd_MainWindow();
  if (main && IsWindow(main)) {
    wchar_t title[kTitleChars];
    app_TitleText(g_session.current_path, title, kTitleChars);
    SetWindowTextW(main, title);
  }
  g_session.save_path[0] = 0;
  g_save_calls.mru_add(g_session.current_path, &g_session.display);
  app_ShowStatus(L"OPEN\nFile loaded successfully...");
  // The warnings of the development stay the last word, not hidden behind the success.
  develop_AnnounceUnusableFiles();
  develop_AnnounceDataError();
  return 1;
}

uint32_t app_MetadataSize() {
  if (!g_session.metadata) return 0;
  const meta_tag_META* entry = reinterpret_cast<const meta_tag_META*>(g_session.metadata);
  return entry->tag_id == META_ID_META ? entry->size + 16 : kMetaBareSize;
}

int app_SaveImage(const wchar_t* path, int quiet) {
  LayerEntry layer = {};
  layer.surface = g_session.display;
  layer.meta_data = g_session.metadata;
  layer.meta_size = int32_t(app_MetadataSize());
  SaveRequest request = {};
  request.owner = g_shell.workspace;
  if (!path || g_save_calls.save_image(path, &layer, &request) <= 0) {
    if (!quiet) app_ShowStatus(L"SAVE ERROR\nImage Not Saved!!");
    return 0;
  }
  if (quiet) return 1;
  lstrcpynW(g_session.save_path, path, MAX_PATH);
  app_ShowStatus(L"SAVE\nImage saved successfully...");
  return 1;
}

void app_FreeSession() {
  delete_decoder();
  g_session.developed = DevelopedBuffer{};
  develop_FreeMemory();
  if (g_session.metadata) GlobalFree(g_session.metadata);
  g_session.metadata = nullptr;
  g_session.markup = MarkupFields{};
  if (g_session.display.kind) surface_destroy(&g_session.display);
  g_session.display = Surface{};
  free_preview();
}
