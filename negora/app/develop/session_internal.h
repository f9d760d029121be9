// Shared between the files of the develop session only.
#pragma once

#include "negora/app/develop/session.h"

// Development by the decoder: the current path into the developed buffer, the camera metadata,
// mark-up text and metadata block, with the announcements of each step. 1 developed; 0 failed (said
// so; the display Surface and the shown image are untouched).
int develop_Run();
// Frees the memory kept for the developed buffer.
void develop_FreeMemory();
