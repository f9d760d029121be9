// Text files and text encodings: reading a file of any of the suite's encodings into UTF-16,
// writing UTF-16 text back as UTF-8 or UTF-16LE, and bounded conversions between 8-bit and wide text.
// Buffers returned by text_ReadFile and text_Decode come from the Windows global heap (GlobalAlloc,
// zero-filled); the caller frees them with GlobalFree.
#pragma once

#include <cstddef>

// The whole file decoded and with every line break made CR LF; null when the file cannot be opened
// or read completely. The caller frees the text with GlobalFree. A zero character in the file is a
// character of the text like any other: lenChars (may be null) receives the length, and only a
// caller that passes null accepts that the terminator ends the text at the first one.
wchar_t* text_ReadFile(const wchar_t* path, size_t* lenChars);

// Writes the text (no terminator) as UTF-8 without byte-order mark when every character is below
// U+0100, else as FF FE and UTF-16LE. Creates or truncates the file. True when every byte was written.
bool text_WriteFile(const wchar_t* path, const wchar_t* text);

// The bytes text_WriteFile writes for the text, into a block the caller frees with GlobalFree (never
// empty: an empty text gives a block of one unused byte), with their count in size. Null when memory
// runs out or the text is too long.
void* text_Encode(const wchar_t* text, size_t* size);

// Decodes raw file bytes by their byte-order mark or, without one, by counting zero bytes. Always
// gives a terminated text (empty for empty input) unless memory runs out; lenChars (may be null)
// receives its length, which counts the zero characters the bytes decode to. The caller frees the
// text with GlobalFree.
wchar_t* text_Decode(const unsigned char* bytes, size_t size, size_t* lenChars);

// UTF-8 (text_Utf8ToWide) or system code page (text_AnsiToWide) to wide text. With no destination or
// zero capacity: the characters needed including the terminator. Otherwise the converted count
// including the terminator; when the conversion fails, each byte becomes the character of the same
// value (at most capacity - 1 plus terminator) and the result is ~(number copied), which is negative.
int text_Utf8ToWide(wchar_t* dst, int capacity, const char* text);
int text_AnsiToWide(wchar_t* dst, int capacity, const char* text);

// Wide text to UTF-8 with the same rules; the fallback keeps the low byte of each character.
int text_WideToUtf8(char* dst, int capacity, const wchar_t* text);

// Makes every line break CR LF in place (a lone CR stays). Null, with the text unchanged, when the
// result would not fit the capacity (in characters, terminator included).
wchar_t* text_NormaliseLineBreaks(wchar_t* text, size_t capacity);
