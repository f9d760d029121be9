// Shared between the plug-in service files (pisvc.cpp, pisvc_image.cpp, pisvc_core.cpp); nothing
// outside them includes it.
#pragma once

#include "negora/output/plugin_api.h"

// ---- tes_Core.dll (pisvc_core.cpp) ----
// Each call loads "<core folder>\tes_Core.dll" by full path, runs the function under the fault
// guard and releases the DLL. A missing DLL or function, or a fault inside it, gives null or 0.

// core_LoadPicture(file, hwnd, 0): a bitmap the caller owns and deletes.
HBITMAP pisvc_CoreLoadPicture(const wchar_t* file, HWND hwnd);
// core_SavePicture(bitmap, file, hwnd): its result. The caller keeps the bitmap.
int32_t pisvc_CoreSavePicture(HBITMAP bitmap, const wchar_t* file, HWND hwnd);
// The mark-up table's exif_get and exif_set: core_MarkupToEXIF and core_MarkupFromEXIF with the same
// arguments; 0 for a null argument.
int32_t PLG_CDECL pisvc_ExifGet(const char* markup, void* exif, int32_t sz_exif);
int32_t PLG_CDECL pisvc_ExifSet(char* markup, int32_t sz_mk, const void* exif, int32_t sz_ex);

// ---- the image table (pisvc_image.cpp) ----
// Puts the image operations into their slots (the table is zeroed by the caller).
void pisvc_FillImageSlots(pi_BASICIMAGE* table);
