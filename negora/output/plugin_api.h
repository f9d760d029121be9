// The file-format plug-in interface, as plug-in authors build against it: the constants, the result
// codes, the records the host passes to a plug-in's flt_CheckSave and flt_SaveImage, and the six tables
// of host services a plug-in reaches through them. Every record is packed to 1 byte and every
// function uses the cdecl convention. The 32-bit layout is the interface's own and is checked field by
// field below; the 64-bit build keeps the same fields in the same order with 8-byte pointers (its
// offsets are given in the comments as 32-bit / 64-bit where they differ).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "negora/output/plugin_consts.h"

#define PLG_CDECL __cdecl

// --- constants ------------------------------------------------------------------------------------

constexpr uint32_t PLUGIN_INTERFACE_VERSION = (3u << 16) + 35;  // "3 rev 35"
constexpr uint32_t PLUGIN_INTERFACE_MIN_VER = (3u << 16) + 34;

enum : uint32_t {
  PLUGIN_APITYPE_FILE = 1,
  PLUGIN_APITYPE_DEVICE = 2,
  PLUGIN_APITYPE_EFFECT = 4,
  PLUGIN_APITYPE_ENGINE = 0x100,
};

enum : uint8_t {
  PLUGIN_IMGTYPE_COMPOSITE = 0,
  PLUGIN_IMGTYPE_IMAGELIST = 1,
  PLUGIN_IMGTYPE_FRAMEANIM = 2,
  PLUGIN_IMGTYPE_OBJECTANIM = 3,
};

constexpr uint32_t PLG_FLT_MAX_SURF_WIDTH = 65536;

// Results of the plug-in functions: 1 (or the number of items, above 1) for success.
enum : int32_t {
  PLUGIN_OKAY = 1,
  PLUGIN_ERR_FAILED = 0,
  PLUGIN_ERR_NO_SUPPORT = -1,
  PLUGIN_ERR_INTERNAL = -2,
  PLUGIN_ERR_OUT_OF_MEM = -3,
  PLUGIN_ERR_SYS_REQ = -5,
  PLUGIN_ERR_DEVICE = -7,
  PLUGIN_ERR_COMPONENT = -9,
  PLUGIN_ERR_BAD_HOST = -10,
  PLUGIN_ERR_BAD_PARAM = -11,
  PLUGIN_ERR_BAD_IMAGE = -12,
  PLUGIN_ERR_BAD_WIDTH = -13,
  PLUGIN_ERR_BAD_MODE = -14,
  PLUGIN_ERR_NOT_FLAT = -15,
  PLUGIN_ERR_FILE_OPEN_R = -20,
  PLUGIN_ERR_FILE_OPEN_W = -21,
  PLUGIN_ERR_FILE_READ = -22,
  PLUGIN_ERR_FILE_WRITE = -23,
  PLUGIN_ERR_FILE_CORRUPT = -24,
  PLUGIN_ERR_USER_CANCEL = -99,
};

enum : uint8_t {
  SUPPORT_FLAG_IS_BRIDGE = 1,
  SUPPORT_FLAG_DEMOTE_ME = 2,
};

#pragma pack(push, 1)

// --- flt_CheckSave's record (128 bytes) -------------------------------------------------------------

struct flt_CHECK_S {
  uint16_t extension[32];  // 0: the extension with its dot, lower case, NUL-terminated
  uint8_t reserved[60];    // 64
  uint8_t level_image;     // 124: set by the plug-in; 0 = cannot save
  uint8_t level_layer;     // 125
  uint8_t level_other;     // 126
  uint8_t support_flags;   // 127: SUPPORT_FLAG_*
};

// --- host service tables (1024 bytes each) ----------------------------------------------------------

struct pibi_IMAGE {
  uint32_t width;   // 0
  uint32_t height;  // 4
  uint32_t pitch;   // 8: pixels per row
  uint32_t unused;  // 12
  uint32_t* p_pix;  // 16: the first pixel
  void* reserved;   // 20 / 24: the host's own
};

struct pi_STATESTORE {
  uint32_t version;  // 0x00020001
  uint32_t unused_1;
  int32_t(PLG_CDECL* temp_read)(const wchar_t* name, void* data, int32_t size);
  int32_t(PLG_CDECL* temp_write)(const wchar_t* name, const void* data, int32_t size);
  int32_t(PLG_CDECL* temp_size)(const wchar_t* name);
  int32_t(PLG_CDECL* perm_read)(const wchar_t* name, void* data, int32_t size);
  int32_t(PLG_CDECL* perm_write)(const wchar_t* name, const void* data, int32_t size);
  int32_t(PLG_CDECL* perm_size)(const wchar_t* name);
  uint8_t reserved_x[1024 - 8 - 6 * sizeof(void*)];
};

struct pi_METAMARKUP {
  uint32_t version;  // 0x00010001
  uint32_t unused_1;
  int32_t(PLG_CDECL* append)(char* markup, int32_t size, const char* fragment);
  void* unused;
  int32_t(PLG_CDECL* get_tag)(const char* markup, const char* tag, char* value, int32_t size);
  int32_t(PLG_CDECL* set_tag)(char* markup, int32_t size, const char* tag, const char* value);
  int32_t(PLG_CDECL* bpp_get)(const char* markup, int32_t* bpp);
  int32_t(PLG_CDECL* bpp_set)(char* markup, int32_t size, int32_t bpp);
  int32_t(PLG_CDECL* ppi_get)(const char* markup, double* x, double* y);
  int32_t(PLG_CDECL* ppi_set)(char* markup, int32_t size, double x, double y);
  int32_t(PLG_CDECL* hotspot_get)(const char* markup, int32_t* x, int32_t* y);
  int32_t(PLG_CDECL* hotspot_set)(char* markup, int32_t size, int32_t x, int32_t y);
  int32_t(PLG_CDECL* exif_get)(const char* markup, void* exif, int32_t sz_exif);
  int32_t(PLG_CDECL* exif_set)(char* markup, int32_t sz_mk, const void* exif, int32_t sz_ex);
  uint8_t reserved_x[1024 - 8 - 12 * sizeof(void*)];
};

struct pi_BASICQUERY {
  uint32_t version;  // 0x00010001
  uint32_t unused_1;
  void*(PLG_CDECL* query_PI)(const char* name);
  int32_t(PLG_CDECL* query_data)(const char* name, void* data, int32_t size);
  uint8_t reserved_x[1024 - 8 - 2 * sizeof(void*)];
};

struct pi_BASICIMAGE {
  uint32_t version;  // 0x00010008
  uint32_t unused_1;
  int32_t(PLG_CDECL* create)(pibi_IMAGE* img, int32_t width, int32_t height);
  int32_t(PLG_CDECL* virtualize)(pibi_IMAGE* img, int32_t width, int32_t height, int32_t pitch, uint32_t* p_pix);
  int32_t(PLG_CDECL* destroy)(pibi_IMAGE* img);
  void* reserved_0;
  int32_t(PLG_CDECL* lock)(pibi_IMAGE* img);
  int32_t(PLG_CDECL* unlock)(pibi_IMAGE* img);
  HDC(PLG_CDECL* gdi_getDC)(pibi_IMAGE* img);
  int32_t(PLG_CDECL* gdi_freeDC)(pibi_IMAGE* img, HDC hdc);
  HBITMAP(PLG_CDECL* gdi_makeHBMP)(pibi_IMAGE* img);
  void* reserved_1;
  int32_t(PLG_CDECL* blit)(pibi_IMAGE* dst, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, pibi_IMAGE* src,
                           int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, uint32_t options, uint32_t param);
  int32_t(PLG_CDECL* fill)(pibi_IMAGE* img, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color1,
                           uint32_t color2, uint32_t color3, uint32_t color4, uint32_t options, int32_t param1,
                           int32_t param2);
  int32_t(PLG_CDECL* blitToDC)(HDC hdc, int32_t dx0, int32_t dy0, int32_t dx1, int32_t dy1, pibi_IMAGE* src,
                               int32_t sx0, int32_t sy0, int32_t sx1, int32_t sy1, uint32_t options, uint32_t param);
  void* reserved_2;
  int32_t(PLG_CDECL* translate)(pibi_IMAGE* img, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* lut_r,
                                const uint8_t* lut_g, const uint8_t* lut_b, const uint8_t* lut_a, uint32_t options,
                                uint32_t param);
  int32_t(PLG_CDECL* transform)(pibi_IMAGE* img, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                const float* matrix_5x4, uint32_t options);
  int32_t(PLG_CDECL* convolute)(pibi_IMAGE* dst, int32_t x0, int32_t y0, int32_t x1, int32_t y1, pibi_IMAGE* src,
                                const float* matrix, int32_t mat_cols, int32_t mat_rows, uint32_t mask,
                                uint32_t options);
  int32_t(PLG_CDECL* compare)(pibi_IMAGE* img1, pibi_IMAGE* img2, RECT* rt_diff);
  int32_t(PLG_CDECL* loadFile)(pibi_IMAGE* img, const wchar_t* file, HWND hwnd);
  int32_t(PLG_CDECL* saveFile)(pibi_IMAGE* img, const wchar_t* file, HWND hwnd);
  int32_t(PLG_CDECL* loadMemFile)(pibi_IMAGE* img, const void* data, int32_t size, const wchar_t* type_hint, HWND hwnd);
  void* reserved_3;
  uint8_t reserved_x[1024 - 8 - 22 * sizeof(void*)];
};

struct pi_BASICCOLOR {
  uint32_t version;  // 0x00010002
  uint32_t unused_1;
  int32_t(PLG_CDECL* convert)(uint32_t* p_pix, int32_t count, int32_t cp_in, int32_t cp_out, uint32_t flags);
  int32_t(PLG_CDECL* read_rgb)(uint32_t* p_pix, const uint8_t* p_rgb, int32_t count, int32_t bpp, uint32_t flags);
  uint8_t reserved_x[1024 - 8 - 2 * sizeof(void*)];
};

struct pi_BASICUTILS {
  uint32_t version;  // 0x00000000
  uint32_t unused_2;
  uint8_t reserved_x[1024 - 8];
};

// --- flt_SaveImage's record (1024 bytes) ------------------------------------------------------------

struct flt_IMAGE_S {
  uint32_t width;                                                                // 0
  uint32_t height;                                                               // 4
  uint32_t pitch;                                                                // 8: pixels per row
  uint32_t* lp_pix;                                                              // 12: blue byte first, 0 = opaque
  const wchar_t* file;                                                           // 16 / 20: the target path
  HWND hwnd;                                                                     // 20 / 28: owner, null when quiet
  int32_t(PLG_CDECL* select)(flt_IMAGE_S* self, int32_t layer_id);               // 24 / 36
  uint8_t img_type;                                                              // 28 / 44: PLUGIN_IMGTYPE_*
  uint8_t img_subtype;                                                           // 29 / 45
  uint16_t unused_1;                                                             // 30 / 46
  uint32_t layer_count;                                                          // 32 / 48
  int16_t x_pos;                                                                 // 36 / 52
  int16_t y_pos;                                                                 // 38 / 54
  uint16_t name[32];                                                             // 40 / 56
  uint16_t options;                                                              // 104 / 120
  uint16_t frame_delay;                                                          // 106 / 122
  uint8_t group_id;                                                              // 108 / 124
  uint8_t transparency;                                                          // 109 / 125
  uint8_t unused_2[18];                                                          // 110 / 126
  const uint8_t* meta_data;                                                      // 128 / 144
  int32_t(PLG_CDECL* meta_read)(flt_IMAGE_S* self, const char* type);            // 132 / 152
  uint8_t reserved_1[111];                                                       // 136 / 160
  uint8_t truncated;                                                             // 247 / 271
  int32_t(PLG_CDECL* set_err_info)(flt_IMAGE_S* self, const wchar_t* info);      // 248 / 272
  uint32_t timeout;                                                              // 252 / 280
  pi_STATESTORE* pi_StateStore;                                                  // 256 / 284
  pi_METAMARKUP* pi_MetaMarkup;                                                  // 260 / 292
  pi_BASICQUERY* pi_BasicQuery;                                                  // 264 / 300
  pi_BASICIMAGE* pi_BasicImage;                                                  // 268 / 308
  pi_BASICCOLOR* pi_BasicColor;                                                  // 272 / 316
  pi_BASICUTILS* pi_BasicUtils;                                                  // 276 / 324
  uint8_t reserved_x[1024 - 256 - 6 * sizeof(void*) - (sizeof(void*) - 4) * 7];  // 280 / 332: the host's
};

#pragma pack(pop)

// The exports a file-format plug-in provides.
typedef int32_t(PLG_CDECL* flt_CheckSave_t)(flt_CHECK_S* check);
typedef int32_t(PLG_CDECL* flt_SaveImage_t)(flt_IMAGE_S* image);

// --- layout checks ----------------------------------------------------------------------------------

static_assert(sizeof(flt_CHECK_S) == 128);
static_assert(offsetof(flt_CHECK_S, level_image) == 124 && offsetof(flt_CHECK_S, support_flags) == 127);
static_assert(sizeof(flt_IMAGE_S) == 1024);
static_assert(sizeof(pi_STATESTORE) == 1024 && sizeof(pi_METAMARKUP) == 1024 && sizeof(pi_BASICQUERY) == 1024);
static_assert(sizeof(pi_BASICIMAGE) == 1024 && sizeof(pi_BASICCOLOR) == 1024 && sizeof(pi_BASICUTILS) == 1024);

// Offsets that differ between the builds: 32-bit value, 64-bit value.
#define PLG_AT(p32, p64) (sizeof(void*) == 4 ? (p32) : (p64))
static_assert(sizeof(pibi_IMAGE) == PLG_AT(24, 32));
static_assert(offsetof(pibi_IMAGE, p_pix) == 16 && offsetof(pibi_IMAGE, reserved) == PLG_AT(20, 24));
static_assert(offsetof(flt_IMAGE_S, lp_pix) == 12);
static_assert(offsetof(flt_IMAGE_S, file) == PLG_AT(16, 20));
static_assert(offsetof(flt_IMAGE_S, hwnd) == PLG_AT(20, 28));
static_assert(offsetof(flt_IMAGE_S, select) == PLG_AT(24, 36));
static_assert(offsetof(flt_IMAGE_S, img_type) == PLG_AT(28, 44));
static_assert(offsetof(flt_IMAGE_S, img_subtype) == PLG_AT(29, 45));
static_assert(offsetof(flt_IMAGE_S, unused_1) == PLG_AT(30, 46));
static_assert(offsetof(flt_IMAGE_S, layer_count) == PLG_AT(32, 48));
static_assert(offsetof(flt_IMAGE_S, x_pos) == PLG_AT(36, 52));
static_assert(offsetof(flt_IMAGE_S, y_pos) == PLG_AT(38, 54));
static_assert(offsetof(flt_IMAGE_S, name) == PLG_AT(40, 56));
static_assert(offsetof(flt_IMAGE_S, options) == PLG_AT(104, 120));
static_assert(offsetof(flt_IMAGE_S, frame_delay) == PLG_AT(106, 122));
static_assert(offsetof(flt_IMAGE_S, group_id) == PLG_AT(108, 124));
static_assert(offsetof(flt_IMAGE_S, transparency) == PLG_AT(109, 125));
static_assert(offsetof(flt_IMAGE_S, unused_2) == PLG_AT(110, 126));
static_assert(offsetof(flt_IMAGE_S, meta_data) == PLG_AT(128, 144));
static_assert(offsetof(flt_IMAGE_S, meta_read) == PLG_AT(132, 152));
static_assert(offsetof(flt_IMAGE_S, reserved_1) == PLG_AT(136, 160));
static_assert(offsetof(flt_IMAGE_S, truncated) == PLG_AT(247, 271));
static_assert(offsetof(flt_IMAGE_S, set_err_info) == PLG_AT(248, 272));
static_assert(offsetof(flt_IMAGE_S, timeout) == PLG_AT(252, 280));
static_assert(offsetof(flt_IMAGE_S, pi_StateStore) == PLG_AT(256, 284));
static_assert(offsetof(flt_IMAGE_S, pi_BasicUtils) == PLG_AT(276, 324));
static_assert(offsetof(flt_IMAGE_S, reserved_x) == PLG_AT(280, 332));
static_assert(offsetof(pi_STATESTORE, temp_read) == 8 && offsetof(pi_STATESTORE, perm_size) == PLG_AT(28, 48));
static_assert(offsetof(pi_METAMARKUP, exif_set) == PLG_AT(52, 96));
static_assert(offsetof(pi_BASICQUERY, query_data) == PLG_AT(12, 16));
static_assert(offsetof(pi_BASICIMAGE, reserved_3) == PLG_AT(92, 176));
static_assert(offsetof(pi_BASICCOLOR, read_rgb) == PLG_AT(12, 16));
#undef PLG_AT
