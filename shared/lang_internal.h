// Inside of the language module: the translation table and the steps of phrase translation. Only the
// language module and its tests include this header. Everything declared here is free of Windows
// types, so the table and the translation steps also build (and are tested) on the host.
#pragma once

#include <cstddef>

constexpr int kLangMaxPairs = 32768;  // pairs kept from one file; later lines are ignored
constexpr int kLangPairSlots = kLangMaxPairs + 20;
constexpr int kLangMaxSide = 4095;       // longest source or target phrase, in characters
constexpr int kLangTextChars = 4096;     // translated interface texts, terminator included
constexpr int kLangSegmentChars = 4094;  // longest segment translated in one piece
constexpr int kLangMaxCode = 7;          // language code: 2 to 7 characters, else empty
constexpr int kLangMaxMasked = 1024;     // numbers masked in one segment

// The process-wide translation table. It counts as loaded while text is non-null. sources and
// targets are parallel, null-terminated arrays of pointers into text, in file order.
struct LangTable {
  wchar_t* path;                   // the language file's path
  wchar_t code[kLangMaxCode + 1];  // "#CODE" value, empty when missing or of a bad length
  wchar_t** sources;
  wchar_t** targets;
  wchar_t* text;       // the file's text; the phrases are packed into it
  int count;           // pairs stored
  int maxSource;       // longest source phrase, in characters
  bool digitSources;   // some source holds a digit (numbers can matter to a lookup)
  int* index;          // hash buckets over the case-folded sources (first pair of each chain)
  int* next;           // next pair with the same bucket, in file order; -1 ends a chain
  unsigned indexMask;  // bucket count - 1
};

// Memory of the module: the Windows global heap (zero-filled) in the programs, the C heap on the host.
void* lang_MemAlloc(size_t bytes);
void lang_MemFree(void* block);

// The table as loaded; read-only for callers. Null when no table is loaded.
const LangTable* lang_Table();

// Makes a table of a language file's text of lenChars characters (steps after reading the file):
// takes ownership of text (allocated with lang_MemAlloc, terminated after lenChars) whatever the
// result, copies path. Unloads any older table first. A zero character inside the text ends nothing:
// it trims as a blank at the ends of a line, and a line that holds one within a phrase is skipped.
// Returns 1 when loaded; 0 when the text has no "#XLAT_BEGIN" or memory ran out (nothing loaded).
int lang_Install(const wchar_t* path, wchar_t* text, size_t lenChars);

// Windows only: loads the table from a language file (steps after language.bin has named it).
// Returns 1 when loaded; on failure no table is left.
int lang_LoadFile(const wchar_t* path);

// The target of the first pair (file order) whose source equals phrase[0..len), exactly or without
// regard to case. Copies at most kLangMaxSide characters and a terminator into target (capacity
// kLangMaxSide + 1). Returns 1 when found; an empty phrase never matches.
// hash, when given, is lang_Hash of the phrase (the phrase step computes the hashes of all its
// candidates in one pass).
int lang_Lookup(const wchar_t* phrase, int len, bool ignoreCase, wchar_t* target, const unsigned* hash = nullptr);

// One candidate phrase: the keep list first (returned unchanged), then the table; an ignore-case match
// adapts the target's capitals to the phrase. Writes into out (capacity kLangMaxSide + 1).
// Returns 1 when the phrase is known.
int lang_TranslateWord(const wchar_t* phrase, int len, bool ignoreCase, wchar_t* out, const unsigned* hash = nullptr);

// The hash of the index over case-folded text, extendable one character at a time:
// lang_Hash(text, n) == lang_HashStep(lang_Hash(text, n - 1), text[n - 1]), lang_Hash(text, 0) == kLangHashSeed.
constexpr unsigned kLangHashSeed = 2166136261u;
unsigned lang_HashStep(unsigned hash, wchar_t c);
unsigned lang_Hash(const wchar_t* text, int len);

// The longest phrase that can be known: the longest source or keep-list entry. Longer candidates are
// cut without a lookup.
int lang_LongestPhrase();

// Bounded output of the translation steps: appends are cut at the capacity (terminator included);
// `cut` records that something did not fit.
struct LangOut {
  wchar_t* buf;
  int cap;
  int len;
  bool cut;
};
void lang_OutInit(LangOut* out, wchar_t* buf, int capacity);
void lang_OutAppend(LangOut* out, const wchar_t* text, int len);

// Longest known phrase at each position, cut only at delimiters. `known` (may be null) receives the
// number of characters covered by known phrases. Returns 0 only when working memory is missing.
int lang_TranslatePhrase(const wchar_t* text, int len, LangOut* out, int* known);

// The same with the numbers of the text masked by placeholders 10, 11, ... before the lookups and put
// back afterwards, so that one pair serves every number.
int lang_TranslatePhraseMasked(const wchar_t* text, int len, LangOut* out, int* known);

// One segment: copied when it has no letter, else translated (see lang_text.cpp for the choice
// between the plain and the masked form).
int lang_TranslateSegment(const wchar_t* text, int len, LangOut* out);

// A text split into segments at ". ", CR, LF, TAB and every kLangSegmentChars characters, each
// translated on its own; the blanks between segments are copied.
int lang_TranslateText(const wchar_t* text, int len, LangOut* out);

// Character classes of translation: letters by the wide-character classification, delimiters as
// listed in lang_text.cpp; case folding that knows the letters beyond ASCII.
bool lang_IsLetter(wchar_t c);
bool lang_IsDelimiter(wchar_t c);
wchar_t lang_Lower(wchar_t c);
wchar_t lang_Upper(wchar_t c);
