// The PNG plug-in (fxmod04.dll): saves ".png" files through libpng, 8 bits per channel, as RGB when
// every pixel is opaque and as RGBA (alpha = 255 - transparency) otherwise, so pixels come back
// exactly. The zlib level is the settings record's ("fxmod04.settings", default 1). Every row uses
// the Average filter: on a developed photo at level 1 it gives files as small as the adaptive choice
// among all five filters in about two thirds of its time, and a quarter smaller than no filter. The resolution of the mark-up goes into pHYs, the TIFF part of the host's EXIF block into
// an eXIf chunk.
//
// libpng reports errors by calling on_error, which must not return: it jumps back to the one setjmp
// in encode(), and nothing but C code of libpng and this file lies between the two.
#include <windows.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <png.h>

#include "negora/plugins/kit/plgkit.h"

namespace {

const KitExtension kExtensions[] = {
    {L".png", 200, 200, 0},
};

const wchar_t kSettingsName[] = L"fxmod04.settings";
constexpr int32_t kMaxExifBytes = 65536;
constexpr size_t kZlibBufferBytes = 256 * 1024;
constexpr int kMessageChars = 160;

// Everything one save holds, so that nothing the encoder changes lives in a local of encode() across
// its setjmp.
struct Job {
  flt_IMAGE_S* image;
  KitSettings settings;
  bool alpha;
  uint32_t ppi_x, ppi_y;
  char markup[65536];
  uint8_t* exif;  // kMaxExifBytes
  const uint8_t* exif_tiff;
  int32_t exif_tiff_size;
  uint8_t* row;  // one converted row
  KitOut out;
  png_structp png;
  png_infop info;
  jmp_buf jump;
  int32_t code;  // the plug-in result the failure maps to
  char message[kMessageChars];
};

bool contains(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }

// libpng's message to a result code: limits of the format or the library to a width failure, memory
// to out-of-memory, anything else is an internal failure of the encoder.
int32_t code_of(const char* message) {
  if (contains(message, "memory")) return PLUGIN_ERR_OUT_OF_MEM;
  if (contains(message, "width") || contains(message, "height") || contains(message, "too large")) {
    return PLUGIN_ERR_BAD_WIDTH;
  }
  return PLUGIN_ERR_INTERNAL;
}

void on_error(png_structp png, png_const_charp message) {
  Job* job = static_cast<Job*>(png_get_error_ptr(png));
  if (job->code == PLUGIN_OKAY) job->code = code_of(message ? message : "");
  std::snprintf(job->message, sizeof job->message, "%s", message ? message : "unknown error");
  longjmp(job->jump, 1);
}

// Warnings go nowhere: a plug-in has no console.
void on_warning(png_structp, png_const_charp) {}

// Hands the bytes to the kit; a write failure (already reported by the kit) ends the encoding.
void on_write(png_structp png, png_bytep data, size_t size) {
  Job* job = static_cast<Job*>(png_get_io_ptr(png));
  if (kitout_Write(&job->out, data, size) != PLUGIN_OKAY) {
    job->code = job->out.error;
    longjmp(job->jump, 1);
  }
}

void on_flush(png_structp) {}

// Pixels per metre of a resolution in pixels per inch, rounded.
png_uint_32 per_metre(uint32_t ppi) { return png_uint_32(ppi / 0.0254 + 0.5); }

// Compresses the image into job->out. PLUGIN_OKAY, or the code of the failure with libpng's text as
// the hint (a write failure has its hint from the kit already).
int32_t encode(Job* job) {
  job->code = PLUGIN_OKAY;
  job->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, job, on_error, on_warning);
  if (!job->png) return kitout_Fail(job->image, PLUGIN_ERR_OUT_OF_MEM, L"Not enough memory for the PNG encoder");
  if (setjmp(job->jump)) {
    if (job->code != job->out.error) {
      wchar_t hint[kMessageChars + 24] = {};
      _snwprintf(hint, sizeof hint / sizeof hint[0] - 1, L"PNG encoder: %hs", job->message);
      kitout_Fail(job->image, job->code, hint);
    }
    png_destroy_write_struct(&job->png, &job->info);
    return job->code;
  }
  job->info = png_create_info_struct(job->png);
  if (!job->info) png_error(job->png, "out of memory for the image header");
  png_set_write_fn(job->png, job, on_write, on_flush);

  flt_IMAGE_S* image = job->image;
  png_set_IHDR(job->png, job->info, image->width, image->height, 8,
               job->alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const int level = job->settings.png_level;
  png_set_compression_level(job->png, level);
  // Level 0 stores the rows: a filter would only cost time.
  png_set_filter(job->png, PNG_FILTER_TYPE_BASE, level == 0 ? PNG_FILTER_NONE : PNG_FILTER_AVG);
  png_set_compression_buffer_size(job->png, kZlibBufferBytes);
  if (job->ppi_x && job->ppi_y) {
    png_set_pHYs(job->png, job->info, per_metre(job->ppi_x), per_metre(job->ppi_y), PNG_RESOLUTION_METER);
  }
  if (job->exif_tiff_size > 0) {
    // libpng copies the bytes; it only reads them despite the missing const.
    png_set_eXIf_1(job->png, job->info, png_uint_32(job->exif_tiff_size), const_cast<png_bytep>(job->exif_tiff));
  }
  png_write_info(job->png, job->info);
  for (uint32_t y = 0; y < image->height; ++y) {
    if (job->alpha) {
      kitpix_ToRGBA(kitpix_Row(image, y), image->width, job->row);
    } else {
      kitpix_ToRGB(kitpix_Row(image, y), image->width, job->row);
    }
    png_write_row(job->png, job->row);
  }
  png_write_end(job->png, job->info);
  png_destroy_write_struct(&job->png, &job->info);
  return PLUGIN_OKAY;
}

void* allocate(size_t bytes) { return HeapAlloc(GetProcessHeap(), 0, bytes); }
void release(void* p) {
  if (p) HeapFree(GetProcessHeap(), 0, p);
}

int32_t save_png(flt_IMAGE_S* image) {
  int32_t result =
      kitpix_CheckImage(image, PNG_USER_WIDTH_MAX < PNG_USER_HEIGHT_MAX ? PNG_USER_WIDTH_MAX : PNG_USER_HEIGHT_MAX);
  if (result != PLUGIN_OKAY) return result;

  Job* job = static_cast<Job*>(allocate(sizeof(Job)));
  if (!job) return kitout_Fail(image, PLUGIN_ERR_OUT_OF_MEM, L"Not enough memory for the PNG encoder");
  std::memset(job, 0, sizeof *job);
  job->image = image;
  job->settings = kitset_Load(image, kSettingsName);
  job->alpha = kitpix_HasTransparency(image);

  kitmeta_Markup(image, job->markup, int32_t(sizeof job->markup));
  kitmeta_Ppi(image, job->markup, &job->ppi_x, &job->ppi_y);
  job->exif = static_cast<uint8_t*>(allocate(kMaxExifBytes));
  job->row = static_cast<uint8_t*>(allocate(size_t(image->width) * 4));
  if (!job->exif || !job->row) {
    result = kitout_Fail(image, PLUGIN_ERR_OUT_OF_MEM, L"Not enough memory for the PNG encoder");
  } else {
    const int32_t exif_size = kitmeta_Exif(image, job->markup, job->exif, kMaxExifBytes);
    job->exif_tiff_size = kitmeta_ExifTiff(job->exif, exif_size, &job->exif_tiff);
    result = kitout_Run(
        &job->out, image, [](void* j) { return encode(static_cast<Job*>(j)); }, job);
  }
  release(job->row);
  release(job->exif);
  release(job);
  return result;
}

}  // namespace

extern "C" __declspec(dllexport) int32_t __cdecl flt_CheckSave(flt_CHECK_S* check) {
  return kitcheck_Answer(check, kExtensions, int(sizeof kExtensions / sizeof kExtensions[0]));
}

extern "C" __declspec(dllexport) int32_t __cdecl flt_SaveImage(flt_IMAGE_S* image) { return save_png(image); }
