// The camera data of an EXIF block, for formats that store it as tags of their own (TIFF) rather
// than as one opaque block: a small bounded walker over the block's first directory (IFD0) and its
// Exif directory.
#pragma once

#include <cstddef>
#include <cstdint>

// An unsigned EXIF rational; den 0 when the tag is absent.
struct KitRational {
  uint32_t num;
  uint32_t den;
};

// The tags the walker picks out. Text is NUL-terminated and empty when absent (cut to its capacity
// - 1); numbers are 0 when absent.
struct KitExifTags {
  // IFD0
  char make[64];
  char model[64];
  char date_time[20];  // "YYYY:MM:DD HH:MM:SS"
  char artist[64];
  uint16_t orientation;  // 1..8
  // the Exif directory
  bool has_exif_ifd;
  KitRational exposure_time;  // seconds
  KitRational f_number;
  uint16_t iso;               // 65535 marks an ISO of 65535 or more, given whole in iso_speed
  uint16_t sensitivity_type;  // which tag holds the whole ISO (3: ISOSpeed)
  uint32_t iso_speed;
  char date_original[20];
  char date_digitized[20];
  KitRational focal_length;  // millimetres
  uint16_t color_space;      // 1 sRGB, 0xFFFF uncalibrated
  uint8_t exif_version[4];   // e.g. "0230", all zero when absent
};

// Reads the tags from the TIFF structure tiff (size bytes, without the "Exif\0\0" prefix; see
// kitmeta_ExifTiff). Every offset and count is checked against size, so a damaged block yields the
// tags that lie wholly inside it and never a read past its end; an entry of an unexpected type is
// skipped. False (tags all absent) when there is no valid header or IFD0 does not fit.
bool kitexif_Read(const uint8_t* tiff, size_t size, KitExifTags* tags);
// Any tag found (IFD0's or the Exif directory's).
bool kitexif_Any(const KitExifTags* tags);
