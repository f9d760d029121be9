// The plug-in host: saving through the file-format plug-in DLLs of the plugins folder. It finds the
// plug-ins that can save an extension, ranks them, calls them with the image and the host's service
// tables, remembers which plug-in served which extension, bans plug-ins that claim what no image
// plug-in may claim, and turns their results into a message.
#pragma once

#include <windows.h>

#include <cstdint>

#include "shared/tick.h"

#include "negora/output/plugin_api.h"
#include "negora/output/save_request.h"
#include "negora/output/ts5_layer.h"

constexpr int kPlgMaxCandidates = 256;

// One plug-in that can save the extension asked for, with its support score (1..765).
struct PlgCandidate {
  int32_t score;
  wchar_t path[MAX_PATH];
};

// Counts its callers; the first creates the host's lock and loads the stored extension tables. 1.
int plg_Startup();
// Stores the extension tables (stamped with the current hour); the last caller deletes the lock. 1.
int plg_Shutdown();

// Saves the layers (one layer) to path through the plug-ins. The plug-in's positive result, or 0 with
// the reason in request->message (nothing there when the path has no usable extension).
int plg_SaveImage(LayerEntry* layers, SaveRequest* request, const wchar_t* path);

// The plug-ins that accept check (its extension), best score first, equal scores in the order of the
// plug-in list; list has room for kPlgMaxCandidates + 1 entries. The number found.
int plg_FindSavers(PlgCandidate* list, const flt_CHECK_S* check);
// 1 when the loaded plug-in accepts check with a score above 0. With probe, 0 first when it accepts
// one of the probe extensions (".***", ".sys", ".vxd") with a score above 1.
int plg_CanSave(HMODULE module, const flt_CHECK_S* check, bool probe);
// Calls the plug-in's flt_SaveImage with image filled for the first layer; its result goes to
// *result (-2 when it faulted, after the "Plug-in Error!!" box unless the save is quiet).
// error_text (256 characters) receives what the plug-in reports through set_err_info. 1 when
// flt_SaveImage was found and called, 0 otherwise.
int plg_CallSave(const wchar_t* module_path, HMODULE module, const wchar_t* path, flt_IMAGE_S* image,
                 LayerEntry* layers, SaveRequest* request, wchar_t* error_text, int32_t* result);

// The support score of an answered check: 0 without level_image, else the sum of the three levels.
int plg_Score(const flt_CHECK_S* check);

// The plug-in the saving table names for the extension, when it is not banned and lies inside the
// plugins folder once resolved (path gets that resolved path). 1 found, 0 otherwise.
int plg_LookupSaver(const wchar_t* extension, wchar_t* path);
// Remembers that path saves the extension (never ".jpg"). 1 remembered.
int plg_RememberSaver(const wchar_t* extension, const wchar_t* path);
// The blacklist: whether the path is banned, and banning it.
bool plg_IsBanned(const wchar_t* path);
int plg_Ban(const wchar_t* path);

// The plugins folder: "Plugins" in the running program's folder.
const wchar_t* plg_PluginFolder();

// Test-only: another plugins folder and data folder (for the blacklist file); null restores the real
// ones. Forgets the tables, the plug-in list and the blacklist text.
void plg_SetTestFolders(const wchar_t* plugins, const wchar_t* data);
// Test-only: the tick count to use (null restores the system's).
void plg_SetClock(TickClock clock);
// Test-only: the hour stamp to use (0 restores the system's).
void plg_SetTestHour(uint32_t hour);
