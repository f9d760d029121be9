// The workspace's and the status bar's pop-up menus: a menu resource tracked at the cursor, its
// command posted to the main window.
#include <windows.h>

#include "negora/app/develop/appstate.h"
#include "negora/app/view/view.h"
#include "negora/toolkit/bubble.h"
#include "shared/lang.h"

int app_PopupMenu(int menuId) {
  AppState* s = app_State();
  // A hint (the zoom indicator's, for one) would stand over the menu.
  bubble_Show(nullptr);
  HMENU loaded = LoadMenuW(s->instance, MAKEINTRESOURCEW(menuId));
  if (!loaded) return 0;
  lang_TranslateMenu(loaded);
  HMENU popup = GetSubMenu(loaded, 1);
  if (!popup) popup = GetSubMenu(loaded, 0);
  if (!popup) popup = loaded;
  POINT at;
  GetCursorPos(&at);
  if (s->main) SetForegroundWindow(s->main);
  const int id =
      int(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, s->main, nullptr));
  DestroyMenu(loaded);
  if (id && s->main) PostMessageW(s->main, WM_COMMAND, WPARAM(id), 0);
  return id;
}
