// Payload extraction: finds the payload resource (a 16-byte header, then a ZIP archive), and writes
// every entry of the archive below the extraction folder, reporting progress in the splash title.
// The archive is read where the resource lies; each file entry is inflated piece by piece through one
// buffer of the reader and written as it comes (a block per entry would cost a page fault per page of
// fresh memory, more than the inflating itself, and hold the largest entry in memory). An entry's
// length and CRC-32 are known to be right only at its end: a damaged entry fails the extraction after
// its file received data, and the caller deletes the whole folder. The first entry that fails ends the
// extraction; what was written stays for the caller to delete with the folder.
#include "hatchbox/sfx.h"

#include "hatchbox/zip.h"
#include "shared/datafile.h"
#include "shared/path.h"
#include "shared/text.h"
#include "shared/wnd.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace {

constexpr DWORD kHeaderSize = 16;
constexpr uint32_t kAttrFolder = 0x10;
// Read-only, hidden, system, archive and the two bits beside them carry over to the written file.
constexpr uint32_t kAttrKept = 0xA7;
// A new title on the shown splash costs a few milliseconds (its caption is drawn again), more than
// extracting a small file: entry titles are shown at most this often, still faster than anyone reads.
constexpr ULONGLONG kTitleMs = 40;

// What one extraction keeps from entry to entry.
struct Extraction {
  ZipReader reader;
  wchar_t root[260];    // the extraction folder's canonical full path, without a trailing backslash
  wchar_t folder[260];  // the last folder made for an entry: entries of one folder follow each other
};

void status(const wchar_t* text) {
  SfxState* sfx = sfx_State();
  if (sfx->splash) SetWindowTextW(sfx->splash, text);
  wnd_PumpMessages();
}

uint32_t read_le32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Names Windows gives to devices in every folder, with or without an extension: a file of that name
// would open the device instead. The digits include the superscripts Windows also accepts.
bool is_device_name(const wchar_t* begin, const wchar_t* end) {
  // The base name: up to the first dot, without the blanks before it ("CON .txt" is CON too).
  const wchar_t* stop = begin;
  while (stop < end && *stop != L'.') ++stop;
  while (stop > begin && stop[-1] == L' ') --stop;
  size_t len = static_cast<size_t>(stop - begin);
  static const wchar_t* const kPlain[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
  for (const wchar_t* device : kPlain)
    if (len == wcslen(device) && _wcsnicmp(begin, device, len) == 0) return true;
  if (len == 4 && (_wcsnicmp(begin, L"COM", 3) == 0 || _wcsnicmp(begin, L"LPT", 3) == 0)) {
    wchar_t digit = begin[3];
    return (digit >= L'0' && digit <= L'9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
  }
  return false;
}

// One component of an entry name, "." aside: no ".." (nor what Windows reads as it), no device,
// nothing Windows would drop or refuse in a name (control characters, trailing dots and blanks).
bool is_safe_component(const wchar_t* begin, const wchar_t* end) {
  if (end - begin == 1 && *begin == L'.') return true;
  for (const wchar_t* p = begin; p < end; ++p)
    if (*p < 0x20 || wcschr(L"<>\"|?*", *p)) return false;
  if (end > begin && (end[-1] == L'.' || end[-1] == L' ')) return false;
  return !is_device_name(begin, end);
}

bool is_link(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The canonical full form of path into out (260 characters); false when it has none that fits.
bool full_path(const wchar_t* path, wchar_t* out) {
  DWORD n = GetFullPathNameW(path, MAX_PATH, out, nullptr);
  return n > 0 && n < MAX_PATH;
}

// A sink of zip_ExtractTo: context is the open file; a short write stops the entry.
bool write_piece(void* context, const void* data, size_t size) {
  DWORD written = 0;
  return WriteFile(static_cast<HANDLE>(context), data, static_cast<DWORD>(size), &written, nullptr) && written == size;
}

// Creates the folders between the root and the first len characters of target (a full path below
// the root), unless they were made for the entry before. Every folder on the way must be a real
// folder: one that is a link or junction (planted, or swapped in during the run) would carry the
// entry elsewhere, so it fails the entry.
bool make_folders(Extraction* x, const wchar_t* target, size_t len) {
  size_t rootLen = wcslen(x->root);
  if (len < rootLen || len >= MAX_PATH) return false;
  if (wcsncmp(x->folder, target, len) == 0 && x->folder[len] == 0) return true;
  wchar_t work[MAX_PATH];
  wmemcpy(work, target, len);
  work[len] = 0;
  for (size_t at = rootLen + 1; at <= len; ++at) {
    if (at < len && work[at] != L'\\') continue;
    wchar_t keep = work[at];
    work[at] = 0;
    DWORD attributes = GetFileAttributesW(work);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      if (!CreateDirectoryW(work, nullptr)) return false;
      attributes = GetFileAttributesW(work);
    }
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) || is_link(attributes))
      return false;
    work[at] = keep;
  }
  wmemcpy(x->folder, target, len);
  x->folder[len] = 0;
  return true;
}

// Writes entry index below folder. False ends the extraction.
bool extract_entry(Extraction* x, uint64_t index) {
  ZipReader* reader = &x->reader;
  ZipEntryInfo info;
  if (!zip_EntryInfo(reader, index, &info)) return false;
  wchar_t name[260] = {};
  // A name that is no valid UTF-8 falls back to one character per byte inside the call.
  text_Utf8ToWide(name, 260, info.name);
  wchar_t target[MAX_PATH] = {};
  if (!sfx_EntryTarget(x->root, name, target)) return false;
  // A folder entry makes the folder itself; a file entry the folders up to its name.
  bool isFolder = info.externalAttr & kAttrFolder;
  size_t folderLen = isFolder ? wcslen(target) : static_cast<size_t>(wcsrchr(target, L'\\') - target);
  if (!make_folders(x, target, folderLen)) return false;
  if (isFolder) return true;
  // In the fresh folder the file is new; only an entry named twice finds one to replace, and never
  // writes through a link that stands where the file goes.
  DWORD attributes = (info.externalAttr & kAttrKept) | FILE_ATTRIBUTE_NORMAL;
  HANDLE file = CreateFileW(target, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, attributes, nullptr);
  // Replaced only when it is a plain file of its own folder: the attributes do not show every link
  // (a file link on some systems), the final path of an opened handle does.
  if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS && datafile_IsOwnFile(target))
    file = CreateFileW(target, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, attributes, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  if (info.uncompressedSize != 0) {
    // The entry found by this name is normally this one; one of the same name (letter case
    // ignored) earlier in the archive would be found first, and then its size must agree too.
    int64_t at = zip_Locate(reader, info.name);
    uint64_t size = 0;
    ok = at >= 0 && zip_ExtractTo(reader, static_cast<uint64_t>(at), write_piece, file, &size) &&
         size == info.uncompressedSize;
  }
  CloseHandle(file);
  return ok;
}

// The extraction folder as a canonical full path, created when it is missing; it must be a real folder,
// never a link or junction to somewhere else.
bool open_root(Extraction* x, const wchar_t* folder) {
  if (!full_path(folder, x->root)) return false;
  size_t len = wcslen(x->root);
  while (len > 3 && x->root[len - 1] == L'\\') x->root[--len] = 0;
  if (len <= 3) return false;  // a drive's root is no extraction folder
  DWORD attributes = GetFileAttributesW(x->root);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    wchar_t withSlash[MAX_PATH + 1];
    _snwprintf(withSlash, MAX_PATH + 1, L"%ls\\", x->root);
    withSlash[MAX_PATH] = 0;
    path_CreateFolders(withSlash);
    attributes = GetFileAttributesW(x->root);
  }
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) && !is_link(attributes);
}

}  // namespace

bool sfx_IsSafeEntryName(const wchar_t* name) {
  if (!name || !name[0]) return false;
  // Rooted names, and names whose leading blanks the path join would trim away.
  if (name[0] == L'\\' || name[0] == L'/' || name[0] == L' ') return false;
  // Drive letters ("C:x", "C:/x") and stream names both need a colon; file names never hold one.
  if (wcschr(name, L':')) return false;
  const wchar_t* begin = name;
  for (const wchar_t* p = name;; ++p) {
    if (*p == L'\\' || *p == L'/' || *p == 0) {
      // A folder entry ends in a separator: only its last, empty component may be empty.
      if ((p > begin || *p != 0) && !is_safe_component(begin, p)) return false;
      if (*p == 0) break;
      begin = p + 1;
    }
  }
  return true;
}

bool sfx_EntryTarget(const wchar_t* root, const wchar_t* name, wchar_t* target) {
  target[0] = 0;
  if (!root || !sfx_IsSafeEntryName(name)) return false;
  size_t rootLen = wcslen(root);
  if (rootLen == 0 || rootLen >= MAX_PATH || root[rootLen - 1] == L'\\') return false;
  // path_Join may give up to 520 characters; anything past 259 cannot be created anyway.
  wchar_t joined[520] = {};
  wmemcpy(joined, root, rootLen + 1);
  wchar_t full[MAX_PATH];
  if (!path_JoinN(joined, 520, name) || !full_path(joined, full)) return false;
  // The path Windows will really open must lie below the root, whatever the name looked like.
  size_t len = wcslen(full);
  while (len > 0 && full[len - 1] == L'\\') full[--len] = 0;
  // Only a folder entry ("./") may name the root itself.
  size_t nameLen = wcslen(name);
  bool folderEntry = name[nameLen - 1] == L'/' || name[nameLen - 1] == L'\\';
  if (_wcsnicmp(full, root, rootLen) != 0) return false;
  if (!(len == rootLen && folderEntry) && !(len > rootLen + 1 && full[rootLen] == L'\\')) return false;
  wmemcpy(target, full, len + 1);
  return true;
}

bool sfx_ExtractPayloadBytes(const unsigned char* payload, DWORD size, const wchar_t* folder) {
  status(L"Loading setup archive ...");
  Extraction x = {};
  bool opened = false;
  bool ok = false;
  if (payload && folder && folder[0] && size >= kHeaderSize) {
    uint32_t offset = read_le32(payload);
    uint32_t length = read_le32(payload + 4);
    // The header comes from the file: the archive it names must lie inside the payload.
    if (offset <= size && length <= size - offset && open_root(&x, folder))
      opened = zip_Open(&x.reader, payload + offset, length);
  }
  if (opened) {
    status(L"Extracting files ...");
    uint64_t n = zip_Count(&x.reader);
    ok = n > 0;
    wchar_t progress[128];
    ULONGLONG shown = 0;
    for (uint64_t i = 0; ok && i < n; ++i) {
      // The first and last entries always show; between them, at most one title per kTitleMs.
      ULONGLONG now = GetTickCount64();
      if (i == 0 || i + 1 == n || now - shown >= kTitleMs) {
        _snwprintf(progress, 127, L"Extracting file %i / %i", static_cast<int>(i + 1), static_cast<int>(n));
        progress[127] = 0;
        status(progress);
        shown = now;
      } else {
        wnd_PumpMessages();
      }
      ok = extract_entry(&x, i);
    }
    zip_Close(&x.reader);
  }
  status(ok ? L"Extraction complete!!!" : L"Extraction failed!!!");
  return ok;
}

bool sfx_ExtractPayload(const wchar_t* folder) {
  SfxState* sfx = sfx_State();
  status(L"Finding setup archive ...");
  HRSRC res = FindResourceW(sfx->instance, L"ZIPFILE", L"FILE_DATA");
  HGLOBAL loaded = res ? LoadResource(sfx->instance, res) : nullptr;
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data) return false;
  return sfx_ExtractPayloadBytes(static_cast<const unsigned char*>(data), SizeofResource(sfx->instance, res), folder);
}
