// What the shell reads of the recent files list (kept by the save pipeline's recent-files store):
// reloading it, clearing it, and each entry's path and thumbnail.
#pragma once

#include <cstdint>

constexpr int kRecentThumbSide = 64;

// Reads the stored list again (emptied first in any case). 1 when the stored list was read.
int mru_Load();
// Empties the list and deletes its file. 1 when the file is gone.
int mru_Clear();
// The path of entry index (0 = most recent), "" for an empty entry, null outside 0..15.
const wchar_t* mru_Path(int index);
// The 64 x 64 thumbnail of entry index, top row first, each pixel blue, green, red, transparency;
// null outside 0..15.
const uint32_t* mru_Thumbnail(int index);
