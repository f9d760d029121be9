// The shield bitmap shown beside menu items that start a tool needing administrator rights.
#pragma once

#include <windows.h>

// The system's shield icon at small-icon size as a 32-bit top-down bitmap with premultiplied alpha
// (what menus draw transparently). Null when the system has no shield icon or memory runs out. The
// caller deletes the bitmap.
HBITMAP shield_CreateBitmap();
