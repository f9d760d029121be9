// Answering flt_CheckSave: the plug-in's table of extensions and levels, nothing for any other
// extension (the host bans a plug-in that claims what no image plug-in may, such as ".sys").
#include "negora/plugins/kit/kitcheck.h"

static wchar_t lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; }

// The check's extension equals the entry's, ignoring case; the record's text may lack its NUL.
static bool same_extension(const flt_CHECK_S* check, const wchar_t* extension) {
  constexpr int kChars = int(sizeof check->extension / sizeof check->extension[0]);
  for (int i = 0; i < kChars; ++i) {
    const wchar_t a = lower(wchar_t(check->extension[i]));
    const wchar_t b = lower(extension[i]);
    if (a != b) return false;
    if (a == 0) return true;
  }
  return false;
}

int32_t kitcheck_Answer(flt_CHECK_S* check, const KitExtension* table, int count) {
  if (!check || !table) return 0;
  for (int i = 0; i < count; ++i) {
    if (!same_extension(check, table[i].extension)) continue;
    check->level_image = table[i].level_image;
    check->level_layer = table[i].level_layer;
    check->level_other = table[i].level_other;
    return 1;
  }
  return 0;
}
