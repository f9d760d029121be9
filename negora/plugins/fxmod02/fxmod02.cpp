// The JPEG plug-in (fxmod02.dll): saves ".jpg", ".jpeg", ".jpe" and ".jfif" files through libjpeg,
// with the quality, chroma subsampling and Huffman optimisation of the settings record
// "fxmod02.settings". The EXIF block the host makes of the image's mark-up follows the JFIF header as
// an APP1 marker. JPEG has no alpha, so a transparent image is flattened onto white first. Opaque
// rows go to the encoder as they are (libjpeg reads blue-green-red-pad pixels itself), which spares a
// conversion pass over the image.
//
// libjpeg reports errors by calling error_exit, which must not return: ours jumps back to the one
// setjmp in encode(), and nothing but C code of libjpeg and this file lies between the two.
#include <windows.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include "negora/plugins/kit/plgkit.h"

namespace {

const KitExtension kExtensions[] = {
    {L".jpg", 200, 200, 0},
    {L".jpeg", 200, 200, 0},
    {L".jpe", 200, 200, 0},
    {L".jfif", 200, 200, 0},
};

const wchar_t kSettingsName[] = L"fxmod02.settings";
constexpr int32_t kMaxApp1Bytes = 65533;  // a marker's 16-bit length counts its own two bytes
constexpr size_t kDestBytes = 64 * 1024;
constexpr uint32_t kRowsPerCall = 16;

struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  int32_t code;  // the plug-in result the failure maps to
};

struct Destination {
  jpeg_destination_mgr pub;
  KitOut* out;
  ErrorManager* error;
  JOCTET buffer[kDestBytes];
};

// Everything one save holds, so that nothing the encoder changes lives in a local of encode() across
// its setjmp.
struct Job {
  flt_IMAGE_S* image;
  KitSettings settings;
  bool flatten;
  uint32_t ppi_x, ppi_y;
  char markup[65536];
  uint8_t* exif;  // kMaxApp1Bytes
  int32_t exif_size;
  uint32_t* rows;  // kRowsPerCall flattened rows when flatten
  KitOut out;
  jpeg_compress_struct cinfo;
  ErrorManager error;
  Destination* dest;
};

void on_error(j_common_ptr cinfo) {
  ErrorManager* error = reinterpret_cast<ErrorManager*>(cinfo->err);
  switch (error->pub.msg_code) {
    case JERR_OUT_OF_MEMORY:
      error->code = PLUGIN_ERR_OUT_OF_MEM;
      break;
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW:
      error->code = PLUGIN_ERR_BAD_WIDTH;
      break;
    default:
      error->code = PLUGIN_ERR_INTERNAL;
      break;
  }
  longjmp(error->jump, 1);
}

// Warnings and traces go nowhere: a plug-in has no console.
void on_message(j_common_ptr) {}

void dest_init(j_compress_ptr cinfo) {
  Destination* d = reinterpret_cast<Destination*>(cinfo->dest);
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = kDestBytes;
}

// Hands the bytes to the kit; a write failure (already reported by the kit) ends the encoding.
void dest_write(Destination* d, size_t size) {
  if (kitout_Write(d->out, d->buffer, size) != PLUGIN_OKAY) {
    d->error->code = d->out->error;
    longjmp(d->error->jump, 1);
  }
}

boolean dest_empty(j_compress_ptr cinfo) {
  Destination* d = reinterpret_cast<Destination*>(cinfo->dest);
  dest_write(d, kDestBytes);
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = kDestBytes;
  return TRUE;
}

void dest_term(j_compress_ptr cinfo) {
  Destination* d = reinterpret_cast<Destination*>(cinfo->dest);
  dest_write(d, kDestBytes - d->pub.free_in_buffer);
}

void set_sampling(jpeg_compress_struct* cinfo, uint8_t subsampling) {
  int h = 2, v = 2;
  if (subsampling == KIT_SUBSAMPLING_422) v = 1;
  if (subsampling == KIT_SUBSAMPLING_444) h = v = 1;
  cinfo->comp_info[0].h_samp_factor = h;
  cinfo->comp_info[0].v_samp_factor = v;
  for (int c = 1; c < cinfo->num_components; ++c) {
    cinfo->comp_info[c].h_samp_factor = 1;
    cinfo->comp_info[c].v_samp_factor = 1;
  }
}

// Compresses the image into job->out. PLUGIN_OKAY, or the code of the failure with libjpeg's text as
// the hint (a write failure has its hint from the kit already).
int32_t encode(Job* job) {
  jpeg_compress_struct* cinfo = &job->cinfo;
  cinfo->err = jpeg_std_error(&job->error.pub);
  job->error.pub.error_exit = on_error;
  job->error.pub.output_message = on_message;
  job->error.code = PLUGIN_OKAY;
  if (setjmp(job->error.jump)) {
    if (job->error.code != job->out.error) {
      char text[JMSG_LENGTH_MAX] = {};
      job->error.pub.format_message(reinterpret_cast<j_common_ptr>(cinfo), text);
      wchar_t hint[JMSG_LENGTH_MAX + 24] = {};
      _snwprintf(hint, sizeof hint / sizeof hint[0] - 1, L"JPEG encoder: %hs", text);
      kitout_Fail(job->image, job->error.code, hint);
    }
    jpeg_destroy_compress(cinfo);
    return job->error.code;
  }
  jpeg_create_compress(cinfo);
  job->dest->pub.init_destination = dest_init;
  job->dest->pub.empty_output_buffer = dest_empty;
  job->dest->pub.term_destination = dest_term;
  job->dest->out = &job->out;
  job->dest->error = &job->error;
  cinfo->dest = &job->dest->pub;

  flt_IMAGE_S* image = job->image;
  cinfo->image_width = image->width;
  cinfo->image_height = image->height;
  cinfo->input_components = 4;
  cinfo->in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, job->settings.jpeg_quality, TRUE);
  set_sampling(cinfo, job->settings.jpeg_subsampling);
  cinfo->optimize_coding = job->settings.jpeg_optimize ? TRUE : FALSE;
  if (job->ppi_x && job->ppi_y) {
    cinfo->density_unit = 1;  // dots per inch
    cinfo->X_density = UINT16(job->ppi_x);
    cinfo->Y_density = UINT16(job->ppi_y);
  }
  jpeg_start_compress(cinfo, TRUE);
  if (job->exif_size > 0) jpeg_write_marker(cinfo, JPEG_APP0 + 1, job->exif, unsigned(job->exif_size));

  JSAMPROW rows[kRowsPerCall];
  while (cinfo->next_scanline < cinfo->image_height) {
    const uint32_t first = cinfo->next_scanline;
    uint32_t n = cinfo->image_height - first;
    if (n > kRowsPerCall) n = kRowsPerCall;
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t* src = kitpix_Row(image, first + i);
      if (job->flatten) {
        uint32_t* flat = job->rows + size_t(i) * image->width;
        kitpix_FlattenWhite(src, image->width, flat);
        src = flat;
      }
      // libjpeg only reads the rows; its interface lacks the const.
      rows[i] = reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(src));
    }
    jpeg_write_scanlines(cinfo, rows, n);
  }
  jpeg_finish_compress(cinfo);
  jpeg_destroy_compress(cinfo);
  return PLUGIN_OKAY;
}

void* allocate(size_t bytes) { return HeapAlloc(GetProcessHeap(), 0, bytes); }
void release(void* p) {
  if (p) HeapFree(GetProcessHeap(), 0, p);
}

int32_t save_jpeg(flt_IMAGE_S* image) {
  int32_t result = kitpix_CheckImage(image, JPEG_MAX_DIMENSION);
  if (result != PLUGIN_OKAY) return result;

  Job* job = static_cast<Job*>(allocate(sizeof(Job)));
  if (!job) return kitout_Fail(image, PLUGIN_ERR_OUT_OF_MEM, L"Not enough memory for the JPEG encoder");
  std::memset(job, 0, sizeof *job);
  job->image = image;
  job->settings = kitset_Load(image, kSettingsName);
  job->flatten = kitpix_HasTransparency(image);

  kitmeta_Markup(image, job->markup, int32_t(sizeof job->markup));
  kitmeta_Ppi(image, job->markup, &job->ppi_x, &job->ppi_y);
  job->dest = static_cast<Destination*>(allocate(sizeof(Destination)));
  job->exif = static_cast<uint8_t*>(allocate(kMaxApp1Bytes));
  if (job->flatten) job->rows = static_cast<uint32_t*>(allocate(size_t(image->width) * 4 * kRowsPerCall));
  if (!job->dest || !job->exif || (job->flatten && !job->rows)) {
    result = kitout_Fail(image, PLUGIN_ERR_OUT_OF_MEM, L"Not enough memory for the JPEG encoder");
  } else {
    job->exif_size = kitmeta_Exif(image, job->markup, job->exif, kMaxApp1Bytes);
    result = kitout_Run(
        &job->out, image, [](void* j) { return encode(static_cast<Job*>(j)); }, job);
  }
  release(job->rows);
  release(job->exif);
  release(job->dest);
  release(job);
  return result;
}

}  // namespace

extern "C" __declspec(dllexport) int32_t __cdecl flt_CheckSave(flt_CHECK_S* check) {
  return kitcheck_Answer(check, kExtensions, int(sizeof kExtensions / sizeof kExtensions[0]));
}

extern "C" __declspec(dllexport) int32_t __cdecl flt_SaveImage(flt_IMAGE_S* image) { return save_jpeg(image); }
