// The functions of the suite's core services DLL (tes_Core.dll) that the plug-in services forward
// to. The DLL is loaded by full path from the program's folder for each call and released after it.
#pragma once

#include <windows.h>

#include <cstdint>

// A picture file read into a bitmap that the caller owns and deletes; null on failure.
typedef HBITMAP(__cdecl* core_LoadPicture_t)(const wchar_t* file, HWND hwnd, int32_t flags);
// The bitmap written to the file; a plug-in result code (1 on success).
typedef int32_t(__cdecl* core_SavePicture_t)(HBITMAP bitmap, const wchar_t* file, HWND hwnd);
// Mark-up text to an EXIF block of at most sz_exif bytes, and an EXIF block into mark-up text of at most
// sz_mk bytes; the results are passed back to the plug-in unchanged.
typedef int32_t(__cdecl* core_MarkupToEXIF_t)(const char* markup, void* exif, int32_t sz_exif);
typedef int32_t(__cdecl* core_MarkupFromEXIF_t)(char* markup, int32_t sz_mk, const void* exif, int32_t sz_ex);
