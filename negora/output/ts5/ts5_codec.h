// The TS5 block codec: four small byte-oriented encoders and the chain selection that applies up to
// six of them, one after the other, to a block of at most 65536 layer-stream bytes. Pure computation
// (no allocation per block, no system calls); the writer owns the one work area per layer.
//
// Every encoder takes a destination (null counts only), its capacity, a source and a count, and
// returns the output size or 0 on failure. Counting and writing follow the same rules, so a count
// is exactly the size that writing produces. An encoder fails once its output reaches the input
// size + 16 at the start of a token or group, or when the next token would not fit the capacity.
#pragma once

#include <cstddef>
#include <cstdint>

// Codec ids as written in a block's codec chain.
enum : uint8_t {
  kTs5CodecNone = 0,
  kTs5CodecRuns = 1,
  kTs5CodecDeltaRuns = 2,
  kTs5CodecRankPack = 6,
  kTs5CodecSparse = 7,
};

constexpr uint32_t kTs5BlockMax = 65536;  // raw bytes per data block
constexpr int kTs5ChainBytes = 16;        // codec chain: id of pass k at byte 2k
constexpr int kTs5MaxPasses = 6;
constexpr uint32_t kTs5RankPackHeader = 261;  // rank table, u32 count, u8 group size - 1

size_t ts5_EncodeRuns(uint8_t* dst, size_t capacity, const uint8_t* src, size_t count);
size_t ts5_EncodeDeltaRuns(uint8_t* dst, size_t capacity, const uint8_t* src, size_t count);
size_t ts5_EncodeSparse(uint8_t* dst, size_t capacity, const uint8_t* src, size_t count);
// group_size is clamped to 1..16.
size_t ts5_EncodeRankPack(uint8_t* dst, size_t capacity, const uint8_t* src, size_t count, int group_size);

// Two buffers of `buffer_size` bytes each in one zero-filled allocation, shared by every block of a
// layer. buffer_size = min(processing size rounded up to 4, 65536) + 4096.
struct Ts5WorkArea {
  uint8_t* memory;
  size_t buffer_size;
};

// Allocates the work area for a layer whose processing buffer holds `processing_size` bytes.
// 1 on success, 0 when the memory cannot be had (the record is then left zero).
int ts5_AllocWorkArea(Ts5WorkArea* work, size_t processing_size);
void ts5_FreeWorkArea(Ts5WorkArea* work);

// Results of ts5_PackBlock.
enum : int {
  kTs5PackFailed = 0,  // bad arguments (null, count 0, count past the block or work area size)
  kTs5PackOk = 1,
  kTs5PackBadCodec = -1,  // the selection named a codec outside the trials (internal error)
};

// Compresses `count` (1..65536) raw bytes. On kTs5PackOk, *stored points into the work area (valid
// until the next call), *stored_size is its length and chain[16] names the codecs applied, pass k
// at byte 2k; an all-zero chain means the bytes are stored as they are.
int ts5_PackBlock(Ts5WorkArea* work, const uint8_t* raw, uint32_t count, int thorough, const uint8_t** stored,
                  uint32_t* stored_size, uint8_t chain[kTs5ChainBytes]);
