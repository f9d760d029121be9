// The pixel part of a TS5 layer stream: the pixel analysis (colour, transparency, palette), the
// choice of coding and the planes, grey planes or palette indices themselves. Pure code.
#include "negora/output/ts5/ts5_write.h"

#include <cstring>

namespace {

// Open-addressing map from pixel word to palette index, for palettes of at most 256 entries.
constexpr uint32_t kSlots = 1024;
struct PaletteMap {
  uint32_t key[kSlots];
  int16_t index[kSlots];  // -1: empty slot
};

inline uint32_t slot_of(uint32_t pixel) { return (pixel * 0x9E3779B1u) >> 22; }

void map_clear(PaletteMap* map) { memset(map->index, 0xFF, sizeof map->index); }

// Index of pixel, or -1.
inline int map_find(const PaletteMap* map, uint32_t pixel) {
  for (uint32_t s = slot_of(pixel);; s = (s + 1) & (kSlots - 1)) {
    if (map->index[s] < 0) return -1;
    if (map->key[s] == pixel) return map->index[s];
  }
}

inline void map_add(PaletteMap* map, uint32_t pixel, int index) {
  uint32_t s = slot_of(pixel);
  while (map->index[s] >= 0) s = (s + 1) & (kSlots - 1);
  map->key[s] = pixel;
  map->index[s] = int16_t(index);
}

// Builds the palette in first-seen order; false when a 257th distinct pixel word appears.
bool build_palette(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitch, Ts5Coding* out,
                   PaletteMap* map) {
  map_clear(map);
  int count = 0;
  bool haveLast = false;
  uint32_t last = 0;
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t* row = pixels + size_t(y) * pitch;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t p = row[x];
      if (haveLast && p == last) continue;
      haveLast = true;
      last = p;
      if (map_find(map, p) >= 0) continue;
      if (count == kTs5PaletteEntries) return false;
      out->palette[count] = p;
      map_add(map, p, count);
      ++count;
    }
  }
  out->palette_count = uint16_t(count);
  return true;
}

}  // namespace

void ts5_ChooseCoding(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitch, Ts5Coding* out) {
  memset(out, 0, sizeof *out);
  bool colour = false;
  bool transparent = false;
  for (uint32_t y = 0; y < height && !(colour && transparent); ++y) {
    const uint32_t* row = pixels + size_t(y) * pitch;
    uint32_t anyTransparent = 0;
    uint32_t anyColour = 0;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t p = row[x];
      anyTransparent |= p & 0xFF000000u;
      // Blue = green = red exactly when the word equals its blue byte copied into all three.
      anyColour |= (p & 0x00FFFFFFu) ^ ((p & 0xFFu) * 0x010101u);
    }
    colour = colour || anyColour != 0;
    transparent = transparent || anyTransparent != 0;
  }

  out->coding = kTs5CodingPlanar;
  out->channels = 3;
  bool palette = false;
  if (!colour) {
    out->coding = kTs5CodingGrey;
    out->channels = 1;
  } else {
    PaletteMap map;
    palette = build_palette(pixels, width, height, pitch, out, &map);
  }
  if (transparent) ++out->channels;
  const uint64_t pixelCount = uint64_t(width) * height;
  if (palette && pixelCount * out->channels >= pixelCount + kTs5PaletteBytes) {
    out->coding = kTs5CodingPalette;
    out->channels = 1;
  } else {
    out->palette_count = 0;
    memset(out->palette, 0, sizeof out->palette);
  }
}

uint64_t ts5_PixelPartSize(const Ts5Coding* coding, uint32_t width, uint32_t height) {
  const uint64_t pixelCount = uint64_t(width) * height;
  if (coding->coding == kTs5CodingPalette) return kTs5PaletteBytes + pixelCount;
  return pixelCount * coding->channels;
}

void ts5_FillPixelPart(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t pitch, const Ts5Coding* coding,
                       uint8_t* dst) {
  const size_t plane = size_t(width) * height;
  if (coding->coding == kTs5CodingPalette) {
    for (int i = 0; i < kTs5PaletteEntries; ++i) {
      const uint32_t p = coding->palette[i];
      dst[4 * i] = uint8_t(p);
      dst[4 * i + 1] = uint8_t(p >> 8);
      dst[4 * i + 2] = uint8_t(p >> 16);
      dst[4 * i + 3] = uint8_t(p >> 24);
    }
    PaletteMap map;
    map_clear(&map);
    for (int i = 0; i < coding->palette_count; ++i) map_add(&map, coding->palette[i], i);
    uint8_t* index = dst + kTs5PaletteBytes;
    uint32_t last = 0;
    int lastIndex = -1;
    for (uint32_t y = 0; y < height; ++y) {
      const uint32_t* row = pixels + size_t(y) * pitch;
      for (uint32_t x = 0; x < width; ++x) {
        const uint32_t p = row[x];
        if (lastIndex < 0 || p != last) {
          last = p;
          lastIndex = map_find(&map, p);
          if (lastIndex < 0) lastIndex = 0;  // cannot happen: the palette holds every pixel
        }
        *index++ = uint8_t(lastIndex);
      }
    }
    return;
  }
  // Planes in Surface byte order: blue, green, red, then transparency.
  uint8_t* blue = dst;
  uint8_t* green = dst + plane;
  uint8_t* red = dst + 2 * plane;
  const bool grey = coding->coding == kTs5CodingGrey;
  const bool withTransparency = grey ? coding->channels == 2 : coding->channels == 4;
  uint8_t* transparency = dst + (grey ? 1 : 3) * plane;
  size_t at = 0;
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t* row = pixels + size_t(y) * pitch;
    if (grey) {
      for (uint32_t x = 0; x < width; ++x) blue[at + x] = uint8_t(row[x]);
    } else {
      for (uint32_t x = 0; x < width; ++x) {
        const uint32_t p = row[x];
        blue[at + x] = uint8_t(p);
        green[at + x] = uint8_t(p >> 8);
        red[at + x] = uint8_t(p >> 16);
      }
    }
    if (withTransparency)
      for (uint32_t x = 0; x < width; ++x) transparency[at + x] = uint8_t(row[x] >> 24);
    at += width;
  }
}
