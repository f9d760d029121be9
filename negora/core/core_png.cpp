// PNG pictures through libpng's simplified interface: the whole picture is read into or written from
// one buffer of 32-bit pixels. The file is opened here (wide names) and handed to libpng as a stream.
#include "negora/core/core_png.h"

#include <png.h>

#include <cstdio>

#include "negora/core/core_pixels.h"
#include "negora/output/plugin_api.h"

HBITMAP corepng_Load(const wchar_t* file) {
  if (!file) return nullptr;
  FILE* f = _wfopen(file, L"rb");
  if (!f) return nullptr;
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  HBITMAP dib = nullptr;
  if (png_image_begin_read_from_stdio(&image, f)) {
    image.format = PNG_FORMAT_BGRA;
    uint32_t* bits = nullptr;
    dib = corepix_MakeDib(image.width, image.height, &bits);
    if (dib && png_image_finish_read(&image, nullptr, bits, 0, nullptr)) {
      // Alpha to the engine's transparency.
      const uint64_t count = uint64_t(image.width) * image.height;
      for (uint64_t i = 0; i < count; ++i) bits[i] ^= 0xFF000000u;
    } else if (dib) {
      DeleteObject(dib);
      dib = nullptr;
    }
  }
  png_image_free(&image);
  fclose(f);
  return dib;
}

int32_t corepng_Save(HBITMAP bitmap, const wchar_t* file) {
  if (!file) return PLUGIN_ERR_BAD_IMAGE;
  uint32_t* pixels = nullptr;
  uint32_t w = 0, h = 0;
  const int32_t read = corepix_Read(bitmap, &pixels, &w, &h);
  if (read != PLUGIN_OKAY) return read;
  const uint64_t count = uint64_t(w) * h;
  const bool alpha = corepix_HasTransparency(pixels, count);
  for (uint64_t i = 0; i < count; ++i) pixels[i] ^= 0xFF000000u;  // transparency to alpha
  FILE* f = _wfopen(file, L"wb");
  if (!f) {
    HeapFree(GetProcessHeap(), 0, pixels);
    return PLUGIN_ERR_FILE_OPEN_W;
  }
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  // Opaque pictures go as RGB.
  image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  int ok = 0;
  if (alpha) {
    ok = png_image_write_to_stdio(&image, f, 0, pixels, 0, nullptr);
  } else {
    // Pack to 3 bytes a pixel in place (each row only moves toward its start).
    uint8_t* bytes = reinterpret_cast<uint8_t*>(pixels);
    for (uint64_t i = 0; i < count; ++i) {
      const uint32_t p = pixels[i];
      bytes[i * 3] = uint8_t(p);
      bytes[i * 3 + 1] = uint8_t(p >> 8);
      bytes[i * 3 + 2] = uint8_t(p >> 16);
    }
    ok = png_image_write_to_stdio(&image, f, 0, pixels, 0, nullptr);
  }
  png_image_free(&image);
  HeapFree(GetProcessHeap(), 0, pixels);
  const bool closed = fclose(f) == 0;
  if (!ok || !closed) {
    DeleteFileW(file);
    return PLUGIN_ERR_FILE_WRITE;
  }
  return PLUGIN_OKAY;
}
