// BMP pictures: reading through a read-only view of the file (nothing is copied but the pixels), and
// writing in chunks. A file is outside data: the headers, palette and rows are checked against the
// file's size with 64-bit arithmetic before any pixel is read.
#include "negora/core/core_bmp.h"

#include <cstring>

#include "negora/core/core_pixels.h"
#include "negora/output/plugin_api.h"

constexpr uint64_t kMaxFileBytes = uint64_t(1) << 30;  // more than the largest picture within the limits
constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kV5HeaderBytes = 124;
constexpr uint32_t kWriteChunkBytes = 1 << 20;
constexpr uint32_t kLcsSrgb = 0x73524742;  // 'sRGB'

// A file's layout once its headers passed the checks.
struct BmpLayout {
  uint32_t width;
  uint32_t height;
  bool top_down;
  uint32_t bpp;
  bool bitfields;
  uint32_t masks[4];  // red, green, blue, alpha (alpha 0: none)
  const uint8_t* palette;
  uint32_t palette_count;
  uint32_t palette_entry;  // bytes per entry: 4, or 3 for the oldest header
  const uint8_t* bits;
  uint64_t stride;
};

// One channel of a bit-field pixel.
struct Channel {
  uint32_t mask;
  uint32_t shift;
  uint32_t max;
};

static uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

static uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

static void set16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

static void set32(uint8_t* p, uint32_t v) {
  set16(p, v & 0xFFFF);
  set16(p + 2, v >> 16);
}

static bool within(uint64_t size, uint64_t offset, uint64_t bytes) { return offset <= size && bytes <= size - offset; }

// Reads the headers and checks every part of the file that decoding will touch.
static bool parse_layout(const uint8_t* p, uint64_t size, BmpLayout* out) {
  if (!within(size, 0, kFileHeaderBytes + 4) || p[0] != 'B' || p[1] != 'M') return false;
  const uint32_t header = le32(p + 14);
  if (!within(size, kFileHeaderBytes, header)) return false;
  BmpLayout l = {};
  int64_t width = 0, height = 0;
  uint32_t planes = 0, compression = BI_RGB, used = 0;
  uint64_t palette_at = uint64_t(kFileHeaderBytes) + header;
  if (header == kCoreHeaderBytes) {
    width = le16(p + 18);
    height = le16(p + 20);
    planes = le16(p + 22);
    l.bpp = le16(p + 24);
    l.palette_entry = 3;
  } else if (header >= kInfoHeaderBytes && header <= kV5HeaderBytes) {
    width = int32_t(le32(p + 18));
    height = int32_t(le32(p + 22));
    planes = le16(p + 26);
    l.bpp = le16(p + 28);
    compression = le32(p + 30);
    used = le32(p + 46);
    l.palette_entry = 4;
    if (compression == BI_BITFIELDS) {
      // The masks follow a plain info header, and are part of the larger ones.
      const uint64_t masks_at = header == kInfoHeaderBytes ? palette_at : kFileHeaderBytes + kInfoHeaderBytes;
      if (!within(size, masks_at, 12)) return false;
      for (int i = 0; i < 3; ++i) l.masks[i] = le32(p + masks_at + 4 * uint64_t(i));
      if (header >= kInfoHeaderBytes + 16) l.masks[3] = le32(p + kFileHeaderBytes + kInfoHeaderBytes + 12);
      if (header == kInfoHeaderBytes) palette_at += 12;
      l.bitfields = true;
    }
  } else {
    return false;
  }
  if (planes != 1) return false;
  if (height < 0) {
    l.top_down = true;
    height = -height;
  }
  if (width < 1 || height < 1 || width > kCoreMaxSide || height > kCoreMaxSide ||
      uint64_t(width * height) > kCoreMaxPixels)
    return false;
  l.width = uint32_t(width);
  l.height = uint32_t(height);
  if (l.bitfields) {
    if (l.bpp != 16 && l.bpp != 32) return false;
  } else if (compression == BI_RGB) {
    if (l.bpp != 1 && l.bpp != 4 && l.bpp != 8 && l.bpp != 16 && l.bpp != 24 && l.bpp != 32) return false;
    if (l.bpp == 16) {
      l.bitfields = true;  // plain 16-bit pixels are 5-5-5
      l.masks[0] = 0x7C00;
      l.masks[1] = 0x03E0;
      l.masks[2] = 0x001F;
    }
  } else {
    return false;
  }
  const uint64_t bits_at = le32(p + 10);
  if (l.bpp <= 8) {
    const uint32_t most = 1u << l.bpp;
    l.palette_count = used == 0 || used > most ? most : used;
    // The oldest header has no count: its palette is what lies between the headers and the pixels.
    if (header == kCoreHeaderBytes && bits_at > palette_at && (bits_at - palette_at) / 3 < most)
      l.palette_count = uint32_t((bits_at - palette_at) / 3);
    if (!within(size, palette_at, uint64_t(l.palette_count) * l.palette_entry)) return false;
    l.palette = p + palette_at;
  }
  l.stride = (uint64_t(l.width) * l.bpp + 31) / 32 * 4;
  if (!within(size, bits_at, l.stride * l.height)) return false;
  l.bits = p + bits_at;
  *out = l;
  return true;
}

static Channel make_channel(uint32_t mask) {
  Channel c = {mask, 0, 0};
  if (!mask) return c;
  while (!((mask >> c.shift) & 1)) ++c.shift;
  c.max = mask >> c.shift;
  return c;
}

static uint32_t channel_value(const Channel* c, uint32_t pixel) {
  if (!c->mask) return 0;
  const uint64_t v = (pixel & c->mask) >> c->shift;
  return uint32_t((v * 255 + c->max / 2) / c->max);
}

// The source row of output row y as 0xTTRRGGBB words; false on a palette index past the palette.
// alpha_used: whether a 32-bit BI_RGB file's fourth bytes are transparency (not all zero).
static bool decode_row(const BmpLayout* l, uint32_t y, bool alpha_used, const Channel* ch, uint32_t* out) {
  const uint8_t* row = l->bits + l->stride * (l->top_down ? y : l->height - 1 - y);
  for (uint32_t x = 0; x < l->width; ++x) {
    uint32_t px = 0;
    if (l->bpp <= 8) {
      const uint32_t per_byte = 8 / l->bpp;
      const uint32_t shift = 8 - l->bpp * (x % per_byte + 1);
      const uint32_t index = (row[x / per_byte] >> shift) & ((1u << l->bpp) - 1);
      if (index >= l->palette_count) return false;
      const uint8_t* e = l->palette + uint64_t(index) * l->palette_entry;
      px = uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
    } else if (l->bitfields) {
      const uint32_t v = l->bpp == 16 ? le16(row + 2 * uint64_t(x)) : le32(row + 4 * uint64_t(x));
      px = channel_value(&ch[0], v) << 16 | channel_value(&ch[1], v) << 8 | channel_value(&ch[2], v);
      if (ch[3].mask) px |= (255 - channel_value(&ch[3], v)) << 24;
    } else if (l->bpp == 24) {
      const uint8_t* s = row + 3 * uint64_t(x);
      px = uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
    } else {
      const uint8_t* s = row + 4 * uint64_t(x);
      px = uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
      if (alpha_used) px |= uint32_t(255 - s[3]) << 24;
    }
    out[x] = px;
  }
  return true;
}

// Older writers leave the fourth byte of 32-bit pixels zero: such a file is opaque.
static bool any_alpha(const BmpLayout* l) {
  for (uint32_t y = 0; y < l->height; ++y) {
    const uint8_t* row = l->bits + l->stride * y;
    for (uint32_t x = 0; x < l->width; ++x) {
      if (row[4 * uint64_t(x) + 3]) return true;
    }
  }
  return false;
}

static HBITMAP decode(const BmpLayout* l) {
  uint32_t* out = nullptr;
  HBITMAP bitmap = corepix_MakeDib(l->width, l->height, &out);
  if (!bitmap) return nullptr;
  Channel ch[4] = {};
  for (int i = 0; i < 4; ++i) ch[i] = make_channel(l->masks[i]);
  const bool alpha_used = !l->bitfields && l->bpp == 32 && any_alpha(l);
  for (uint32_t y = 0; y < l->height; ++y) {
    if (!decode_row(l, y, alpha_used, ch, out + uint64_t(y) * l->width)) {
      DeleteObject(bitmap);
      return nullptr;
    }
  }
  return bitmap;
}

// Writes all bytes; false on a failed or short write.
static bool write_all(HANDLE file, const uint8_t* bytes, uint32_t n) {
  DWORD done = 0;
  return WriteFile(file, bytes, n, &done, nullptr) && done == n;
}

// The file's header and the info header (BITMAPV4HEADER layout with bit fields when alpha is kept).
static uint32_t build_headers(uint8_t* h, uint32_t width, uint32_t height, bool alpha, uint32_t image_bytes) {
  const uint32_t info_bytes = alpha ? uint32_t(sizeof(BITMAPV4HEADER)) : kInfoHeaderBytes;
  const uint32_t offset = kFileHeaderBytes + info_bytes;
  memset(h, 0, offset);
  h[0] = 'B';
  h[1] = 'M';
  set32(h + 2, offset + image_bytes);
  set32(h + 10, offset);
  uint8_t* i = h + kFileHeaderBytes;
  set32(i, info_bytes);
  set32(i + 4, width);
  set32(i + 8, height);  // bottom-up, as most readers expect
  set16(i + 12, 1);
  set16(i + 14, alpha ? 32 : 24);
  set32(i + 16, alpha ? BI_BITFIELDS : BI_RGB);
  set32(i + 20, image_bytes);
  set32(i + 24, 2835);  // 72 pixels per inch
  set32(i + 28, 2835);
  if (alpha) {
    set32(i + 40, 0x00FF0000);
    set32(i + 44, 0x0000FF00);
    set32(i + 48, 0x000000FF);
    set32(i + 52, 0xFF000000);
    set32(i + 56, kLcsSrgb);
  }
  return offset;
}

HBITMAP corebmp_Load(const wchar_t* file) {
  if (!file) return nullptr;
  HANDLE handle =
      CreateFileW(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE mapping = nullptr;
  const uint8_t* view = nullptr;
  HBITMAP bitmap = nullptr;
  LARGE_INTEGER size = {};
  if (GetFileSizeEx(handle, &size) && size.QuadPart > 0 && uint64_t(size.QuadPart) <= kMaxFileBytes) {
    mapping = CreateFileMappingW(handle, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping) view = static_cast<const uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  }
  BmpLayout layout;
  if (view && parse_layout(view, uint64_t(size.QuadPart), &layout)) bitmap = decode(&layout);
  if (view) UnmapViewOfFile(view);
  if (mapping) CloseHandle(mapping);
  CloseHandle(handle);
  return bitmap;
}

int32_t corebmp_Save(HBITMAP bitmap, const wchar_t* file) {
  if (!file) return PLUGIN_ERR_BAD_IMAGE;
  uint32_t* pixels = nullptr;
  uint32_t w = 0, h = 0;
  const int32_t read = corepix_Read(bitmap, &pixels, &w, &h);
  if (read != PLUGIN_OKAY) return read;
  const bool alpha = corepix_HasTransparency(pixels, uint64_t(w) * h);
  const uint32_t stride = alpha ? w * 4 : (w * 3 + 3) & ~3u;
  uint8_t* chunk = static_cast<uint8_t*>(HeapAlloc(GetProcessHeap(), 0, kWriteChunkBytes + stride));
  if (!chunk) {
    HeapFree(GetProcessHeap(), 0, pixels);
    return PLUGIN_ERR_OUT_OF_MEM;
  }
  int32_t result = PLUGIN_ERR_FILE_OPEN_W;
  HANDLE out = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out != INVALID_HANDLE_VALUE) {
    uint32_t fill = build_headers(chunk, w, h, alpha, stride * h);
    bool ok = true;
    for (uint32_t y = h; y-- > 0 && ok;) {
      const uint32_t* src = pixels + uint64_t(y) * w;
      uint8_t* dst = chunk + fill;
      memset(dst, 0, stride);
      for (uint32_t x = 0; x < w; ++x) {
        const uint32_t px = src[x];
        uint8_t* d = dst + (alpha ? 4 : 3) * uint64_t(x);
        d[0] = uint8_t(px);
        d[1] = uint8_t(px >> 8);
        d[2] = uint8_t(px >> 16);
        if (alpha) d[3] = uint8_t(255 - (px >> 24));
      }
      fill += stride;
      if (fill >= kWriteChunkBytes || y == 0) {
        ok = write_all(out, chunk, fill);
        fill = 0;
      }
    }
    // The system may report a write it had deferred only when the file is closed.
    const bool closed = CloseHandle(out) != 0;
    result = PLUGIN_OKAY;
    if (!ok || !closed) {
      DeleteFileW(file);
      result = PLUGIN_ERR_FILE_WRITE;
    }
  }
  HeapFree(GetProcessHeap(), 0, chunk);
  HeapFree(GetProcessHeap(), 0, pixels);
  return result;
}
