// The image's metadata for encoders. The mark-up text is the image's "MARK" entry; the EXIF block is
// made of it by the host's core services (pi_MetaMarkup->exif_get), which answer 0 when their DLL is
// missing, so a plug-in then simply writes no EXIF.
#include "negora/plugins/kit/kitmeta.h"

#include <cstring>

static const char kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};

int32_t kitmeta_Markup(flt_IMAGE_S* image, char* text, int32_t capacity) {
  if (!text || capacity < 1) return 0;
  text[0] = 0;
  if (!image || !image->meta_read) return 0;
  const int32_t size = image->meta_read(image, "MARK");
  const char* data = reinterpret_cast<const char*>(image->meta_data);
  if (size <= 0 || !data) return 0;
  int32_t n = 0;
  while (n < size && n < capacity - 1 && data[n]) {
    text[n] = data[n];
    ++n;
  }
  text[n] = 0;
  return n;
}

int32_t kitmeta_Exif(flt_IMAGE_S* image, const char* markup, uint8_t* block, int32_t capacity) {
  if (!image || !markup || !markup[0] || !block || capacity <= int32_t(sizeof kExifHeader)) return 0;
  pi_METAMARKUP* table = image->pi_MetaMarkup;
  if (!table || !table->exif_get) return 0;
  const int32_t size = table->exif_get(markup, block, capacity);
  if (size <= int32_t(sizeof kExifHeader) || size > capacity) return 0;
  if (std::memcmp(block, kExifHeader, sizeof kExifHeader) != 0) return 0;
  return size;
}

int32_t kitmeta_ExifTiff(const uint8_t* block, int32_t size, const uint8_t** tiff) {
  constexpr int32_t kHeader = int32_t(sizeof kExifHeader);
  if (!block || !tiff || size < kHeader + 8) return 0;
  const uint8_t* t = block + kHeader;
  const bool intel = t[0] == 'I' && t[1] == 'I' && t[2] == 42 && t[3] == 0;
  const bool motorola = t[0] == 'M' && t[1] == 'M' && t[2] == 0 && t[3] == 42;
  if (!intel && !motorola) return 0;
  *tiff = t;
  return size - kHeader;
}

bool kitmeta_Ppi(flt_IMAGE_S* image, const char* markup, uint32_t* x, uint32_t* y) {
  if (!image || !markup || !markup[0] || !x || !y) return false;
  pi_METAMARKUP* table = image->pi_MetaMarkup;
  if (!table || !table->ppi_get) return false;
  double px = 0, py = 0;
  if (!table->ppi_get(markup, &px, &py)) return false;
  // A resolution past what the formats' fields hold is taken as no resolution at all.
  if (!(px >= 1 && px < 65535.5) || !(py >= 1 && py < 65535.5)) return false;
  *x = uint32_t(px + 0.5);
  *y = uint32_t(py + 0.5);
  return true;
}
