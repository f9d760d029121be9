// PNG (zlib) and PPM encoders, and a small PNG decoder for the encoder's own output.
#include "tools/ts5/ts5_image.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace {

void put32be(std::vector<uint8_t>* out, uint32_t v) {
  out->push_back(uint8_t(v >> 24));
  out->push_back(uint8_t(v >> 16));
  out->push_back(uint8_t(v >> 8));
  out->push_back(uint8_t(v));
}

uint32_t get32be(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void put_chunk(std::vector<uint8_t>* out, const char type[4], const uint8_t* data, size_t size) {
  put32be(out, uint32_t(size));
  const size_t start = out->size();
  out->insert(out->end(), type, type + 4);
  if (size) out->insert(out->end(), data, data + size);
  uLong crc = crc32(0L, out->data() + start, uInt(4 + size));
  put32be(out, uint32_t(crc));
}

int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Filters one row with each of the five PNG filters and keeps the one with the smallest sum of
// absolute signed bytes (the common heuristic). out receives the filter byte and the row; prev is
// the previous raw row (all zero for the first row).
void filter_row(const uint8_t* row, const uint8_t* prev, size_t bytes, int bpp, uint8_t* out, uint8_t* trial) {
  uint64_t bestSum = UINT64_MAX;
  const size_t lead = size_t(bpp) < bytes ? size_t(bpp) : bytes;
  for (int f = 0; f < 5; ++f) {
    switch (f) {
      case 0:
        memcpy(trial, row, bytes);
        break;
      case 1:
        memcpy(trial, row, lead);
        for (size_t i = lead; i < bytes; ++i) trial[i] = uint8_t(row[i] - row[i - bpp]);
        break;
      case 2:
        for (size_t i = 0; i < bytes; ++i) trial[i] = uint8_t(row[i] - prev[i]);
        break;
      case 3:
        for (size_t i = 0; i < lead; ++i) trial[i] = uint8_t(row[i] - prev[i] / 2);
        for (size_t i = lead; i < bytes; ++i) trial[i] = uint8_t(row[i] - (row[i - bpp] + prev[i]) / 2);
        break;
      case 4:
        for (size_t i = 0; i < lead; ++i) trial[i] = uint8_t(row[i] - prev[i]);
        for (size_t i = lead; i < bytes; ++i) trial[i] = uint8_t(row[i] - paeth(row[i - bpp], prev[i], prev[i - bpp]));
        break;
    }
    uint64_t sum = 0;
    for (size_t i = 0; i < bytes; ++i) sum += trial[i] < 128 ? trial[i] : 256 - trial[i];
    if (sum < bestSum) {
      bestSum = sum;
      out[0] = uint8_t(f);
      memcpy(out + 1, trial, bytes);
    }
  }
}

}  // namespace

int ts5img_EncodePng(const uint32_t* pixels, uint32_t width, uint32_t height, int level, std::vector<uint8_t>* out,
                     std::string* error) {
  if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
    if (error) *error = "PNG needs a width and height of at least 1";
    return 0;
  }
  const size_t count = size_t(width) * height;
  bool alpha = false;
  for (size_t i = 0; i < count && !alpha; ++i) alpha = (pixels[i] >> 24) != 0;
  const int bpp = alpha ? 4 : 3;
  const size_t rowBytes = size_t(width) * bpp;

  z_stream z;
  memset(&z, 0, sizeof z);
  if (deflateInit(&z, level) != Z_OK) {
    if (error) *error = "zlib refused to start";
    return 0;
  }
  std::vector<uint8_t> idat(deflateBound(&z, uLong((rowBytes + 1) * height)) + 64);
  z.next_out = idat.data();
  z.avail_out = uInt(idat.size());
  std::vector<uint8_t> row(rowBytes), prev(rowBytes, 0), filtered(rowBytes + 1), trial(rowBytes);
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t* src = pixels + size_t(y) * width;
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t p = src[x];
      uint8_t* d = row.data() + size_t(x) * bpp;
      d[0] = uint8_t(p >> 16);
      d[1] = uint8_t(p >> 8);
      d[2] = uint8_t(p);
      if (alpha) d[3] = uint8_t(255 - (p >> 24));
    }
    filter_row(row.data(), prev.data(), rowBytes, bpp, filtered.data(), trial.data());
    z.next_in = filtered.data();
    z.avail_in = uInt(filtered.size());
    if (deflate(&z, y + 1 == height ? Z_FINISH : Z_NO_FLUSH) == Z_STREAM_ERROR || z.avail_in != 0) {
      deflateEnd(&z);
      if (error) *error = "zlib failed";
      return 0;
    }
    row.swap(prev);
  }
  const size_t idatSize = idat.size() - z.avail_out;
  deflateEnd(&z);

  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> png(kSignature, kSignature + 8);
  png.reserve(8 + 25 + 12 + idatSize + 12);
  std::vector<uint8_t> ihdr;
  put32be(&ihdr, width);
  put32be(&ihdr, height);
  ihdr.push_back(8);              // bit depth
  ihdr.push_back(alpha ? 6 : 2);  // colour type: RGBA or RGB
  ihdr.push_back(0);              // deflate
  ihdr.push_back(0);              // adaptive filtering
  ihdr.push_back(0);              // not interlaced
  put_chunk(&png, "IHDR", ihdr.data(), ihdr.size());
  put_chunk(&png, "IDAT", idat.data(), idatSize);
  put_chunk(&png, "IEND", nullptr, 0);
  out->swap(png);
  return 1;
}

int ts5img_EncodePpm(const uint32_t* pixels, uint32_t width, uint32_t height, std::vector<uint8_t>* out,
                     std::string* error) {
  if (width == 0 || height == 0) {
    if (error) *error = "PPM needs a width and height of at least 1";
    return 0;
  }
  const std::string head = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  const size_t count = size_t(width) * height;
  out->assign(head.begin(), head.end());
  out->resize(head.size() + 3 * count);
  uint8_t* d = out->data() + head.size();
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = pixels[i];
    d[3 * i] = uint8_t(p >> 16);
    d[3 * i + 1] = uint8_t(p >> 8);
    d[3 * i + 2] = uint8_t(p);
  }
  return 1;
}

int ts5img_DecodePng(const uint8_t* data, size_t size, std::vector<uint32_t>* pixels, uint32_t* width, uint32_t* height,
                     std::string* error) {
  auto bad = [&](const char* text) {
    if (error) *error = text;
    return 0;
  };
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size < 8 || memcmp(data, kSignature, 8) != 0) return bad("not a PNG file");
  size_t at = 8;
  uint32_t w = 0, h = 0;
  int colourType = -1;
  std::vector<uint8_t> zdata;
  while (at + 12 <= size) {
    const uint32_t length = get32be(data + at);
    if (length > size - at - 12) return bad("PNG chunk runs past the end");
    const uint8_t* type = data + at + 4;
    const uint8_t* body = data + at + 8;
    if (memcmp(type, "IHDR", 4) == 0 && length >= 13) {
      w = get32be(body);
      h = get32be(body + 4);
      if (body[8] != 8 || (body[9] != 2 && body[9] != 6) || body[12] != 0) return bad("PNG kind not supported");
      colourType = body[9];
    } else if (memcmp(type, "IDAT", 4) == 0) {
      zdata.insert(zdata.end(), body, body + length);
    } else if (memcmp(type, "IEND", 4) == 0) {
      break;
    }
    at += 12 + size_t(length);
  }
  if (colourType < 0 || w == 0 || h == 0 || uint64_t(w) * h > (uint64_t(1) << 28))
    return bad("PNG header missing or unsupported");
  const int bpp = colourType == 6 ? 4 : 3;
  const size_t rowBytes = size_t(w) * bpp;
  std::vector<uint8_t> raw((rowBytes + 1) * h);
  uLongf rawSize = uLongf(raw.size());
  if (uncompress(raw.data(), &rawSize, zdata.data(), uLong(zdata.size())) != Z_OK || rawSize != raw.size())
    return bad("PNG image data damaged");
  pixels->assign(size_t(w) * h, 0);
  std::vector<uint8_t> prev(rowBytes, 0), row(rowBytes);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* line = raw.data() + y * (rowBytes + 1);
    const int f = line[0];
    for (size_t i = 0; i < rowBytes; ++i) {
      const int a = i >= size_t(bpp) ? row[i - bpp] : 0;
      const int b = prev[i];
      const int c = i >= size_t(bpp) ? prev[i - bpp] : 0;
      int predicted = 0;
      switch (f) {
        case 0:
          break;
        case 1:
          predicted = a;
          break;
        case 2:
          predicted = b;
          break;
        case 3:
          predicted = (a + b) / 2;
          break;
        case 4:
          predicted = paeth(a, b, c);
          break;
        default:
          return bad("PNG filter type unknown");
      }
      row[i] = uint8_t(line[1 + i] + predicted);
    }
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* p = row.data() + size_t(x) * bpp;
      const uint32_t t = bpp == 4 ? uint32_t(255 - p[3]) : 0;
      (*pixels)[size_t(y) * w + x] = t << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    prev.swap(row);
  }
  *width = w;
  *height = h;
  return 1;
}
