// The language module's Windows side: finding and reading the chosen language file, and passing the
// texts of windows, menus, message boxes, drawn texts and open-file dialogs through lang_Translate.
// Working buffers are allocated per call and freed before returning; when one cannot be had, the
// text is shown untranslated.
#include "shared/lang.h"
#include "shared/lang_internal.h"

#include "shared/folder.h"
#include "shared/path.h"
#include "shared/text.h"

#include <cstring>
#include <cwchar>

namespace {

constexpr size_t kDialogBlockBytes = 128 * 1024;
constexpr size_t kDialogRecordBytes = 4096;
constexpr int kDialogTitleChars = 256;
constexpr size_t kDialogFilterBytes = 98176;  // the rebuilt filter list stays below this

wchar_t* alloc_text(size_t chars) { return static_cast<wchar_t*>(lang_MemAlloc(chars * sizeof(wchar_t))); }

// Menu texts are looked up without mnemonics: "&&" (a literal ampersand) becomes "&", every other
// "&" goes.
void drop_mnemonics(wchar_t* dst, const wchar_t* src) {
  while (*src) {
    if (src[0] == L'&') {
      if (src[1] == L'&') *dst++ = L'&';
      src += src[1] == L'&' ? 2 : 1;
      continue;
    }
    *dst++ = *src++;
  }
  *dst = 0;
}

// Appends text with every ampersand doubled, so it shows literally; cut at capacity.
void append_literal(LangOut* out, const wchar_t* text) {
  for (; *text; ++text) {
    if (*text == L'&') lang_OutAppend(out, L"&", 1);
    lang_OutAppend(out, text, 1);
  }
}

// Buffers of one menu item: the item's text, the text without mnemonics, the translations of the
// part before the TAB and of the accelerator, and the text put back.
struct MenuWork {
  wchar_t item[kLangDestChars];
  wchar_t plain[kLangDestChars];
  wchar_t head[kLangDestChars];
  wchar_t accel[kLangDestChars];
  wchar_t result[kLangDestChars * 2];
};

int translate_menu(HMENU menu, MenuWork* w, int depth) {
  int count = GetMenuItemCount(menu);
  int changed = 0;
  for (int i = 0; i < count; i++) {
    MENUITEMINFOW mii{};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_SUBMENU;
    mii.dwTypeData = w->item;
    mii.cch = kLangDestChars;
    w->item[0] = 0;
    if (!GetMenuItemInfoW(menu, i, TRUE, &mii)) continue;
    HMENU sub = mii.hSubMenu;
    bool hasText = !(mii.fType & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)) && mii.cch > 0;
    if (hasText) {
      w->item[kLangDestChars - 1] = 0;
      drop_mnemonics(w->plain, w->item);
      wchar_t* tab = wcschr(w->plain, L'\t');
      w->accel[0] = 0;
      if (tab) {
        lang_Translate(w->accel, tab);
        *tab = 0;
      }
      lang_Translate(w->head, w->plain);
      LangOut out;
      lang_OutInit(&out, w->result, kLangDestChars);
      append_literal(&out, w->head);
      append_literal(&out, w->accel);
      if (wcscmp(w->result, w->item) != 0) {
        MENUITEMINFOW set{};
        set.cbSize = sizeof(set);
        set.fMask = MIIM_STRING;
        set.dwTypeData = w->result;
        if (SetMenuItemInfoW(menu, i, TRUE, &set)) changed++;
      }
    }
    // Menus are trees in practice; the depth limit only guards against a menu that holds itself.
    if (sub && depth < 32) changed += translate_menu(sub, w, depth + 1);
  }
  return changed;
}

struct WindowWork {
  wchar_t text[kLangDestChars];
  wchar_t translated[kLangDestChars];
  int changed;
};

void translate_window_text(HWND window, WindowWork* w) {
  if (GetWindowTextW(window, w->text, kLangDestChars) <= 0) return;
  lang_Translate(w->translated, w->text);
  if (wcscmp(w->translated, w->text) != 0 && SetWindowTextW(window, w->translated)) w->changed++;
}

BOOL CALLBACK translate_child(HWND child, LPARAM param) {
  translate_window_text(child, reinterpret_cast<WindowWork*>(param));
  return TRUE;
}

}  // namespace

int lang_LoadFile(const wchar_t* path) {
  lang_Unload();
  if (!path) return 0;
  size_t len = 0;
  wchar_t* text = text_ReadFile(path, &len);
  if (!text) return 0;
  return lang_Install(path, text, len);
}

int lang_Load() {
  lang_Unload();
  wchar_t where[520] = {};
  if (!folder_Data(where)) return 0;
  path_Join(where, L"language.bin");
  // language.bin holds the chosen file's full path and nothing else; nothing is trimmed. A writer
  // may have stored the path's terminator as well, but a zero character with anything after it
  // leaves no one path to take.
  size_t n = 0;
  wchar_t* chosen = text_ReadFile(where, &n);
  if (!chosen) return 0;
  while (n > 0 && chosen[n - 1] == 0) --n;
  int ok = 0;
  if (n >= 3 && n <= 259 && wcslen(chosen) == n && path_IsFile(chosen)) ok = lang_LoadFile(chosen);
  GlobalFree(chosen);
  return ok;
}

int lang_TranslateMenu(HMENU menu) {
  if (!lang_IsLoaded()) return -1;
  if (!menu || !IsMenu(menu)) return 0;
  MenuWork* w = static_cast<MenuWork*>(lang_MemAlloc(sizeof(MenuWork)));
  if (!w) return 0;
  int changed = translate_menu(menu, w, 0);
  lang_MemFree(w);
  return changed;
}

int lang_TranslateWindow(HWND window) {
  if (!lang_IsLoaded()) return -1;
  if (!window || !IsWindow(window)) return 0;
  int changed = 0;
  // A child window's "menu" is its control id; only a real handle is a menu bar.
  HMENU menu = GetMenu(window);
  if (reinterpret_cast<UINT_PTR>(menu) > 0x10000) {
    int n = lang_TranslateMenu(menu);
    if (n > 0) changed += n;
  }
  WindowWork* w = static_cast<WindowWork*>(lang_MemAlloc(sizeof(WindowWork)));
  if (!w) return changed;
  translate_window_text(window, w);
  EnumChildWindows(window, translate_child, reinterpret_cast<LPARAM>(w));
  changed += w->changed;
  lang_MemFree(w);
  return changed;
}

int lang_DrawText(HDC dc, const wchar_t* text, RECT* rect, UINT format) {
  if (!text) return 0;
  if (!lang_IsLoaded()) return DrawTextW(dc, text, -1, rect, format);
  if (!text[0]) return 0;
  // Room for the characters DT_MODIFYSTRING may add.
  wchar_t* buf = alloc_text(kLangDestChars + 8);
  if (!buf) return DrawTextW(dc, text, -1, rect, format);
  lang_Translate(buf, text);
  int result = DrawTextW(dc, buf, -1, rect, format);
  lang_MemFree(buf);
  return result;
}

int lang_MessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type) {
  if (!lang_IsLoaded()) return MessageBoxW(owner, text, caption, type);
  if (!text || !text[0] || !caption || !caption[0]) return 0;
  wchar_t* buf = alloc_text(2 * kLangDestChars);
  if (!buf) return MessageBoxW(owner, text, caption, type);
  lang_Translate(buf, text);
  lang_Translate(buf + kLangDestChars, caption);
  int result = MessageBoxW(owner, buf, buf + kLangDestChars, type);
  lang_MemFree(buf);
  return result;
}

OPENFILENAMEW* lang_TranslateFileDialog(const OPENFILENAMEW* record) {
  if (!lang_IsLoaded() || !record) return nullptr;
  // Records older than the smallest known layout cannot hold the fields translated here.
  if (record->lStructSize < OPENFILENAME_SIZE_VERSION_400W) return nullptr;
  wchar_t* work = alloc_text(kLangDestChars);
  if (!work) return nullptr;
  auto* block = static_cast<unsigned char*>(GlobalAlloc(GPTR, kDialogBlockBytes));
  if (!block) {
    lang_MemFree(work);
    return nullptr;
  }
  size_t recordBytes = record->lStructSize < kDialogRecordBytes ? record->lStructSize : kDialogRecordBytes;
  memcpy(block, record, recordBytes);
  auto* copy = reinterpret_cast<OPENFILENAMEW*>(block);

  if (record->lpstrTitle) {
    auto* title = reinterpret_cast<wchar_t*>(block + kDialogRecordBytes);
    lang_Translate(work, record->lpstrTitle);
    wcsncpy(title, work, kDialogTitleChars - 1);
    title[kDialogTitleChars - 1] = 0;
    copy->lpstrTitle = title;
  }

  if (record->lpstrFilter) {
    auto* filter = reinterpret_cast<wchar_t*>(block + kDialogRecordBytes + kDialogTitleChars * sizeof(wchar_t));
    size_t used = 0;  // characters written
    for (const wchar_t* pair = record->lpstrFilter; *pair;) {
      const wchar_t* pattern = pair + wcslen(pair) + 1;
      if (!*pattern) break;  // a name without a pattern ends the list
      lang_Translate(work, pair);
      size_t nameLen = wcslen(work);
      size_t patternLen = wcslen(pattern);
      size_t need = nameLen + 1 + patternLen + 1;
      if ((used + need) * sizeof(wchar_t) >= kDialogFilterBytes) break;
      wmemcpy(filter + used, work, nameLen + 1);
      wmemcpy(filter + used + nameLen + 1, pattern, patternLen + 1);
      used += need;
      pair = pattern + patternLen + 1;
    }
    for (int i = 0; i < 4; i++) filter[used + i] = 0;
    copy->lpstrFilter = filter;
  }
  lang_MemFree(work);
  return copy;
}
