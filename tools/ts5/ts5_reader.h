// A TS5 reader for checking what the writer produced: parses the records, undoes every codec chain,
// rebuilds each layer (planar, grey and palette codings; stored, same-as and difference-from
// references) into 32-bit pixels (memory order blue, green, red, transparency) and hands back each
// layer's metadata block. Written independently of the writer: it reads fields by their offsets.
//
// Damaged input is refused with a message, never read or written out of bounds: a wrong magic, a
// record running past the end of the file, an unknown codec in a chain, a block that does not decode
// to its raw size, a layer stream that does not match its layer record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Ts5ReadLayer {
  int16_t x = 0, y = 0;
  uint16_t width = 0, height = 0;
  uint8_t coding = 0, channels = 0, reference_kind = 0, reference_distance = 0;
  uint16_t options = 0, frame_delay = 0;
  uint16_t name[32] = {};  // UTF-16, as stored
  uint32_t meta_size = 0, meta_offset = 0;
  uint8_t group_id = 0, transparency = 0;
  uint32_t blocks = 0;              // data blocks read for this layer
  std::vector<uint8_t> stream;      // the whole decoded layer stream
  std::vector<uint8_t> pixel_part;  // its pixel part after undoing a difference reference
  std::vector<uint32_t> pixels;     // width x height words 0xTTRRGGBB, top row first
  std::vector<uint8_t> metadata;    // the metadata block (meta_size bytes), empty without one
};

struct Ts5ReadImage {
  uint32_t header_size = 0;
  uint32_t version = 0;
  uint8_t kind = 0, subtype = 0;
  std::string creator;  // creator text (8-bit), empty without a creator record
  std::vector<Ts5ReadLayer> layers;
};

struct Ts5ReadLimits {
  uint64_t max_bytes = uint64_t(1) << 31;  // decoded streams plus pixels, all layers together
};

// Parses a whole file held in memory. 1 on success; 0 with *error set otherwise.
int ts5read_Parse(const uint8_t* data, size_t size, Ts5ReadImage* image, std::string* error,
                  const Ts5ReadLimits* limits = nullptr);

// Undoes one block's codec chain (16 bytes, pass k at byte 2k). 1 when the result has exactly
// raw_size bytes (literal filler past the end aside); 0 with *error set otherwise.
int ts5read_DecodeBlock(const uint8_t* stored, size_t stored_size, const uint8_t chain[16], uint32_t raw_size,
                        std::vector<uint8_t>* out, std::string* error);

// Decodes one codec's output from src (at most src_size bytes are read) into dst (at most capacity
// bytes are written). *produced is the decoded size; *slack is how many of its last bytes may be
// literal filler. 1 on success, 0 with *error set on damaged input.
int ts5read_DecodeCodec(uint8_t codec, const uint8_t* src, size_t src_size, uint8_t* dst, size_t capacity,
                        size_t* produced, size_t* slack, std::string* error);
