// The clipboard: the image in the suite's layer format and as a standard bitmap, and plain text.
// Each copy ends with a status text ("CLIPBOARD\n..." or "CLIPBOARD ERROR\n...") handed to the status
// sink that the application installs; a failure also beeps.
#pragma once

#include <windows.h>

#include <cstdint>

#include "negora/engine/surface.h"

typedef int (*ClipStatusSink)(const wchar_t* text);
// The application's status message (null: none is shown).
void clip_SetStatusSink(ClipStatusSink sink);

// Puts the Surface on the clipboard twice: the layer record named name (the file name, cut to 63
// characters) with the metadata block, and the CF_DIB copy. The two are independent: either may be
// placed alone. 1 when at least one was placed, 0 otherwise.
int clip_CopyImage(HWND owner, Surface* surface, const wchar_t* name, const void* meta, uint32_t meta_size);
// Puts the text on the clipboard as Unicode text. 1 on success.
int clip_CopyText(HWND owner, const wchar_t* text);

// Test seam: formats the clipboard is made to refuse, as if SetClipboardData failed for them.
enum : uint32_t { kClipRefuseLayer = 1, kClipRefuseBitmap = 2, kClipRefuseText = 4 };
void clip_SetRefusedFormats(uint32_t mask);
