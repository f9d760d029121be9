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
    wchar_t folder[260];  // the last folder made for an entry: entries of one folder follow each other
};

void status(const wchar_t* text)
{
    if (g_sfx.splash)
        SetWindowTextW(g_sfx.splash, text);
    wnd_PumpMessages();
}

uint32_t readLe32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A component that Windows would read as "..": two or more dots, with blanks or more dots after
// them (trailing dots and blanks are dropped from file names).
bool isParentComponent(const wchar_t* begin, const wchar_t* end)
{
    int dots = 0;
    for (const wchar_t* p = begin; p < end; ++p) {
        if (*p == L'.')
            ++dots;
        else if (*p != L' ')
            return false;
    }
    return dots >= 2;
}

// A sink of zip_ExtractTo: context is the open file; a short write stops the entry.
bool writePiece(void* context, const void* data, size_t size)
{
    DWORD written = 0;
    return WriteFile(static_cast<HANDLE>(context), data, static_cast<DWORD>(size), &written, nullptr) &&
           written == size;
}

// Creates the folders on the way to target, unless they were made for the entry before.
void makeFolders(Extraction* x, const wchar_t* target)
{
    const wchar_t* last = nullptr;
    for (const wchar_t* p = target; *p; ++p)
        if (*p == L'\\' || *p == L'/')
            last = p;
    size_t len = last ? static_cast<size_t>(last - target) : 0;
    if (len > 0 && len < 260 && wcsncmp(x->folder, target, len) == 0 && x->folder[len] == 0)
        return;
    path_CreateFolders(target);
    x->folder[0] = 0;
    if (len > 0 && len < 260) {
        wmemcpy(x->folder, target, len);
        x->folder[len] = 0;
    }
}

// Writes entry index below folder. False ends the extraction.
bool extractEntry(Extraction* x, uint64_t index, const wchar_t* folder)
{
    ZipReader* reader = &x->reader;
    ZipEntryInfo info;
    if (!zip_EntryInfo(reader, index, &info))
        return false;
    wchar_t name[260] = {};
    // A name that is no valid UTF-8 falls back to one character per byte inside the call.
    text_Utf8ToWide(name, 260, info.name);
    if (!sfx_IsSafeEntryName(name))
        return false;
    // path_Join may give up to 520 characters; anything past 259 cannot be created anyway.
    wchar_t target[520] = {};
    wcsncpy(target, folder, 259);
    if (!path_Join(target, name) || target[0] == 0 || wcslen(target) >= MAX_PATH)
        return false;
    makeFolders(x, target);
    if (info.externalAttr & kAttrFolder)
        return true;

    HANDLE file = CreateFileW(target, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              (info.externalAttr & kAttrKept) | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    if (info.uncompressedSize != 0) {
        // The entry found by this name is normally this one; one of the same name (letter case
        // ignored) earlier in the archive would be found first, and then its size must agree too.
        int64_t at = zip_Locate(reader, info.name);
        uint64_t size = 0;
        ok = at >= 0 && zip_ExtractTo(reader, static_cast<uint64_t>(at), writePiece, file, &size) &&
             size == info.uncompressedSize;
    }
    CloseHandle(file);
    return ok;
}

} // namespace

bool sfx_IsSafeEntryName(const wchar_t* name)
{
    if (!name)
        return false;
    if (name[0] == L'\\' || name[0] == L'/')
        return false;
    // Drive letters ("C:x", "C:/x") and stream names both need a colon; file names never hold one.
    if (wcschr(name, L':'))
        return false;
    const wchar_t* begin = name;
    for (const wchar_t* p = name;; ++p) {
        if (*p == L'\\' || *p == L'/' || *p == 0) {
            if (isParentComponent(begin, p))
                return false;
            if (*p == 0)
                break;
            begin = p + 1;
        }
    }
    return true;
}

bool sfx_ExtractPayloadBytes(const unsigned char* payload, DWORD size, const wchar_t* folder)
{
    status(L"Loading setup archive ...");
    Extraction x = {};
    bool opened = false;
    bool ok = false;
    if (payload && folder && folder[0] && size >= kHeaderSize) {
        uint32_t offset = readLe32(payload);
        uint32_t length = readLe32(payload + 4);
        // The header comes from the file: the archive it names must lie inside the payload.
        if (offset <= size && length <= size - offset)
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
            ok = extractEntry(&x, i, folder);
        }
        zip_Close(&x.reader);
    }
    status(ok ? L"Extraction complete!!!" : L"Extraction failed!!!");
    return ok;
}

bool sfx_ExtractPayload(const wchar_t* folder)
{
    status(L"Finding setup archive ...");
    HRSRC res = FindResourceW(g_sfx.instance, L"ZIPFILE", L"FILE_DATA");
    HGLOBAL loaded = res ? LoadResource(g_sfx.instance, res) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data)
        return false;
    return sfx_ExtractPayloadBytes(static_cast<const unsigned char*>(data), SizeofResource(g_sfx.instance, res),
                                   folder);
}
