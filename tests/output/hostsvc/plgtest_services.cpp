// A test plug-in (plgtest_services.dll) that saves ".svc" files by calling every slot of every
// service table the host hands it, and writes what each call gave as lines "name=value" into the
// target file instead of an image. The host's tests read the lines back; this plug-in checks nothing
// itself. Every result is taken before its line is written, since the order in which a call's
// arguments are evaluated is not fixed.
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "negora/output/hostsvc/pibasic.h"
#include "negora/output/hostsvc/picolor.h"
#include "negora/output/plugin_api.h"

#define PLUGIN_EXPORT extern "C" __declspec(dllexport)

namespace {

struct Report {
  char text[16384];
  size_t used;
};

}  // namespace

// Appends one line and CR LF; a line that does not fit is cut.
static void line(Report* r, const char* format, ...) {
  const size_t room = sizeof(r->text) - r->used;
  if (room < 4) return;
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(r->text + r->used, room - 2, format, args);
  va_end(args);
  if (n < 0) return;
  r->used += size_t(n) < room - 3 ? size_t(n) : room - 3;
  r->text[r->used++] = '\r';
  r->text[r->used++] = '\n';
  r->text[r->used] = 0;
}

static uint32_t pixel_at(const pibi_IMAGE* img, uint32_t x, uint32_t y) {
  return img->p_pix ? img->p_pix[y * img->pitch + x] : 0xDEADBEEF;
}

static void state_store(Report* r, pi_STATESTORE* t) {
  char buf[32] = {};
  line(r, "temp_write=%d", t->temp_write(L"svc.temp", "hello", 5));
  line(r, "temp_size=%d", t->temp_size(L"svc.temp"));
  const int32_t got = t->temp_read(L"svc.temp", buf, sizeof(buf) - 1);
  line(r, "temp_read=%d,%s", got, buf);
  line(r, "temp_delete=%d", t->temp_write(L"svc.temp", "", 0));
  line(r, "temp_size_after=%d", t->temp_size(L"svc.temp"));
  std::memset(buf, 0, sizeof(buf));
  line(r, "perm_write=%d", t->perm_write(L"svc_perm", "perm!", 5));
  line(r, "perm_size=%d", t->perm_size(L"svc_perm"));
  const int32_t read = t->perm_read(L"svc_perm", buf, sizeof(buf) - 1);
  line(r, "perm_read=%d,%s", read, buf);
  line(r, "perm_delete=%d", t->perm_write(L"svc_perm", "", 0));
  line(r, "perm_size_after=%d", t->perm_size(L"svc_perm"));
}

// Mark-up with CR LF shown as "|" so that it stays on one line.
static void markup_line(Report* r, const char* name, const char* markup) {
  char shown[256];
  size_t n = 0;
  for (const char* p = markup; *p && n < sizeof(shown) - 1; ++p) {
    if (*p != '\n') shown[n++] = *p == '\r' ? '|' : *p;
  }
  shown[n] = 0;
  line(r, "%s=%s", name, shown);
}

static void meta_markup(Report* r, pi_METAMARKUP* t) {
  char markup[256] = "image.ppi=72,72;";
  char value[32] = {};
  line(r, "unused_slot=%d", t->unused ? 1 : 0);
  line(r, "append=%d", t->append(markup, sizeof(markup), "  exif.make=Nobody; \r\n"));
  line(r, "set_tag=%d", t->set_tag(markup, sizeof(markup), "image.ppi", "300,300"));
  const int32_t got = t->get_tag(markup, "make", value, sizeof(value));
  line(r, "get_tag=%d,%s", got, value);
  line(r, "bpp_set=%d", t->bpp_set(markup, sizeof(markup), 24));
  int32_t bpp = 0;
  const int32_t got_bpp = t->bpp_get(markup, &bpp);
  line(r, "bpp_get=%d,%d", got_bpp, bpp);
  double x = 0, y = 0;
  line(r, "ppi_set=%d", t->ppi_set(markup, sizeof(markup), 299.6, 150.2));
  const int32_t got_ppi = t->ppi_get(markup, &x, &y);
  line(r, "ppi_get=%d,%g,%g", got_ppi, x, y);
  int32_t hx = 0, hy = 0;
  line(r, "hotspot_set=%d", t->hotspot_set(markup, sizeof(markup), 3, -4));
  const int32_t got_hotspot = t->hotspot_get(markup, &hx, &hy);
  line(r, "hotspot_get=%d,%d,%d", got_hotspot, hx, hy);
  markup_line(r, "markup", markup);

  unsigned char exif[256] = {};
  const int32_t made = t->exif_get(markup, exif, sizeof(exif));
  line(r, "exif_get=%d,%c%c%c%c", made, exif[0], exif[1], exif[2], exif[3]);
  char back[256] = {};
  const int32_t taken = t->exif_set(back, sizeof(back), exif, made);
  line(r, "exif_set=%d,%d", taken, std::strcmp(back, markup) == 0 ? 1 : 0);
  line(r, "exif_null=%d", t->exif_get(nullptr, exif, sizeof(exif)));
}

static void basic_query(Report* r, flt_IMAGE_S* image, pi_BASICQUERY* t) {
  line(r, "query_PI.state=%d", t->query_PI("pi_StateStore") == image->pi_StateStore ? 1 : 0);
  line(r, "query_PI.markup=%d", t->query_PI("PI_METAMARKUP") == image->pi_MetaMarkup ? 1 : 0);
  line(r, "query_PI.image=%d", t->query_PI("pi_basicimage") == image->pi_BasicImage ? 1 : 0);
  line(r, "query_PI.color=%d", t->query_PI("pi_BasicColor") == image->pi_BasicColor ? 1 : 0);
  line(r, "query_PI.utils=%d", t->query_PI("pi_BasicUtils") == image->pi_BasicUtils ? 1 : 0);
  line(r, "query_PI.query=%d", t->query_PI("pi_BasicQuery") ? 1 : 0);
  line(r, "query_PI.other=%d", t->query_PI("pi_Nothing") ? 1 : 0);
  wchar_t name[32] = {};
  const int32_t got = t->query_data("host.name", name, sizeof(name) * 2);
  char ascii[32] = {};
  for (int i = 0; i < 31 && name[i]; ++i) ascii[i] = char(name[i]);
  line(r, "query_data.name=%d,%s", got, ascii);
  line(r, "query_data.version_small=%d", t->query_data("host.version", name, 10));
  line(r, "query_data.size0=%d", t->query_data("host.version", name, 0));
  wchar_t temp[MAX_PATH] = {};
  line(r, "query_data.temp=%d", t->query_data("HOST.TEMP_PATH", temp, sizeof(temp)) > 2 ? 1 : 0);
}

static void basic_image(Report* r, flt_IMAGE_S* image, pi_BASICIMAGE* t) {
  line(r, "reserved_slots=%d",
       (t->reserved_0 ? 1 : 0) + (t->reserved_1 ? 1 : 0) + (t->reserved_2 ? 1 : 0) + (t->reserved_3 ? 1 : 0));
  pibi_IMAGE img = {}, view = {}, other = {}, loaded = {}, fromMem = {};
  const int32_t created = t->create(&img, 4, 4);
  line(r, "create=%d,%ux%u", created, img.width, img.height);
  const int32_t locked = t->lock(&img);
  line(r, "lock=%d,%d", locked, img.p_pix ? 1 : 0);
  const int32_t filled = t->fill(&img, 0, 0, 3, 3, 0x00112233, 0, 0, 0, PI_BI_FILL_RECTANGLE, 0, 0);
  line(r, "fill=%d,%08x", filled, pixel_at(&img, 1, 1));
  line(r, "fill_bad=%d", t->fill(&img, 3, 0, 0, 3, 0x00FFFFFF, 0, 0, 0, 0, 0, 0));
  line(r, "unlock=%d", t->unlock(&img));

  // The host's own pixels, as a plug-in reads them.
  const int32_t v =
      t->virtualize(&view, int32_t(image->width), int32_t(image->height), int32_t(image->pitch), image->lp_pix);
  line(r, "virtualize=%d,%ux%u", v, view.width, view.height);
  line(r, "blit=%d", t->blit(&img, 0, 0, 1, 1, &view, 0, 0, 1, 1, 0, 0));
  t->lock(&img);
  line(r, "blit_pixels=%08x,%08x,%08x", pixel_at(&img, 0, 0), pixel_at(&img, 1, 1), pixel_at(&img, 2, 2));
  t->unlock(&img);
  line(r, "blit_bad=%d", t->blit(&img, 0, 0, 3, 3, &view, 0, 0, int32_t(image->width), 0, 0, 0));
  line(r, "blit_add=%d", t->blit(&img, 2, 2, 2, 2, &view, 0, 0, 0, 0, PI_BI_BLIT_RASTEROP, PI_BI_FILL_RASTEROP_ADD));
  uint8_t invert[256];
  for (int i = 0; i < 256; ++i) invert[i] = uint8_t(255 - i);
  line(r, "translate=%d", t->translate(&img, 3, 3, 3, 3, invert, invert, invert, nullptr, 0, 0));
  const float swap[20] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  line(r, "transform=%d", t->transform(&img, 0, 3, 0, 3, swap, 0));
  const float box[4] = {1, 1, 1, 1};
  line(r, "convolute=%d", t->convolute(&img, 2, 3, 2, 3, &img, box, 2, 2, 0, 0));
  line(r, "convolute_1x1=%d", t->convolute(&img, 1, 3, 1, 3, &img, box, 1, 1, 0, 0));
  t->lock(&img);
  line(r, "filter_pixels=%08x,%08x,%08x,%08x", pixel_at(&img, 2, 2), pixel_at(&img, 3, 3), pixel_at(&img, 0, 3),
       pixel_at(&img, 2, 3));
  t->unlock(&img);

  line(r, "create_other=%d", t->create(&other, 4, 4));
  t->blit(&other, 0, 0, 3, 3, &img, 0, 0, 3, 3, 0, 0);
  RECT diff = {};
  line(r, "compare_same=%d", t->compare(&img, &other, &diff));
  t->fill(&other, 1, 2, 2, 2, 0x00ABCDEF, 0, 0, 0, 0, 0, 0);
  const int32_t compared = t->compare(&img, &other, &diff);
  line(r, "compare=%d,%ld,%ld,%ld,%ld", compared, diff.left, diff.top, diff.right, diff.bottom);

  HDC dc = t->gdi_getDC(&other);
  line(r, "gdi_getDC=%d", dc ? 1 : 0);
  line(r, "blitToDC=%d", t->blitToDC(dc, 2, 3, 3, 3, &img, 0, 0, 1, 0, 0, 0));
  line(r, "gdi_freeDC=%d", t->gdi_freeDC(&other, dc));
  t->lock(&other);
  line(r, "blitToDC_pixel=%08x", pixel_at(&other, 3, 3) & 0x00FFFFFF);
  t->unlock(&other);
  line(r, "gdi_getDC_virtual=%d", t->gdi_getDC(&view) ? 1 : 0);

  wchar_t bmp[MAX_PATH];
  swprintf(bmp, MAX_PATH, L"%ls.bmp", image->file);
  line(r, "saveFile=%d", t->saveFile(&img, bmp, nullptr));
  const int32_t loaded_file = t->loadFile(&loaded, bmp, nullptr);
  line(r, "loadFile=%d,%ux%u", loaded_file, loaded.width, loaded.height);
  t->lock(&loaded);
  line(r, "loadFile_pixel=%08x", pixel_at(&loaded, 1, 1) & 0x00FFFFFF);
  t->unlock(&loaded);
  line(r, "compare_loaded=%d", t->compare(&img, &loaded, &diff));

  HANDLE f = CreateFileW(bmp, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  static char bytes[4096];
  DWORD size = 0;
  if (f != INVALID_HANDLE_VALUE) {
    ReadFile(f, bytes, sizeof(bytes), &size, nullptr);
    CloseHandle(f);
  }
  DeleteFileW(bmp);
  const int32_t from_mem = t->loadMemFile(&fromMem, bytes, int32_t(size), L"picture.bmp", nullptr);
  line(r, "loadMemFile=%d,%ux%u", from_mem, fromMem.width, fromMem.height);
  line(r, "loadMemFile_short=%d", t->loadMemFile(&fromMem, bytes, 3, L".bmp", nullptr));

  HBITMAP bitmap = t->gdi_makeHBMP(&other);
  BITMAP bm = {};
  const int described = bitmap ? GetObjectW(bitmap, sizeof(bm), &bm) : 0;
  line(r, "gdi_makeHBMP=%d,%ld,%d", described ? 1 : 0, bm.bmWidth, other.reserved || other.width ? 0 : 1);
  if (bitmap) DeleteObject(bitmap);
  line(r, "destroy_emptied=%d", t->destroy(&other));

  line(r, "destroy=%d,%d,%d,%d", t->destroy(&img), t->destroy(&view), t->destroy(&loaded), t->destroy(&fromMem));
  line(r, "destroy_again=%d", t->destroy(&img));
  line(r, "null_image=%d",
       t->lock(nullptr) + t->unlock(nullptr) + t->destroy(nullptr) + t->fill(nullptr, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0));
}

static void basic_color(Report* r, pi_BASICCOLOR* t) {
  uint32_t p[2] = {0x00808040, 0x00FF0000};
  const int32_t cmyk = t->convert(p, 1, PI_BC_COLORSPACE_RGB, PI_BC_COLORSPACE_CMYK, 0);
  line(r, "convert=%d,%08x", cmyk, p[0]);
  const int32_t hsv = t->convert(p + 1, 1, PI_BC_COLORSPACE_RGB, PI_BC_COLORSPACE_HSV, 0);
  line(r, "convert_hsv=%d,%08x", hsv, p[1]);
  line(r, "convert_bad=%d", t->convert(p, 1, 9, 0, 0));
  const uint8_t rgb[3] = {1, 2, 3};
  uint32_t out = 0;
  const int32_t read = t->read_rgb(&out, rgb, 1, 24, PI_BC_READRGB_LSB_IS_RED);
  line(r, "read_rgb=%d,%08x", read, out);
}

PLUGIN_EXPORT int32_t __cdecl flt_CheckSave(flt_CHECK_S* check) {
  if (!check) return 0;
  const uint16_t svc[] = {'.', 's', 'v', 'c', 0};
  const bool mine = std::memcmp(check->extension, svc, sizeof(svc)) == 0;
  check->level_image = mine ? 200 : 0;
  check->level_layer = 0;
  check->level_other = 0;
  return 1;
}

PLUGIN_EXPORT int32_t __cdecl flt_SaveImage(flt_IMAGE_S* image) {
  if (!image || !image->file) return PLUGIN_ERR_BAD_PARAM;
  static Report report;
  Report* r = &report;
  r->used = 0;
  r->text[0] = 0;
  line(r, "tables=%d,%d,%d,%d,%d,%d", image->pi_StateStore ? 1 : 0, image->pi_MetaMarkup ? 1 : 0,
       image->pi_BasicQuery ? 1 : 0, image->pi_BasicImage ? 1 : 0, image->pi_BasicColor ? 1 : 0,
       image->pi_BasicUtils ? 1 : 0);
  if (!image->pi_StateStore || !image->pi_MetaMarkup || !image->pi_BasicQuery || !image->pi_BasicImage ||
      !image->pi_BasicColor || !image->pi_BasicUtils) {
    return PLUGIN_ERR_BAD_HOST;
  }
  line(r, "versions=%08x,%08x,%08x,%08x,%08x,%08x", image->pi_StateStore->version, image->pi_MetaMarkup->version,
       image->pi_BasicQuery->version, image->pi_BasicImage->version, image->pi_BasicColor->version,
       image->pi_BasicUtils->version);
  state_store(r, image->pi_StateStore);
  meta_markup(r, image->pi_MetaMarkup);
  basic_query(r, image, image->pi_BasicQuery);
  basic_image(r, image, image->pi_BasicImage);
  basic_color(r, image->pi_BasicColor);

  HANDLE out = CreateFileW(image->file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return PLUGIN_ERR_FILE_OPEN_W;
  DWORD done = 0;
  const bool ok = WriteFile(out, r->text, DWORD(r->used), &done, nullptr) && done == r->used;
  CloseHandle(out);
  return ok ? PLUGIN_OKAY : PLUGIN_ERR_FILE_WRITE;
}
