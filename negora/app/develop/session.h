// The develop session: Negora's document. One camera raw file at a time is opened, developed by the
// raw decoder into the 16-bit developed buffer according to the develop settings, described by the
// mark-up text in a metadata block, rendered into the display Surface, and saved through the save
// pipeline. Every stage is announced (announce.h). Windows only.
#pragma once

#include <windows.h>

#include <cstdint>

#include "negora/app/develop/adjust.h"
#include "negora/app/develop/devset.h"
#include "negora/app/develop/markup.h"
#include "negora/engine/surface.h"
#include "negora/output/save_request.h"
#include "negora/output/ts5_layer.h"

class LibRaw;

// The session state, part of the program's view record; process lifetime.
struct AppSession {
  wchar_t current_path[MAX_PATH];  // the raw file shown; empty before the first successful open
  wchar_t save_path[MAX_PATH];     // where Save writes; emptied by every successful open
  LibRaw* decoder;                 // made anew for every open
  DevelopedBuffer developed;       // empty (null pixels) after a failed development
  Surface display;                 // the shown image
  uint8_t* metadata;               // metadata block with the mark-up entry (GlobalAlloc), or null
  // The camera metadata of the developed photo, copied from the decoder together with the metadata
  // block: the mark-up text and the workspace's information strip are made from it. Its strings
  // point into the three arrays below; all null before the first development.
  MarkupFields markup;
  char make[64], model[64], artist[64];
  // The camera's preview, shown while a newly opened (or changed) file develops: its pixels and the
  // photo's size as development will make it, which the workspace stretches the preview to. Empty
  // (kind 0) at every other time; it is never saved, copied or counted in the histogram.
  Surface preview;
  int32_t preview_width, preview_height;
  // The raw file as the last successful development read it (last write time, size), so that a
  // Reload of a file changed on disk shows its new preview first.
  uint64_t file_time, file_bytes;
};

AppSession* app_Session();
// Whether the display Surface holds an image.
int app_HasImage();

// What the session and its announcements ask of the windows around it: the program's one record of
// callbacks, registered by the shell when its windows exist (null removes it). Any member may be null
// (nothing then happens), which is the state until then and in tests. Registering it also routes the
// clipboard's status texts to app_ShowStatus.
struct AppShell {
  HWND workspace;            // owner of save questions and boxes
  void (*fit_and_redraw)();  // fit the zoom to the workspace with the preset fit, redraw
  void (*show_popups)();     // show the main window's owned pop-ups
  void (*refresh_markup)();  // reload the mark-up window, or create it
  void (*redraw)();          // redraw the workspace after the shown image changed
  void (*show_preview)();    // the session's preview is new: place it as the photo, paint it now
  void (*drop_preview)();    // development failed after the preview: back to the view before it
  // Where the announcements are shown (announce.h); every announcement is logged either way.
  int (*status_text)(const wchar_t* text);
  int (*workspace_message)(const wchar_t* text, int ms);
  int (*progress)(int value);
};
void app_SetShell(const AppShell* shell);
const AppShell* app_Shell();

// Where the session saves and records what it saved: the save pipeline and the recent-files list,
// unless a test puts its own in (null gives the real ones back). Both members are required.
struct AppSaveCalls {
  int (*save_image)(const wchar_t* path, LayerEntry* layers, SaveRequest* request);
  int (*mru_add)(const wchar_t* path, Surface* image);
};
void app_SetSaveCalls(const AppSaveCalls* calls);

// The photo path: app_OpenFile develops a new file (app_Develop the current one again), development
// ends by rendering, and rendering ends with the workspace redraw.

// Opens and develops path, showing the camera's preview from the moment the file is open until the
// developed image replaces it. 1 opened and developed; 0 otherwise (the current path and the shown
// image stay, and the view comes back as it was; a path that fails the file checks is ignored
// without any message).
int app_OpenFile(const wchar_t* path);
// Develops the current path again with the existing decoder, then renders; a file changed on disk
// since its last development shows its camera preview first. 1 developed, 0 otherwise.
int app_Develop();
// Renders: the output tables from the curves, the developed buffer through them and the sharpness
// filter into the display Surface, then the workspace redraw. For everything that changes how the
// developed buffer is shown. 1 done; 0 when there is no developed buffer or memory ran out (the
// shown image then stays as it was).
int app_Render();
// Saves the display Surface with its metadata block. quiet: no status texts, save path untouched.
int app_SaveImage(const wchar_t* path, int quiet);
// Bytes of the session's metadata block (its META entry's size with the entry's tag, or a bare
// entry's), 0 without one.
uint32_t app_MetadataSize();
// Frees the decoder, the developed buffer, the metadata block and the display Surface.
void app_FreeSession();

// The main window's title for a file: its name (shortened past 32 characters), " | Tessaro Negora"
// and " (Portable)" in portable mode. dst holds `capacity` characters.
void app_TitleText(const wchar_t* path, wchar_t* dst, int capacity);
