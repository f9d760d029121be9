// Shared between the panel's state (panel.cpp) and its rendering (panel_render.cpp); nothing outside
// the panel module includes this.
#pragma once

#include "negora/engine/surface.h"

// Renders text into surface (a zeroed record or a previous panel, which is replaced). 1 done, 0 when
// the Surface could not be made (surface is then empty).
int panel_Render(Surface* surface, const wchar_t* text);

// 1 when text reads as an alert: it holds, in any letter case, one of "error", "warning", "failed"
// or "out of memory", or the translation of one of them.
int panel_IsAlert(const wchar_t* text);
