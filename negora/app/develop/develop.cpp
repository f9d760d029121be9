// Development of the current path by the raw decoder: output parameters from the develop settings,
// the camera's preview once the file is open, the four decoder steps with their announcements and
// error handling, the developed buffer, the mark-up text and metadata block. Rendering and what
// follows belong to the session (session.cpp). Development runs on the user-interface thread; its
// progress callback lets the windows repaint meanwhile (paint messages only: no input is taken
// while a development runs).
// The decoder's headers bring winsock2.h, which must come before windows.h.
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <new>

#include <libraw/libraw.h>

#include "negora/app/develop/adjust.h"
#include "negora/app/develop/announce.h"
#include "negora/app/develop/develop.h"
#include "negora/app/develop/markup.h"
#include "negora/app/develop/preview.h"
#include "negora/app/develop/rawfile.h"
#include "negora/app/develop/session.h"
#include "negora/app/develop/session_internal.h"
#include "shared/path.h"
#include "shared/str.h"

constexpr int kErrorTextChars = 512;
constexpr int kNarrowPathBytes = MAX_PATH * 2;
constexpr DWORD kPaintEveryMs = 40;
constexpr int kPaintsPerPump = 16;

// The narrow file names the decoder's parameters point at; they must outlive the development.
static char g_dark_frame[kNarrowPathBytes];
static char g_bad_pixels[kNarrowPathBytes];
// Which of the two files the last development went without although they exist (kUnusable...).
static int g_unusable;
static bool g_short_names = true;  // false stands for a volume that keeps no short names (tests)
// Where the decoder first found damaged image data during the last development (a file offset as
// the decoder reports it), or kNoDataError. The decoder goes on and develops what it could read.
constexpr long long kNoDataError = -2;
static long long g_data_error = kNoDataError;

// The decoder as sessions make it (develop_NewDecoder): LibRaw with two steps about memory that its
// public interface lacks. A plain LibRaw (tests, benchmarks) develops the same way without them.
class Decoder : public LibRaw {
 public:
  // Releases the raw data (and the preview) once the image is processed: nothing after processing
  // reads them, and every development opens the file again.
  void ReleaseRaw() {
    libraw_rawdata_t& r = imgdata.rawdata;
    if (r.raw_alloc) free(r.raw_alloc);
    r.raw_alloc = nullptr;
    r.raw_image = nullptr;
    r.color4_image = nullptr;
    r.color3_image = nullptr;
    r.float_image = nullptr;
    r.float3_image = nullptr;
    r.float4_image = nullptr;
    ReleasePreview();
  }
  // Releases the unpacked camera preview (shown, or found unusable by then).
  void ReleasePreview() {
    if (imgdata.thumbnail.thumb) free(imgdata.thumbnail.thumb);
    imgdata.thumbnail.thumb = nullptr;
    imgdata.thumbnail.tlength = 0;
  }
  // Writes the processed image as three 16-bit channels over its own four-channel memory: the
  // developed buffer without a second full-size block. The decoder's own copy writes pixel i to
  // bytes 6i.. after reading it from 8i.., so writing never overtakes reading, as long as the image
  // needs no turn. The last quarter of the block is then of no interest: its pages are handed back
  // (MEM_RESET: they leave the working set and read as anything), while the block keeps its size, so
  // that no allocator ever puts anything there. The buffer stays the decoder's (freed when it is
  // recycled or deleted). Null for an image that does not qualify; nothing has changed then.
  uint16_t* DevelopInPlace(uint32_t* width, uint32_t* height) {
    int w = 0, h = 0, colors = 0, bps = 0;
    get_mem_image_format(&w, &h, &colors, &bps);
    const libraw_image_sizes_t& z = imgdata.sizes;
    if (!imgdata.image || w <= 0 || h <= 0 || colors != 3 || bps != 16 || (z.flip & 7) || z.iwidth != z.width ||
        z.iheight != z.height || w != z.width || h != z.height) {
      return nullptr;
    }
    if (copy_mem_image(imgdata.image, w * 6, 0) != 0) return nullptr;
    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
    const uintptr_t page = system.dwPageSize ? system.dwPageSize : 4096;
    const uintptr_t base = reinterpret_cast<uintptr_t>(imgdata.image);
    const uintptr_t first = (base + size_t(w) * size_t(h) * 6 + page - 1) / page * page;
    const uintptr_t last = (base + size_t(w) * size_t(h) * 8) / page * page;
    if (last > first) VirtualAlloc(reinterpret_cast<void*>(first), last - first, MEM_RESET, PAGE_READWRITE);
    *width = uint32_t(w);
    *height = uint32_t(h);
    return reinterpret_cast<uint16_t*>(imgdata.image);
  }
};

// The developed buffer's memory is kept for the next development of a similar size: freshly
// committed memory costs several milliseconds per megabyte to touch on first use.
static uint8_t* g_block;
static size_t g_block_bytes;
// A three-channel image from the decoder already is the developed buffer: it is kept as such (freed
// at the next development or with the session) instead of being copied into fresh memory, which
// would cost a second round of page faults over 50 MB for a 8-megapixel photo.
static libraw_processed_image_t* g_image;

static void free_image() {
  if (g_image) LibRaw::dcraw_clear_mem(g_image);
  g_image = nullptr;
}

// path in code_page exactly: no look-alike (best-fit) characters, and the same text again when
// converted back. True when dst holds it.
static bool narrow_exactly(unsigned code_page, const wchar_t* path, char* dst, int capacity) {
  // UTF-8 takes neither the best-fit flag nor the lossy report: with them the call only fails.
  const bool utf8 = code_page == CP_UTF8;
  BOOL lossy = FALSE;
  int n = WideCharToMultiByte(code_page, utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS, path, -1, dst, capacity,
                              nullptr, utf8 ? nullptr : &lossy);
  if (n <= 0 && GetLastError() == ERROR_INVALID_FLAGS) {
    // A code page without flags; the conversion back below tells whether it was exact.
    n = WideCharToMultiByte(code_page, 0, path, -1, dst, capacity, nullptr, nullptr);
  }
  if (n <= 0 || lossy) return false;
  wchar_t back[kNarrowPathBytes];
  const int m = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, dst, -1, back, kNarrowPathBytes);
  return m > 0 && wcscmp(back, path) == 0;
}

int develop_NarrowPathIn(unsigned code_page, const wchar_t* path, char* dst, int capacity) {
  if (!dst || capacity < 1) return 0;
  dst[0] = 0;
  if (!path || !path_IsFile(path)) return 0;
  if (narrow_exactly(code_page, path, dst, capacity)) return 1;
  // The same file under its short (8.3) name, which file systems that keep one give in plain
  // characters for most names.
  wchar_t short_path[MAX_PATH];
  const DWORD n = g_short_names ? GetShortPathNameW(path, short_path, MAX_PATH) : 0;
  if (n > 0 && n < MAX_PATH && narrow_exactly(code_page, short_path, dst, capacity)) return 1;
  dst[0] = 0;
  return -1;
}

void develop_UseShortNames(int use) { g_short_names = use != 0; }

int develop_NarrowPath(const wchar_t* path, char* dst, int capacity) {
  return develop_NarrowPathIn(GetACP(), path, dst, capacity);
}

int develop_SetParams(libraw_output_params_t* o, const DevelopSettings* s, char* dark_frame, char* bad_pixels) {
  o->output_bps = 16;
  o->use_auto_wb = 0;
  o->use_camera_wb = 0;
  o->greybox[0] = 0;
  o->greybox[1] = 0;
  o->greybox[2] = 9999;
  o->greybox[3] = 9999;
  for (float& m : o->user_mul) m = 1.0f;
  switch (s->white_balance) {
    case kWbCamera:
      o->use_camera_wb = 1;
      break;
    case kWbAverageImage:
      o->use_auto_wb = 1;
      break;
    case kWbAverageBox:
      o->use_auto_wb = 1;
      for (int i = 0; i < 4; ++i) o->greybox[i] = unsigned(s->grey_box[i]);
      break;
    case kWbCustom:
      for (int i = 0; i < 4; ++i) o->user_mul[i] = s->custom_multipliers[i];
      break;
    default:
      break;
  }
  o->highlight = (s->highlight_mode >= 1 && s->highlight_mode <= 3) ? s->highlight_mode : 0;
  o->gamm[0] = s->srgb_gamma ? 1 / 2.2222 : 1 / s->gamma_power;
  o->gamm[1] = s->srgb_gamma ? 4.5 : s->gamma_toe;
  o->no_auto_bright = s->no_auto_bright;
  o->use_fuji_rotate = s->no_stretch_rotate ? 0 : 1;
  o->four_color_rgb = s->four_color_rgb;
  o->user_qual = s->quality;
  o->user_sat = s->auto_thresholds ? -1 : s->saturation;
  o->threshold = s->auto_thresholds ? 0.0f : float(s->denoise);
  o->med_passes = s->median_filter ? s->median_passes : 0;
  o->aber[0] = s->correct_aberration ? s->aberration_red : 1.0;
  o->aber[2] = s->correct_aberration ? s->aberration_blue : 1.0;
  const int dark = develop_NarrowPath(s->dark_frame_file, dark_frame, kNarrowPathBytes);
  const int bad = develop_NarrowPath(s->dead_pixel_file, bad_pixels, kNarrowPathBytes);
  o->dark_frame = dark == 1 ? dark_frame : nullptr;
  o->bad_pixels = bad == 1 ? bad_pixels : nullptr;
  return (dark < 0 ? kUnusableDarkFrame : 0) | (bad < 0 ? kUnusableDeadPixels : 0);
}

void develop_AnnounceUnusableFiles() {
  static const wchar_t* const kTexts[] = {
      nullptr,
      L"RAW WARNING\nDark frame file not used: its name cannot be passed to the raw decoder",
      L"RAW WARNING\nDead pixel file not used: its name cannot be passed to the raw decoder",
      L"RAW WARNING\nDark frame and dead pixel files not used: their names cannot be passed to the raw "
      L"decoder",
  };
  if (g_unusable & 3) app_ShowStatus(kTexts[g_unusable & 3]);
}

void develop_AnnounceDataError() {
  if (g_data_error < 0) return;
  wchar_t text[kErrorTextChars];
  wsprintfW(text, L"RAW WARNING\nImage data corrupted at offset %u: the picture may be damaged",
            unsigned(g_data_error));
  app_ShowStatus(text);
}

// The decoder's data-error callback: offset -1 is an early end of the file, which the decoder turns
// into a failed step itself; any other offset is damaged data it decodes past. Only the first is kept.
static void data_error_handler(void*, const char*, const int offset) {
  if (offset >= 0 && g_data_error == kNoDataError) g_data_error = offset;
}

// Hands the waiting paint messages to their windows, at most every 40 ms: the workspace keeps
// showing the preview (or the photo) when it is uncovered or resized during a development.
static void pump_paint() {
  static DWORD last;
  const DWORD now = GetTickCount();
  if (now - last < kPaintEveryMs) return;
  last = now;
  MSG msg;
  for (int i = 0; i < kPaintsPerPump && PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i) {
    DispatchMessageW(&msg);
  }
}

int app_ProgressHandler(void*, enum LibRaw_progress, int iteration, int expected) {
  app_SetProgress(iteration, expected);
  pump_paint();
  return 0;
}

// "RAW ERROR\n" and the decoder's text for the code, at most 511 characters.
static void announce_error(int code) {
  wchar_t text[kErrorTextChars];
  str_Copy(text, L"RAW ERROR\n");
  const int used = lstrlenW(text);
  const char* reason = libraw_strerror(code);
  const int n = MultiByteToWideChar(CP_ACP, 0, reason ? reason : "", -1, text + used, kErrorTextChars - used);
  if (n <= 0) text[kErrorTextChars - 1] = 0;
  app_ShowStatus(text);
}

static void drop_developed(AppSession* s) {
  s->developed = DevelopedBuffer{};
  free_image();
}

// Memory for `bytes` of developed pixels, reusing the kept block when it fits and is not much larger.
static uint8_t* developed_memory(size_t bytes) {
  if (g_block && (g_block_bytes < bytes || g_block_bytes / 2 > bytes)) {
    GlobalFree(g_block);
    g_block = nullptr;
    g_block_bytes = 0;
  }
  if (!g_block) {
    g_block = static_cast<uint8_t*>(GlobalAlloc(GMEM_FIXED, bytes ? bytes : 1));
    g_block_bytes = g_block ? bytes : 0;
  }
  return g_block;
}

LibRaw* develop_NewDecoder() {
  try {
    return new (std::nothrow) Decoder();
  } catch (...) {
    return nullptr;
  }
}

void develop_FreeMemory() {
  free_image();
  if (g_block) GlobalFree(g_block);
  g_block = nullptr;
  g_block_bytes = 0;
}

// Makes the decoder's image the developed buffer as three 16-bit channels: a three-channel image is
// taken over as it is (g_image; the caller gives it up), a one-colour image is spread to grey RGB in
// the kept block, since everything after development works on RGB. 1 done, 0 out of memory, -1 a
// layout the program cannot show.
static int fill_developed(AppSession* s, libraw_processed_image_t* img) {
  if (img->type != LIBRAW_IMAGE_BITMAP || img->bits != 16 || (img->colors != 3 && img->colors != 1) || !img->width ||
      !img->height)
    return -1;
  const uint32_t width = img->width, height = img->height;
  const size_t bytes = size_t(width) * height * 6;
  if (img->colors == 3) {
    g_image = img;
    s->developed = {width, height, width * 6, reinterpret_cast<uint16_t*>(img->data)};
    return 1;
  }
  uint8_t* block = developed_memory(bytes);
  if (!block) return 0;
  const uint16_t* src = reinterpret_cast<const uint16_t*>(img->data);
  uint16_t* dst = reinterpret_cast<uint16_t*>(block);
  for (size_t i = 0, n = size_t(width) * height; i < n; ++i, dst += 3) dst[0] = dst[1] = dst[2] = src[i];
  s->developed = {width, height, width * 6, reinterpret_cast<uint16_t*>(block)};
  return 1;
}

// Copies the camera metadata out of the decoder into the session, then makes the mark-up text and
// the metadata block from the copy.
static void build_metadata(AppSession* s) {
  const LibRaw* raw = s->decoder;
  lstrcpynA(s->make, raw->imgdata.idata.make, sizeof s->make);
  lstrcpynA(s->model, raw->imgdata.idata.model, sizeof s->model);
  lstrcpynA(s->artist, raw->imgdata.other.artist, sizeof s->artist);
  s->markup = {s->make,
               s->model,
               s->artist,
               int64_t(raw->imgdata.other.timestamp),
               raw->imgdata.other.shutter,
               raw->imgdata.other.aperture,
               raw->imgdata.other.iso_speed,
               raw->imgdata.other.focal_len};
  static char text[kMarkupChars];
  const size_t length = app_BuildMarkup(&s->markup, text);
  if (s->metadata) GlobalFree(s->metadata);
  s->metadata = static_cast<uint8_t*>(GlobalAlloc(GPTR, app_MetadataBytes(length)));
  if (s->metadata) app_FillMetadata(s->metadata, text);
}

// The decoder steps; a C++ exception escaping the decoder counts as the step's failure.
static int run_open(LibRaw* raw, const RawFile* input) {
  try {
    // The decoder reads the mapped file as a buffer, which reports an early end of the file as an
    // error, where its Windows file reader gives zeros instead.
    return raw->open_buffer(input->data, input->size);
  } catch (...) {
    return LIBRAW_UNSPECIFIED_ERROR;
  }
}

// --- the camera's preview ----------------------------------------------------------------------------

// The thumbnail formats the preview can show: JPEG and the plain bitmaps.
static bool showable(int format) {
  return format == LIBRAW_INTERNAL_THUMBNAIL_JPEG || format == LIBRAW_INTERNAL_THUMBNAIL_PPM ||
         format == LIBRAW_INTERNAL_THUMBNAIL_PPM16 || format == LIBRAW_INTERNAL_THUMBNAIL_LAYER;
}

// The largest showable preview the file lists that lies within the file and the bounds, or -1.
static int pick_preview(const LibRaw* raw, size_t file_bytes) {
  const libraw_thumbnail_list_t& list = raw->imgdata.thumbs_list;
  int best = -1;
  int64_t best_score = 0;
  for (int i = 0; i < list.thumbcount && i < LIBRAW_THUMBNAIL_MAXCOUNT; ++i) {
    const libraw_thumbnail_item_t& t = list.thumblist[i];
    const int64_t pixels = int64_t(t.twidth) * t.theight;
    if (!showable(t.tformat) || !t.tlength || int64_t(t.tlength) > kPreviewMaxBytes || pixels > kPreviewMaxPixels ||
        t.toffset < 0 || uint64_t(t.toffset) + t.tlength > file_bytes) {
      continue;
    }
    // A JPEG's size may be unknown before decoding: its bytes stand in for its pixels then.
    const int64_t score = pixels ? pixels : int64_t(t.tlength);
    if (score > best_score) {
      best = i;
      best_score = score;
    }
  }
  return best;
}

static int run_unpack_preview(LibRaw* raw, int index) {
  try {
    return raw->unpack_thumb_ex(index);
  } catch (...) {
    return LIBRAW_UNSPECIFIED_ERROR;
  }
}

// The size the developed image will have: the decoder's output size, turned by its flip, stretched
// to square pixels as development stretches them. (A sensor laid at 45 degrees develops larger; the
// fit after development then places the photo anew.) False without a size.
static bool photo_size(const LibRaw* raw, int* w, int* h) {
  const libraw_image_sizes_t& z = raw->imgdata.sizes;
  if (!z.width || !z.height) return false;
  double width = z.width, height = z.height;
  if (raw->imgdata.params.use_fuji_rotate && z.pixel_aspect > 0 && z.pixel_aspect != 1) {
    if (z.pixel_aspect < 1) height = height / z.pixel_aspect + 0.5;
    if (z.pixel_aspect > 1) width = width * z.pixel_aspect + 0.5;
  }
  *w = int(width);
  *h = int(height);
  if (z.flip & 4) std::swap(*w, *h);
  return true;
}

// Shows the camera's preview of the open file; nothing when it has none, or one that fails any
// check, which is then left out without a word.
static void show_preview(LibRaw* raw, const RawFile* input) {
  int photo_w = 0, photo_h = 0;
  if (!photo_size(raw, &photo_w, &photo_h)) return;
  const int index = pick_preview(raw, input->size);
  if (index < 0 || run_unpack_preview(raw, index) != LIBRAW_SUCCESS) return;
  const libraw_thumbnail_t& t = raw->imgdata.thumbnail;
  if (!t.thumb || !t.tlength) return;
  const int flip = raw->imgdata.sizes.flip;
  int cover_w = 0, cover_h = 0;
  session_CoverSize(&cover_w, &cover_h);
  if (flip & 4) std::swap(cover_w, cover_h);
  PreviewPixels pixels = {};
  const uint8_t* data = reinterpret_cast<const uint8_t*>(t.thumb);
  int result = kPreviewDamaged;
  if (t.tformat == LIBRAW_THUMBNAIL_JPEG) {
    result = preview_DecodeJpeg(data, t.tlength, cover_w, cover_h, 0, &pixels);
  } else if (t.tformat == LIBRAW_THUMBNAIL_BITMAP || t.tformat == LIBRAW_THUMBNAIL_BITMAP16) {
    result = preview_FromBitmap(data, t.tlength, t.twidth, t.theight, t.tcolors,
                                t.tformat == LIBRAW_THUMBNAIL_BITMAP16 ? 16 : 8, &pixels);
  }
  if (result != kPreviewOk) return;
  Surface surface = {};
  const int turned = preview_Orient(&pixels, flip, &surface);
  preview_Free(&pixels);
  if (!turned) return;
  // A preview whose shape is far from the photo's is not a picture of it.
  const double photo_aspect = double(photo_w) / photo_h, preview_aspect = double(surface.width) / surface.height;
  if (preview_aspect > photo_aspect * 1.5 || preview_aspect < photo_aspect / 1.5) {
    surface_destroy(&surface);
    return;
  }
  session_ShowPreview(&surface, photo_w, photo_h);
}

// The file's last write time and size, for telling later whether it changed on disk.
struct FileStamp {
  uint64_t time, bytes;
};

static FileStamp file_stamp(const RawFile* input) {
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(input->file, &info)) return FileStamp{};
  return FileStamp{uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32 | info.ftLastWriteTime.dwLowDateTime,
                   uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow};
}

// The mapped raw file of one development: the decoder's stream over it goes first, then the mapping.
struct InputGuard {
  LibRaw* raw;
  RawFile file;
  ~InputGuard() {
    raw->recycle_datastream();
    rawfile_Close(&file);
  }
};

static int run_unpack(LibRaw* raw) {
  try {
    return raw->unpack();
  } catch (...) {
    return LIBRAW_UNSPECIFIED_ERROR;
  }
}

static int run_process(LibRaw* raw) {
  try {
    return raw->dcraw_process();
  } catch (...) {
    return LIBRAW_UNSPECIFIED_ERROR;
  }
}

static uint16_t* run_in_place(Decoder* raw, uint32_t* width, uint32_t* height) {
  try {
    raw->ReleaseRaw();
    return raw->DevelopInPlace(width, height);
  } catch (...) {
    return nullptr;
  }
}

static libraw_processed_image_t* run_make_image(LibRaw* raw, int* code) {
  try {
    return raw->dcraw_make_mem_image(code);
  } catch (...) {
    *code = LIBRAW_UNSPECIFIED_ERROR;
    return nullptr;
  }
}

int develop_Run(int preview) {
  AppSession* s = app_Session();
  LibRaw* raw = s->decoder;
  if (!raw) return 0;
  drop_developed(s);
  raw->recycle();
  raw->set_progress_handler(app_ProgressHandler, nullptr);
  g_data_error = kNoDataError;
  raw->set_dataerror_handler(data_error_handler, nullptr);
  g_unusable = develop_SetParams(&raw->imgdata.params, devset_Settings(), g_dark_frame, g_bad_pixels);

  app_ShowStatus(L"RAW\nLoading RAW file...");
  InputGuard input = {raw, {}};
  int code = rawfile_Open(s->current_path, &input.file);
  if (code == LIBRAW_SUCCESS) code = run_open(raw, &input.file);
  if (code != LIBRAW_SUCCESS) {
    announce_error(code);
    raw->recycle();
    return 0;
  }
  const FileStamp stamp = file_stamp(&input.file);
  if (preview) {
    show_preview(raw, &input.file);
    if (Decoder* own = dynamic_cast<Decoder*>(raw)) own->ReleasePreview();
  }
  app_ShowStatus(L"RAW\nUnpacking image...");
  code = run_unpack(raw);
  if (code != LIBRAW_SUCCESS) {
    announce_error(code);
    if (LIBRAW_FATAL_ERROR(code)) return 0;
  }
  // Processing reads no more of the file: its mapped pages leave the working set before processing
  // needs the most memory.
  raw->recycle_datastream();
  rawfile_Close(&input.file);
  app_ShowStatus(L"RAW\nUnpacking data...");
  code = run_process(raw);
  if (code != LIBRAW_SUCCESS) {
    announce_error(code);
    if (LIBRAW_FATAL_ERROR(code)) return 0;
  }
  app_ShowStatus(L"RAW\nProcessing 48-bit image...");
  // The decoder's own processed image becomes the developed buffer where it can; otherwise the
  // decoder makes a separate image, and its working memory goes once that is taken over.
  Decoder* own = dynamic_cast<Decoder*>(raw);
  uint32_t width = 0, height = 0;
  uint16_t* in_place = own ? run_in_place(own, &width, &height) : nullptr;
  if (in_place) {
    app_ShowStatus(L"RAW\nGenerating final image...");
    s->developed = {width, height, width * 6, in_place};
  } else {
    code = 0;
    libraw_processed_image_t* img = run_make_image(raw, &code);
    if (!img) {
      announce_error(code);
      return 0;
    }
    app_ShowStatus(L"RAW\nGenerating final image...");
    const int filled = fill_developed(s, img);
    if (img != g_image) LibRaw::dcraw_clear_mem(img);
    if (filled <= 0) {
      if (filled == 0)
        app_ShowStatus(L"RAW ERROR\nOut of Memory");
      else
        announce_error(LIBRAW_FILE_UNSUPPORTED);
      app_SetProgress(0, 0);
      return 0;
    }
  }
  app_SetProgress(0, 0);
  build_metadata(s);
  s->file_time = stamp.time;
  s->file_bytes = stamp.bytes;
  // Nothing of the decoder's working memory is needed any more; the image made in place is the one
  // part it keeps.
  if (!in_place) raw->recycle();
  app_ShowStatus(L"RAW\nRefreshing buffers...");
  return 1;
}
