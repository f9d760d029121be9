// The translation table: parsing a language file's text into phrase pairs, the keep list, and the
// lookups. The pairs stay in file order; a hash index over the case-folded sources lets a lookup
// visit only the pairs that can match, in file order, so the first match is the one a plain scan of
// the whole table would give, at a fraction of the cost with tens of thousands of pairs.
// Nothing here touches windows or files; reading language.bin and the file is lang_win.cpp's job.
#include "shared/lang_internal.h"
#include "shared/lang.h"

#include <cstring>
#include <cwchar>
#include <cwctype>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

// Names that translation never changes, compared exactly. The last four are the maker's names, set
// for the build (empty by default).
#ifndef TESSARO_KEEP_COMPANY
#define TESSARO_KEEP_COMPANY ""
#endif
#ifndef TESSARO_KEEP_FULL_NAME
#define TESSARO_KEEP_FULL_NAME ""
#endif
#ifndef TESSARO_KEEP_SURNAME
#define TESSARO_KEEP_SURNAME ""
#endif
#ifndef TESSARO_KEEP_BRAND
#define TESSARO_KEEP_BRAND ""
#endif

namespace {

const wchar_t* const kKeepList[] = {
    L"Tessaro",
    L"Tessaro Easel",
    L"Tessaro Batcher",
    L"Tessaro Negora",
    L"Tessaro Gallery",
    L"Negora",
    L"TS5",
    L"" TESSARO_KEEP_COMPANY,
    L"" TESSARO_KEEP_FULL_NAME,
    L"" TESSARO_KEEP_SURNAME,
    L"" TESSARO_KEEP_BRAND,
};

LangTable g_table;

// Case folding of the whole 16-bit range, made once: the C runtime's towlower only knows ASCII on
// Windows, while the window manager's tables know every script.
wchar_t g_fold[65536];
bool g_fold_ready;

void prepare_fold() {
  if (g_fold_ready) return;
  for (unsigned i = 0; i < 65536; i++) g_fold[i] = static_cast<wchar_t>(i);
#ifdef _WIN32
  CharLowerBuffW(g_fold + 1, 65535);
#else
  for (unsigned i = 1; i < 65536; i++) g_fold[i] = static_cast<wchar_t>(towlower(static_cast<wint_t>(i)));
#endif
  g_fold_ready = true;
}

// A zero character trims as a blank does: a stray terminator at a line's end costs that line nothing.
bool is_blank(wchar_t c) { return c == L' ' || c == L'\r' || c == L'\n' || c == L'\t' || c == 0; }

// Phrases and codes are kept terminated, so one that holds a zero character would be read shorter
// than it is (a source "ab<0>cd" would translate "ab"): such a line is no pair.
bool holds_zero(const wchar_t* a, const wchar_t* b) { return wmemchr(a, 0, static_cast<size_t>(b - a)) != nullptr; }

// Trims the range [*a, *b) of blank, CR, LF and TAB (and of the extra character, when non-zero).
void trim_range(const wchar_t** a, const wchar_t** b, wchar_t extra) {
  while (*a < *b && (is_blank(**a) || (extra && **a == extra))) ++*a;
  while (*b > *a && (is_blank((*b)[-1]) || (extra && (*b)[-1] == extra))) --*b;
}

const wchar_t* find_in(const wchar_t* a, const wchar_t* b, const wchar_t* needle) {
  size_t n = wcslen(needle);
  for (; a + n <= b; ++a)
    if (wmemcmp(a, needle, n) == 0) return a;
  return nullptr;
}

// Step 5 of loading: the first "#CODE" line's value, kept when it has 2 to 7 characters.
void read_code(const wchar_t* text, const wchar_t* textEnd) {
  g_table.code[0] = 0;
  const wchar_t* at = find_in(text, textEnd, L"#CODE");
  if (!at) return;
  const wchar_t* end = at;
  while (end < textEnd && *end != L'\n' && end - at < 64) ++end;
  const wchar_t* eq = at;
  while (eq < end && *eq != L'=') ++eq;
  const wchar_t* a = eq;
  const wchar_t* b = end;
  trim_range(&a, &b, L'=');
  if (b - a >= 2 && b - a <= kLangMaxCode && !holds_zero(a, b)) {
    wmemcpy(g_table.code, a, b - a);
    g_table.code[b - a] = 0;
  }
}

// Moves a phrase down to the packing position and terminates it there. The packing position never
// passes the phrase's own start, so the move never overwrites text still to be read.
wchar_t* pack(wchar_t** write, const wchar_t* a, const wchar_t* b) {
  wchar_t* at = *write;
  size_t n = static_cast<size_t>(b - a);
  memmove(at, a, n * sizeof(wchar_t));
  at[n] = 0;
  *write = at + n + 1;
  return at;
}

// Step 7 of loading: the pairs between "#XLAT_BEGIN" and "#XLAT_END" (or the end of the text).
void read_pairs(wchar_t* text, const wchar_t* end, const wchar_t* begin) {
  const wchar_t* pos = wmemchr(begin, L'\n', static_cast<size_t>(end - begin));
  pos = pos ? pos + 1 : end;
  wchar_t* write = text;
  // A final line is read only when more than 3 characters remain from its start.
  while (end - pos > 3 && g_table.count < kLangMaxPairs) {
    const wchar_t* lf = wmemchr(pos, L'\n', end - pos);
    const wchar_t* a = pos;
    const wchar_t* b = lf ? lf : end;
    pos = lf ? lf + 1 : end;
    trim_range(&a, &b, 0);
    if (find_in(a, b, L"#XLAT_END")) break;
    // Split as a tokenizer with "=" as separator: leading separators are skipped, the source runs
    // to the next "=", the target is the next run without "=".
    while (a < b && *a == L'=') ++a;
    const wchar_t* srcA = a;
    while (a < b && *a != L'=') ++a;
    const wchar_t* srcB = a;
    if (a == b) continue;
    while (a < b && *a == L'=') ++a;
    const wchar_t* tgtA = a;
    while (a < b && *a != L'=') ++a;
    const wchar_t* tgtB = a;
    trim_range(&srcA, &srcB, 0);
    trim_range(&tgtA, &tgtB, 0);
    if (srcA == srcB || tgtA == tgtB) continue;
    if (holds_zero(srcA, srcB) || holds_zero(tgtA, tgtB)) continue;
    if (srcB - srcA > kLangMaxSide || tgtB - tgtA > kLangMaxSide) continue;
    int srcLen = static_cast<int>(srcB - srcA);
    g_table.sources[g_table.count] = pack(&write, srcA, srcB);
    g_table.targets[g_table.count] = pack(&write, tgtA, tgtB);
    g_table.count++;
    if (srcLen > g_table.maxSource) g_table.maxSource = srcLen;
    for (const wchar_t* c = srcA; c < srcB && !g_table.digitSources; ++c)
      g_table.digitSources = *c >= L'0' && *c <= L'9';
  }
}

// Chains of pairs per bucket in file order (built back to front, so each insert goes first).
bool build_index() {
  unsigned buckets = 64;
  while (buckets < 2u * static_cast<unsigned>(g_table.count)) buckets *= 2;
  size_t bytes = (buckets + static_cast<size_t>(g_table.count) + 1) * sizeof(int);
  int* block = static_cast<int*>(lang_MemAlloc(bytes));
  if (!block) return false;
  g_table.index = block;
  g_table.next = block + buckets;
  g_table.indexMask = buckets - 1;
  for (unsigned i = 0; i < buckets; i++) g_table.index[i] = -1;
  for (int i = g_table.count - 1; i >= 0; i--) {
    const wchar_t* s = g_table.sources[i];
    unsigned bucket = lang_Hash(s, static_cast<int>(wcslen(s))) & g_table.indexMask;
    g_table.next[i] = g_table.index[bucket];
    g_table.index[bucket] = i;
  }
  return true;
}

bool is_kept(const wchar_t* phrase, int len) {
  for (const wchar_t* entry : kKeepList) {
    if (!entry[0]) continue;
    if (wcslen(entry) == static_cast<size_t>(len) && wmemcmp(entry, phrase, len) == 0) return true;
  }
  return false;
}

bool equal_folded(const wchar_t* a, const wchar_t* b, int len) {
  for (int i = 0; i < len; i++)
    if (a[i] != b[i] && lang_Lower(a[i]) != lang_Lower(b[i])) return false;
  return true;
}

}  // namespace

void* lang_MemAlloc(size_t bytes) {
#ifdef _WIN32
  return GlobalAlloc(GPTR, bytes);
#else
  return calloc(1, bytes);
#endif
}

void lang_MemFree(void* block) {
  if (!block) return;
#ifdef _WIN32
  GlobalFree(block);
#else
  free(block);
#endif
}

const LangTable* lang_Table() { return g_table.text ? &g_table : nullptr; }

int lang_IsLoaded() { return g_table.text ? 1 : 0; }

void lang_Unload() {
  lang_MemFree(g_table.path);
  lang_MemFree(g_table.sources);
  lang_MemFree(g_table.targets);
  lang_MemFree(g_table.text);
  lang_MemFree(g_table.index);
  g_table = LangTable{};
}

int lang_Install(const wchar_t* path, wchar_t* text, size_t lenChars) {
  lang_Unload();
  if (!text) return 0;
  prepare_fold();
  if (!path) path = L"";
  size_t pathLen = wcslen(path);
  g_table.text = text;
  g_table.path = static_cast<wchar_t*>(lang_MemAlloc((pathLen + 1) * sizeof(wchar_t)));
  g_table.sources = static_cast<wchar_t**>(lang_MemAlloc(kLangPairSlots * sizeof(wchar_t*)));
  g_table.targets = static_cast<wchar_t**>(lang_MemAlloc(kLangPairSlots * sizeof(wchar_t*)));
  if (!g_table.path || !g_table.sources || !g_table.targets) {
    lang_Unload();
    return 0;
  }
  wmemcpy(g_table.path, path, pathLen + 1);
  // The length bounds the text, not its first zero character: pairs after one are still read.
  const wchar_t* end = text + lenChars;
  read_code(text, end);
  const wchar_t* begin = find_in(text, end, L"#XLAT_BEGIN");
  if (!begin) {
    lang_Unload();
    return 0;
  }
  read_pairs(text, end, begin);
  if (!build_index()) {
    lang_Unload();
    return 0;
  }
  return 1;
}

unsigned lang_HashStep(unsigned hash, wchar_t c) { return (hash ^ static_cast<unsigned>(lang_Lower(c))) * 16777619u; }

unsigned lang_Hash(const wchar_t* text, int len) {
  unsigned h = kLangHashSeed;
  for (int i = 0; i < len; i++) h = lang_HashStep(h, text[i]);
  return h;
}

int lang_Lookup(const wchar_t* phrase, int len, bool ignoreCase, wchar_t* target, const unsigned* hash) {
  if (!g_table.text || !phrase || len <= 0 || len > g_table.maxSource) return 0;
  unsigned bucket = (hash ? *hash : lang_Hash(phrase, len)) & g_table.indexMask;
  for (int i = g_table.index[bucket]; i >= 0; i = g_table.next[i]) {
    const wchar_t* s = g_table.sources[i];
    if (lang_Lower(s[0]) != lang_Lower(phrase[0])) continue;
    bool same = ignoreCase ? equal_folded(s, phrase, len) : wmemcmp(s, phrase, len) == 0;
    // Equal over len characters, and the source ends there (its terminator is not a phrase character
    // a match could have used, since phrases never hold a terminator).
    if (!same || wcsnlen(s, len + 1) != static_cast<size_t>(len)) continue;
    size_t n = wcsnlen(g_table.targets[i], kLangMaxSide);
    wmemcpy(target, g_table.targets[i], n);
    target[n] = 0;
    return 1;
  }
  return 0;
}

int lang_TranslateWord(const wchar_t* phrase, int len, bool ignoreCase, wchar_t* out, const unsigned* hash) {
  if (!phrase || len <= 0) return 0;
  if (is_kept(phrase, len)) {
    wmemcpy(out, phrase, len);
    out[len] = 0;
    return 1;
  }
  if (!lang_Lookup(phrase, len, ignoreCase, out, hash)) return 0;
  if (!ignoreCase) return 1;
  // Capitals follow the phrase unless the target brings its own.
  for (const wchar_t* t = out; *t; ++t)
    if (iswupper(*t)) return 1;
  if (!iswupper(phrase[0])) return 1;
  bool laterLower = false;
  for (int i = 1; i < len && !laterLower; i++) laterLower = iswlower(phrase[i]) != 0;
  if (laterLower) {
    out[0] = lang_Upper(out[0]);
  } else {
    for (wchar_t* t = out; *t; ++t) *t = lang_Upper(*t);
  }
  return 1;
}

int lang_LongestPhrase() {
  int longest = g_table.maxSource;
  for (const wchar_t* entry : kKeepList) {
    int n = static_cast<int>(wcslen(entry));
    if (n > longest) longest = n;
  }
  return longest;
}

bool lang_IsLetter(wchar_t c) { return c != 0 && iswalpha(static_cast<wint_t>(c)) != 0; }

wchar_t lang_Lower(wchar_t c) {
  if (!g_fold_ready) prepare_fold();
#if WCHAR_MAX > 0xFFFF
  // Host wide characters reach beyond the table.
  if (static_cast<unsigned long>(c) > 0xFFFFu) return static_cast<wchar_t>(towlower(static_cast<wint_t>(c)));
#endif
  return g_fold[static_cast<unsigned>(c) & 0xFFFFu];
}

wchar_t lang_Upper(wchar_t c) {
#ifdef _WIN32
  return static_cast<wchar_t>(
      reinterpret_cast<ULONG_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(c)))));
#else
  return static_cast<wchar_t>(towupper(static_cast<wint_t>(c)));
#endif
}
