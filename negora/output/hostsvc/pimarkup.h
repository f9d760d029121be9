// The mark-up text operations that the plug-in host offers its plug-ins (the mark-up table's slots
// other than the EXIF conversions). Pure code. A mark-up text is 8-bit: entries of a key, "=", a value
// and ";", separated by CR LF.
//
// A key is found by a case-insensitive substring search for the key followed by "=", then for the
// key followed by a blank, then by a tab. Its value starts after the next "=" of the same entry and
// runs up to ";", NUL, CR or LF; a key found without an "=" before the end of its entry counts as
// absent. Substring search means "bpp" also finds "image.bpp".
//
// Operations with a size write into the caller's buffer of size bytes: they never read or write past
// it, treat a text without a NUL inside it as its first size - 1 characters, and leave at most
// size - 1 characters and a NUL. The others read a NUL-terminated text. Null arguments, empty keys
// and sizes below 1 give 0 with nothing changed.
#pragma once

#include <cstdint>

// Trims blanks, tabs, CR and LF from both ends of the text; when it is not empty, adds CR LF and the
// trimmed fragment, otherwise takes the fragment; trims again. 1 when done.
int32_t pimarkup_Append(char* markup, int32_t size, const char* fragment);

// The value of key into value (at most size - 1 characters and a NUL, possibly empty). 1 when the key
// was found, 0 otherwise (value untouched).
int32_t pimarkup_GetTag(const char* markup, const char* key, char* value, int32_t size);

// Replaces the value of key, up to and including its ";", with value and ";", keeping the rest of the
// text; a key without "=" in its entry gives 0. An absent key is added as CR LF key=value; after the
// text with its trailing CR and LF removed. 1 when done.
int32_t pimarkup_SetTag(char* markup, int32_t size, const char* key, const char* value);

// The integer of "image.bpp" read from its value's first digit on, 0 when the key is absent or has
// no digit. 1 when stored.
int32_t pimarkup_BppGet(const char* markup, int32_t* bpp);
// Sets "image.bpp" to the decimal bpp.
int32_t pimarkup_BppSet(char* markup, int32_t size, int32_t bpp);

// Pixels per inch from "image.ppi", else "image.ppcm" times 2.54, else "image.dpi": the first number
// (made of "1234567890.eE-+") is x, the next y; a y below 1 is taken equal to x. 0 when none of the
// keys is present or x is below 1 (x and y untouched).
int32_t pimarkup_PpiGet(const char* markup, double* x, double* y);
// Sets "image.ppi" to "x,y", each rounded to the nearest integer.
int32_t pimarkup_PpiSet(char* markup, int32_t size, double x, double y);

// The two integers (made of "1234567890-") of "image.hotspot", 0 for a missing one. 1 when the key
// exists.
int32_t pimarkup_HotspotGet(const char* markup, int32_t* x, int32_t* y);
// Sets "image.hotspot" to "x,y".
int32_t pimarkup_HotspotSet(char* markup, int32_t size, int32_t x, int32_t y);
