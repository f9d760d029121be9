// Metadata block forms, their stored size, and the entry lookup shared by every reader of a block.
#include "negora/output/ts5/metadata.h"

#include <cstring>

namespace {

uint32_t read_u32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

}  // namespace

MetaForm meta_Form(const void* block) {
  if (!block) return kMetaFormNone;
  const uint8_t* p = static_cast<const uint8_t*>(block);
  if (read_u32(p) != META_ID_META) return kMetaFormBare;
  const uint32_t second = read_u32(p + 4);
  if (second >= kMetaOldFormMin && second <= kMetaOldFormMax) return kMetaFormOld;
  return kMetaFormCurrent;
}

uint32_t meta_BlockSize(const void* block) {
  const uint8_t* p = static_cast<const uint8_t*>(block);
  switch (meta_Form(block)) {
    case kMetaFormCurrent:
      return read_u32(p + 12) + 16;
    case kMetaFormOld:
      return read_u32(p + 4) + 8;
    case kMetaFormBare:
      return kMetaBareSize;
    default:
      return 0;
  }
}

const uint8_t* meta_FindEntry(const void* block, uint32_t block_size, uint32_t tag, uint32_t* data_size) {
  if (data_size) *data_size = 0;
  if (!block || block_size < 8) return nullptr;
  const uint8_t* p = static_cast<const uint8_t*>(block);
  uint64_t start, end;
  switch (meta_Form(block)) {
    case kMetaFormBare: {
      if (read_u32(p) != tag) return nullptr;
      const uint32_t size = block_size - 4 < kMetaBareSize - 4 ? block_size - 4 : kMetaBareSize - 4;
      if (data_size) *data_size = size;
      return p + 4;
    }
    case kMetaFormOld:
      start = 8;
      end = 8 + uint64_t(read_u32(p + 4));
      break;
    case kMetaFormCurrent:
      if (block_size < 16) return nullptr;
      start = 16;
      end = 16 + uint64_t(read_u32(p + 12));
      break;
    default:
      return nullptr;
  }
  if (end > block_size) end = block_size;
  for (uint64_t at = start; at + 8 <= end;) {
    const uint32_t entryTag = read_u32(p + at);
    const uint32_t size = read_u32(p + at + 4);
    if (size > kMetaMaxEntry || at + 8 + size > end) break;
    if (entryTag == tag) {
      if (data_size) *data_size = size;
      return p + at + 8;
    }
    at += 8 + uint64_t(size);
  }
  return nullptr;
}
