// EXIF blocks from and to mark-up text. Building works in a fixed local buffer (every value is
// bounded, so the largest block is known) and copies out only when the caller's buffer holds it all.
// Reading treats the block as hostile: every read goes through one bounds check on 64-bit offsets,
// an IFD holds at most kMaxEntries entries, chains are followed a few steps and an IFD seen before
// ends them. Mark-up keys are found and set with the host's mark-up rules (pimarkup_GetTag/SetTag).
#include "negora/core/core_exif.h"

#include <cstdio>
#include <cstring>

#include "negora/output/hostsvc/pimarkup.h"

static const uint8_t kExifPrefix[6] = {'E', 'x', 'i', 'f', 0, 0};

// Mark-up keys.
static const char kKeyMake[] = "exif.make";
static const char kKeyModel[] = "exif.model";
static const char kKeyArtist[] = "exif.artist";
static const char kKeyDateTime[] = "exif.date_time";
static const char kKeyDateOriginal[] = "exif.date_time_original";
static const char kKeyDateDigitized[] = "exif.date_time_digitized";
static const char kKeyExposure[] = "exif.exposure_time";
static const char kKeyAperture[] = "exif.aperture";
static const char kKeyIso[] = "exif.ISO_speed";
static const char kKeyFocal[] = "exif.focal_length";
static const char kKeyColorSpace[] = "exif.color_space";

// Tags.
constexpr uint16_t kTagMake = 0x010F;
constexpr uint16_t kTagModel = 0x0110;
constexpr uint16_t kTagOrientation = 0x0112;
constexpr uint16_t kTagDateTime = 0x0132;
constexpr uint16_t kTagArtist = 0x013B;
constexpr uint16_t kTagExifIfd = 0x8769;
constexpr uint16_t kTagExposure = 0x829A;
constexpr uint16_t kTagFNumber = 0x829D;
constexpr uint16_t kTagIso = 0x8827;
constexpr uint16_t kTagSensitivityType = 0x8830;
constexpr uint16_t kTagIsoSpeed = 0x8833;
constexpr uint16_t kTagExifVersion = 0x9000;
constexpr uint16_t kTagDateOriginal = 0x9003;
constexpr uint16_t kTagDateDigitized = 0x9004;
constexpr uint16_t kTagFocal = 0x920A;
constexpr uint16_t kTagColorSpace = 0xA001;

// Value types.
constexpr uint16_t kTypeAscii = 2;
constexpr uint16_t kTypeShort = 3;
constexpr uint16_t kTypeLong = 4;
constexpr uint16_t kTypeRational = 5;
constexpr uint16_t kTypeUndefined = 7;

// An ASCII value from the mark-up keeps at most this many characters with its NUL.
constexpr uint32_t kAsciiChars = 1024;
constexpr int kAsciiTags = 6;  // make, model, artist and the three dates
constexpr int kIfd0Max = 6;
constexpr int kExifIfdMax = 10;
constexpr uint32_t kTiffHeaderBytes = 8;
constexpr uint32_t kEntryBytes = 12;
// IFD0's and the Exif IFD's tables, the ASCII values (each padded to a word) and three rationals.
constexpr uint32_t kMaxTiffBytes = kTiffHeaderBytes + (2 + kIfd0Max * kEntryBytes + 4) +
                                   (2 + kExifIfdMax * kEntryBytes + 4) + kAsciiTags * (kAsciiChars + 1) + 3 * 8;

// ISOSpeedRatings is a SHORT: from this value on it holds only this mark, and ISOSpeed (a LONG) holds
// the value, with SensitivityType saying which tag that is.
constexpr uint32_t kIsoMark = 65535;
constexpr uint32_t kSensitivityIsoSpeed = 3;
// The largest power of ten an exponent may give: 10^19 still fits 64 bits.
constexpr int kMaxExponent = 19;

// Reading limits for outside blocks.
constexpr uint16_t kMaxEntries = 256;
constexpr int kMaxChainSteps = 4;
constexpr int kMaxIfds = 8;
constexpr size_t kValueChars = kAsciiChars;  // mark-up values written from a block, with their NUL

// One entry of an IFD being built: small values in value[] (little-endian), ASCII values in text.
struct BuildEntry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  uint8_t value[8];
  const char* text;
};

struct BuildIfd {
  BuildEntry entries[kExifIfdMax];
  int n;
};

// The mark-up's values, read once.
struct MarkupValues {
  char make[kAsciiChars];
  char model[kAsciiChars];
  char artist[kAsciiChars];
  char date_time[kAsciiChars];
  char date_original[kAsciiChars];
  char date_digitized[kAsciiChars];
};

// An outside block: the TIFF structure's bytes and its byte order.
struct Reader {
  const uint8_t* p;
  uint64_t size;
  bool big;
};

// The IFDs met so far while reading, so that a chain pointing back is refused.
struct Visited {
  uint32_t offsets[kMaxIfds];
  int n;
};

// ---- building -------------------------------------------------------------------------------------

static void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

static void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

static uint32_t type_bytes(uint16_t type) {
  switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
      return 1;
    case 3:
    case 8:
      return 2;
    case 4:
    case 9:
    case 11:
      return 4;
    case 5:
    case 10:
    case 12:
      return 8;
    default:
      return 0;
  }
}

static bool is_blank(char c) { return c == ' ' || c == '\t'; }

static bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The key's value without surrounding blanks into value (kAsciiChars); false when absent or empty.
static bool get_text(const char* markup, const char* key, char* value) {
  if (!pimarkup_GetTag(markup, key, value, int32_t(kAsciiChars))) return false;
  const char* start = value;
  while (is_blank(*start)) ++start;
  size_t n = strlen(start);
  while (n > 0 && is_blank(start[n - 1])) --n;
  memmove(value, start, n);
  value[n] = 0;
  return n > 0;
}

// "YYYY:MM:DD HH:MM:SS", the only form a date tag holds.
static bool is_exif_date(const char* s) {
  static const char kForm[] = "dddd:dd:dd dd:dd:dd";
  for (size_t i = 0; i < sizeof kForm - 1; ++i) {
    if (kForm[i] == 'd' ? !is_digit(s[i]) : s[i] != kForm[i]) return false;
  }
  return s[sizeof kForm - 1] == 0;
}

static uint64_t gcd(uint64_t a, uint64_t b) {
  while (b) {
    const uint64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

static void reduce(uint64_t* num, uint64_t* den) {
  const uint64_t g = gcd(*num, *den);
  *num /= g;
  *den /= g;
}

// Multiplies *v by 10^exponent; false when that passes 64 bits.
static bool times_ten_to(uint64_t* v, int exponent) {
  for (int i = 0; i < exponent; ++i) {
    if (*v > UINT64_MAX / 10) return false;
    *v *= 10;
  }
  return true;
}

// An exponent ("e+03", "E-5", "e7") at *p: *p moves past it and *exponent receives it. Without digits
// after the "e" there is no exponent (it is the unit's letter) and *p stays. False for an exponent
// that no 64-bit value reaches.
static bool parse_exponent(const char** p, int* exponent) {
  const char* s = *p;
  *exponent = 0;
  if (*s != 'e' && *s != 'E') return true;
  ++s;
  const bool negative = *s == '-';
  if (*s == '+' || *s == '-') ++s;
  if (!is_digit(*s)) return true;
  int e = 0;
  while (is_digit(*s)) {
    e = e * 10 + (*s++ - '0');
    if (e > 1000) e = 1000;  // far past any limit; keeps the sum bounded
  }
  if (e > kMaxExponent) return false;
  *exponent = negative ? -e : e;
  *p = s;
  return true;
}

// A decimal number ("22", "5.6", ".5", "1.23e+03", "5e-05") at *p as num / den; *p moves past it. At
// most 10 digits before the point (the whole range of a LONG) and 6 after it count (further fraction digits are dropped); the
// exponent form is what "%g" and "%.3g" write from a million (or a thousand) on. False for a value
// whose numerator or denominator passes 64 bits.
static bool parse_decimal(const char** p, uint64_t* num, uint64_t* den) {
  const char* s = *p;
  uint64_t n = 0, d = 1;
  int digits = 0;
  while (is_digit(*s)) {
    if (++digits > 10) return false;
    n = n * 10 + uint64_t(*s++ - '0');
  }
  if (*s == '.') {
    ++s;
    int fraction = 0;
    while (is_digit(*s)) {
      if (fraction < 6) {
        n = n * 10 + uint64_t(*s - '0');
        d *= 10;
        ++fraction;
      }
      ++digits;
      ++s;
    }
  }
  if (digits == 0) return false;
  int exponent = 0;
  if (!parse_exponent(&s, &exponent)) return false;
  // A positive exponent first cancels the fraction's powers of ten ("3.28e+06": 328/100 -> 3280000).
  while (exponent > 0 && d > 1) {
    d /= 10;
    --exponent;
  }
  if (exponent > 0 && !times_ten_to(&n, exponent)) return false;
  if (exponent < 0 && !times_ten_to(&d, -exponent)) return false;
  *p = s;
  *num = n;
  *den = d;
  return true;
}

// A positive rational from "1/400 sec", "0.5 sec", "f/5.6" (after the prefix), "70 mm": a decimal,
// optionally "/" and a second decimal; the rest of the value is the unit. Reduced; false for zero or
// what does not fit 32 bits.
static bool parse_rational(const char* s, uint8_t* out) {
  while (is_blank(*s)) ++s;
  uint64_t num = 0, den = 0;
  if (!parse_decimal(&s, &num, &den) || num == 0) return false;
  reduce(&num, &den);
  if (*s == '/') {
    ++s;
    uint64_t num2 = 0, den2 = 0;
    if (!parse_decimal(&s, &num2, &den2) || num2 == 0) return false;
    reduce(&num2, &den2);
    // Up to 15 digits times 7 can pass 64 bits: such values do not fit the tag anyway.
    if (num > UINT64_MAX / den2 || den > UINT64_MAX / num2) return false;
    num *= den2;
    den *= num2;
    reduce(&num, &den);
  }
  if (num > 0xFFFFFFFFu || den > 0xFFFFFFFFu) return false;
  put32(out, uint32_t(num));
  put32(out + 4, uint32_t(den));
  return true;
}

// The first integer of the value after any letters, blanks and dashes ("ISO-640", "1 (sRGB)"), when it
// is 1 to 65535.
static bool parse_short(const char* s, uint32_t* out) {
  while (*s && !is_digit(*s) && ((*s >= 'A' && *s <= 'Z') || (*s >= 'a' && *s <= 'z') || is_blank(*s) || *s == '-'))
    ++s;
  if (!is_digit(*s)) return false;
  uint32_t v = 0;
  while (is_digit(*s)) {
    v = v * 10 + uint32_t(*s++ - '0');
    if (v > 0xFFFF) return false;
  }
  if (v == 0) return false;
  *out = v;
  return true;
}

// The ISO of "ISO-640", "ISO-3.28e+06" or a bare number, rounded to a whole number; false for none,
// zero, or a value past 32 bits (which no ISO tag holds).
static bool parse_iso(const char* s, uint32_t* out) {
  while (*s && !is_digit(*s) && *s != '.' &&
         ((*s >= 'A' && *s <= 'Z') || (*s >= 'a' && *s <= 'z') || is_blank(*s) || *s == '-'))
    ++s;
  uint64_t num = 0, den = 0;
  if (!parse_decimal(&s, &num, &den)) return false;
  const uint64_t v = num / den + (num % den >= den - num % den ? 1 : 0);
  if (v == 0 || v > 0xFFFFFFFFu) return false;
  *out = uint32_t(v);
  return true;
}

static void add_ascii(BuildIfd* ifd, uint16_t tag, const char* text) {
  BuildEntry* e = &ifd->entries[ifd->n++];
  *e = BuildEntry{tag, kTypeAscii, uint32_t(strlen(text) + 1), {}, text};
}

static void add_value(BuildIfd* ifd, uint16_t tag, uint16_t type, uint32_t count, const uint8_t* bytes) {
  BuildEntry* e = &ifd->entries[ifd->n++];
  *e = BuildEntry{tag, type, count, {}, nullptr};
  memcpy(e->value, bytes, type_bytes(type) * count);
}

static void add_short(BuildIfd* ifd, uint16_t tag, uint32_t v) {
  uint8_t bytes[2];
  put16(bytes, v);
  add_value(ifd, tag, kTypeShort, 1, bytes);
}

static uint32_t value_bytes(const BuildEntry* e) { return type_bytes(e->type) * e->count; }

static uint32_t ifd_bytes(const BuildIfd* ifd) {
  uint32_t n = 2 + kEntryBytes * uint32_t(ifd->n) + 4;
  for (int i = 0; i < ifd->n; ++i) {
    const uint32_t bytes = value_bytes(&ifd->entries[i]);
    if (bytes > 4) n += (bytes + 1) & ~1u;
  }
  return n;
}

// Writes the IFD at tiff + at with its values after the table, each starting on a word; the next-IFD
// offset is 0. The offset after it.
static uint32_t write_ifd(uint8_t* tiff, uint32_t at, const BuildIfd* ifd) {
  uint32_t values = at + 2 + kEntryBytes * uint32_t(ifd->n) + 4;
  put16(tiff + at, uint32_t(ifd->n));
  for (int i = 0; i < ifd->n; ++i) {
    const BuildEntry* e = &ifd->entries[i];
    uint8_t* entry = tiff + at + 2 + kEntryBytes * uint32_t(i);
    const uint32_t bytes = value_bytes(e);
    const uint8_t* data = e->text ? reinterpret_cast<const uint8_t*>(e->text) : e->value;
    put16(entry, e->tag);
    put16(entry + 2, e->type);
    put32(entry + 4, e->count);
    memset(entry + 8, 0, 4);
    if (bytes <= 4) {
      memcpy(entry + 8, data, bytes);
    } else {
      put32(entry + 8, values);
      memcpy(tiff + values, data, bytes);
      if (bytes & 1) tiff[values + bytes] = 0;
      values += (bytes + 1) & ~1u;
    }
  }
  put32(tiff + at + 2 + kEntryBytes * uint32_t(ifd->n), 0);
  return values;
}

// ---- reading --------------------------------------------------------------------------------------

static bool fits(const Reader* r, uint64_t offset, uint64_t bytes) {
  return offset <= r->size && bytes <= r->size - offset;
}

static uint32_t get16(const Reader* r, uint64_t at) {
  const uint8_t* p = r->p + at;
  return r->big ? uint32_t(p[0]) << 8 | p[1] : uint32_t(p[1]) << 8 | p[0];
}

static uint32_t get32(const Reader* r, uint64_t at) {
  const uint8_t* p = r->p + at;
  return r->big ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// An entry's type, count and where its value's bytes lie; false for an unknown type or a value that
// does not lie wholly inside the block.
struct ReadEntry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  uint64_t at;
};

static bool read_entry(const Reader* r, uint64_t at, ReadEntry* e) {
  e->tag = uint16_t(get16(r, at));
  e->type = uint16_t(get16(r, at + 2));
  e->count = get32(r, at + 4);
  const uint64_t bytes = uint64_t(type_bytes(e->type)) * e->count;
  if (bytes == 0) return false;
  e->at = bytes <= 4 ? at + 8 : get32(r, at + 8);
  return fits(r, e->at, bytes);
}

static bool set_key(char* markup, int32_t capacity, const char* key, const char* value, int* set) {
  if (!pimarkup_SetTag(markup, capacity, key, value)) return false;
  ++*set;
  return true;
}

// An ASCII value cut at its count and first NUL; the characters that would end a mark-up value (";",
// CR, LF) become blanks, and surrounding blanks and tabs go, as the builder trims them. Empty values
// set nothing.
static void set_ascii(const Reader* r, const ReadEntry* e, char* markup, int32_t capacity, const char* key, int* set) {
  if (e->type != kTypeAscii) return;
  char value[kValueChars];
  size_t n = 0;
  for (uint32_t i = 0; i < e->count && n < sizeof value - 1; ++i) {
    char c = char(r->p[e->at + i]);
    if (c == 0) break;
    if (c == ';' || c == '\r' || c == '\n') c = ' ';
    value[n++] = c;
  }
  while (n > 0 && is_blank(value[n - 1])) --n;
  value[n] = 0;
  size_t start = 0;
  while (is_blank(value[start])) ++start;
  if (value[start]) set_key(markup, capacity, key, value + start, set);
}

static bool get_rational(const Reader* r, const ReadEntry* e, uint32_t* num, uint32_t* den) {
  if (e->type != kTypeRational) return false;
  *num = get32(r, e->at);
  *den = get32(r, e->at + 4);
  return *den != 0;
}

static bool get_integer(const Reader* r, const ReadEntry* e, uint32_t* v) {
  if (e->type == kTypeShort) {
    *v = get16(r, e->at);
  } else if (e->type == kTypeLong) {
    *v = get32(r, e->at);
  } else {
    return false;
  }
  return true;
}

// Sets the key of one entry's tag; the Exif IFD pointer is noted in *exif_ifd instead.
static void read_tag(const Reader* r, const ReadEntry* e, char* markup, int32_t capacity, int* set,
                     uint32_t* exif_ifd) {
  char text[64];
  uint32_t num = 0, den = 0, v = 0;
  switch (e->tag) {
    case kTagMake:
      set_ascii(r, e, markup, capacity, kKeyMake, set);
      break;
    case kTagModel:
      set_ascii(r, e, markup, capacity, kKeyModel, set);
      break;
    case kTagArtist:
      set_ascii(r, e, markup, capacity, kKeyArtist, set);
      break;
    case kTagDateTime:
      set_ascii(r, e, markup, capacity, kKeyDateTime, set);
      break;
    case kTagDateOriginal:
      set_ascii(r, e, markup, capacity, kKeyDateOriginal, set);
      break;
    case kTagDateDigitized:
      set_ascii(r, e, markup, capacity, kKeyDateDigitized, set);
      break;
    case kTagExposure:
      if (get_rational(r, e, &num, &den)) {
        const uint32_t g = uint32_t(gcd(num, den));
        if (g > 1) num /= g, den /= g;
        snprintf(text, sizeof text, "%lu/%lu sec", static_cast<unsigned long>(num), static_cast<unsigned long>(den));
        set_key(markup, capacity, kKeyExposure, text, set);
      }
      break;
    case kTagFNumber:
      if (get_rational(r, e, &num, &den)) {
        snprintf(text, sizeof text, "f/%.3g", double(num) / double(den));
        set_key(markup, capacity, kKeyAperture, text, set);
      }
      break;
    case kTagFocal:
      if (get_rational(r, e, &num, &den)) {
        snprintf(text, sizeof text, "%.3g mm", double(num) / double(den));
        set_key(markup, capacity, kKeyFocal, text, set);
      }
      break;
    case kTagIso:
      if (get_integer(r, e, &v)) {
        snprintf(text, sizeof text, "ISO-%lu", static_cast<unsigned long>(v));
        set_key(markup, capacity, kKeyIso, text, set);
      }
      break;
    case kTagIsoSpeed:
      // The whole value of an ISO that ISOSpeedRatings only marks (it comes after it in the IFD).
      if (get_integer(r, e, &v) && v >= kIsoMark) {
        snprintf(text, sizeof text, "ISO-%lu", static_cast<unsigned long>(v));
        set_key(markup, capacity, kKeyIso, text, set);
      }
      break;
    case kTagColorSpace:
      if (get_integer(r, e, &v)) {
        if (v == 1) {
          snprintf(text, sizeof text, "1 (sRGB)");
        } else if (v == 0xFFFF) {
          snprintf(text, sizeof text, "65535 (Uncalibrated)");
        } else {
          snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(v));
        }
        set_key(markup, capacity, kKeyColorSpace, text, set);
      }
      break;
    case kTagExifIfd:
      if (!*exif_ifd && get_integer(r, e, &v)) *exif_ifd = v;
      break;
    default:
      break;
  }
}

static bool seen(Visited* visited, uint32_t offset) {
  for (int i = 0; i < visited->n; ++i) {
    if (visited->offsets[i] == offset) return true;
  }
  if (visited->n == kMaxIfds) return true;  // enough IFDs read: treat more as a loop
  visited->offsets[visited->n++] = offset;
  return false;
}

// Reads the chain of IFDs from offset: each IFD's entries that lie inside the block, then its next
// IFD, for at most kMaxChainSteps IFDs. False when the first IFD cannot be read at all.
static bool read_chain(const Reader* r, uint32_t offset, Visited* visited, char* markup, int32_t capacity, int* set,
                       uint32_t* exif_ifd) {
  for (int step = 0; step < kMaxChainSteps && offset != 0; ++step) {
    if (seen(visited, offset) || !fits(r, offset, 2)) return step > 0;
    const uint32_t n = get16(r, offset);
    if (n == 0 || n > kMaxEntries) return step > 0;
    uint64_t at = uint64_t(offset) + 2;
    for (uint32_t i = 0; i < n && fits(r, at, kEntryBytes); ++i, at += kEntryBytes) {
      ReadEntry e;
      if (read_entry(r, at, &e)) read_tag(r, &e, markup, capacity, set, exif_ifd);
    }
    if (!fits(r, uint64_t(offset) + 2 + kEntryBytes * uint64_t(n), 4)) break;
    offset = get32(r, uint64_t(offset) + 2 + kEntryBytes * uint64_t(n));
  }
  return true;
}

// ---- public ---------------------------------------------------------------------------------------

int32_t coreexif_FromMarkup(const char* markup, void* out, int32_t capacity) {
  if (!markup || !out) return 0;
  static_assert(kMaxTiffBytes < 16384, "the block is built on the stack");
  MarkupValues v;
  BuildIfd ifd0 = {}, exif = {};
  int tags = 0;
  uint8_t bytes[8];
  char text[kAsciiChars];

  if (get_text(markup, kKeyMake, v.make)) add_ascii(&ifd0, kTagMake, v.make), ++tags;
  if (get_text(markup, kKeyModel, v.model)) add_ascii(&ifd0, kTagModel, v.model), ++tags;
  add_short(&ifd0, kTagOrientation, 1);
  if (get_text(markup, kKeyDateTime, v.date_time) && is_exif_date(v.date_time))
    add_ascii(&ifd0, kTagDateTime, v.date_time), ++tags;
  if (get_text(markup, kKeyArtist, v.artist)) add_ascii(&ifd0, kTagArtist, v.artist), ++tags;

  if (get_text(markup, kKeyExposure, text) && parse_rational(text, bytes))
    add_value(&exif, kTagExposure, kTypeRational, 1, bytes), ++tags;
  if (get_text(markup, kKeyAperture, text)) {
    const char* s = text;
    if (*s == 'f' || *s == 'F') ++s;
    if (*s == '/') ++s;
    if (parse_rational(s, bytes)) add_value(&exif, kTagFNumber, kTypeRational, 1, bytes), ++tags;
  }
  uint32_t number = 0;
  if (get_text(markup, kKeyIso, text) && parse_iso(text, &number)) {
    add_short(&exif, kTagIso, number < kIsoMark ? number : kIsoMark), ++tags;
    if (number >= kIsoMark) {
      add_short(&exif, kTagSensitivityType, kSensitivityIsoSpeed);
      put32(bytes, number);
      add_value(&exif, kTagIsoSpeed, kTypeLong, 1, bytes);
    }
  }
  add_value(&exif, kTagExifVersion, kTypeUndefined, 4, reinterpret_cast<const uint8_t*>("0230"));
  if (get_text(markup, kKeyDateOriginal, v.date_original) && is_exif_date(v.date_original))
    add_ascii(&exif, kTagDateOriginal, v.date_original), ++tags;
  if (get_text(markup, kKeyDateDigitized, v.date_digitized) && is_exif_date(v.date_digitized))
    add_ascii(&exif, kTagDateDigitized, v.date_digitized), ++tags;
  if (get_text(markup, kKeyFocal, text) && parse_rational(text, bytes))
    add_value(&exif, kTagFocal, kTypeRational, 1, bytes), ++tags;
  if (get_text(markup, kKeyColorSpace, text) && parse_short(text, &number))
    add_short(&exif, kTagColorSpace, number), ++tags;
  if (tags == 0) return 0;

  // The Exif IFD follows IFD0 and its values; both sizes are even, so it starts on a word.
  uint8_t pointer[4] = {};
  add_value(&ifd0, kTagExifIfd, kTypeLong, 1, pointer);
  put32(ifd0.entries[ifd0.n - 1].value, kTiffHeaderBytes + ifd_bytes(&ifd0));
  const uint32_t tiff_bytes = kTiffHeaderBytes + ifd_bytes(&ifd0) + ifd_bytes(&exif);
  const uint32_t total = sizeof kExifPrefix + tiff_bytes;
  if (capacity < 0 || uint32_t(capacity) < total) return -int32_t(total);

  uint8_t tiff[kMaxTiffBytes];
  tiff[0] = 'I';
  tiff[1] = 'I';
  put16(tiff + 2, 42);
  put32(tiff + 4, kTiffHeaderBytes);
  const uint32_t end0 = write_ifd(tiff, kTiffHeaderBytes, &ifd0);
  const uint32_t end = write_ifd(tiff, end0, &exif);
  if (end != tiff_bytes) return 0;
  uint8_t* dst = static_cast<uint8_t*>(out);
  memcpy(dst, kExifPrefix, sizeof kExifPrefix);
  memcpy(dst + sizeof kExifPrefix, tiff, tiff_bytes);
  return int32_t(total);
}

int32_t coreexif_ToMarkup(const void* block, int32_t size, char* markup, int32_t capacity) {
  if (!block || !markup || size < 1 || capacity < 1) return 0;
  Reader r = {static_cast<const uint8_t*>(block), uint64_t(size), false};
  if (r.size >= sizeof kExifPrefix && memcmp(r.p, kExifPrefix, sizeof kExifPrefix) == 0) {
    r.p += sizeof kExifPrefix;
    r.size -= sizeof kExifPrefix;
  }
  if (r.size < kTiffHeaderBytes) return 0;
  if (r.p[0] == 'M' && r.p[1] == 'M') {
    r.big = true;
  } else if (r.p[0] != 'I' || r.p[1] != 'I') {
    return 0;
  }
  if (get16(&r, 2) != 42) return 0;
  Visited visited = {};
  int set = 0;
  uint32_t exif_ifd = 0;
  if (!read_chain(&r, get32(&r, 4), &visited, markup, capacity, &set, &exif_ifd)) return 0;
  if (exif_ifd) {
    uint32_t none = 0;
    read_chain(&r, exif_ifd, &visited, markup, capacity, &set, &none);
  }
  return set > 0 ? 1 : 0;
}
