// Answering flt_CheckSave for the extensions a plug-in claims.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "negora/output/plugin_api.h"

// One extension a plug-in claims (lower case, with its dot) and the levels it answers with.
struct KitExtension {
  const wchar_t* extension;
  uint8_t level_image;
  uint8_t level_layer;
  uint8_t level_other;
};

// Fills the levels when check->extension is one of the count entries (compared without regard to
// case) and returns 1; returns 0 and leaves the record alone for any other extension.
int32_t kitcheck_Answer(flt_CHECK_S* check, const KitExtension* table, int count);
