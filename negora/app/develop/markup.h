// The mark-up text that describes a developed photo (camera make and model, artist, dates, exposure,
// aperture, ISO, focal length) and the metadata block that carries it, plus the bounded fraction
// that writes the exposure time. Pure code.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kMarkupChars = 3072;  // at most 3071 characters and the terminating zero
constexpr uint32_t kMetadataSpareBytes = 1040;

// The camera metadata the text is made of, as the decoder reports it.
struct MarkupFields {
  // The three strings are written with ";", CR, LF and "=" as blanks and trimmed of blanks and tabs
  // at both ends, so that none of them can end its line or set another key.
  const char* make;
  const char* model;
  const char* artist;
  int64_t timestamp;  // seconds since 1970, written as local time
  float shutter;      // seconds
  float aperture;
  float iso_speed;
  float focal_len;
};

// Best fraction numerator/denominator of value with the denominator bounded by limit (continued
// fractions with the semiconvergent step). 1 with the pair, 0 when none could be formed (outputs
// untouched).
int app_Fraction(double value, int limit, int* numerator, int* denominator);

// Writes the mark-up text (lines ending in CR LF) into dst (kMarkupChars bytes); returns its length.
size_t app_BuildMarkup(const MarkupFields* fields, char* dst);

// Bytes of a metadata block for a mark-up text of text_length characters: the entry data (text and
// its zero) plus 1040 spare bytes.
uint32_t app_MetadataBytes(size_t text_length);
// Fills a zero-filled block of app_MetadataBytes(strlen(text)) bytes: the "META" header (version 0,
// size = 8 + data size) and one mark-up entry holding the text with its zero.
void app_FillMetadata(uint8_t* block, const char* text);

// The mark-up entry of a metadata block of block_size bytes as wide text, the way the mark-up
// window shows and edits it (Windows builds).
constexpr int kMarkupEditChars = 32768;
// Converts the entry's UTF-8 (bytes taken one for one when it is not UTF-8) into dst of `capacity`
// characters, zero-filled first. 1 with the text; 0 when there is no block or no entry (dst untouched).
int app_MarkupToWide(const uint8_t* block, uint32_t block_size, wchar_t* dst, int capacity);
// Writes text into the entry as UTF-8 with its terminating zero, zero-filling the rest; the entry's
// size stays. Text that does not fit is cut after the last whole character that fits with the zero,
// and *dropped (when not null) receives the number of characters left out (a surrogate pair counts
// as one; a lone surrogate is written as U+FFFD). 1 written; 0 when there is no block or no entry
// (nothing changes, *dropped is 0).
int app_MarkupFromWide(uint8_t* block, uint32_t block_size, const wchar_t* text, int* dropped);
