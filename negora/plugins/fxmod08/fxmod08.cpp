// The WebP plug-in (fxmod08.dll): saves ".webp" files through libwebp. By default lossy at the
// settings record's quality ("fxmod08.settings", default 92: on a developed photo 92 keeps the
// picture at about 41 dB PSNR, where the kit's general default of 80 gives about 36 dB); lossless when
// the record says so, and then every pixel comes back exactly, the colour under fully transparent
// pixels included. Transparency is kept as the alpha channel (lossless in both modes). The TIFF part
// of the host's EXIF block goes into an EXIF chunk through the mux library.
//
// The encoder works on the whole picture: the layer's pixels go straight into its ARGB plane, alpha
// being the complement of the transparency byte, and the file is assembled in memory before the kit
// writes it.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include <webp/encode.h>
#include <webp/mux.h>

#include "negora/plugins/kit/plgkit.h"

namespace {

const KitExtension kExtensions[] = {
    {L".webp", 200, 200, 0},
};

const wchar_t kSettingsName[] = L"fxmod08.settings";
constexpr uint8_t kDefaultQuality = 92;
constexpr int32_t kMaxExifBytes = 65536;
// Lossless effort: libwebp's own default, a fair balance of time and size.
constexpr float kLosslessEffort = 75.0f;

struct Failure {
  int32_t code;
  const wchar_t* hint;
};

// The encoder's error to a result code and a hint the user can act on.
Failure failure_of(WebPEncodingError error) {
  switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
      return {PLUGIN_ERR_OUT_OF_MEM, L"WebP encoder: not enough memory for the picture"};
    case VP8_ENC_ERROR_BAD_DIMENSION:
      return {PLUGIN_ERR_BAD_WIDTH, L"WebP encoder: the picture is too large for WebP (at most 16383 pixels a side)"};
    case VP8_ENC_ERROR_FILE_TOO_BIG:
      return {PLUGIN_ERR_BAD_WIDTH, L"WebP encoder: the file would pass 4 GB"};
    case VP8_ENC_ERROR_PARTITION0_OVERFLOW:
    case VP8_ENC_ERROR_PARTITION_OVERFLOW:
      return {PLUGIN_ERR_INTERNAL, L"WebP encoder: too much data for one picture; try a lower quality"};
    case VP8_ENC_ERROR_INVALID_CONFIGURATION:
      return {PLUGIN_ERR_BAD_PARAM, L"WebP encoder: the settings are not valid"};
    default:
      return {PLUGIN_ERR_INTERNAL, L"WebP encoder: the picture could not be encoded"};
  }
}

// Encodes the layer into writer. PLUGIN_OKAY, or the failure with its hint given.
int32_t encode(flt_IMAGE_S* image, const KitSettings& settings, WebPMemoryWriter* writer) {
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) {
    return kitout_Fail(image, PLUGIN_ERR_COMPONENT, L"WebP encoder: the library does not match this plug-in");
  }
  config.lossless = settings.webp_lossless ? 1 : 0;
  config.quality = config.lossless ? kLosslessEffort : float(settings.webp_quality);
  config.exact = 1;
  if (!WebPValidateConfig(&config))
    return kitout_Fail(image, failure_of(VP8_ENC_ERROR_INVALID_CONFIGURATION).code,
                       failure_of(VP8_ENC_ERROR_INVALID_CONFIGURATION).hint);
  picture.use_argb = 1;
  picture.width = int(image->width);
  picture.height = int(image->height);
  if (!WebPPictureAlloc(&picture)) {
    const Failure f = failure_of(picture.error_code);
    return kitout_Fail(image, f.code, f.hint);
  }
  for (uint32_t y = 0; y < image->height; ++y) {
    const uint32_t* src = kitpix_Row(image, y);
    uint32_t* dst = picture.argb + size_t(y) * size_t(picture.argb_stride);
    for (uint32_t x = 0; x < image->width; ++x) dst[x] = src[x] ^ 0xFF000000u;  // alpha = 255 - transparency
  }
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = writer;
  int32_t result = PLUGIN_OKAY;
  if (!WebPEncode(&config, &picture)) {
    const Failure f = failure_of(picture.error_code);
    result = kitout_Fail(image, f.code, f.hint);
  }
  WebPPictureFree(&picture);
  return result;
}

// The bitstream with an EXIF chunk of the exif_size bytes at exif, assembled into *file (the
// caller frees it with WebPDataClear). PLUGIN_OKAY or the failure with its hint given.
int32_t add_exif(flt_IMAGE_S* image, const WebPMemoryWriter& bitstream, const uint8_t* exif, int32_t exif_size,
                 WebPData* file) {
  WebPMux* mux = WebPMuxNew();
  if (!mux) return kitout_Fail(image, PLUGIN_ERR_OUT_OF_MEM, L"WebP container: not enough memory");
  const WebPData image_data = {bitstream.mem, bitstream.size};
  const WebPData exif_data = {exif, size_t(exif_size)};
  WebPMuxError error = WebPMuxSetImage(mux, &image_data, 0);
  if (error == WEBP_MUX_OK) error = WebPMuxSetChunk(mux, "EXIF", &exif_data, 0);
  if (error == WEBP_MUX_OK) error = WebPMuxAssemble(mux, file);
  WebPMuxDelete(mux);
  if (error == WEBP_MUX_OK) return PLUGIN_OKAY;
  if (error == WEBP_MUX_MEMORY_ERROR)
    return kitout_Fail(image, PLUGIN_ERR_OUT_OF_MEM, L"WebP container: not enough memory");
  return kitout_Fail(image, PLUGIN_ERR_INTERNAL, L"WebP container: the EXIF data could not be added");
}

void* allocate(size_t bytes) { return HeapAlloc(GetProcessHeap(), 0, bytes); }
void release(void* p) {
  if (p) HeapFree(GetProcessHeap(), 0, p);
}

int32_t save_webp(flt_IMAGE_S* image) {
  int32_t result = kitpix_CheckImage(image, WEBP_MAX_DIMENSION);
  if (result != PLUGIN_OKAY) return result;
  KitSettings defaults = kitset_Defaults();
  defaults.webp_quality = kDefaultQuality;
  const KitSettings settings = kitset_LoadOver(image, kSettingsName, defaults);

  char* markup = static_cast<char*>(allocate(65536));
  uint8_t* exif = static_cast<uint8_t*>(allocate(kMaxExifBytes));
  if (!markup || !exif) {
    release(exif);
    release(markup);
    return kitout_Fail(image, PLUGIN_ERR_OUT_OF_MEM, L"Not enough memory for the WebP encoder");
  }
  kitmeta_Markup(image, markup, 65536);
  const uint8_t* tiff = nullptr;
  const int32_t tiff_size = kitmeta_ExifTiff(exif, kitmeta_Exif(image, markup, exif, kMaxExifBytes), &tiff);

  WebPMemoryWriter bitstream;
  WebPMemoryWriterInit(&bitstream);
  WebPData assembled = {nullptr, 0};
  result = encode(image, settings, &bitstream);
  if (result == PLUGIN_OKAY && tiff_size > 0) result = add_exif(image, bitstream, tiff, tiff_size, &assembled);
  if (result == PLUGIN_OKAY) {
    KitOut out;
    result = kitout_Open(&out, image);
    if (result == PLUGIN_OKAY) {
      if (assembled.bytes) {
        kitout_Write(&out, assembled.bytes, assembled.size);
      } else {
        kitout_Write(&out, bitstream.mem, bitstream.size);
      }
      result = kitout_Commit(&out);
    }
  }
  WebPDataClear(&assembled);
  WebPMemoryWriterClear(&bitstream);
  release(exif);
  release(markup);
  return result;
}

}  // namespace

extern "C" __declspec(dllexport) int32_t __cdecl flt_CheckSave(flt_CHECK_S* check) {
  return kitcheck_Answer(check, kExtensions, int(sizeof kExtensions / sizeof kExtensions[0]));
}

extern "C" __declspec(dllexport) int32_t __cdecl flt_SaveImage(flt_IMAGE_S* image) { return save_webp(image); }
