// Shared between the files of the develop session only.
#pragma once

#include "negora/app/develop/session.h"

// Development by the decoder: the current path into the developed buffer, the camera metadata,
// mark-up text and metadata block, with the announcements of each step. With preview, the camera's
// preview is handed to session_ShowPreview once the file is open. 1 developed; 0 failed (said so;
// the display Surface and the shown image are untouched).
int develop_Run(int preview);
// The workspace's client size, 0 x 0 without one: what a preview must cover.
void session_CoverSize(int* w, int* h);
// Takes over the preview Surface (the caller's record is emptied) with the photo's size, and has the
// workspace show it at once.
void session_ShowPreview(Surface* preview, int photo_w, int photo_h);
// Frees the memory kept for the developed buffer.
void develop_FreeMemory();
// A new decoder with default options, as development wants it (it may keep the developed buffer in
// its own memory); null when memory runs out. The caller deletes it.
LibRaw* develop_NewDecoder();
