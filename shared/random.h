// Random bytes and names from the system's generator, for names that another account must not be
// able to guess and plant first (temporary files and folders).
#pragma once

#include <cstddef>

// Fills bytes with size random bytes. False when the system gave none.
bool random_Bytes(void* bytes, size_t size);

// prefix followed by 16 random hexadecimal digits and suffix, into dst of capacity characters. False,
// with dst empty, when it does not fit or no random bytes were given.
bool random_Name(wchar_t* dst, size_t capacity, const wchar_t* prefix, const wchar_t* suffix);
