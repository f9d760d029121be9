// Records of a TS5 file as they lie on disk (little-endian, packed). A file is the 16-byte header,
// the creator record, per layer a layer record followed by the data blocks of its layer stream, and
// the end record. Both Windows builds and the host build keep these exact layouts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "negora/output/ts5/ts5_codec.h"

constexpr uint8_t kTs5Magic[4] = {'_', 'T', 'S', '5'};
constexpr uint32_t kTs5HeaderSize = 16;
constexpr uint32_t kTs5Version = 0x0003001F;

// Record types.
enum : uint16_t {
  kTs5RecordLayer = 0x0001,
  kTs5RecordData = 0x0002,
  kTs5RecordCreator = 0x00FE,
  kTs5RecordEnd = 0x00FF,
};

// Pixel codings of the layer stream.
enum : uint8_t {
  kTs5CodingPlanar = 0,
  kTs5CodingGrey = 1,
  kTs5CodingPalette = 2,
};

// Reference kinds of a layer's pixel part.
enum : uint8_t {
  kTs5RefNone = 0,        // pixels stored in this layer's stream
  kTs5RefSame = 1,        // identical to an earlier layer; no pixel part
  kTs5RefDifference = 2,  // byte-wise difference (this minus earlier, mod 256) from an earlier layer
};

constexpr int kTs5NameChars = 32;  // name field: at most 31 characters and a NUL
constexpr uint32_t kTs5PaletteBytes = 1024;
constexpr int kTs5PaletteEntries = 256;

#pragma pack(push, 1)
struct Ts5FileHeader {
  uint8_t magic[4];
  uint32_t header_size;
  uint32_t version;
  uint8_t kind;
  uint8_t subtype;
  uint16_t reserved;
};

struct Ts5RecordHeader {
  uint16_t type;
  uint16_t length;  // header and fixed part; a data block's stored bytes are not counted
};

struct Ts5LayerRecord {
  Ts5RecordHeader head;
  int16_t x_pos;
  int16_t y_pos;
  uint16_t width;
  uint16_t height;
  uint8_t coding;
  uint8_t channels;
  uint8_t reference_kind;
  uint8_t reference_distance;  // layers back minus one
  uint16_t options;
  uint16_t frame_delay;
  uint16_t name[kTs5NameChars];  // UTF-16LE
  uint32_t meta_size;
  uint32_t meta_offset;  // equals the pixel part's size when there is a metadata block
  uint8_t group_id;
  uint8_t transparency;
  uint16_t reserved;
};

struct Ts5DataHeader {
  Ts5RecordHeader head;
  uint32_t stored_size;  // bytes following this header
  uint32_t raw_size;     // layer-stream bytes the block decodes to (1..65536)
  uint8_t chain[kTs5ChainBytes];
};
#pragma pack(pop)

static_assert(sizeof(Ts5FileHeader) == 16);
static_assert(offsetof(Ts5FileHeader, header_size) == 4);
static_assert(offsetof(Ts5FileHeader, version) == 8);
static_assert(offsetof(Ts5FileHeader, kind) == 12);
static_assert(offsetof(Ts5FileHeader, subtype) == 13);
static_assert(sizeof(Ts5RecordHeader) == 4);
static_assert(sizeof(Ts5LayerRecord) == 96);
static_assert(offsetof(Ts5LayerRecord, x_pos) == 4);
static_assert(offsetof(Ts5LayerRecord, width) == 8);
static_assert(offsetof(Ts5LayerRecord, coding) == 12);
static_assert(offsetof(Ts5LayerRecord, reference_distance) == 15);
static_assert(offsetof(Ts5LayerRecord, options) == 16);
static_assert(offsetof(Ts5LayerRecord, frame_delay) == 18);
static_assert(offsetof(Ts5LayerRecord, name) == 20);
static_assert(offsetof(Ts5LayerRecord, meta_size) == 84);
static_assert(offsetof(Ts5LayerRecord, meta_offset) == 88);
static_assert(offsetof(Ts5LayerRecord, group_id) == 92);
static_assert(offsetof(Ts5LayerRecord, transparency) == 93);
static_assert(sizeof(Ts5DataHeader) == 28);
static_assert(offsetof(Ts5DataHeader, stored_size) == 4);
static_assert(offsetof(Ts5DataHeader, raw_size) == 8);
static_assert(offsetof(Ts5DataHeader, chain) == 12);
