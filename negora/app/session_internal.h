// Shared between the files of the develop session only.
#pragma once

#include "negora/app/session.h"

// The windows around the session as the shell registered them (members may be null).
const AppShell* session_Shell();
// Frees the memory kept for the developed buffer.
void develop_FreeMemory();
