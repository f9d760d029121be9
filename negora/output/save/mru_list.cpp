// Recent-files list operations without the file system: reordering the 16 entries and drawing the
// 64 x 64 thumbnail of an entry. Pure computation over the engine, so that it also builds natively.
#include "negora/output/save/mru.h"

#include <cstring>

#include "negora/engine/pixel.h"
#include "negora/engine/stretch.h"

static const char kShelloutMarker[] = "_tes_shellout_";

static uint16_t lower_ascii(uint16_t c) { return c >= 'A' && c <= 'Z' ? uint16_t(c + 32) : c; }

void mru_PutFirst(MruList* list, int found, const uint16_t* path) {
  if (!list || found == 0 || found >= kMruCount) return;
  if (found > 0) {
    MruEntry* entries = list->entries;
    MruEntry taken;
    memcpy(&taken, &entries[found], sizeof taken);
    memmove(&entries[1], &entries[0], sizeof(MruEntry) * size_t(found));
    memcpy(&entries[0], &taken, sizeof taken);
    return;
  }
  memmove(&list->entries[1], &list->entries[0], sizeof(MruEntry) * (kMruCount - 1));
  MruEntry* first = &list->entries[0];
  memset(first, 0, sizeof *first);
  for (int i = 0; path && path[i] && i < kMruPathChars - 1; ++i) first->path[i] = path[i];
}

void mru_ThumbnailRect(int32_t width, int32_t height, int32_t out[4]) {
  out[0] = out[1] = out[2] = out[3] = 0;
  if (width <= 0 || height <= 0) return;
  int64_t w = kMruThumbSide, h = kMruThumbSide;
  if (width >= height) {
    h = int64_t(kMruThumbSide) * height / width;
  } else {
    w = int64_t(kMruThumbSide) * width / height;
  }
  out[0] = int32_t((kMruThumbSide - w) / 2);
  out[1] = int32_t((kMruThumbSide - h) / 2);
  out[2] = int32_t(w);
  out[3] = int32_t(h);
}

int mru_DrawThumbnail(MruEntry* entry, Surface* image) {
  if (!entry) return 0;
  entry->thumb_width = kMruThumbSide;
  entry->thumb_height = kMruThumbSide;
  for (uint32_t& p : entry->thumb) p = 0xFFFFFFFFu;
  if (!image || !surface_check(image)) return 0;
  int32_t r[4];
  mru_ThumbnailRect(image->width, image->height, r);
  if (r[2] <= 0 || r[3] <= 0) return 0;
  Surface thumb = {};
  surface_virtualize(&thumb, kMruThumbSide, kMruThumbSide, kMruThumbSide, entry->thumb);
  const int ok = stretch_copy(&thumb, r[0], r[1], r[0] + r[2] - 1, r[1] + r[3] - 1, image, 0, 0, image->width - 1,
                              image->height - 1, kFlagHighQuality);
  surface_destroy(&thumb);
  return ok ? 1 : 0;
}

bool mru_IsShelloutPath(const uint16_t* path) {
  if (!path) return false;
  const size_t n = sizeof kShelloutMarker - 1;
  for (size_t at = 0; at < kMruPathChars && path[at]; ++at) {
    size_t i = 0;
    while (i < n && at + i < kMruPathChars && lower_ascii(path[at + i]) == uint16_t(kShelloutMarker[i])) ++i;
    if (i == n) return true;
  }
  return false;
}
