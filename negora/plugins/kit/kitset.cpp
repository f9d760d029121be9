// The plug-in's settings record: read from the host's permanent state store, checked field by field,
// and written with the defaults when nothing is stored yet. A damaged or hand-edited record never
// stops a save: whatever cannot be used falls back to its default.
#include "negora/plugins/kit/kitset.h"

#include <cstring>

namespace {

// One byte field of the record: where it lies, its range and its default.
struct Field {
  size_t offset;
  uint8_t low;
  uint8_t high;
  uint8_t fallback;
};

const Field kFields[] = {
    {offsetof(KitSettings, jpeg_quality), 1, 100, 90},
    {offsetof(KitSettings, jpeg_subsampling), KIT_SUBSAMPLING_420, KIT_SUBSAMPLING_444, KIT_SUBSAMPLING_420},
    {offsetof(KitSettings, jpeg_optimize), 0, 1, 0},
    {offsetof(KitSettings, png_level), 0, 9, 1},
    {offsetof(KitSettings, webp_quality), 0, 100, 80},
    {offsetof(KitSettings, webp_lossless), 0, 1, 0},
    {offsetof(KitSettings, tiff_compression), KIT_TIFF_NONE, KIT_TIFF_PACKBITS, KIT_TIFF_LZW},
};

constexpr size_t kHeaderBytes = offsetof(KitSettings, jpeg_quality);

}  // namespace

KitSettings kitset_Defaults() {
  KitSettings s = {};
  s.magic = kKitSettingsMagic;
  s.version = kKitSettingsVersion;
  s.size = uint16_t(sizeof(KitSettings));
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&s);
  for (const Field& f : kFields) bytes[f.offset] = f.fallback;
  return s;
}

KitSettings kitset_Validate(const void* stored, int32_t size) {
  return kitset_ValidateOver(stored, size, kitset_Defaults());
}

KitSettings kitset_ValidateOver(const void* stored, int32_t size, const KitSettings& defaults) {
  KitSettings s = defaults;
  if (!stored || size < int32_t(kHeaderBytes)) return s;
  KitSettings in = {};
  std::memcpy(&in, stored, size < int32_t(sizeof in) ? size_t(size) : sizeof in);
  if (in.magic != kKitSettingsMagic || in.version == 0) return s;
  // Only the bytes both the record's own size and the bytes read cover count as present.
  size_t present = in.size < size_t(size) ? in.size : size_t(size);
  if (present > sizeof in) present = sizeof in;
  const uint8_t* from = reinterpret_cast<const uint8_t*>(&in);
  uint8_t* to = reinterpret_cast<uint8_t*>(&s);
  for (const Field& f : kFields) {
    if (f.offset >= present) continue;
    const uint8_t v = from[f.offset];
    if (v >= f.low && v <= f.high) to[f.offset] = v;
  }
  return s;
}

KitSettings kitset_Load(flt_IMAGE_S* image, const wchar_t* name) {
  return kitset_LoadOver(image, name, kitset_Defaults());
}

KitSettings kitset_LoadOver(flt_IMAGE_S* image, const wchar_t* name, const KitSettings& defaults) {
  pi_STATESTORE* store = image ? image->pi_StateStore : nullptr;
  if (!store || !store->perm_read || !name) return defaults;
  uint8_t stored[sizeof(KitSettings)] = {};
  const int32_t got = store->perm_read(name, stored, int32_t(sizeof stored));
  if (got > 0) return kitset_ValidateOver(stored, got, defaults);
  if (store->perm_write && (!store->perm_size || store->perm_size(name) == 0)) {
    store->perm_write(name, &defaults, int32_t(sizeof defaults));
  }
  return defaults;
}
