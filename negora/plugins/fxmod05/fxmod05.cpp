// The TIFF plug-in (fxmod05.dll): saves ".tif" and ".tiff" files through libtiff, 8 bits per channel,
// RGB when every pixel is opaque and RGBA with an unassociated alpha (alpha = 255 - transparency)
// otherwise, so pixels come back exactly. The compression is the settings record's
// ("fxmod05.settings"; deflate unless the user chose none, LZW or PackBits), with the horizontal
// predictor for deflate and LZW: on a developed photo it makes the deflate file a quarter smaller,
// and without it LZW gives a file larger than the raw pixels. Strips hold about 256 KB of pixels.
//
// The camera data are TIFF tags of the file itself: the walker of the kit picks them out of the
// host's EXIF block, Make, Model, DateTime, Artist and Orientation go into the image's directory and
// the rest into an Exif directory written through libtiff's custom-directory functions. That
// directory is written first, right after the header, so that the image's directory can name its
// offset when it is written and no directory has to be rewritten.
//
// libtiff writes, seeks and reads back through the kit's temporary file handle (kitout_Handle); its
// errors and warnings reach this file's handlers only, never a message box, and the first error's
// text becomes the hint of the failure.
#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <tiffio.h>

#include "negora/plugins/kit/plgkit.h"

namespace {

const KitExtension kExtensions[] = {
    {L".tif", 200, 200, 0},
    {L".tiff", 200, 200, 0},
};

const wchar_t kSettingsName[] = L"fxmod05.settings";
constexpr int32_t kMaxExifBytes = 65536;
constexpr uint32_t kStripBytes = 256 * 1024;
constexpr int kMessageChars = 200;
const uint8_t kDefaultExifVersion[4] = {'0', '2', '3', '0'};

struct Job {
  flt_IMAGE_S* image;
  KitSettings settings;
  bool alpha;
  uint32_t ppi_x, ppi_y;
  char markup[65536];
  uint8_t* exif;  // kMaxExifBytes
  bool has_tags;
  KitExifTags tags;
  uint8_t* row;  // one converted row
  KitOut out;
  HANDLE file;        // the kit's, never closed here
  DWORD write_error;  // the first failed system call on file, 0 while none
  int32_t code;       // the first error's result code, PLUGIN_OKAY while none
  char message[kMessageChars];
};

bool contains(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }

// libtiff's message to a result code: limits of the format to a width failure, memory to
// out-of-memory, anything else is an internal failure of the encoder.
int32_t code_of(const char* message) {
  if (contains(message, "memory") || contains(message, "allocate")) return PLUGIN_ERR_OUT_OF_MEM;
  if (contains(message, "size exceeded") || contains(message, "too large")) return PLUGIN_ERR_BAD_WIDTH;
  return PLUGIN_ERR_INTERNAL;
}

// The first error of the save, kept with its text; a return of 1 stops libtiff from passing it on.
int on_error(TIFF*, void* user, const char* module, const char* format, va_list args) {
  Job* job = static_cast<Job*>(user);
  if (job->code != PLUGIN_OKAY) return 1;
  char text[kMessageChars] = {};
  std::vsnprintf(text, sizeof text, format, args);
  job->code = code_of(text);
  std::snprintf(job->message, sizeof job->message, "%s%s%s", module ? module : "", module ? ": " : "", text);
  return 1;
}

// Warnings go nowhere: a plug-in has no console.
int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// --- libtiff's file procedures over the kit's handle -------------------------------------------------

tmsize_t file_read(thandle_t user, void* data, tmsize_t size) {
  Job* job = static_cast<Job*>(user);
  uint8_t* bytes = static_cast<uint8_t*>(data);
  tmsize_t done = 0;
  while (done < size) {
    const DWORD chunk = DWORD(size - done < 0x10000000 ? size - done : 0x10000000);
    DWORD got = 0;
    if (!ReadFile(job->file, bytes + done, chunk, &got, nullptr)) return -1;
    if (got == 0) break;
    done += got;
  }
  return done;
}

tmsize_t file_write(thandle_t user, void* data, tmsize_t size) {
  Job* job = static_cast<Job*>(user);
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  tmsize_t done = 0;
  while (done < size) {
    const DWORD chunk = DWORD(size - done < 0x10000000 ? size - done : 0x10000000);
    DWORD written = 0;
    SetLastError(ERROR_SUCCESS);
    if (!WriteFile(job->file, bytes + done, chunk, &written, nullptr) || written != chunk) {
      // A short write without an error code is a full disk.
      if (!job->write_error) job->write_error = GetLastError() == ERROR_SUCCESS ? ERROR_DISK_FULL : GetLastError();
      return -1;
    }
    done += written;
  }
  return done;
}

toff_t file_seek(thandle_t user, toff_t offset, int whence) {
  Job* job = static_cast<Job*>(user);
  const DWORD method = whence == SEEK_END ? FILE_END : whence == SEEK_CUR ? FILE_CURRENT : FILE_BEGIN;
  LARGE_INTEGER to, at;
  to.QuadPart = LONGLONG(offset);
  if (!SetFilePointerEx(job->file, to, &at, method)) return toff_t(-1);
  return toff_t(at.QuadPart);
}

// The kit closes the file when it commits or aborts.
int file_close(thandle_t) { return 0; }

toff_t file_size(thandle_t user) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(static_cast<Job*>(user)->file, &size)) return 0;
  return toff_t(size.QuadPart);
}

int file_map(thandle_t, void**, toff_t*) { return 0; }
void file_unmap(thandle_t, void*, toff_t) {}

// ------------------------------------------------------------------------------------------------------

uint16_t compression_of(uint8_t setting) {
  switch (setting) {
    case KIT_TIFF_NONE:
      return COMPRESSION_NONE;
    case KIT_TIFF_LZW:
      return COMPRESSION_LZW;
    case KIT_TIFF_PACKBITS:
      return COMPRESSION_PACKBITS;
    default:
      return COMPRESSION_ADOBE_DEFLATE;
  }
}

double ratio(KitRational r) { return double(r.num) / double(r.den); }

// The Exif directory of the tags, written where the file ends now; its offset in *offset.
bool write_exif_directory(TIFF* tif, const KitExifTags& t, uint64_t* offset) {
  if (TIFFCreateEXIFDirectory(tif) != 0) return false;
  bool ok = true;
  if (t.exposure_time.den) ok = ok && TIFFSetField(tif, EXIFTAG_EXPOSURETIME, ratio(t.exposure_time));
  if (t.f_number.den) ok = ok && TIFFSetField(tif, EXIFTAG_FNUMBER, ratio(t.f_number));
  if (t.iso) {
    uint16_t iso[1] = {t.iso};
    ok = ok && TIFFSetField(tif, EXIFTAG_ISOSPEEDRATINGS, 1, iso);
  }
  if (t.sensitivity_type) ok = ok && TIFFSetField(tif, EXIFTAG_SENSITIVITYTYPE, t.sensitivity_type);
  if (t.iso_speed) ok = ok && TIFFSetField(tif, EXIFTAG_ISOSPEED, t.iso_speed);
  if (t.date_original[0]) ok = ok && TIFFSetField(tif, EXIFTAG_DATETIMEORIGINAL, t.date_original);
  if (t.date_digitized[0]) ok = ok && TIFFSetField(tif, EXIFTAG_DATETIMEDIGITIZED, t.date_digitized);
  if (t.focal_length.den) ok = ok && TIFFSetField(tif, EXIFTAG_FOCALLENGTH, ratio(t.focal_length));
  if (t.color_space) ok = ok && TIFFSetField(tif, EXIFTAG_COLORSPACE, t.color_space);
  const bool has_version = t.exif_version[0] || t.exif_version[1] || t.exif_version[2] || t.exif_version[3];
  ok = ok && TIFFSetField(tif, EXIFTAG_EXIFVERSION, has_version ? t.exif_version : kDefaultExifVersion);
  ok = ok && TIFFWriteCustomDirectory(tif, offset);
  // Back to a fresh image directory with the standard tags.
  TIFFFreeDirectory(tif);
  TIFFCreateDirectory(tif);
  return ok;
}

bool set_image_fields(TIFF* tif, const Job* job, uint64_t exif_offset) {
  const flt_IMAGE_S* image = job->image;
  const uint16_t channels = job->alpha ? 4 : 3;
  const uint16_t compression = compression_of(job->settings.tiff_compression);
  uint32_t rows = kStripBytes / (image->width * channels);
  if (rows < 1) rows = 1;
  if (rows > image->height) rows = image->height;
  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, image->width) &&
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, image->height) && TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8) &&
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, channels) &&
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tif, TIFFTAG_ORIENTATION,
                         job->tags.orientation ? job->tags.orientation : uint16_t(ORIENTATION_TOPLEFT)) &&
            TIFFSetField(tif, TIFFTAG_COMPRESSION, compression) && TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);
  if (job->alpha) {
    const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    ok = ok && TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  if (compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_LZW) {
    ok = ok && TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  }
  if (job->ppi_x && job->ppi_y) {
    ok = ok && TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) &&
         TIFFSetField(tif, TIFFTAG_XRESOLUTION, double(job->ppi_x)) &&
         TIFFSetField(tif, TIFFTAG_YRESOLUTION, double(job->ppi_y));
  }
  const KitExifTags& t = job->tags;
  if (t.make[0]) ok = ok && TIFFSetField(tif, TIFFTAG_MAKE, t.make);
  if (t.model[0]) ok = ok && TIFFSetField(tif, TIFFTAG_MODEL, t.model);
  if (t.date_time[0]) ok = ok && TIFFSetField(tif, TIFFTAG_DATETIME, t.date_time);
  if (t.artist[0]) ok = ok && TIFFSetField(tif, TIFFTAG_ARTIST, t.artist);
  if (exif_offset) ok = ok && TIFFSetField(tif, TIFFTAG_EXIFIFD, exif_offset);
  return ok;
}

// Writes the file into job->out's temporary file. PLUGIN_OKAY or the failure's code, its hint given.
int32_t encode(Job* job) {
  flt_IMAGE_S* image = job->image;
  job->code = PLUGIN_OKAY;
  job->file = kitout_Handle(&job->out);
  if (job->file == INVALID_HANDLE_VALUE) return job->out.error;
  // Errors that libtiff reports without a file handle go to these; none of them may show a box.
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return kitout_Fail(image, PLUGIN_ERR_OUT_OF_MEM, L"Not enough memory for the TIFF encoder");
  TIFFOpenOptionsSetErrorHandlerExtR(options, on_error, job);
  TIFFOpenOptionsSetWarningHandlerExtR(options, on_warning, job);
  TIFF* tif = TIFFClientOpenExt("image", "w", job, file_read, file_write, file_seek, file_close, file_size, file_map,
                                file_unmap, options);
  TIFFOpenOptionsFree(options);

  bool ok = tif != nullptr;
  uint64_t exif_offset = 0;
  if (ok && job->has_tags && job->tags.has_exif_ifd) ok = write_exif_directory(tif, job->tags, &exif_offset);
  ok = ok && set_image_fields(tif, job, exif_offset);
  for (uint32_t y = 0; ok && y < image->height; ++y) {
    if (job->alpha) {
      kitpix_ToRGBA(kitpix_Row(image, y), image->width, job->row);
    } else {
      kitpix_ToRGB(kitpix_Row(image, y), image->width, job->row);
    }
    ok = TIFFWriteScanline(tif, job->row, y, 0) == 1;
  }
  ok = ok && TIFFWriteDirectory(tif);
  if (tif) TIFFClose(tif);

  if (job->write_error) return kitout_Failed(&job->out, PLUGIN_ERR_FILE_WRITE, job->write_error);
  if (ok && job->code == PLUGIN_OKAY) return PLUGIN_OKAY;
  if (job->code == PLUGIN_OKAY) {
    job->code = PLUGIN_ERR_INTERNAL;
    std::snprintf(job->message, sizeof job->message, "%s", "the file could not be written");
  }
  wchar_t hint[kMessageChars + 24] = {};
  _snwprintf(hint, sizeof hint / sizeof hint[0] - 1, L"TIFF encoder: %hs", job->message);
  return kitout_Fail(image, job->code, hint);
}

void* allocate(size_t bytes) { return HeapAlloc(GetProcessHeap(), 0, bytes); }
void release(void* p) {
  if (p) HeapFree(GetProcessHeap(), 0, p);
}

int32_t save_tiff(flt_IMAGE_S* image) {
  int32_t result = kitpix_CheckImage(image, 0);
  if (result != PLUGIN_OKAY) return result;

  Job* job = static_cast<Job*>(allocate(sizeof(Job)));
  if (!job) return kitout_Fail(image, PLUGIN_ERR_OUT_OF_MEM, L"Not enough memory for the TIFF encoder");
  std::memset(job, 0, sizeof *job);
  job->image = image;
  KitSettings defaults = kitset_Defaults();
  defaults.tiff_compression = KIT_TIFF_DEFLATE;
  job->settings = kitset_LoadOver(image, kSettingsName, defaults);
  job->alpha = kitpix_HasTransparency(image);

  kitmeta_Markup(image, job->markup, int32_t(sizeof job->markup));
  kitmeta_Ppi(image, job->markup, &job->ppi_x, &job->ppi_y);
  job->exif = static_cast<uint8_t*>(allocate(kMaxExifBytes));
  job->row = static_cast<uint8_t*>(allocate(size_t(image->width) * 4));
  if (!job->exif || !job->row) {
    result = kitout_Fail(image, PLUGIN_ERR_OUT_OF_MEM, L"Not enough memory for the TIFF encoder");
  } else {
    const int32_t exif_size = kitmeta_Exif(image, job->markup, job->exif, kMaxExifBytes);
    const uint8_t* tiff = nullptr;
    const int32_t tiff_size = kitmeta_ExifTiff(job->exif, exif_size, &tiff);
    job->has_tags = tiff_size > 0 && kitexif_Read(tiff, size_t(tiff_size), &job->tags);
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

extern "C" __declspec(dllexport) int32_t __cdecl flt_SaveImage(flt_IMAGE_S* image) { return save_tiff(image); }
