// The image table of the plug-in services: a plug-in's image record (pibi_IMAGE) over a Surface the
// host allocates, the GDI hand-outs, picture files through tes_Core.dll, and the drawing and filter
// operations of pibasic.cpp.
//
// The record's reserved field points at the host's own record. A plug-in may hand in any record, so
// that pointer is trusted only when it is one of the records this host made and has not freed; the
// width, height, pitch and pixel pointer in the plug-in's record are a mirror for the plug-in and are
// never read back.
#include <windows.h>

#include <cstring>

#include "negora/engine/blit.h"
#include "negora/engine/surface.h"
#include "negora/output/hostsvc/pibasic.h"
#include "negora/output/hostsvc/pisvc_internal.h"
#include "negora/toolkit/exc.h"
#include "shared/folder.h"

constexpr int kTempNameTries = 100;
constexpr size_t kExtensionMaxChars = 15;
constexpr int kTempNameChars = 23;  // "_tes_pibi_", 12 hexadecimal digits and the "." before the extension

namespace {

// The host's record behind a plug-in's image; chained so that reserved pointers can be checked.
struct HostImage {
  Surface surface;
  HostImage* next;
};

// The guarded copy of a plug-in's bytes for loadMemFile.
struct MemCopy {
  void* to;
  const void* from;
  size_t bytes;
};

}  // namespace

static HostImage* g_images;  // every live record (plug-ins call on one thread at a time)

static HostImage* host_of(const pibi_IMAGE* img) {
  if (!img || !img->reserved) return nullptr;
  for (HostImage* h = g_images; h; h = h->next) {
    if (h == img->reserved) return h;
  }
  return nullptr;
}

static Surface* surface_of(const pibi_IMAGE* img) {
  HostImage* h = host_of(img);
  return h ? &h->surface : nullptr;
}

static HostImage* new_host() {
  auto* h = static_cast<HostImage*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(HostImage)));
  if (!h) return nullptr;
  h->next = g_images;
  g_images = h;
  return h;
}

static void free_host(HostImage* h) {
  for (HostImage** p = &g_images; *p; p = &(*p)->next) {
    if (*p == h) {
      *p = h->next;
      break;
    }
  }
  HeapFree(GetProcessHeap(), 0, h);
}

static void mirror(pibi_IMAGE* img, HostImage* h) {
  img->width = uint32_t(h->surface.width);
  img->height = uint32_t(h->surface.height);
  img->pitch = h->surface.pitch;
  img->unused = 0;
  img->p_pix = h->surface.pixels;
  img->reserved = h;
}

// Takes a new record whose Surface was just made, or frees it when making failed.
static int32_t adopt_or_free(pibi_IMAGE* img, HostImage* h, int made) {
  if (!made) {
    free_host(h);
    return 0;
  }
  mirror(img, h);
  return 1;
}

static int32_t PLG_CDECL image_create(pibi_IMAGE* img, int32_t width, int32_t height) {
  if (!img) return 0;
  std::memset(img, 0, sizeof(*img));
  if (width < 1 || height < 1 || width > kSurfaceMaxSide || height > kSurfaceMaxSide) return 0;
  HostImage* h = new_host();
  if (!h) return 0;
  return adopt_or_free(img, h, surface_create(&h->surface, width, height, kCreateExact) == kCreated);
}

static int32_t PLG_CDECL image_virtualize(pibi_IMAGE* img, int32_t width, int32_t height, int32_t pitch,
                                          uint32_t* p_pix) {
  if (!img) return 0;
  std::memset(img, 0, sizeof(*img));
  if (!p_pix || width < 1 || height < 1 || width > kSurfaceMaxSide || height > kSurfaceMaxSide || pitch < width) {
    return 0;
  }
  HostImage* h = new_host();
  if (!h) return 0;
  return adopt_or_free(img, h, surface_virtualize(&h->surface, width, height, uint32_t(pitch), p_pix));
}

static int32_t PLG_CDECL image_destroy(pibi_IMAGE* img) {
  HostImage* h = host_of(img);
  if (!h) return 0;
  // Locks the plug-in left would make the engine wait before freeing; they are the plug-in's own.
  while (h->surface.lock_count) surface_unlock(&h->surface);
  const int result = surface_destroy(&h->surface);
  free_host(h);
  std::memset(img, 0, sizeof(*img));
  return result;
}

static int32_t PLG_CDECL image_lock(pibi_IMAGE* img) {
  HostImage* h = host_of(img);
  if (!h || !surface_lock(&h->surface)) return 0;
  mirror(img, h);
  return 1;
}

static int32_t PLG_CDECL image_unlock(pibi_IMAGE* img) {
  Surface* s = surface_of(img);
  return s ? surface_unlock(s) : 0;
}

static HDC PLG_CDECL image_get_dc(pibi_IMAGE* img) {
  Surface* s = surface_of(img);
  HDC dc = nullptr;
  return s ? surface_get_dc(s, &dc) : nullptr;
}

static int32_t PLG_CDECL image_free_dc(pibi_IMAGE* img, HDC hdc) {
  Surface* s = surface_of(img);
  if (!s || !hdc || hdc != s->dc) return 0;
  return surface_release_dc(s, &hdc);
}

// The Surface's own bitmap leaves it, uncopied; the plug-in owns it and the record is empty.
static HBITMAP PLG_CDECL image_make_hbmp(pibi_IMAGE* img) {
  HostImage* h = host_of(img);
  if (!h) return nullptr;
  while (h->surface.lock_count) surface_unlock(&h->surface);
  HBITMAP bitmap = surface_detach_bitmap(&h->surface);
  if (!bitmap) return nullptr;
  free_host(h);
  std::memset(img, 0, sizeof(*img));
  return bitmap;
}

static int32_t PLG_CDECL image_blit(pibi_IMAGE* dst, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1,
                                    pibi_IMAGE* src, int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1,
                                    uint32_t options, uint32_t param) {
  Surface* d = surface_of(dst);
  Surface* s = surface_of(src);
  if (!d || !s) return 0;
  return pibasic_Blit(d, dx0, dy0, dx1, dy1, s, sx0, sy0, sx1, sy1, options, param);
}

static int32_t PLG_CDECL image_fill(pibi_IMAGE* img, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color1,
                                    uint32_t color2, uint32_t color3, uint32_t color4, uint32_t options, int32_t param1,
                                    int32_t param2) {
  Surface* s = surface_of(img);
  if (!s) return 0;
  return pibasic_Fill(s, x0, y0, x1, y1, color1, color2, color3, color4, options, param1, param2);
}

static int32_t PLG_CDECL image_blit_to_dc(HDC hdc, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, pibi_IMAGE* src,
                                          int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, uint32_t, uint32_t) {
  Surface* s = surface_of(src);
  if (!s || !hdc || !pibasic_RectOk(dx0, dy0, dx1, dy1)) return 0;
  if (sx0 < 0 || sy0 < 0 || sx0 > sx1 || sy0 > sy1 || sx1 >= s->width || sy1 >= s->height) return 0;
  return blit_to_dc(hdc, dx0, dy0, dx1, dy1, s, sx0, sy0, sx1, sy1) ? 1 : 0;
}

static int32_t PLG_CDECL image_translate(pibi_IMAGE* img, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                         const uint8_t* lut_r, const uint8_t* lut_g, const uint8_t* lut_b,
                                         const uint8_t* lut_a, uint32_t, uint32_t) {
  Surface* s = surface_of(img);
  return s ? pibasic_Translate(s, x0, y0, x1, y1, lut_r, lut_g, lut_b, lut_a) : 0;
}

static int32_t PLG_CDECL image_transform(pibi_IMAGE* img, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                         const float* matrix_5x4, uint32_t) {
  Surface* s = surface_of(img);
  return s ? pibasic_Transform(s, x0, y0, x1, y1, matrix_5x4) : 0;
}

static int32_t PLG_CDECL image_convolute(pibi_IMAGE* dst, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                         pibi_IMAGE* src, const float* matrix, int32_t mat_cols, int32_t mat_rows,
                                         uint32_t mask, uint32_t) {
  Surface* d = surface_of(dst);
  Surface* s = surface_of(src);
  if (!d || !s) return 0;
  return pibasic_Convolute(d, x0, y0, x1, y1, s, matrix, mat_cols, mat_rows, mask);
}

// The engine's comparison (1 differences, 0 the same, -1 not comparable); rt_diff gets the inclusive
// rectangle of the differences, or an empty one.
static int32_t PLG_CDECL image_compare(pibi_IMAGE* img1, pibi_IMAGE* img2, RECT* rt_diff) {
  Surface* a = surface_of(img1);
  Surface* b = surface_of(img2);
  if (!a || !b || !rt_diff) return 0;
  SurfaceDiff diff = {};
  const int result = surface_compare(a, b, &diff);
  *rt_diff = diff.flag ? RECT{diff.left, diff.top, diff.right, diff.bottom} : RECT{0, 0, 0, 0};
  return result;
}

static int32_t PLG_CDECL image_load_file(pibi_IMAGE* img, const wchar_t* file, HWND hwnd) {
  if (!img || !file) return 0;
  std::memset(img, 0, sizeof(*img));
  HBITMAP bitmap = pisvc_CoreLoadPicture(file, hwnd);
  if (!bitmap) return 0;
  HostImage* h = new_host();
  if (!h) {
    DeleteObject(bitmap);
    return 0;
  }
  // The engine reads an adopted bitmap's rows from the start of its memory, so only a top-down DIB
  // section is adopted; a bottom-up one (what picture loaders usually give) or any other bitmap is
  // copied the right way up.
  DIBSECTION dib = {};
  if (GetObjectW(bitmap, sizeof(dib), &dib) == int(sizeof(dib)) && dib.dsBmih.biHeight < 0 &&
      surface_adopt_dib(&h->surface, bitmap)) {
    return adopt_or_free(img, h, 1);
  }
  const int copied = surface_from_bitmap(&h->surface, bitmap) == kCreated;
  DeleteObject(bitmap);
  return adopt_or_free(img, h, copied);
}

static int32_t PLG_CDECL image_save_file(pibi_IMAGE* img, const wchar_t* file, HWND hwnd) {
  Surface* s = surface_of(img);
  if (!s || !file) return 0;
  Surface copy = {};
  if (surface_create(&copy, s->width, s->height, kCreateExact) != kCreated) return 0;
  const int copied = surface_copy(&copy, s);
  surface_unlock(s);
  HBITMAP bitmap = surface_detach_bitmap(&copy);
  if (!copied || !bitmap) {
    if (bitmap) DeleteObject(bitmap);
    surface_destroy(&copy);
    return 0;
  }
  const int32_t result = pisvc_CoreSavePicture(bitmap, file, hwnd);
  DeleteObject(bitmap);
  return result;
}

// The temporary file's extension: what follows the hint's last "." when that is 1 to 15 characters
// that can stand in a file name, else "tmp".
static void temp_extension(const wchar_t* hint, wchar_t* ext) {
  lstrcpyW(ext, L"tmp");
  const wchar_t* dot = hint ? wcsrchr(hint, L'.') : nullptr;
  if (!dot) return;
  const size_t n = wcslen(dot + 1);
  if (n < 1 || n > kExtensionMaxChars) return;
  for (size_t i = 0; i < n; ++i) {
    const wchar_t c = dot[1 + i];
    if (c < 32 || wcschr(L"\\/:*?\"<>|", c)) return;
  }
  lstrcpyW(ext, dot + 1);
}

static void copy_bytes(void* context) {
  auto* copy = static_cast<MemCopy*>(context);
  std::memcpy(copy->to, copy->from, copy->bytes);
}

// Writes the bytes into a new temporary file, named in path; false when no file holds them.
static bool write_temp(const void* data, int32_t size, const wchar_t* type_hint, wchar_t* path) {
  void* bytes = HeapAlloc(GetProcessHeap(), 0, size_t(size));
  if (!bytes) return false;
  // The plug-in's pointer may be bad: copy under the guard rather than trust a probe.
  MemCopy copy{bytes, data, size_t(size)};
  if (!exc_Guard(copy_bytes, &copy, nullptr)) {
    HeapFree(GetProcessHeap(), 0, bytes);
    return false;
  }
  wchar_t folder[MAX_PATH] = L"";
  if (!folder_Temp(folder)) {
    const DWORD n = GetTempPathW(MAX_PATH, folder);
    if (n == 0 || n >= MAX_PATH) folder[0] = 0;
  }
  wchar_t ext[kExtensionMaxChars + 1];
  temp_extension(type_hint, ext);
  // The name is measured before it is formatted: a temporary folder near MAX_PATH leaves no room for
  // it, and the load fails rather than overrunning path.
  const bool fits = lstrlenW(folder) + kTempNameChars + lstrlenW(ext) < MAX_PATH;
  HANDLE file = INVALID_HANDLE_VALUE;
  static uint32_t seed = GetTickCount();
  for (int i = 0; fits && folder[0] && i < kTempNameTries && file == INVALID_HANDLE_VALUE; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int n = wsprintfW(path, L"%s_tes_pibi_%08x%04x.%s", folder, GetCurrentThreadId(), (seed >> 16) & 0xFFFF, ext);
    if (n <= 0 || n >= MAX_PATH) break;
    file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  bool written = false;
  if (file != INVALID_HANDLE_VALUE) {
    DWORD done = 0;
    written = WriteFile(file, bytes, DWORD(size), &done, nullptr) && done == DWORD(size);
    CloseHandle(file);
    if (!written) DeleteFileW(path);
  }
  HeapFree(GetProcessHeap(), 0, bytes);
  return written;
}

static int32_t PLG_CDECL image_load_mem_file(pibi_IMAGE* img, const void* data, int32_t size, const wchar_t* type_hint,
                                             HWND hwnd) {
  if (!img || !data || size <= 3) return 0;
  wchar_t path[MAX_PATH];
  if (!write_temp(data, size, type_hint, path)) return 0;
  const int32_t result = image_load_file(img, path, hwnd);
  DeleteFileW(path);
  return result;
}

void pisvc_FillImageSlots(pi_BASICIMAGE* table) {
  table->create = image_create;
  table->virtualize = image_virtualize;
  table->destroy = image_destroy;
  table->lock = image_lock;
  table->unlock = image_unlock;
  table->gdi_getDC = image_get_dc;
  table->gdi_freeDC = image_free_dc;
  table->gdi_makeHBMP = image_make_hbmp;
  table->blit = image_blit;
  table->fill = image_fill;
  table->blitToDC = image_blit_to_dc;
  table->translate = image_translate;
  table->transform = image_transform;
  table->convolute = image_convolute;
  table->compare = image_compare;
  table->loadFile = image_load_file;
  table->saveFile = image_save_file;
  table->loadMemFile = image_load_mem_file;
}
