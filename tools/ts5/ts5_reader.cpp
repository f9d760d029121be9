// Parsing a TS5 file: the header, the record sequence, each layer's data blocks, and the rebuild of
// every layer's pixels from its layer stream.
#include <cstring>

#include "tools/ts5/ts5_reader.h"

namespace {

constexpr uint16_t kLayer = 0x0001, kData = 0x0002, kCreator = 0x00FE, kEnd = 0x00FF;
constexpr size_t kLayerLength = 96, kDataLength = 28;

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

void read_layer_record(const uint8_t* r, Ts5ReadLayer* layer) {
  layer->x = int16_t(le16(r + 4));
  layer->y = int16_t(le16(r + 6));
  layer->width = le16(r + 8);
  layer->height = le16(r + 10);
  layer->coding = r[12];
  layer->channels = r[13];
  layer->reference_kind = r[14];
  layer->reference_distance = r[15];
  layer->options = le16(r + 16);
  layer->frame_delay = le16(r + 18);
  for (int i = 0; i < 32; ++i) layer->name[i] = le16(r + 20 + 2 * i);
  layer->meta_size = le32(r + 84);
  layer->meta_offset = le32(r + 88);
  layer->group_id = r[92];
  layer->transparency = r[93];
}

// Size of the pixel part a layer's coding calls for (before references); 0 with an error when the
// coding or channel count is unknown.
bool pixel_part_size(const Ts5ReadLayer& layer, uint64_t* size, std::string* error) {
  const uint64_t count = uint64_t(layer.width) * layer.height;
  switch (layer.coding) {
    case 0:
      if (layer.channels != 3 && layer.channels != 4)
        return fail(error, "planar layer with a channel count other than 3 or 4");
      *size = count * layer.channels;
      return true;
    case 1:
      if (layer.channels != 1 && layer.channels != 2)
        return fail(error, "grey layer with a channel count other than 1 or 2");
      *size = count * layer.channels;
      return true;
    case 2:
      if (layer.channels != 1) return fail(error, "palette layer with a channel count other than 1");
      *size = 1024 + count;
      return true;
    default:
      return fail(error, "unknown pixel coding " + std::to_string(layer.coding));
  }
}

void pixels_from_part(Ts5ReadLayer* layer) {
  const size_t count = size_t(layer->width) * layer->height;
  const uint8_t* part = layer->pixel_part.data();
  layer->pixels.resize(count);
  uint32_t* px = layer->pixels.data();
  if (layer->coding == 2) {
    const uint8_t* index = part + 1024;
    for (size_t i = 0; i < count; ++i) px[i] = le32(part + 4 * size_t(index[i]));
    return;
  }
  const bool grey = layer->coding == 1;
  const bool withTransparency = layer->channels == (grey ? 2 : 4);
  const uint8_t* blue = part;
  const uint8_t* green = grey ? part : part + count;
  const uint8_t* red = grey ? part : part + 2 * count;
  const uint8_t* transparency = part + (grey ? 1 : 3) * count;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t t = withTransparency ? transparency[i] : 0;
    px[i] = uint32_t(blue[i]) | uint32_t(green[i]) << 8 | uint32_t(red[i]) << 16 | t << 24;
  }
}

// Checks a finished layer's stream against its record and rebuilds its pixels and metadata.
bool finish_layer(std::vector<Ts5ReadLayer>& layers, uint64_t* budget, std::string* error) {
  Ts5ReadLayer& layer = layers.back();
  const size_t index = layers.size() - 1;
  uint64_t partSize = 0;
  if (!pixel_part_size(layer, &partSize, error)) return false;
  const Ts5ReadLayer* earlier = nullptr;
  if (layer.reference_kind > 2) return fail(error, "unknown reference kind " + std::to_string(layer.reference_kind));
  if (layer.reference_kind != 0) {
    if (size_t(layer.reference_distance) + 1 > index) return fail(error, "layer refers to a layer before the first");
    earlier = &layers[index - 1 - layer.reference_distance];
    if (earlier->width != layer.width || earlier->height != layer.height)
      return fail(error, "layer refers to a layer of another size");
    if (layer.reference_kind == 1) partSize = 0;
  }
  const uint64_t streamSize = layer.stream.size();
  if (layer.meta_size != 0 && layer.meta_offset != partSize)
    return fail(error, "metadata offset differs from the size of the pixel part");
  if (streamSize != partSize + layer.meta_size) return fail(error, "layer stream size does not match its layer record");

  const uint64_t pixelBytes = uint64_t(layer.width) * layer.height * 4;
  if (pixelBytes + partSize > *budget) return fail(error, "image too large for this reader");
  *budget -= pixelBytes + partSize;

  layer.metadata.assign(layer.stream.begin() + partSize, layer.stream.end());
  if (layer.reference_kind == 1) {
    layer.pixel_part = earlier->pixel_part;
    layer.pixels = earlier->pixels;
    return true;
  }
  layer.pixel_part.assign(layer.stream.begin(), layer.stream.begin() + partSize);
  if (layer.reference_kind == 2) {
    if (earlier->pixel_part.size() != layer.pixel_part.size())
      return fail(error, "difference layer and its reference have pixel parts of different sizes");
    for (size_t i = 0; i < layer.pixel_part.size(); ++i) layer.pixel_part[i] += earlier->pixel_part[i];
  }
  pixels_from_part(&layer);
  return true;
}

}  // namespace

int ts5read_Parse(const uint8_t* data, size_t size, Ts5ReadImage* image, std::string* error,
                  const Ts5ReadLimits* limits) {
  *image = Ts5ReadImage();
  uint64_t budget = limits ? limits->max_bytes : Ts5ReadLimits().max_bytes;
  if (!data || size < 16) return fail(error, "file too short for a TS5 header");
  if (memcmp(data, "_TS5", 4) != 0) return fail(error, "not a TS5 file (bad magic)");
  image->header_size = le32(data + 4);
  image->version = le32(data + 8);
  image->kind = data[12];
  image->subtype = data[13];
  if (image->header_size < 16 || image->header_size > size) return fail(error, "bad header size");

  size_t at = image->header_size;
  bool ended = false;
  while (!ended) {
    if (size - at < 4) return fail(error, "file ends without an end record");
    const uint16_t type = le16(data + at);
    const uint16_t length = le16(data + at + 2);
    if (length < 4) return fail(error, "record length below 4 at offset " + std::to_string(at));
    if (length > size - at)
      return fail(error, "record length runs past the end of the file at offset " + std::to_string(at));
    const uint8_t* r = data + at;
    switch (type) {
      case kCreator:
        image->creator.assign(reinterpret_cast<const char*>(r + 4), length - 4);
        at += length;
        break;
      case kLayer:
        if (length < kLayerLength) return fail(error, "layer record shorter than 96 bytes");
        if (!image->layers.empty() && !finish_layer(image->layers, &budget, error)) return 0;
        image->layers.emplace_back();
        read_layer_record(r, &image->layers.back());
        at += length;
        break;
      case kData: {
        if (length < kDataLength) return fail(error, "data block header shorter than 28 bytes");
        if (image->layers.empty()) return fail(error, "data block before any layer record");
        const uint32_t stored = le32(r + 4);
        const uint32_t raw = le32(r + 8);
        if (stored > size - at - length)
          return fail(error, "data block runs past the end of the file at offset " + std::to_string(at));
        Ts5ReadLayer& layer = image->layers.back();
        if (raw > budget) return fail(error, "image too large for this reader");
        budget -= raw;
        std::vector<uint8_t> block;
        std::string why;
        if (!ts5read_DecodeBlock(r + length, stored, r + 12, raw, &block, &why))
          return fail(error, "data block at offset " + std::to_string(at) + ": " + why);
        layer.stream.insert(layer.stream.end(), block.begin(), block.end());
        ++layer.blocks;
        at += size_t(length) + stored;
        break;
      }
      case kEnd:
        ended = true;
        at += length;
        break;
      default:  // unknown records are stepped over by their length
        at += length;
        break;
    }
  }
  if (!image->layers.empty() && !finish_layer(image->layers, &budget, error)) return 0;
  return 1;
}
