// The few Windows handle types the engine's public records carry. They are declared the way the
// system headers declare them (pointers to distinct incomplete structs), so these typedefs and
// <windows.h> agree when both are included, while the pixel code never needs the system headers.
#pragma once

struct HDC__;
struct HBITMAP__;
struct HWND__;
typedef HDC__* HDC;
typedef HBITMAP__* HBITMAP;
typedef HWND__* HWND;
