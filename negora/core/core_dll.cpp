// The exports of tes_Core.dll, the suite's core services DLL that the plug-in host loads by full path
// for each call (see negora/output/core_api.h for the signatures). Undecorated cdecl names, so that
// both builds export the same names. Pictures are chosen by the file's extension; EXIF blocks are
// built and read by core_exif.
#include <windows.h>

#include <cstdint>

#include "negora/core/core_bmp.h"
#include "negora/core/core_exif.h"
#include "negora/core/core_png.h"
#include "negora/output/plugin_api.h"

#define CORE_EXPORT extern "C" __declspec(dllexport)

enum PictureKind { kPictureUnknown, kPictureBmp, kPicturePng };

static wchar_t lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; }

// The picture kind from the extension after the last dot of the file's name (not of a folder).
static PictureKind picture_kind(const wchar_t* file) {
  const wchar_t* dot = nullptr;
  for (const wchar_t* p = file; *p; ++p) {
    if (*p == L'.') dot = p;
    if (*p == L'\\' || *p == L'/') dot = nullptr;
  }
  if (!dot) return kPictureUnknown;
  static const struct {
    const wchar_t* extension;
    PictureKind kind;
  } kKinds[] = {{L".bmp", kPictureBmp}, {L".png", kPicturePng}};
  for (const auto& k : kKinds) {
    int i = 0;
    while (i < 5 && lower(dot[i]) == k.extension[i] && k.extension[i]) ++i;
    if (i == 4 && dot[4] == 0) return k.kind;
  }
  return kPictureUnknown;
}

CORE_EXPORT HBITMAP __cdecl core_LoadPicture(const wchar_t* file, HWND, int32_t) {
  if (!file) return nullptr;
  switch (picture_kind(file)) {
    case kPictureBmp:
      return corebmp_Load(file);
    case kPicturePng:
      return corepng_Load(file);
    default:
      return nullptr;
  }
}

CORE_EXPORT int32_t __cdecl core_SavePicture(HBITMAP bitmap, const wchar_t* file, HWND) {
  if (!file) return PLUGIN_ERR_BAD_PARAM;
  switch (picture_kind(file)) {
    case kPictureBmp:
      return corebmp_Save(bitmap, file);
    case kPicturePng:
      return corepng_Save(bitmap, file);
    default:
      return PLUGIN_ERR_NO_SUPPORT;
  }
}

CORE_EXPORT int32_t __cdecl core_MarkupToEXIF(const char* markup, void* exif, int32_t sz_exif) {
  return coreexif_FromMarkup(markup, exif, sz_exif);
}

CORE_EXPORT int32_t __cdecl core_MarkupFromEXIF(char* markup, int32_t sz_mk, const void* exif, int32_t sz_ex) {
  return coreexif_ToMarkup(exif, sz_ex, markup, sz_mk);
}
