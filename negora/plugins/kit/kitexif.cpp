// The EXIF walker. It visits two directories only, IFD0 and the Exif directory IFD0 points to, and
// follows no other links (no next-IFD chain, no GPS or interoperability directory), so a damaged or
// hostile block cannot make it loop. All arithmetic on offsets is done in 64 bits before comparing
// with the block's size.
#include "negora/plugins/kit/kitexif.h"

#include <cstring>

namespace {

enum : uint16_t {
  kTypeByte = 1,
  kTypeAscii = 2,
  kTypeShort = 3,
  kTypeLong = 4,
  kTypeRational = 5,
  kTypeUndefined = 7,
};

enum : uint16_t {
  kTagMake = 0x010F,
  kTagModel = 0x0110,
  kTagOrientation = 0x0112,
  kTagDateTime = 0x0132,
  kTagArtist = 0x013B,
  kTagExifIfd = 0x8769,
  kTagExposureTime = 0x829A,
  kTagFNumber = 0x829D,
  kTagIso = 0x8827,
  kTagSensitivityType = 0x8830,
  kTagIsoSpeed = 0x8833,
  kTagExifVersion = 0x9000,
  kTagDateOriginal = 0x9003,
  kTagDateDigitized = 0x9004,
  kTagFocalLength = 0x920A,
  kTagColorSpace = 0xA001,
};

constexpr size_t kEntryBytes = 12;

struct Block {
  const uint8_t* bytes;
  size_t size;
  bool motorola;  // big-endian
};

// One directory entry with its value located and checked to lie inside the block.
struct Entry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  const uint8_t* value;  // count values of the type
};

}  // namespace

static uint16_t read16(const Block& b, const uint8_t* p) {
  return b.motorola ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}

static uint32_t read32(const Block& b, const uint8_t* p) {
  return b.motorola ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                    : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

static size_t type_bytes(uint16_t type) {
  switch (type) {
    case kTypeByte:
    case kTypeAscii:
    case kTypeUndefined:
      return 1;
    case kTypeShort:
      return 2;
    case kTypeLong:
      return 4;
    case kTypeRational:
      return 8;
    default:
      return 0;
  }
}

// Entry i of the directory at offset (whose count was checked); false when its value lies outside
// the block or its type is unknown.
static bool entry_at(const Block& b, uint64_t offset, uint32_t i, Entry* e) {
  const uint8_t* p = b.bytes + offset + 2 + uint64_t(i) * kEntryBytes;
  e->tag = read16(b, p);
  e->type = read16(b, p + 2);
  e->count = read32(b, p + 4);
  const uint64_t bytes = uint64_t(type_bytes(e->type)) * e->count;
  if (bytes == 0) return false;
  if (bytes <= 4) {
    e->value = p + 8;
    return true;
  }
  const uint64_t at = read32(b, p + 8);
  if (at + bytes > b.size) return false;
  e->value = b.bytes + at;
  return true;
}

// The number of entries of the directory at offset, 0 when the directory does not fit.
static uint32_t directory_count(const Block& b, uint64_t offset) {
  if (offset < 8 || offset + 2 > b.size) return 0;
  const uint32_t count = read16(b, b.bytes + offset);
  if (offset + 2 + uint64_t(count) * kEntryBytes > b.size) return 0;
  return count;
}

static void take_text(const Entry& e, char* text, size_t capacity) {
  if (e.type != kTypeAscii) return;
  size_t n = 0;
  while (n < e.count && n + 1 < capacity && e.value[n]) {
    text[n] = char(e.value[n]);
    ++n;
  }
  text[n] = 0;
}

static void take_short(const Block& b, const Entry& e, uint16_t* value) {
  if (e.type == kTypeShort) *value = read16(b, e.value);
}

static void take_long(const Block& b, const Entry& e, uint32_t* value) {
  if (e.type == kTypeLong) *value = read32(b, e.value);
}

static void take_rational(const Block& b, const Entry& e, KitRational* value) {
  if (e.type != kTypeRational) return;
  const KitRational r = {read32(b, e.value), read32(b, e.value + 4)};
  if (r.den != 0) *value = r;
}

bool kitexif_Read(const uint8_t* tiff, size_t size, KitExifTags* tags) {
  if (!tags) return false;
  std::memset(tags, 0, sizeof *tags);
  if (!tiff || size < 8) return false;
  Block b = {tiff, size, false};
  if (tiff[0] == 'M' && tiff[1] == 'M') {
    b.motorola = true;
  } else if (tiff[0] != 'I' || tiff[1] != 'I') {
    return false;
  }
  if (read16(b, tiff + 2) != 42) return false;
  const uint64_t ifd0 = read32(b, tiff + 4);
  const uint32_t count0 = directory_count(b, ifd0);
  if (count0 == 0) return false;

  uint64_t exif_ifd = 0;
  for (uint32_t i = 0; i < count0; ++i) {
    Entry e;
    if (!entry_at(b, ifd0, i, &e)) continue;
    switch (e.tag) {
      case kTagMake:
        take_text(e, tags->make, sizeof tags->make);
        break;
      case kTagModel:
        take_text(e, tags->model, sizeof tags->model);
        break;
      case kTagDateTime:
        take_text(e, tags->date_time, sizeof tags->date_time);
        break;
      case kTagArtist:
        take_text(e, tags->artist, sizeof tags->artist);
        break;
      case kTagOrientation:
        take_short(b, e, &tags->orientation);
        if (tags->orientation > 8) tags->orientation = 0;
        break;
      case kTagExifIfd:
        if (e.type == kTypeLong) exif_ifd = read32(b, e.value);
        break;
      default:
        break;
    }
  }

  const uint32_t count = exif_ifd == ifd0 ? 0 : directory_count(b, exif_ifd);
  tags->has_exif_ifd = count > 0;
  for (uint32_t i = 0; i < count; ++i) {
    Entry e;
    if (!entry_at(b, exif_ifd, i, &e)) continue;
    switch (e.tag) {
      case kTagExposureTime:
        take_rational(b, e, &tags->exposure_time);
        break;
      case kTagFNumber:
        take_rational(b, e, &tags->f_number);
        break;
      case kTagIso:
        take_short(b, e, &tags->iso);
        break;
      case kTagSensitivityType:
        take_short(b, e, &tags->sensitivity_type);
        break;
      case kTagIsoSpeed:
        take_long(b, e, &tags->iso_speed);
        break;
      case kTagDateOriginal:
        take_text(e, tags->date_original, sizeof tags->date_original);
        break;
      case kTagDateDigitized:
        take_text(e, tags->date_digitized, sizeof tags->date_digitized);
        break;
      case kTagFocalLength:
        take_rational(b, e, &tags->focal_length);
        break;
      case kTagColorSpace:
        take_short(b, e, &tags->color_space);
        break;
      case kTagExifVersion:
        if (e.type == kTypeUndefined && e.count == 4) std::memcpy(tags->exif_version, e.value, 4);
        break;
      default:
        break;
    }
  }
  return true;
}

bool kitexif_Any(const KitExifTags* tags) {
  static const uint8_t kNoVersion[4] = {};
  return tags->make[0] || tags->model[0] || tags->date_time[0] || tags->artist[0] || tags->orientation ||
         tags->exposure_time.den || tags->f_number.den || tags->iso || tags->date_original[0] ||
         tags->date_digitized[0] || tags->focal_length.den || tags->color_space ||
         std::memcmp(tags->exif_version, kNoVersion, 4) != 0;
}
