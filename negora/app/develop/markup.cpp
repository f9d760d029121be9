// Mark-up text, metadata block and the bounded fraction.
#include "negora/app/develop/markup.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "negora/output/ts5/metadata.h"

constexpr int kFractionRounds = 1000;
constexpr double kFractionMaxTerm = 536870911;
constexpr int kLimitGrowsUpTo = 999999;

// One pass of the expansion with the given limit; false when no convergent was formed.
static bool best_fraction(double x, double limit, double* num, double* den) {
  double p = 1, q = 0, pp = 0, qp = 1;
  for (int round = 0; round < kFractionRounds; ++round) {
    const double a = std::trunc(x);
    if (q * a + qp > limit) break;
    const double np = p * a + pp, nq = q * a + qp;
    pp = p;
    qp = q;
    p = np;
    q = nq;
    if (x == a) break;
    x = 1 / (x - a);
    if (x > kFractionMaxTerm) break;
  }
  if (q == 0) return false;
  const double k = std::trunc((limit - qp) / q);
  const double p2 = pp + p * k, q2 = qp + q * k;
  if (p2 + q2 < p + q) {
    *num = p2;
    *den = q2;
  } else {
    *num = p;
    *den = q;
  }
  return true;
}

int app_Fraction(double value, int limit, int* numerator, int* denominator) {
  if (!numerator || !denominator || !std::isfinite(value)) return 0;
  if (value == 0) {
    *numerator = 0;
    *denominator = 1;
    return 1;
  }
  double lim = limit, num = 0, den = 0;
  for (;;) {
    if (!best_fraction(value, lim, &num, &den)) return 0;
    if (num == 0 && den != 0 && lim <= kLimitGrowsUpTo) {
      lim *= 10;
      continue;
    }
    break;
  }
  if (std::fabs(num) > 2147483647.0 || std::fabs(den) > 2147483647.0) return 0;
  *numerator = int(num);
  *denominator = int(den);
  return 1;
}

static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Copies a string from the raw file into dst (capacity bytes) as a mark-up value: ";", CR and LF
// (which end a value) and "=" (keys are found as "key=" anywhere in the text, so a string holding
// "exif.date_time=..." would set that key) become blanks, then leading and trailing blanks and tabs go.
static void copy_value(char* dst, size_t capacity, const char* src) {
  if (!src) src = "";
  size_t n = 0;
  for (; *src && n < capacity - 1; ++src) {
    const char c = *src;
    dst[n++] = (c == ';' || c == '\r' || c == '\n' || c == '=') ? ' ' : c;
  }
  while (n && is_blank(dst[n - 1])) --n;
  dst[n] = 0;
  size_t start = 0;
  while (is_blank(dst[start])) ++start;
  if (start) std::memmove(dst, dst + start, n - start + 1);
}

static bool local_time(int64_t stamp, std::tm* out) {
  const std::time_t t = static_cast<std::time_t>(stamp);
#ifdef _WIN32
  return localtime_s(out, &t) == 0;
#else
  return localtime_r(&t, out) != nullptr;
#endif
}

size_t app_BuildMarkup(const MarkupFields* f, char* dst) {
  if (!dst) return 0;
  dst[0] = 0;
  if (!f) return 0;
  char make[256], model[256], artist[256];
  copy_value(make, sizeof make, f->make);
  copy_value(model, sizeof model, f->model);
  copy_value(artist, sizeof artist, f->artist);
  std::tm tm = {};
  char date[64] = "";
  if (local_time(f->timestamp, &tm))
    std::snprintf(date, sizeof date, "%i:%02i:%02i %02i:%02i:%02i", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
  int num = 0, den = 1;
  app_Fraction(f->shutter, 1000, &num, &den);
  const int n = std::snprintf(dst, kMarkupChars,
                              "exif.make=%s;\r\nexif.model=%s;\r\nexif.artist=%s;\r\nexif.date_time=%s;\r\n"
                              "exif.date_time_original=%s;\r\nexif.date_time_digitized=%s;\r\n"
                              "exif.exposure_time=%i/%i sec;\r\nexif.aperture=f/%.3g;\r\nexif.ISO_speed=ISO-%g;\r\n"
                              "exif.focal_length=%.3g mm;\r\nexif.color_space=1 (sRGB);\r\n",
                              make, model, artist, date, date, date, num, den, double(f->aperture),
                              double(f->iso_speed), double(f->focal_len));
  if (n < 0) {
    dst[0] = 0;
    return 0;
  }
  return std::strlen(dst);
}

uint32_t app_MetadataBytes(size_t text_length) { return uint32_t(text_length + 1) + kMetadataSpareBytes; }

void app_FillMetadata(uint8_t* block, const char* text) {
  if (!block || !text) return;
  const uint32_t data_size = uint32_t(std::strlen(text) + 1);
  meta_tag_META header = {META_ID_META, 0, 0, 8 + data_size};
  std::memcpy(block, &header, sizeof header);
  const uint32_t entry[2] = {META_ID_MARK, data_size};
  std::memcpy(block + sizeof header, entry, sizeof entry);
  std::memcpy(block + sizeof header + sizeof entry, text, data_size);
}
