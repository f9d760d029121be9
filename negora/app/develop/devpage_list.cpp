// The entries of the highlight-mode list: each keeps its first three characters ("0 -" ...) and has
// the rest translated, so that the number the page stores survives any language.
#include "negora/app/develop/devpage.h"
#include "shared/lang.h"

int devpage_HighlightEntry(int index, wchar_t* dst, int capacity) {
  const wchar_t* source = devpage_HighlightSource(index);
  if (!source || !dst || capacity < 4) return 0;
  static wchar_t translated[kLangDestChars];
  lang_Translate(translated, source + 3);
  int n = 0;
  for (; n < 3; ++n) dst[n] = source[n];
  for (const wchar_t* p = translated; *p && n < capacity - 1; ++p) dst[n++] = *p;
  dst[n] = 0;
  return 1;
}
