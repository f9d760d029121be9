// Metadata blocks: the attached data of a layer (mark-up text, EXIF and the like) as a TS5 layer
// stream and the plug-in interface carry it. A block is a "META" header of four u32 (tag, version,
// unused, size of what follows) and entries back to back, each a u32 tag, a u32 data size and the
// data. Two older forms are still read: an 8-byte header (tag and size) and a bare single entry of
// a tag and 4092 bytes of data. Pure code: no allocation, no system calls.
#pragma once

#include <cstddef>
#include <cstdint>

// A tag is four letters with the first in the lowest byte, so it reads as text in a file.
constexpr uint32_t META_ID_CREATE(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t META_ID_META = META_ID_CREATE('M', 'E', 'T', 'A');
constexpr uint32_t META_ID_MARK = META_ID_CREATE('M', 'A', 'R', 'K');  // mark-up text
constexpr uint32_t META_ID_EXIF = META_ID_CREATE('E', 'X', 'I', 'F');
constexpr uint32_t META_ID_TEXT = META_ID_CREATE('T', 'E', 'X', 'T');
constexpr uint32_t META_ID_PATH = META_ID_CREATE('P', 'A', 'T', 'H');
constexpr uint32_t META_ID_TILE = META_ID_CREATE('T', 'I', 'L', 'E');
constexpr uint32_t META_ID_NOTE = META_ID_CREATE('N', 'O', 'T', 'E');
constexpr uint32_t META_ID_APPL = META_ID_CREATE('A', 'P', 'P', 'L');
constexpr uint32_t META_ID_BLND = META_ID_CREATE('B', 'L', 'N', 'D');

struct meta_tag_META {
  uint32_t tag_id;    // META_ID_META
  uint32_t version;   // 0
  uint32_t unused_1;  // 0
  uint32_t size;      // bytes after this header
};
static_assert(sizeof(meta_tag_META) == 16);

constexpr uint32_t kMetaBareSize = 4096;       // a bare entry: tag and 4092 bytes of data
constexpr uint32_t kMetaMaxEntry = 0x2000000;  // larger entries end a walk
constexpr uint32_t kMetaOldFormMin = 16;       // second u32 in 16..65536: the older 8-byte form
constexpr uint32_t kMetaOldFormMax = 65536;

// The three forms of a block, told apart by its first two u32.
enum MetaForm : int {
  kMetaFormNone = 0,  // null block
  kMetaFormCurrent,   // "META", version 0, unused, size; entries at 16
  kMetaFormOld,       // "META", size in 16..65536; entries at 8
  kMetaFormBare,      // first u32 is not "META": one entry, a tag and 4092 bytes of data
};

MetaForm meta_Form(const void* block);

// Size of a block as a writer stores it: size + 16 for the current form, size + 8 for the older
// 8-byte form, 4096 for a bare entry, 0 for null.
uint32_t meta_BlockSize(const void* block);

// Looks up the first entry with `tag` in a block of `block_size` readable bytes (any form). Returns
// its data and stores the data size, or null when there is none. Entries larger than 0x2000000
// bytes or running past the block's end end the walk.
const uint8_t* meta_FindEntry(const void* block, uint32_t block_size, uint32_t tag, uint32_t* data_size);
