// The theme functions, taken at run time from the system's uxtheme.dll so that the program also runs
// where visual styles are unavailable. Loaded once per process on first use: all five functions or
// none (then the library is released and themes count as unavailable for the rest of the run).
#pragma once

#include <windows.h>
#include <uxtheme.h>

struct ThemeFunctions {
  HTHEME(WINAPI* open_theme_data)(HWND window, LPCWSTR class_list);
  HRESULT(WINAPI* close_theme_data)(HTHEME theme);
  HRESULT(WINAPI* draw_theme_background)(HTHEME theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip);
  HRESULT(WINAPI* draw_theme_parent_background)(HWND window, HDC dc, const RECT* rect);
  BOOL(WINAPI* is_theme_background_partially_transparent)(HTHEME theme, int part, int state);
};

// True when all five functions are present (loads them on the first call).
bool theme_Available();
// The five functions, or null when themes are unavailable (loads them on the first call).
const ThemeFunctions* theme_Functions();

// Test-only: forget what was loaded (releasing the library) and load from `library` (a name looked up
// in the system folder; null: uxtheme.dll) at the next use.
void theme_ResetForTest(const wchar_t* library);
