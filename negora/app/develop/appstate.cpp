// The program's process-wide records; see appstate.h.
#include "negora/app/develop/appstate.h"

static AppState g_state;

AppState* app_State() { return &g_state; }
