// Small in-place string helpers for wide (and one for narrow) texts.
#pragma once

#include <cstddef>

// Removes leading and trailing characters of the set, in place; returns text.
wchar_t* str_Trim(wchar_t* text, const wchar_t* set);

// Removes leading and trailing blank, TAB, CR and LF of an 8-bit text, in place; returns text.
char* str_TrimA(char* text);

// First occurrence of part in text without regard to case. Null for an empty (or null) text; an
// empty part gives the text's start.
const wchar_t* str_FindNoCase(const wchar_t* text, const wchar_t* part);

// Copies src into dst of capacity characters. False, with dst empty, when src does not fit with its
// terminator: a cut path would name another file. A null src copies as an empty text.
bool str_Copy(wchar_t* dst, size_t capacity, const wchar_t* src);
// Appends src to the text in dst (capacity characters). False, with dst unchanged, when the whole
// result does not fit.
bool str_Append(wchar_t* dst, size_t capacity, const wchar_t* src);
// The same into a character array, whose capacity is its size.
template <size_t N>
bool str_Copy(wchar_t (&dst)[N], const wchar_t* src) {
  return str_Copy(dst, N, src);
}
template <size_t N>
bool str_Append(wchar_t (&dst)[N], const wchar_t* src) {
  return str_Append(dst, N, src);
}

// Copies src to dst (capacity in characters) with every occurrence of oldText replaced by newText,
// left to right, never rescanning replaced text. When the result would not fit, dst holds the first
// capacity - 1 characters and the result is null.
wchar_t* str_ReplaceAll(wchar_t* dst, size_t capacity, const wchar_t* src, const wchar_t* oldText,
                        const wchar_t* newText);
