// Writing one TS5 file: header, creator record, the layer record and its compressed layer stream,
// end record. The whole layer stream is built in one processing buffer, then cut into blocks of
// 65536 bytes that ts5_PackBlock compresses through the one work area of the layer.
#include "negora/output/ts5/ts5_write.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "negora/output/ts5/ts5_codec.h"

namespace {

const char kUnknownError[] = "Unknown error";
const char kCannotOpen[] = "Cannot open file for writing";
const char kWriteError[] = "Error writing data to file, disk may be full";
const char kNoProcessingBuffer[] = "Out of memory for TS5 processing buffer";
const char kNoWorkArea[] = "Out of memory for TS5 compression buffer (set #1)";
const char kLockError[] = "Error locking source image";
const char kBadCodec[] = "Internal error in compressor - invalid codec ID";

const uint8_t kEndRecord[4] = {0xFF, 0x00, 0x04, 0x00};

void set_message(SaveRequest* request, const char* text) {
  if (!request) return;
  int i = 0;
  for (; text[i] && i < kSaveMessageChars - 1; ++i) request->message[i] = wchar_t(uint8_t(text[i]));
  request->message[i] = 0;
}

int16_t clamp_position(int32_t v) {
  if (v < -32767) return -32767;
  if (v > 32767) return 32767;
  return int16_t(v);
}

}  // namespace

void ts5_FillHeader(const SaveRequest* request, Ts5FileHeader* header) {
  memset(header, 0, sizeof *header);
  memcpy(header->magic, kTs5Magic, 4);
  header->header_size = kTs5HeaderSize;
  header->version = kTs5Version;
  header->kind = 1;
  header->subtype = request->img_subtype;
  switch (request->img_type) {
    case 0:
      header->kind = 1;
      break;  // layered picture
    case 1:
      header->kind = 3;
      break;  // list of images
    case 2:
      header->kind = 2;
      break;  // frame animation
    case 3:
      header->kind = 4;
      break;  // object animation
    default:
      header->kind = 1;
      header->subtype = 0;
      break;
  }
}

size_t ts5_FormatCreator(const Ts5UtcTime* time, char* buffer, size_t buffer_size) {
  if (!buffer || buffer_size == 0) return 0;
  const int n = snprintf(buffer, buffer_size,
                         "\r\n Halvard's Tessaro 4.49.01 \r\n %.04hu-%.02hu-%.02hu %.02hu:%.02hu:%.02hu UTC \r\n",
                         time->year, time->month, time->day, time->hour, time->minute, time->second);
  if (n < 0) {
    buffer[0] = 0;
    return 0;
  }
  return size_t(n) < buffer_size ? size_t(n) : buffer_size - 1;
}

void ts5_FillLayerRecord(const LayerEntry* layer, uint8_t kind, Ts5LayerRecord* record) {
  memset(record, 0, sizeof *record);
  record->head.type = kTs5RecordLayer;
  record->head.length = sizeof(Ts5LayerRecord);
  record->x_pos = clamp_position(layer->x);
  record->y_pos = clamp_position(layer->y);
  record->width = uint16_t(layer->surface.width);
  record->height = uint16_t(layer->surface.height);
  record->options = layer->options;
  record->frame_delay = kind == 2 ? layer->frame_delay : 0;
  record->group_id = layer->group_id;
  record->transparency = layer->transparency;
  for (int i = 0; i < kTs5NameChars - 1 && layer->name[i]; ++i) record->name[i] = uint16_t(layer->name[i]);
}

int ts5_WriteFile(LayerEntry* layers, SaveRequest* request, const wchar_t* path, int thorough) {
  set_message(request, kUnknownError);
  if (!layers || !request || !path) return 0;

  Ts5File* file = ts5_FileCreate(path);
  if (!file) {
    set_message(request, kCannotOpen);
    return 0;
  }

  uint8_t* stream = nullptr;
  Ts5WorkArea work = {};
  LayerEntry* layer = &layers[0];
  Surface* surface = &layer->surface;
  const char* failure = nullptr;

  Ts5FileHeader header;
  ts5_FillHeader(request, &header);
  char creator[kTs5CreatorBuffer];
  Ts5UtcTime now;
  ts5_UtcNow(&now);
  const size_t creatorLength = ts5_FormatCreator(&now, creator, sizeof creator);
  const Ts5RecordHeader creatorHead = {kTs5RecordCreator, uint16_t(creatorLength + 4)};
  if (!ts5_FileWrite(file, &header, sizeof header) || !ts5_FileWrite(file, &creatorHead, sizeof creatorHead) ||
      !ts5_FileWrite(file, creator, creatorLength)) {
    failure = kWriteError;
  }

  Ts5LayerRecord record;
  Ts5Coding coding;
  uint64_t pixelBytes = 0;
  uint64_t streamBytes = 0;
  if (!failure) {
    surface_refresh(surface);
    ts5_FillLayerRecord(layer, header.kind, &record);
    const uint32_t width = surface->width > 0 ? uint32_t(surface->width) : 0;
    const uint32_t height = surface->height > 0 ? uint32_t(surface->height) : 0;
    // A size without a block, or a block without a size, is no metadata block.
    const uint32_t metaSize = layer->meta_data && layer->meta_size > 0 ? uint32_t(layer->meta_size) : 0;

    const uint64_t processing = uint64_t(metaSize) + 5 * uint64_t(width) * height + kTs5PaletteBytes;
    if (processing <= SIZE_MAX && processing <= UINT32_MAX)
      stream = static_cast<uint8_t*>(calloc(1, size_t(processing)));
    if (!stream) {
      failure = kNoProcessingBuffer;
    } else if (!ts5_AllocWorkArea(&work, size_t(processing))) {
      failure = kNoWorkArea;
    } else {
      const uint32_t* pixels = surface_lock(surface);
      if (!pixels) {
        failure = kLockError;
      } else {
        const uint32_t pitch = surface->pitch;
        ts5_ChooseCoding(pixels, width, height, pitch, &coding);
        pixelBytes = ts5_PixelPartSize(&coding, width, height);
        ts5_FillPixelPart(pixels, width, height, pitch, &coding, stream);
        surface_unlock(surface);
        record.coding = coding.coding;
        record.channels = coding.channels;
        streamBytes = pixelBytes;
        if (metaSize) {
          memcpy(stream + pixelBytes, layer->meta_data, metaSize);
          record.meta_size = metaSize;
          record.meta_offset = uint32_t(pixelBytes);
          streamBytes += metaSize;
        }
      }
    }
  }

  if (!failure && !ts5_FileWrite(file, &record, sizeof record)) failure = kWriteError;

  for (uint64_t at = 0; !failure && at < streamBytes;) {
    const uint32_t raw = uint32_t(streamBytes - at < kTs5BlockMax ? streamBytes - at : kTs5BlockMax);
    Ts5DataHeader block;
    memset(&block, 0, sizeof block);
    const uint8_t* stored = nullptr;
    uint32_t storedSize = 0;
    const int packed = ts5_PackBlock(&work, stream + at, raw, thorough, &stored, &storedSize, block.chain);
    if (packed != kTs5PackOk) {
      failure = kBadCodec;
      break;
    }
    block.head.type = kTs5RecordData;
    block.head.length = sizeof(Ts5DataHeader);
    block.stored_size = storedSize;
    block.raw_size = raw;
    if (!ts5_FileWrite(file, &block, sizeof block) || !ts5_FileWrite(file, stored, storedSize)) failure = kWriteError;
    at += raw;
  }

  ts5_FreeWorkArea(&work);
  free(stream);

  if (!failure && !ts5_FileWrite(file, kEndRecord, sizeof kEndRecord)) failure = kWriteError;
  if (!ts5_FileClose(file) && !failure) failure = kWriteError;
  if (failure) {
    set_message(request, failure);
    return 0;
  }
  return 1;
}
