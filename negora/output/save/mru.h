// The recent-files store: the layout of mru_list.bin, the list operations that need no file system
// (moving an entry first, drawing a thumbnail; mru_list.cpp), and the stored list with its file
// (mru_store.cpp): what the develop session adds and what the shell's menus read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "negora/engine/surface.h"

constexpr uint32_t kMruVersion = 0x00010002;
constexpr int kMruCount = 16;
constexpr int kMruPathChars = 260;
constexpr int kMruThumbSide = 64;

// One entry as stored: the path (UTF-16, NUL-terminated, all zero when empty), the thumbnail's
// width and height bytes and the 64 x 64 thumbnail, top row first, each pixel 0xTTRRGGBB.
struct MruEntry {
  uint16_t path[kMruPathChars];
  uint8_t thumb_width;
  uint8_t thumb_height;
  uint16_t reserved;
  uint32_t thumb[kMruThumbSide * kMruThumbSide];
};

// The 16 entries, most recent first, exactly as they follow the version word in the file.
struct MruList {
  MruEntry entries[kMruCount];
};

static_assert(offsetof(MruEntry, thumb_width) == 520);
static_assert(offsetof(MruEntry, reserved) == 522);
static_assert(offsetof(MruEntry, thumb) == 524);
static_assert(sizeof(MruEntry) == 16908);
static_assert(sizeof(MruList) == 270528);
constexpr size_t kMruFileBytes = 4 + sizeof(MruList);  // 270532

// ---- the stored list (mru_store.cpp) ----

// Puts path first in the recent-files list with a thumbnail of image. 1 when the list was stored.
int mru_Add(const wchar_t* path, Surface* image);
// Reads the stored list again (emptied first in any case). 1 when the stored list was read.
int mru_Load();
// Empties the list and deletes its file. 1 when the file is gone.
int mru_Clear();
// The path of entry index (0 = most recent), "" for an empty entry, null outside 0..15.
const wchar_t* mru_Path(int index);
// The 64 x 64 thumbnail of entry index, top row first, each pixel blue, green, red, transparency;
// null outside 0..15.
const uint32_t* mru_Thumbnail(int index);

// ---- list operations (mru_list.cpp) ----

// Moves an entry first. found is the index of the entry whose path equals the new one, or -1:
// then every entry moves down one place (the last is dropped) and the first is cleared and gets
// path (at most 259 characters; a null path leaves it empty). An entry found at a later place is
// taken out and put first, the entries above it moving down to close the gap; found = 0 changes
// nothing.
void mru_PutFirst(MruList* list, int found, const uint16_t* path);

// Renews an entry's thumbnail from image: size bytes 64, every pixel 0xFFFFFFFF, then the image
// stretched with high quality into the largest rectangle of its own proportions that fits 64 x 64,
// centred, sizes and offsets truncated to whole pixels. 0 (thumbnail left white) when the image is
// unusable or the stretch fails.
int mru_DrawThumbnail(MruEntry* entry, Surface* image);

// The rectangle mru_DrawThumbnail fills for an image of width x height: left, top, width, height.
// Width or height 0 when the image is so narrow that nothing is drawn.
void mru_ThumbnailRect(int32_t width, int32_t height, int32_t out[4]);

// True when the path contains "_tes_shellout_" in any letter case: the marker of temporary files
// that the suite's other programs hand over, which never enter the list.
bool mru_IsShelloutPath(const uint16_t* path);

// Test-only: keeps the store in folder (its mru_list.bin) instead of Negora's data folder; null
// returns to the data folder.
void mru_SetFolder(const wchar_t* folder);
