// Run-time loading of the theme functions; see theme.h.
#include "negora/toolkit/theme.h"

static const wchar_t* g_library_name = L"uxtheme.dll";
static HMODULE g_library;
static ThemeFunctions g_functions;
static bool g_tried;
static bool g_available;

template <typename Fn>
static bool take(HMODULE library, const char* name, Fn* fn) {
  *fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name)));
  return *fn != nullptr;
}

static void load() {
  g_tried = true;
  // Only from the system folder, and without the system's "missing file" boxes while looking.
  DWORD old_mode = 0;
  const BOOL mode_set = SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &old_mode);
  g_library = LoadLibraryExW(g_library_name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (mode_set) SetThreadErrorMode(old_mode, nullptr);
  if (!g_library) return;
  ThemeFunctions f = {};
  const bool all =
      take(g_library, "OpenThemeData", &f.open_theme_data) && take(g_library, "CloseThemeData", &f.close_theme_data) &&
      take(g_library, "DrawThemeBackground", &f.draw_theme_background) &&
      take(g_library, "DrawThemeParentBackground", &f.draw_theme_parent_background) &&
      take(g_library, "IsThemeBackgroundPartiallyTransparent", &f.is_theme_background_partially_transparent);
  if (!all) {
    FreeLibrary(g_library);
    g_library = nullptr;
    return;
  }
  g_functions = f;
  g_available = true;
}

bool theme_Available() {
  if (!g_tried) load();
  return g_available;
}

const ThemeFunctions* theme_Functions() { return theme_Available() ? &g_functions : nullptr; }

void theme_ResetForTest(const wchar_t* library) {
  if (g_library) FreeLibrary(g_library);
  g_library = nullptr;
  g_functions = ThemeFunctions{};
  g_tried = g_available = false;
  g_library_name = library ? library : L"uxtheme.dll";
}
