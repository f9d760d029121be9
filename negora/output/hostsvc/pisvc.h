// The service tables the host hands to a plug-in in every record: the state store, the mark-up text
// operations, the host queries, the image operations over the rendering engine and the colour
// conversions (the utilities table is empty). One static instance of each, refilled on each hand-out.
#pragma once

#include "negora/output/plugin_api.h"

// Fills the six tables and puts pointers to them into the record's pi_* fields.
void pisvc_Attach(flt_IMAGE_S* image);
// The query table's query_PI: the table of that name ("pi_StateStore", "pi_MetaMarkup",
// "pi_BasicImage", "pi_BasicColor", "pi_BasicUtils", any letter case), null for "pi_BasicQuery" and
// every other name.
void* PLG_CDECL pisvc_QueryPI(const char* name);

// The folder in which tes_Core.dll is looked for: the running program's folder unless a test sets
// another (null restores it).
void pisvc_SetCoreFolder(const wchar_t* folder);
