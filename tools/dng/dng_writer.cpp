// DNG fixture writer: the TIFF structure with IFD0 (image and DNG tags) and an Exif IFD.
#include "tools/dng/dng_writer.h"

#include <algorithm>
#include <cstring>

namespace {

enum : uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kSRational = 10 };

struct Entry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  std::vector<uint8_t> data;  // little-endian values
};

void put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}

void put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

void set32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}

struct Ifd {
  std::vector<Entry> entries;

  void shorts(uint16_t tag, std::initializer_list<uint32_t> values) {
    Entry e{tag, kShort, uint32_t(values.size()), {}};
    for (uint32_t x : values) put16(e.data, x);
    entries.push_back(e);
  }
  void longs(uint16_t tag, std::initializer_list<uint32_t> values) {
    Entry e{tag, kLong, uint32_t(values.size()), {}};
    for (uint32_t x : values) put32(e.data, x);
    entries.push_back(e);
  }
  void bytes(uint16_t tag, std::initializer_list<uint8_t> values) {
    Entry e{tag, kByte, uint32_t(values.size()), {}};
    for (uint8_t x : values) e.data.push_back(x);
    entries.push_back(e);
  }
  void ascii(uint16_t tag, const char* text) {
    if (!text) return;
    Entry e{tag, kAscii, uint32_t(std::strlen(text) + 1), {}};
    e.data.assign(text, text + std::strlen(text) + 1);
    entries.push_back(e);
  }
  void rationals(uint16_t tag, uint16_t type, const DngRational* values, uint32_t count) {
    Entry e{tag, type, count, {}};
    for (uint32_t i = 0; i < count; ++i) {
      put32(e.data, values[i].num);
      put32(e.data, values[i].den);
    }
    entries.push_back(e);
  }

  // Size of the directory itself (count, entries, next-IFD offset).
  size_t size() const { return 2 + 12 * entries.size() + 4; }

  // Appends the directory at out.size() (word-aligned) followed by its out-of-line values; returns
  // the directory's offset. Values of up to 4 bytes sit in the entry.
  size_t write(std::vector<uint8_t>& out) const {
    std::vector<Entry> sorted = entries;
    std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    if (out.size() & 1) out.push_back(0);
    const size_t at = out.size();
    size_t data_at = at + size();
    std::vector<uint8_t> dir, data;
    put16(dir, uint32_t(sorted.size()));
    for (const Entry& e : sorted) {
      put16(dir, e.tag);
      put16(dir, e.type);
      put32(dir, e.count);
      if (e.data.size() <= 4) {
        std::vector<uint8_t> inline_value = e.data;
        inline_value.resize(4, 0);
        dir.insert(dir.end(), inline_value.begin(), inline_value.end());
      } else {
        put32(dir, uint32_t(data_at + data.size()));
        data.insert(data.end(), e.data.begin(), e.data.end());
        if (data.size() & 1) data.push_back(0);
      }
    }
    put32(dir, 0);
    out.insert(out.end(), dir.begin(), dir.end());
    out.insert(out.end(), data.begin(), data.end());
    return at;
  }
};

// Bits into bytes, first bit highest, with the zero byte that JPEG puts after every 0xFF.
struct BitWriter {
  std::vector<uint8_t>& out;
  uint32_t byte = 0;
  int bits = 0;
  void put(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) {
      byte = byte << 1 | ((value >> i) & 1);
      if (++bits < 8) continue;
      out.push_back(uint8_t(byte));
      if (byte == 0xFF) out.push_back(0);
      byte = 0;
      bits = 0;
    }
  }
  void flush() {
    while (bits) put(1, 1);
  }
};

void marker(std::vector<uint8_t>& v, uint8_t code, std::initializer_list<uint8_t> segment) {
  v.push_back(0xFF);
  v.push_back(code);
  if (segment.size() == 0) return;
  const uint32_t length = uint32_t(segment.size()) + 2;
  v.push_back(uint8_t(length >> 8));
  v.push_back(uint8_t(length));
  v.insert(v.end(), segment.begin(), segment.end());
}

// The image as a lossless JPEG stream (SOF3, 16 bits, one component, predictor 1: the left
// neighbour, the one above for the first column). Every difference category 0..15 has a 5-bit code
// equal to its number. False for a difference the table has no category for (32768 or more).
bool lossless_jpeg(const DngRecipe* s, std::vector<uint8_t>& out) {
  const uint8_t w1 = uint8_t(s->width >> 8), w0 = uint8_t(s->width), h1 = uint8_t(s->height >> 8),
                h0 = uint8_t(s->height);
  marker(out, 0xD8, {});
  marker(out, 0xC4,
         {0x00, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  marker(out, 0xC3, {16, h1, h0, w1, w0, 1, 1, 0x11, 0});
  marker(out, 0xDA, {1, 1, 0x00, 1, 0, 0});
  BitWriter bits{out};
  auto pixel = [s](uint32_t x, uint32_t y) {
    return int32_t(s->pixels ? s->pixels[uint64_t(y) * s->width + x] : dng_ScenePixel(s, x, y));
  };
  for (uint32_t y = 0; y < s->height; ++y)
    for (uint32_t x = 0; x < s->width; ++x) {
      const int32_t predicted = x ? pixel(x - 1, y) : y ? pixel(0, y - 1) : 32768;
      const int32_t diff = pixel(x, y) - predicted;
      const uint32_t magnitude = uint32_t(diff < 0 ? -diff : diff);
      int category = 0;
      while (category < 16 && (magnitude >> category)) ++category;
      if (category > 15) return false;
      bits.put(uint32_t(category), 5);
      if (category) bits.put(uint32_t(diff < 0 ? diff + (1 << category) - 1 : diff), category);
    }
  bits.flush();
  marker(out, 0xD9, {});
  return true;
}

}  // namespace

DngRecipe dng_DefaultRecipe() {
  DngRecipe s = {};
  s.width = 64;
  s.height = 48;
  s.cfa[0] = 0;
  s.cfa[1] = 1;
  s.cfa[2] = 1;
  s.cfa[3] = 2;
  s.black_level = 256;
  s.white_level = 16383;
  s.neutral[0] = {1, 2};
  s.neutral[1] = {1, 1};
  s.neutral[2] = {2, 3};
  s.make = "Fixture Optics";
  s.model = "FX-1";
  s.artist = "Test Bench";
  s.date_time = "2021:06:15 14:30:45";
  s.exposure_time = {1, 250};
  s.f_number = {56, 10};
  s.iso = 400;
  s.focal_length = {50, 1};
  return s;
}

uint16_t dng_ScenePixel(const DngRecipe* s, uint32_t x, uint32_t y) {
  const uint32_t colour = s->cfa[(y & 1) * 2 + (x & 1)];
  const double fx = s->width > 1 ? double(x) / (s->width - 1) : 0;
  const double fy = s->height > 1 ? double(y) / (s->height - 1) : 0;
  const double level = colour == 0 ? fx : colour == 1 ? 0.25 + 0.5 * fy : 1 - 0.8 * fx * fy;
  return uint16_t(s->black_level + level * (s->white_level - s->black_level) * 0.9);
}

int dng_Build(const DngRecipe* s, std::vector<uint8_t>* out) {
  if (!s || !out || !s->width || !s->height || s->white_level <= s->black_level || s->white_level > 65535) return 0;
  for (uint8_t c : s->cfa)
    if (c > 2) return 0;
  if (s->orientation > 8) return 0;
  const uint64_t preview_bytes = s->preview ? uint64_t(s->preview_width) * s->preview_height * 3 : 0;
  if (s->preview && (!preview_bytes || preview_bytes > 0x7FFFFFFF)) return 0;
  uint64_t strip_bytes = uint64_t(s->width) * s->height * 2;
  if (strip_bytes > 0x7FFFFFFF) return 0;
  std::vector<uint8_t> jpeg;
  if (s->lossless_jpeg) {
    if (s->width > 65535 || s->height > 65535 || !lossless_jpeg(s, jpeg)) return 0;
    strip_bytes = jpeg.size();
  }

  Ifd exif;
  exif.rationals(33434, kRational, &s->exposure_time, 1);
  exif.rationals(33437, kRational, &s->f_number, 1);
  exif.shorts(34855, {s->iso});
  exif.ascii(36867, s->date_time);
  exif.rationals(37386, kRational, &s->focal_length, 1);

  // XYZ (D65) to linear sRGB as the camera's colour matrix: the camera sees sRGB primaries.
  static const int32_t kMatrix[9] = {32406, -15372, -4986, -9689, 18758, 415, 557, -2040, 10570};
  DngRational matrix[9];
  for (int i = 0; i < 9; ++i) matrix[i] = {uint32_t(kMatrix[i]), 10000};

  Ifd ifd0;
  ifd0.longs(254, {0});
  ifd0.longs(256, {s->width});
  ifd0.longs(257, {s->height});
  ifd0.shorts(258, {16});
  ifd0.shorts(259, {s->lossless_jpeg ? 7u : 1u});
  ifd0.shorts(262, {32803});
  ifd0.ascii(271, s->make);
  ifd0.ascii(272, s->model);
  ifd0.longs(273, {0});  // strip offset, patched below
  ifd0.shorts(274, {s->orientation ? s->orientation : 1u});
  ifd0.shorts(277, {1});
  ifd0.longs(278, {s->height});
  ifd0.longs(279, {uint32_t(strip_bytes)});
  ifd0.shorts(284, {1});
  ifd0.ascii(306, s->date_time);
  ifd0.ascii(315, s->artist);
  ifd0.shorts(33421, {2, 2});
  ifd0.bytes(33422, {s->cfa[0], s->cfa[1], s->cfa[2], s->cfa[3]});
  ifd0.longs(34665, {0});  // Exif IFD offset, patched below
  ifd0.bytes(50706, {1, 4, 0, 0});
  ifd0.bytes(50707, {1, 1, 0, 0});
  ifd0.ascii(50708, "Fixture Optics FX-1");
  ifd0.bytes(50710, {0, 1, 2});
  ifd0.shorts(50711, {1});
  ifd0.longs(50714, {s->black_level});
  ifd0.longs(50717, {s->white_level});
  ifd0.rationals(50721, kSRational, matrix, 9);
  ifd0.rationals(50728, kRational, s->neutral, 3);
  ifd0.shorts(50778, {21});
  // The preview: a reduced-resolution image (new subfile type 1) in RGB, uncompressed, one strip.
  Ifd preview;
  if (s->preview) {
    ifd0.longs(330, {0});  // sub-directory offset, patched below
    preview.longs(254, {1});
    preview.longs(256, {s->preview_width});
    preview.longs(257, {s->preview_height});
    preview.shorts(258, {8, 8, 8});
    preview.shorts(259, {1});
    preview.shorts(262, {2});
    preview.longs(273, {0});  // strip offset, patched below
    preview.shorts(277, {3});
    preview.longs(278, {s->preview_height});
    preview.longs(279, {uint32_t(preview_bytes)});
    preview.shorts(284, {1});
  }

  std::vector<uint8_t> file = {'I', 'I', 42, 0, 8, 0, 0, 0};
  const size_t ifd0_at = ifd0.write(file);
  const size_t exif_at = exif.write(file);
  size_t preview_ifd_at = 0;
  if (s->preview) {
    preview_ifd_at = preview.write(file);
    if (file.size() & 1) file.push_back(0);
    const size_t preview_at = file.size();
    // The strip offset is the preview directory's 7th entry in tag order (273), its value 8 bytes in.
    set32(file, preview_ifd_at + 2 + 12 * 6 + 8, uint32_t(preview_at));
    file.insert(file.end(), s->preview, s->preview + preview_bytes);
  }
  if (file.size() & 1) file.push_back(0);
  const size_t strip_at = file.size();

  // Patch the two offsets in IFD0's entries (values sit inline, 8 bytes into each entry).
  std::vector<Entry> sorted = ifd0.entries;
  std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
  for (size_t i = 0; i < sorted.size(); ++i) {
    const size_t value_at = ifd0_at + 2 + 12 * i + 8;
    if (sorted[i].tag == 273) set32(file, value_at, uint32_t(strip_at));
    if (sorted[i].tag == 34665) set32(file, value_at, uint32_t(exif_at));
    if (sorted[i].tag == 330) set32(file, value_at, uint32_t(preview_ifd_at));
  }

  file.reserve(file.size() + strip_bytes);
  if (s->lossless_jpeg) {
    file.insert(file.end(), jpeg.begin(), jpeg.end());
    *out = std::move(file);
    return 1;
  }
  for (uint32_t y = 0; y < s->height; ++y)
    for (uint32_t x = 0; x < s->width; ++x)
      put16(file, s->pixels ? s->pixels[uint64_t(y) * s->width + x] : dng_ScenePixel(s, x, y));
  *out = std::move(file);
  return 1;
}
