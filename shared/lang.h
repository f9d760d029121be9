// Translation of every user-visible text through the language file the user chose (language.bin in
// the data folder names it). One table per process, loaded at start and freed at the end; without a
// table every routine shows the built-in English texts unchanged.
#pragma once

// Capacity of the destination of lang_Translate, in characters with the terminator.
constexpr int kLangDestChars = 4096;

// Translates src into dst (kLangDestChars characters): known phrases are replaced, everything else is
// kept; the result is cut to the capacity. Returns 1 when a table is loaded (also when nothing
// changed), 0 when none is (src is copied).
int lang_Translate(wchar_t* dst, const wchar_t* src);

// Frees the table; afterwards every routine passes texts through unchanged.
void lang_Unload();

// 1 while a table is loaded.
int lang_IsLoaded();

#ifdef _WIN32
#include <windows.h>
#include <commdlg.h>

// (Re)loads the table from the language file that language.bin names. Returns 1 when loaded; every
// failure leaves the program untranslated (no table) and returns 0.
int lang_Load();

// Translates the window's menu bar, its own text and the texts of all its descendants. Returns the
// number of texts changed, -1 without a table.
int lang_TranslateWindow(HWND window);

// Translates every item of the menu and its sub-menus; mnemonic ampersands are dropped, literal ones
// kept. Returns the number of items changed, -1 without a table.
int lang_TranslateMenu(HMENU menu);

// DrawTextW with the translated text; an empty text draws nothing and gives 0.
int lang_DrawText(HDC dc, const wchar_t* text, RECT* rect, UINT format);

// MessageBoxW with translated text and caption. With a table, an empty text or caption shows
// nothing and gives 0.
int lang_MessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);

// A translated copy of an open-file record (title and filter names translated, patterns kept) in one
// 128 KiB block from GlobalAlloc that the caller frees with GlobalFree after the dialog; null without
// a table or for a bad record. The dialog's outputs land in the copy and in the caller's buffers the
// copy points at.
OPENFILENAMEW* lang_TranslateFileDialog(const OPENFILENAMEW* record);
#endif
