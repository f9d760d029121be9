// The service tables handed to plug-ins: one static instance of each, refilled whole (zeroed, the
// version set, every slot put back) whenever a pointer to it is handed out, so a plug-in that wrote
// into a table cannot leave its changes to the next. The slots are the host-service modules'
// functions, with thin adapters where the slot's argument types differ from theirs.
#include "negora/output/hostsvc/pisvc.h"

#include <cstring>

#include "negora/output/hostsvc/picolor.h"
#include "negora/output/hostsvc/pimarkup.h"
#include "negora/output/hostsvc/piquery.h"
#include "negora/output/hostsvc/pistore.h"
#include "negora/output/hostsvc/pisvc_internal.h"

constexpr uint32_t kVersionStateStore = 0x00020001;
constexpr uint32_t kVersionMetaMarkup = 0x00010001;
constexpr uint32_t kVersionBasicQuery = 0x00010001;
constexpr uint32_t kVersionBasicImage = 0x00010008;
constexpr uint32_t kVersionBasicColor = 0x00010002;
constexpr uint32_t kVersionBasicUtils = 0x00000000;

// A query name longer than this cannot be one the host knows.
constexpr int kQueryNameChars = 63;

static pi_STATESTORE g_state_store;
static pi_METAMARKUP g_meta_markup;
static pi_BASICQUERY g_basic_query;
static pi_BASICIMAGE g_basic_image;
static pi_BASICCOLOR g_basic_color;
static pi_BASICUTILS g_basic_utils;

// ---- adapters ----

static int32_t PLG_CDECL temp_write(const wchar_t* name, const void* data, int32_t size) {
  return pistore_TempWrite(name, const_cast<void*>(data), size);
}

static int32_t PLG_CDECL perm_write(const wchar_t* name, const void* data, int32_t size) {
  return pistore_PermWrite(name, const_cast<void*>(data), size);
}

// The 8-bit name widened byte by byte (the known names are ASCII); an overlong name becomes one that
// matches nothing, so the size and null rules still answer as for any unknown name.
static int32_t PLG_CDECL query_data(const char* name, void* data, int32_t size) {
  if (!name) return piquery_Data(nullptr, data, size);
  wchar_t wide[kQueryNameChars + 2];
  int n = 0;
  while (name[n] && n <= kQueryNameChars) {
    wide[n] = wchar_t(static_cast<unsigned char>(name[n]));
    ++n;
  }
  wide[n] = 0;
  return piquery_Data(wide, data, size);
}

static int32_t PLG_CDECL color_convert(uint32_t* p_pix, int32_t count, int32_t cp_in, int32_t cp_out, uint32_t) {
  return picolor_Convert(p_pix, count, cp_in, cp_out);
}

static int32_t PLG_CDECL color_read_rgb(uint32_t* p_pix, const uint8_t* p_rgb, int32_t count, int32_t bpp,
                                        uint32_t flags) {
  return picolor_ReadRgb(p_pix, p_rgb, count, bpp, flags);
}

// ---- the tables ----

static pi_STATESTORE* state_store() {
  pi_STATESTORE* t = &g_state_store;
  std::memset(t, 0, sizeof(*t));
  t->version = kVersionStateStore;
  t->temp_read = pistore_TempRead;
  t->temp_write = temp_write;
  t->temp_size = pistore_TempSize;
  t->perm_read = pistore_PermRead;
  t->perm_write = perm_write;
  t->perm_size = pistore_PermSize;
  return t;
}

static pi_METAMARKUP* meta_markup() {
  pi_METAMARKUP* t = &g_meta_markup;
  std::memset(t, 0, sizeof(*t));
  t->version = kVersionMetaMarkup;
  t->append = pimarkup_Append;
  t->get_tag = pimarkup_GetTag;
  t->set_tag = pimarkup_SetTag;
  t->bpp_get = pimarkup_BppGet;
  t->bpp_set = pimarkup_BppSet;
  t->ppi_get = pimarkup_PpiGet;
  t->ppi_set = pimarkup_PpiSet;
  t->hotspot_get = pimarkup_HotspotGet;
  t->hotspot_set = pimarkup_HotspotSet;
  t->exif_get = pisvc_ExifGet;
  t->exif_set = pisvc_ExifSet;
  return t;
}

static pi_BASICQUERY* basic_query() {
  pi_BASICQUERY* t = &g_basic_query;
  std::memset(t, 0, sizeof(*t));
  t->version = kVersionBasicQuery;
  t->query_PI = pisvc_QueryPI;
  t->query_data = query_data;
  return t;
}

static pi_BASICIMAGE* basic_image() {
  pi_BASICIMAGE* t = &g_basic_image;
  std::memset(t, 0, sizeof(*t));
  t->version = kVersionBasicImage;
  pisvc_FillImageSlots(t);
  return t;
}

static pi_BASICCOLOR* basic_color() {
  pi_BASICCOLOR* t = &g_basic_color;
  std::memset(t, 0, sizeof(*t));
  t->version = kVersionBasicColor;
  t->convert = color_convert;
  t->read_rgb = color_read_rgb;
  return t;
}

static pi_BASICUTILS* basic_utils() {
  pi_BASICUTILS* t = &g_basic_utils;
  std::memset(t, 0, sizeof(*t));
  t->version = kVersionBasicUtils;
  return t;
}

// ASCII comparison without regard to letter case.
static bool same_name(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const char ca = (*a >= 'A' && *a <= 'Z') ? char(*a + 32) : *a;
    const char cb = (*b >= 'A' && *b <= 'Z') ? char(*b + 32) : *b;
    if (ca != cb) return false;
    if (!ca) return true;
  }
}

void pisvc_Attach(flt_IMAGE_S* image) {
  if (!image) return;
  image->pi_StateStore = state_store();
  image->pi_MetaMarkup = meta_markup();
  image->pi_BasicQuery = basic_query();
  image->pi_BasicImage = basic_image();
  image->pi_BasicColor = basic_color();
  image->pi_BasicUtils = basic_utils();
}

void* PLG_CDECL pisvc_QueryPI(const char* name) {
  if (!name) return nullptr;
  if (same_name(name, "pi_StateStore")) return state_store();
  if (same_name(name, "pi_MetaMarkup")) return meta_markup();
  if (same_name(name, "pi_BasicImage")) return basic_image();
  if (same_name(name, "pi_BasicColor")) return basic_color();
  if (same_name(name, "pi_BasicUtils")) return basic_utils();
  return nullptr;
}
