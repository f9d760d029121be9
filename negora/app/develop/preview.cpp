// The camera preview's pixels: JPEG decoding with a returning error path and a time budget, bitmap
// previews, and the turn into the developed photo's orientation. See preview.h.
#include "negora/app/develop/preview.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <chrono>

#include <jpeglib.h>

constexpr int kJpegSideLimit = 65500;  // the JPEG format's own limit, with room for scaling
constexpr int kMaxWarnings = 8;
constexpr long kJpegWorkBytes = 256L << 20;  // what the JPEG library may allocate for one decode
constexpr int kRowsPerCheck = 16;

// The JPEG library's error record with the way back into preview_DecodeJpeg. error_exit jumps back
// to the setjmp in decode_jpeg below and nowhere else: no error ever leaves this file.
struct JpegErrors {
  jpeg_error_mgr base;
  jmp_buf back;
  int warnings;
};

static void jpeg_fail(j_common_ptr info) { longjmp(reinterpret_cast<JpegErrors*>(info->err)->back, 1); }

// Warnings (level -1) are counted: a preview that warns is damaged (a truncated file, a corrupt
// stream) and is not shown. Trace messages are dropped; nothing goes to the console.
static void jpeg_message(j_common_ptr info, int level) {
  if (level < 0) ++reinterpret_cast<JpegErrors*>(info->err)->warnings;
}

static void jpeg_quiet(j_common_ptr) {}

static uint32_t* allocate_pixels(int w, int h) {
  if (w <= 0 || h <= 0 || int64_t(w) * h > kPreviewMaxPixels) return nullptr;
  return static_cast<uint32_t*>(std::malloc(size_t(w) * size_t(h) * sizeof(uint32_t)));
}

int preview_JpegEighths(int w, int h, int cover_w, int cover_h) {
  if (w <= 0 || h <= 0 || cover_w <= 0 || cover_h <= 0) return 8;
  // Fitted into the cover, the preview is shown at this many of its pixels per pixel.
  const double shown = cover_w * double(h) <= cover_h * double(w) ? double(cover_w) / w : double(cover_h) / h;
  for (int m = 1; m < 8; ++m) {
    if (m / 8.0 >= shown) return m;
  }
  return 8;
}

// The decode proper; every path out of the JPEG library comes back through the setjmp. Only plain
// data lives across it, and whatever was allocated is released on the way out.
static int decode_jpeg(jpeg_decompress_struct* info, JpegErrors* errors, const uint8_t* data, size_t size, int cover_w,
                       int cover_h, int budget_ms, PreviewPixels* out) {
  uint32_t* volatile pixels = nullptr;
  uint8_t* volatile row = nullptr;
  volatile int result = kPreviewDamaged;
  if (setjmp(errors->back)) {
    std::free(row);
    std::free(pixels);
    return result;
  }
  jpeg_create_decompress(info);
  info->mem->max_memory_to_use = kJpegWorkBytes;
  jpeg_mem_src(info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) return kPreviewDamaged;
  const int w = int(info->image_width), h = int(info->image_height);
  if (w <= 0 || h <= 0 || w > kJpegSideLimit || h > kJpegSideLimit || int64_t(w) * h > kPreviewMaxPixels) {
    return kPreviewRefused;
  }
  info->scale_num = unsigned(preview_JpegEighths(w, h, cover_w, cover_h));
  info->scale_denom = 8;
  info->out_color_space = JCS_RGB;
  info->dct_method = JDCT_ISLOW;
  jpeg_start_decompress(info);
  const int ow = int(info->output_width), oh = int(info->output_height);
  pixels = allocate_pixels(ow, oh);
  row = static_cast<uint8_t*>(std::malloc(size_t(ow) * 3));
  if (!pixels || !row || info->output_components != 3) {
    result = pixels && row ? kPreviewDamaged : kPreviewRefused;
    longjmp(errors->back, 1);
  }
  const auto start = std::chrono::steady_clock::now();
  const auto budget = std::chrono::milliseconds(budget_ms > 0 ? budget_ms : kPreviewDecodeMs);
  while (int(info->output_scanline) < oh) {
    const int y = int(info->output_scanline);
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(info, rows, 1) != 1) longjmp(errors->back, 1);
    uint32_t* dst = pixels + size_t(y) * size_t(ow);
    for (int x = 0; x < ow; ++x) dst[x] = uint32_t(row[3 * x]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x + 2];
    if (errors->warnings) longjmp(errors->back, 1);
    if (y % kRowsPerCheck == 0 && std::chrono::steady_clock::now() - start > budget) {
      result = kPreviewSlow;
      longjmp(errors->back, 1);
    }
  }
  jpeg_finish_decompress(info);
  if (errors->warnings > kMaxWarnings) longjmp(errors->back, 1);
  std::free(row);
  *out = PreviewPixels{ow, oh, pixels};
  return kPreviewOk;
}

int preview_DecodeJpeg(const uint8_t* data, size_t size, int cover_w, int cover_h, int budget_ms, PreviewPixels* out) {
  if (!out) return kPreviewDamaged;
  *out = PreviewPixels{};
  if (!data || size < 4) return kPreviewDamaged;
  if (int64_t(size) > kPreviewMaxBytes) return kPreviewRefused;
  if (data[0] != 0xFF || data[1] != 0xD8) return kPreviewDamaged;
  jpeg_decompress_struct info;
  JpegErrors errors;
  std::memset(&info, 0, sizeof info);
  std::memset(&errors, 0, sizeof errors);
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = jpeg_fail;
  errors.base.emit_message = jpeg_message;
  errors.base.output_message = jpeg_quiet;
  const int result = decode_jpeg(&info, &errors, data, size, cover_w, cover_h, budget_ms, out);
  jpeg_destroy_decompress(&info);
  return result;
}

int preview_FromBitmap(const uint8_t* data, size_t size, int w, int h, int colors, int bits, PreviewPixels* out) {
  if (!out) return kPreviewDamaged;
  *out = PreviewPixels{};
  if (!data || (colors != 1 && colors != 3) || (bits != 8 && bits != 16)) return kPreviewDamaged;
  if (w <= 0 || h <= 0 || int64_t(w) * h > kPreviewMaxPixels) return kPreviewRefused;
  const size_t sample = size_t(bits / 8);
  const uint64_t need = uint64_t(w) * uint64_t(h) * uint64_t(colors) * sample;
  if (need > uint64_t(size)) return kPreviewDamaged;
  uint32_t* pixels = allocate_pixels(w, h);
  if (!pixels) return kPreviewRefused;
  const uint8_t* src = data;
  for (size_t i = 0, n = size_t(w) * size_t(h); i < n; ++i) {
    uint32_t c[3];
    // 16-bit samples come in the machine's (little-endian) order: the high byte is the second.
    for (int k = 0; k < colors; ++k, src += sample) c[k] = src[sample - 1];
    if (colors == 1) c[1] = c[2] = c[0];
    pixels[i] = c[0] << 16 | c[1] << 8 | c[2];
  }
  *out = PreviewPixels{w, h, pixels};
  return kPreviewOk;
}

int preview_Orient(const PreviewPixels* in, int flip, Surface* out) {
  if (!out) return 0;
  *out = Surface{};
  if (!in || !in->pixels || in->width <= 0 || in->height <= 0) return 0;
  const bool swap = (flip & 4) != 0;
  const int ow = swap ? in->height : in->width, oh = swap ? in->width : in->height;
  if (!surface_create(out, ow, oh, kCreateExact)) {
    *out = Surface{};
    return 0;
  }
  uint32_t* dst = surface_lock(out);
  if (!dst) {
    surface_destroy(out);
    *out = Surface{};
    return 0;
  }
  // Output (r, c) comes from the stored (r, c), axes swapped first, then rows and columns turned,
  // which is how the raw decoder places the developed pixels.
  for (int r = 0; r < oh; ++r) {
    uint32_t* line = dst + size_t(r) * out->pitch;
    for (int c = 0; c < ow; ++c) {
      int sr = swap ? c : r, sc = swap ? r : c;
      if (flip & 2) sr = in->height - 1 - sr;
      if (flip & 1) sc = in->width - 1 - sc;
      line[c] = in->pixels[size_t(sr) * size_t(in->width) + size_t(sc)];
    }
  }
  surface_unlock(out);
  return 1;
}

void preview_Free(PreviewPixels* pixels) {
  if (!pixels) return;
  std::free(pixels->pixels);
  *pixels = PreviewPixels{};
}
