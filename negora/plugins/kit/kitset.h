// The plug-in's settings: a small versioned record in the host's permanent state store.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "negora/output/plugin_api.h"

enum : uint8_t {
  KIT_SUBSAMPLING_420 = 0,
  KIT_SUBSAMPLING_422 = 1,
  KIT_SUBSAMPLING_444 = 2,
};

enum : uint8_t {
  KIT_TIFF_NONE = 0,
  KIT_TIFF_LZW = 1,
  KIT_TIFF_DEFLATE = 2,
  KIT_TIFF_PACKBITS = 3,
};

constexpr uint32_t kKitSettingsMagic = 0x54535846;  // "FXST"
constexpr uint16_t kKitSettingsVersion = 1;

// The settings record as stored (packed, 32 bytes). One layout for every plug-in; each stores its own
// copy under its own name and reads only its fields. A later version appends fields before reserved
// and raises version; a record of an older version keeps the fields it has and takes the defaults for
// the rest.
#pragma pack(push, 1)
struct KitSettings {
  uint32_t magic;            // kKitSettingsMagic
  uint16_t version;          // kKitSettingsVersion
  uint16_t size;             // bytes of the record as written
  uint8_t jpeg_quality;      // 1..100, default 90
  uint8_t jpeg_subsampling;  // KIT_SUBSAMPLING_*, default 4:2:0
  uint8_t jpeg_optimize;     // 0 or 1: optimised Huffman tables (a second pass), default 0
  uint8_t png_level;         // zlib level 0..9, default 1 (fast)
  uint8_t webp_quality;      // 0..100, default 80 (the WebP plug-in's own default: 92)
  uint8_t webp_lossless;     // 0 or 1, default 0
  uint8_t tiff_compression;  // KIT_TIFF_*, default LZW (the TIFF plug-in's own default: deflate)
  uint8_t reserved[17];
};
#pragma pack(pop)
static_assert(sizeof(KitSettings) == 32);

// The defaults of every field.
KitSettings kitset_Defaults();
// Validates size bytes of a stored record field by field: a wrong magic or a record too short for the
// header gives all defaults; a field missing from the record or out of its range gives its default.
KitSettings kitset_Validate(const void* stored, int32_t size);
// As kitset_Validate, with a plug-in's own defaults (kitset_Defaults() with some of its fields
// changed) in place of the kit's: a plug-in whose format is better served by another default sets it
// without changing what the other plug-ins store.
KitSettings kitset_ValidateOver(const void* stored, int32_t size, const KitSettings& defaults);
// Reads the record stored under name through image->pi_StateStore and validates it. When nothing is
// stored under name, the defaults are written there so that users find a record to edit. Without a
// state store the defaults are used.
KitSettings kitset_Load(flt_IMAGE_S* image, const wchar_t* name);
// As kitset_Load with a plug-in's own defaults (see kitset_ValidateOver); fields out of range fall
// back to these, and these are what is written when nothing is stored.
KitSettings kitset_LoadOver(flt_IMAGE_S* image, const wchar_t* name, const KitSettings& defaults);
