// The blacklist of plug-ins: a text file of paths in the suite's data folder that the user may edit.
// A path is banned when it occurs anywhere in the text, so a line can ban a whole folder. The text is
// cached and read again at most every 15 s; appending reads the file afresh so that the user's edits
// of the last seconds are kept. A zero character in the file parts entries as a line break does. The
// file is shared by every user of the machine, hence the access list granted to each new copy before
// it takes the name.
#include <cwchar>

#include "negora/output/plghost/plugin_list.h"
#include "shared/datafile.h"
#include "shared/str.h"
#include "shared/text.h"

namespace {

constexpr const wchar_t* kBlanks = L" \t\r\n";

}  // namespace

static void drop_text(PlgBlacklist* list) {
  if (list->text) GlobalFree(list->text);
  list->text = nullptr;
}

// The file's text with each run of zero characters made a line break: no path holds one, so it can
// only part two entries, and the entries after it stay banned and survive the next rewrite. Null when
// the file cannot be read, or memory runs out on the way (the file then counts as unreadable).
static wchar_t* read_list(const wchar_t* file) {
  size_t len = 0;
  wchar_t* text = text_ReadFile(file, &len);
  if (!text) return nullptr;
  size_t runs = 0;
  for (size_t i = 0; i < len; ++i) runs += text[i] == 0 && (i == 0 || text[i - 1] != 0);
  if (runs == 0) return text;
  const bool fits = len + runs < static_cast<size_t>(-1) / sizeof(wchar_t);
  wchar_t* lines = fits ? static_cast<wchar_t*>(GlobalAlloc(GPTR, (len + runs + 1) * sizeof(wchar_t))) : nullptr;
  if (lines) {
    size_t w = 0;
    for (size_t i = 0; i < len; ++i) {
      if (text[i] != 0) {
        lines[w++] = text[i];
      } else if (i == 0 || text[i - 1] != 0) {
        lines[w++] = L'\r';
        lines[w++] = L'\n';
      }
    }
  }
  GlobalFree(text);
  return lines;
}

static void reload(PlgBlacklist* list, uint32_t now) {
  drop_text(list);
  list->text = list->file[0] ? read_list(list->file) : nullptr;
  list->read_tick = now;
}

void plg_BlacklistInit(PlgBlacklist* list, const wchar_t* file) {
  if (!list) return;
  // A name that does not fit is no name: a cut path would read or write another file.
  str_Copy(list->file, MAX_PATH, file);
  list->text = nullptr;
  list->read_tick = 0;
}

bool plg_BlacklistHas(PlgBlacklist* list, const wchar_t* path, uint32_t now) {
  if (!list || !path || !*path) return false;
  // Unsigned difference: right across the tick count's wrap.
  if (list->read_tick == 0 || now - list->read_tick > kPlgBlacklistReloadMs) reload(list, now);
  return list->text && wcsstr(list->text, path) != nullptr;
}

int plg_BlacklistAdd(PlgBlacklist* list, const wchar_t* path, uint32_t now) {
  if (!list || !path || !*path || !list->file[0]) return 0;
  reload(list, now);
  if (list->text && wcsstr(list->text, path)) return 1;
  if (!list->text && GetFileAttributesW(list->file) != INVALID_FILE_ATTRIBUTES) {
    // The file is there but could not be read (another program holds it, say): writing now would
    // replace the user's list with this one path. The plug-in stays banned for this run only.
    const size_t chars = wcslen(path) + 1;
    list->text = static_cast<wchar_t*>(GlobalAlloc(GPTR, chars * sizeof(wchar_t)));
    if (list->text) wmemcpy(list->text, path, chars);
    list->read_tick = now;
    return 0;
  }

  // Room for the old text, CR LF, the path and the terminator.
  size_t oldChars = list->text ? wcslen(list->text) : 0;
  size_t chars = oldChars + 2 + wcslen(path) + 1;
  wchar_t* text = static_cast<wchar_t*>(GlobalAlloc(GPTR, chars * sizeof(wchar_t)));
  if (!text) return 0;
  if (list->text) wmemcpy(text, list->text, oldChars);
  str_Trim(text, kBlanks);
  if (*text) str_Append(text, chars, L"\r\n");
  str_Append(text, chars, path);
  str_Trim(text, kBlanks);

  // The cache takes the new text even when writing fails: the plug-in stays banned for this run.
  drop_text(list);
  list->text = text;
  list->read_tick = now;
  if (!*text) {
    datafile_Delete(list->file);
    return 0;
  }
  // Written as a new file, opened up to every user, and moved over the name: a link planted in its
  // place is replaced, a linked folder is not written into.
  size_t size = 0;
  void* bytes = text_Encode(text, &size);
  const bool written = bytes && datafile_Write(list->file, bytes, size, true);
  if (bytes) GlobalFree(bytes);
  if (!written) return 0;
  // A path of blanks alone was trimmed away again.
  return wcsstr(text, path) ? 1 : 0;
}

void plg_BlacklistFree(PlgBlacklist* list) {
  if (!list) return;
  drop_text(list);
  list->read_tick = 0;
}
