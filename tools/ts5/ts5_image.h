// PNG and PPM encoding of 32-bit pixels (words 0xTTRRGGBB, T a transparency, 0 opaque) for the TS5
// converter and the benchmarks. PNG is 8-bit RGB, or RGBA when any pixel is not opaque, with the
// usual per-row filter choice and zlib deflate; PPM is binary RGB (P6) and drops transparency.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// level: zlib compression level 0..9. 1 on success; 0 with *error set.
int ts5img_EncodePng(const uint32_t* pixels, uint32_t width, uint32_t height, int level, std::vector<uint8_t>* out,
                     std::string* error);
int ts5img_EncodePpm(const uint32_t* pixels, uint32_t width, uint32_t height, std::vector<uint8_t>* out,
                     std::string* error);

// Decodes the PNGs that ts5img_EncodePng writes (8-bit RGB or RGBA, not interlaced) back into
// pixel words, for round-trip checks. 1 on success; 0 with *error set.
int ts5img_DecodePng(const uint8_t* data, size_t size, std::vector<uint32_t>* pixels, uint32_t* width, uint32_t* height,
                     std::string* error);
