// Payload extraction: finds the payload resource (a 16-byte header, then a ZIP archive), and writes
// every entry of the archive below the extraction folder, reporting progress in the splash title.
// The archive is read where the resource lies; each file entry is inflated into one block of its
// size and written with one call. The first entry that fails ends the extraction; what was written
// stays for the caller to delete with the folder.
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

bool writeAll(HANDLE file, const void* block, size_t size)
{
    DWORD written = 0;
    return WriteFile(file, block, static_cast<DWORD>(size), &written, nullptr) && written == size;
}

// Writes entry index below folder. False ends the extraction.
bool extractEntry(ZipReader* reader, uint64_t index, const wchar_t* folder)
{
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
    path_CreateFolders(target);
    if (info.externalAttr & kAttrFolder)
        return true;

    HANDLE file = CreateFileW(target, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              (info.externalAttr & kAttrKept) | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    if (info.uncompressedSize != 0) {
        int64_t at = zip_Locate(reader, info.name);
        size_t size = 0;
        void* block = at < 0 ? nullptr : zip_Extract(reader, static_cast<uint64_t>(at), &size);
        ok = block && size == info.uncompressedSize && writeAll(file, block, size);
        zip_Free(block);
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
    ZipReader reader = {};
    bool opened = false;
    bool ok = false;
    if (payload && folder && folder[0] && size >= kHeaderSize) {
        uint32_t offset = readLe32(payload);
        uint32_t length = readLe32(payload + 4);
        // The header comes from the file: the archive it names must lie inside the payload.
        if (offset <= size && length <= size - offset)
            opened = zip_Open(&reader, payload + offset, length);
    }
    if (opened) {
        status(L"Extracting files ...");
        uint64_t n = zip_Count(&reader);
        ok = n > 0;
        wchar_t progress[128];
        for (uint64_t i = 0; ok && i < n; ++i) {
            _snwprintf(progress, 127, L"Extracting file %i / %i", static_cast<int>(i + 1), static_cast<int>(n));
            progress[127] = 0;
            status(progress);
            ok = extractEntry(&reader, i, folder);
        }
        zip_Close(&reader);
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
