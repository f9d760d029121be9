// Menu states, brought up to date each time a menu opens, and the pop-up menus of the workspace and
// the status bar. Recent files show their file names with a thumbnail bitmap made from the stored
// 64 x 64 picture; those bitmaps belong to the main window and are replaced as the list changes.
#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "negora/output/save/mru.h"
#include "negora/app/develop/session.h"
#include "negora/app/shell.h"
#include "negora/app/develop/uiopt.h"
#include "negora/engine/draw.h"
#include "negora/engine/pixel.h"
#include "negora/engine/stretch.h"
#include "negora/res/resource.h"
#include "negora/toolkit/ui.h"
#include "shared/lang.h"
#include "shared/path.h"
#include "shared/str.h"

constexpr int kMenuTextChars = 64;

static bool contains(HMENU menu, UINT id) {
  MENUITEMINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_ID;
  return GetMenuItemInfoW(menu, id, FALSE, &info) != 0;
}

static void enable(HMENU menu, UINT id, bool on) {
  EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

static void check(HMENU menu, UINT id, bool on) {
  CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// A thumbnail for the menu: the stored picture fitted into a (c + d) x (c + d/2) box of the menu
// colour, every pixel's top byte 0xFF, which the menu reads as opaque alpha.
static HBITMAP thumbnail_bitmap(const uint32_t* pixels) {
  if (!pixels) return nullptr;
  const int c = ui_Scale(32), d = ui_Scale(8);
  const int w = c + d, h = c + d / 2;
  Surface box = {}, thumb = {};
  if (!surface_create(&box, w, h, kCreateExact)) return nullptr;
  const COLORREF menu = GetSysColor(COLOR_MENU);
  const uint32_t fill = (GetRValue(menu) << 16) | (GetGValue(menu) << 8) | GetBValue(menu);
  // The fills work on a locked Surface; the stretch locks for itself.
  if (surface_lock(&box)) {
    fill_rect(&box, 0, 0, w - 1, h - 1, fill, 0);
    surface_unlock(&box);
  }
  // The area for the picture and its size keeping proportions (the stored picture is square).
  const int ax = d / 2, ay = d / 4, aw = w - d, ah = h - d / 2;
  const int side = std::min(aw, ah);
  // The stored picture's margins are 0xFFFFFFFF, fully transparent: the menu colour shows there.
  surface_virtualize(&thumb, kMruThumbSide, kMruThumbSide, kMruThumbSide, const_cast<uint32_t*>(pixels));
  const int x = ax + (aw - side) / 2, y = ay + (ah - side) / 2;
  stretch_alpha(&box, x, y, x + side - 1, y + side - 1, &thumb, 0, 0, kMruThumbSide - 1, kMruThumbSide - 1,
                kFlagHighQuality);
  surface_destroy(&thumb);
  if (surface_lock(&box)) {
    fill_rect_rop(&box, 0, 0, w - 1, h - 1, 0xFF000000u, kRopOr, 0);
    surface_unlock(&box);
  }
  return surface_detach_bitmap(&box);
}

static void update_recent(HMENU menu) {
  if (!contains(menu, CMD_RECENT_FIRST)) return;
  mru_Load();
  AppState* s = app_State();
  for (int i = 0; i < kMruEntries; ++i) {
    const UINT id = CMD_RECENT_FIRST + i;
    if (!contains(menu, id)) break;
    wchar_t path[MAX_PATH] = L"";
    if (mru_Path(i)) lstrcpynW(path, mru_Path(i), MAX_PATH);
    MENUITEMINFOW info = {};
    info.cbSize = sizeof info;
    wchar_t text[kMenuTextChars];
    if (lstrlenW(path) > 2) {
      path_Shorten(text, path_FileName(path));
      HBITMAP bitmap = thumbnail_bitmap(mru_Thumbnail(i));
      if (s->mru_bitmaps[i]) DeleteObject(s->mru_bitmaps[i]);
      s->mru_bitmaps[i] = bitmap;
      info.fMask = MIIM_STRING | MIIM_BITMAP | MIIM_STATE;
      info.hbmpItem = bitmap;
      info.fState = MFS_ENABLED;
    } else {
      str_Copy(text, L"...");
      info.fMask = MIIM_STRING | MIIM_BITMAP | MIIM_STATE;
      info.hbmpItem = nullptr;
      info.fState = MFS_GRAYED;
    }
    info.dwTypeData = text;
    SetMenuItemInfoW(menu, id, FALSE, &info);
  }
}

static void update_language(HMENU menu) {
  if (!contains(menu, CMD_LANGUAGE)) return;
  wchar_t text[kLangDestChars + 32];
  lang_Translate(text, L"Language");
  if (lang_IsLoaded()) str_Append(text, L" (Language)");
  str_Append(text, L" ...");
  MENUITEMINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STRING;
  info.dwTypeData = text;
  SetMenuItemInfoW(menu, CMD_LANGUAGE, FALSE, &info);
}

static void update_shield(HMENU menu) {
  HBITMAP shield = app_State()->shield;
  if (!shield || !contains(menu, CMD_FILE_ASSOCIATIONS)) return;
  MENUITEMINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_CHECKMARKS;
  GetMenuItemInfoW(menu, CMD_FILE_ASSOCIATIONS, FALSE, &info);
  if (info.hbmpUnchecked == shield) return;
  info.fMask = MIIM_CHECKMARKS;
  info.hbmpUnchecked = shield;
  SetMenuItemInfoW(menu, CMD_FILE_ASSOCIATIONS, FALSE, &info);
}

void app_InitMenuPopup(HMENU menu) {
  if (!menu) return;
  const bool image = app_HasImage() != 0;
  const bool path = app_Session()->current_path[0] != 0;
  for (UINT id : {CMD_RELOAD, CMD_SAVE, CMD_SAVE_AS, CMD_COPY, CMD_SEND_TO_EASEL}) enable(menu, id, image);
  enable(menu, CMD_OPEN_LOCATION, path);
  enable(menu, CMD_COPY_LOCATION, path);
  update_recent(menu);
  const UiOptions* options = uiopt_Options();
  for (int level = 0; level < 4; ++level) {
    check(menu, CMD_TRANSPARENCY_OFF + level, options->transparency_level == level);
  }
  check(menu, CMD_UI_ANIMATION, options->animation_off == 0);
  update_language(menu);
  update_shield(menu);
  AppState* s = app_State();
  const struct {
    UINT id;
    HWND wnd;
  } tools[] = {{CMD_WINDOW_CURVES, s->curves},
               {CMD_WINDOW_SHARPNESS, s->sharpness},
               {CMD_WINDOW_CAMERA, s->camera_setup},
               {CMD_WINDOW_MARKUP, s->markup}};
  for (const auto& t : tools) check(menu, t.id, t.wnd && IsWindowVisible(t.wnd));
}

void app_FreeMenuBitmaps() {
  for (HBITMAP& b : app_State()->mru_bitmaps) {
    if (b) DeleteObject(b);
    b = nullptr;
  }
}
