// Translation of texts through the table: a text is cut into segments (sentences, lines, tabbed
// columns), each segment is translated phrase by phrase, and at each position the longest known
// phrase wins, where a phrase may only end just before a delimiter. What is not known is kept.
//
// Numbers: a segment that holds numbers is also translated with its numbers masked by placeholders
// (10, 11, ...), so that one pair such as "file 10 of 11" serves every pair of numbers. The masked
// form is used only when the table has pairs with digits at all and the masked form covers more of
// the segment with known phrases than the plain one; so a pair that names a number literally
// ("H/3") keeps working, and tables without numbers never pay for the second pass.
#include "shared/lang_internal.h"
#include "shared/lang.h"

#include <cwchar>
#include <cwctype>

namespace {

bool is_blank(wchar_t c) { return c == L' ' || c == L'\r' || c == L'\n' || c == L'\t'; }

bool is_digit(wchar_t c) { return c >= L'0' && c <= L'9'; }

bool is_number_char(wchar_t c) { return is_digit(c) || c == L'.' || c == L'e' || c == L'+' || c == L'-'; }

bool has_letter(const wchar_t* text, int len) {
  for (int i = 0; i < len; i++)
    if (lang_IsLetter(text[i])) return true;
  return false;
}

// A masked number starts with a digit, or with "-" and a digit, not right after a letter or digit.
bool number_starts_at(const wchar_t* text, int len, int i) {
  if (i > 0 && (lang_IsLetter(text[i - 1]) || is_digit(text[i - 1]))) return false;
  if (is_digit(text[i])) return true;
  return text[i] == L'-' && i + 1 < len && is_digit(text[i + 1]);
}

bool has_number(const wchar_t* text, int len) {
  for (int i = 0; i < len; i++)
    if (number_starts_at(text, len, i)) return true;
  return false;
}

void append_number(LangOut* out, int value) {
  wchar_t digits[16];
  int n = swprintf(digits, 16, L"%d", value);
  lang_OutAppend(out, digits, n);
}

struct MaskedRun {
  int start;
  int len;
};

}  // namespace

void lang_OutInit(LangOut* out, wchar_t* buf, int capacity) {
  out->buf = buf;
  out->cap = capacity;
  out->len = 0;
  out->cut = false;
  if (capacity > 0) buf[0] = 0;
}

void lang_OutAppend(LangOut* out, const wchar_t* text, int len) {
  if (len <= 0 || out->cap <= 0) return;
  int room = out->cap - 1 - out->len;
  if (len > room) {
    len = room;
    out->cut = true;
  }
  if (len > 0) wmemcpy(out->buf + out->len, text, len);
  out->len += len;
  out->buf[out->len] = 0;
}

bool lang_IsDelimiter(wchar_t c) {
  switch (c) {
    case L' ':
    case L'.':
    case L',':
    case L':':
    case L';':
    case L'|':
    case L'*':
    case L'?':
    case L'!':
    case L'=':
    case L'-':
    case L'(':
    case L')':
    case L'<':
    case L'>':
    case L'{':
    case L'}':
    case L'[':
    case L']':
    case L'&':
    case L'^':
    case L'/':
    case L'\\':
    case L'\r':
    case L'\n':
    case L'\t':
      return true;
    default:
      return false;
  }
}

int lang_TranslatePhrase(const wchar_t* text, int len, LangOut* out, int* known) {
  if (known) *known = 0;
  int longest = lang_LongestPhrase();
  if (longest > kLangMaxSide) longest = kLangMaxSide;
  // One block: the translated word, and the hashes of every prefix of the current candidate.
  size_t wordBytes = (kLangMaxSide + 1) * sizeof(wchar_t);
  void* block = lang_MemAlloc(wordBytes + (kLangMaxSide + 1) * sizeof(unsigned));
  if (!block) return 0;
  wchar_t* word = static_cast<wchar_t*>(block);
  unsigned* hashes = reinterpret_cast<unsigned*>(static_cast<char*>(block) + wordBytes);
  int pos = 0;
  while (pos < len && !out->cut) {
    int start = pos;
    while (pos < len && !lang_IsLetter(text[pos])) pos++;
    lang_OutAppend(out, text + start, pos - start);
    if (pos == len) break;
    // Candidates from the whole rest down to the first word, each ending just before a delimiter;
    // those longer than any known phrase are passed over without a lookup.
    int cand = len - pos;
    if (cand > longest) {
      int d = pos + longest;
      while (d > pos && !lang_IsDelimiter(text[d])) d--;
      cand = d - pos;
    }
    hashes[0] = kLangHashSeed;
    for (int k = 0; k < cand; k++) hashes[k + 1] = lang_HashStep(hashes[k], text[pos + k]);
    for (;;) {
      if (cand > 0 && (lang_TranslateWord(text + pos, cand, false, word, &hashes[cand]) ||
                       lang_TranslateWord(text + pos, cand, true, word, &hashes[cand]))) {
        lang_OutAppend(out, word, static_cast<int>(wcslen(word)));
        if (known) *known += cand;
        pos += cand;
        break;
      }
      int d = pos + cand - 1;
      while (d > pos && !lang_IsDelimiter(text[d])) d--;
      if (d <= pos) {
        // No delimiter left: the first word is unknown. (cand is 0 when even the first word is
        // longer than any known phrase; it then runs to the next delimiter.)
        int end = pos + cand;
        if (cand == 0) {
          end = pos + 1;
          while (end < len && !lang_IsDelimiter(text[end])) end++;
        }
        lang_OutAppend(out, text + pos, end - pos);
        pos = end;
        break;
      }
      cand = d - pos;
    }
  }
  lang_MemFree(block);
  return 1;
}

int lang_TranslatePhraseMasked(const wchar_t* text, int len, LangOut* out, int* known) {
  if (known) *known = 0;
  // Each number grows by at most 3 characters ("1" becomes at most "1033"), and a number takes at
  // least 2 characters of the text unless it is the last one.
  int maskedCap = len * 3 + 16;
  int workCap = kLangTextChars * 2;
  wchar_t* masked = static_cast<wchar_t*>(lang_MemAlloc(maskedCap * sizeof(wchar_t)));
  wchar_t* work = static_cast<wchar_t*>(lang_MemAlloc(workCap * sizeof(wchar_t)));
  MaskedRun* runs = static_cast<MaskedRun*>(lang_MemAlloc(kLangMaxMasked * sizeof(MaskedRun)));
  int ok = 0;
  if (masked && work && runs) {
    LangOut m;
    lang_OutInit(&m, masked, maskedCap);
    int count = 0;
    for (int i = 0; i < len;) {
      if (count < kLangMaxMasked && number_starts_at(text, len, i)) {
        int j = i + 1;
        while (j < len && is_number_char(text[j])) j++;
        runs[count] = MaskedRun{i, j - i};
        append_number(&m, 10 + count);
        count++;
        i = j;
      } else {
        lang_OutAppend(&m, text + i, 1);
        i++;
      }
    }
    LangOut w;
    lang_OutInit(&w, work, workCap);
    if (lang_TranslatePhrase(masked, m.len, &w, known)) {
      // Put the numbers back: a run of digits that does not follow a letter or digit and names a
      // placeholder becomes the masked number's own text, wherever the target put it.
      for (int i = 0; i < w.len;) {
        bool standalone = i == 0 || !(lang_IsLetter(work[i - 1]) || is_digit(work[i - 1]));
        if (is_digit(work[i]) && standalone) {
          int j = i;
          while (j < w.len && is_digit(work[j])) j++;
          int value = -1;
          if (j - i <= 4) {
            value = 0;
            for (int k = i; k < j; k++) value = value * 10 + (work[k] - L'0');
          }
          if (value >= 10 && value < 10 + count) {
            const MaskedRun& r = runs[value - 10];
            lang_OutAppend(out, text + r.start, r.len);
          } else {
            lang_OutAppend(out, work + i, j - i);
          }
          i = j;
        } else {
          lang_OutAppend(out, work + i, 1);
          i++;
        }
      }
      ok = 1;
    }
  }
  lang_MemFree(runs);
  lang_MemFree(work);
  lang_MemFree(masked);
  return ok;
}

int lang_TranslateSegment(const wchar_t* text, int len, LangOut* out) {
  if (!has_letter(text, len)) {
    lang_OutAppend(out, text, len);
    return 1;
  }
  const LangTable* table = lang_Table();
  bool numbers = table && table->digitSources && has_number(text, len);
  if (!numbers) {
    int start = out->len;
    if (lang_TranslatePhrase(text, len, out, nullptr)) return 1;
    out->len = start;
    out->buf[start] = 0;
    return lang_TranslatePhraseMasked(text, len, out, nullptr);
  }
  // Both forms into working buffers; the masked one wins only when it knows more of the segment.
  int cap = kLangTextChars * 2;
  wchar_t* plain = static_cast<wchar_t*>(lang_MemAlloc(cap * sizeof(wchar_t)));
  wchar_t* masked = static_cast<wchar_t*>(lang_MemAlloc(cap * sizeof(wchar_t)));
  int ok = 0;
  if (plain && masked) {
    LangOut p, m;
    lang_OutInit(&p, plain, cap);
    lang_OutInit(&m, masked, cap);
    int knownPlain = 0, knownMasked = 0;
    int okPlain = lang_TranslatePhrase(text, len, &p, &knownPlain);
    int okMasked = lang_TranslatePhraseMasked(text, len, &m, &knownMasked);
    if (okMasked && (!okPlain || knownMasked > knownPlain)) {
      lang_OutAppend(out, m.buf, m.len);
      ok = 1;
    } else if (okPlain) {
      lang_OutAppend(out, p.buf, p.len);
      ok = 1;
    }
  }
  lang_MemFree(masked);
  lang_MemFree(plain);
  return ok;
}

int lang_TranslateText(const wchar_t* text, int len, LangOut* out) {
  int pos = 0;
  // Once the output is full, the rest could not show anyway.
  while (pos < len && !out->cut) {
    int end = pos;
    int limit = len - pos > kLangSegmentChars ? pos + kLangSegmentChars : len;
    while (end < limit) {
      wchar_t c = text[end];
      if (c == L'\r' || c == L'\n' || c == L'\t') break;
      end++;
      if (c == L'.' && end < len && text[end] == L' ') break;
    }
    if (end > pos) {
      int start = out->len;
      if (!lang_TranslateSegment(text + pos, end - pos, out)) {
        // A segment that cannot be translated is kept as it is.
        out->len = start;
        out->buf[start] = 0;
        lang_OutAppend(out, text + pos, end - pos);
      }
    }
    int gap = end;
    while (end < len && is_blank(text[end])) end++;
    lang_OutAppend(out, text + gap, end - gap);
    pos = end;
  }
  return 1;
}

// Copies at most kLangDestChars - 1 characters and a terminator; src may be dst itself.
static void copy_cut(wchar_t* dst, const wchar_t* src, int n) {
  if (n > kLangDestChars - 1) n = kLangDestChars - 1;
  wmemmove(dst, src, n);
  dst[n] = 0;
}

int lang_Translate(wchar_t* dst, const wchar_t* src) {
  if (!dst) return 0;
  if (!src) src = L"";
  int n = static_cast<int>(wcslen(src));
  if (!lang_IsLoaded()) {
    copy_cut(dst, src, n);
    return 0;
  }
  int first = 0;
  while (first < n && !lang_IsLetter(src[first])) first++;
  int last = n - 1;
  while (last >= first && !lang_IsLetter(src[last])) last--;
  if (first >= n || first == n - 1) {
    copy_cut(dst, src, n);
    return 1;
  }
  // Translated into a working buffer first, so that a failure leaves the plain copy, not a mix, and
  // a caller may translate a buffer in place.
  wchar_t* work = static_cast<wchar_t*>(lang_MemAlloc(kLangDestChars * sizeof(wchar_t)));
  if (!work) {
    copy_cut(dst, src, n);
    return 1;
  }
  LangOut w;
  lang_OutInit(&w, work, kLangDestChars);
  lang_OutAppend(&w, src, first);
  int ok = lang_TranslateText(src + first, last - first + 1, &w);
  lang_OutAppend(&w, src + last + 1, n - last - 1);
  if (ok) {
    copy_cut(dst, work, w.len);
  } else {
    copy_cut(dst, src, n);
  }
  lang_MemFree(work);
  return 1;
}
