// Inside the plug-in host: the state its files share.
#pragma once

#include <windows.h>

#include <cstdint>

#include "negora/output/plghost/plugin_list.h"

// The host's tick count (milliseconds), which a test may replace.
uint32_t plg_Now();
// Fills the plug-in list when it is empty or older than 30 s; the list stays valid until the next call.
const PlgList* plg_CurrentList();
