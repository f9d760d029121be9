// Reads a small ZIP archive from memory through minizip, as hatchbox reads its payload.
#include <gtest/gtest.h>
#include <minizip/unzip.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Two entries: "Readme.txt" (deflated, 23 x 20 bytes) and "Sub/Setup.exe".
const unsigned char kZip[] = {
    0x50, 0x4b, 0x03, 0x04, 0x14, 0x00, 0x00, 0x00, 0x08, 0x00, 0x42, 0x6b, 0x8f, 0x5d, 0x52, 0x03,
    0xd8, 0xba, 0x1e, 0x00, 0x00, 0x00, 0xcc, 0x01, 0x00, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x52, 0x65,
    0x61, 0x64, 0x6d, 0x65, 0x2e, 0x74, 0x78, 0x74, 0x0b, 0x49, 0x2d, 0x2e, 0x4e, 0x2c, 0xca, 0x57,
    0x28, 0x4e, 0x2d, 0x29, 0x2d, 0x50, 0x28, 0x48, 0xac, 0xcc, 0xc9, 0x4f, 0x4c, 0xe1, 0xe5, 0x0a,
    0x19, 0x15, 0x1e, 0x7a, 0xc2, 0x00, 0x50, 0x4b, 0x03, 0x04, 0x14, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x42, 0x6b, 0x8f, 0x5d, 0xb5, 0x21, 0x55, 0x38, 0x0f, 0x00, 0x00, 0x00, 0x0f, 0x00, 0x00, 0x00,
    0x0d, 0x00, 0x00, 0x00, 0x53, 0x75, 0x62, 0x2f, 0x53, 0x65, 0x74, 0x75, 0x70, 0x2e, 0x65, 0x78,
    0x65, 0x4d, 0x5a, 0x20, 0x66, 0x61, 0x6b, 0x65, 0x20, 0x70, 0x72, 0x6f, 0x67, 0x72, 0x61, 0x6d,
    0x50, 0x4b, 0x01, 0x02, 0x14, 0x03, 0x14, 0x00, 0x00, 0x00, 0x08, 0x00, 0x42, 0x6b, 0x8f, 0x5d,
    0x52, 0x03, 0xd8, 0xba, 0x1e, 0x00, 0x00, 0x00, 0xcc, 0x01, 0x00, 0x00, 0x0a, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x52, 0x65,
    0x61, 0x64, 0x6d, 0x65, 0x2e, 0x74, 0x78, 0x74, 0x50, 0x4b, 0x01, 0x02, 0x14, 0x03, 0x14, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x42, 0x6b, 0x8f, 0x5d, 0xb5, 0x21, 0x55, 0x38, 0x0f, 0x00, 0x00, 0x00,
    0x0f, 0x00, 0x00, 0x00, 0x0d, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x80, 0x01, 0x46, 0x00, 0x00, 0x00, 0x53, 0x75, 0x62, 0x2f, 0x53, 0x65, 0x74, 0x75, 0x70, 0x2e,
    0x65, 0x78, 0x65, 0x50, 0x4b, 0x05, 0x06, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0x73,
    0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00,
};

struct MemFile {
    const unsigned char* data;
    uLong size;
    uLong pos;
};

voidpf MemOpen(voidpf opaque, const void*, int) { return opaque; }
uLong MemRead(voidpf, voidpf stream, void* buf, uLong size)
{
    MemFile* f = static_cast<MemFile*>(stream);
    uLong n = f->pos < f->size ? std::min(size, f->size - f->pos) : 0;
    std::memcpy(buf, f->data + f->pos, n);
    f->pos += n;
    return n;
}
uLong MemWrite(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T MemTell(voidpf, voidpf stream) { return static_cast<MemFile*>(stream)->pos; }
long MemSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    MemFile* f = static_cast<MemFile*>(stream);
    ZPOS64_T base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0 : origin == ZLIB_FILEFUNC_SEEK_CUR ? f->pos : f->size;
    if (base + offset > f->size)
        return -1;
    f->pos = static_cast<uLong>(base + offset);
    return 0;
}
int MemClose(voidpf, voidpf) { return 0; }
int MemError(voidpf, voidpf) { return 0; }

unzFile OpenOver(MemFile* f)
{
    zlib_filefunc64_def fns = {};
    fns.zopen64_file = MemOpen;
    fns.zread_file = MemRead;
    fns.zwrite_file = MemWrite;
    fns.ztell64_file = MemTell;
    fns.zseek64_file = MemSeek;
    fns.zclose_file = MemClose;
    fns.zerror_file = MemError;
    fns.opaque = f;
    return unzOpen2_64("payload", &fns);
}

// Extracts the named entry; returns the unzCloseCurrentFile code (UNZ_CRCERROR on a damaged entry).
int Extract(unzFile z, const char* name, std::string* out)
{
    if (unzLocateFile(z, name, 2) != UNZ_OK)
        return UNZ_END_OF_LIST_OF_FILE;
    unz_file_info64 info;
    unzGetCurrentFileInfo64(z, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (unzOpenCurrentFile(z) != UNZ_OK)
        return UNZ_BADZIPFILE;
    out->assign(info.uncompressed_size, '\0');
    int got = unzReadCurrentFile(z, out->data(), static_cast<unsigned>(out->size()));
    int rc = unzCloseCurrentFile(z);
    return got < 0 ? got : rc;
}

TEST(Minizip, ReadsEntriesFromMemoryIgnoringCase)
{
    MemFile f = {kZip, sizeof kZip, 0};
    unzFile z = OpenOver(&f);
    ASSERT_NE(z, nullptr);
    unz_global_info64 gi;
    ASSERT_EQ(unzGetGlobalInfo64(z, &gi), UNZ_OK);
    EXPECT_EQ(gi.number_entry, 2u);
    std::string text;
    EXPECT_EQ(Extract(z, "README.TXT", &text), UNZ_OK);
    EXPECT_EQ(text.size(), 23u * 20u);
    EXPECT_EQ(text.substr(0, 21), "Tessaro setup payload");
    std::string exe;
    EXPECT_EQ(Extract(z, "sub/setup.exe", &exe), UNZ_OK);
    EXPECT_EQ(exe, "MZ fake program");
    unzClose(z);
}

TEST(Minizip, ReportsACorruptedEntryByItsChecksum)
{
    std::vector<unsigned char> bad(kZip, kZip + sizeof kZip);
    // The stored entry "Sub/Setup.exe" keeps its bytes uncompressed after its local header: flip one.
    const char needle[] = "MZ fake program";
    auto at = std::search(bad.begin(), bad.end(), needle, needle + 15);
    ASSERT_NE(at, bad.end());
    at[3] ^= 0x20;
    MemFile f = {bad.data(), static_cast<uLong>(bad.size()), 0};
    unzFile z = OpenOver(&f);
    ASSERT_NE(z, nullptr);
    std::string exe;
    EXPECT_EQ(Extract(z, "Sub/Setup.exe", &exe), UNZ_CRCERROR);
    unzClose(z);
}

TEST(Minizip, RefusesSomethingThatIsNoArchive)
{
    const unsigned char junk[64] = {'P', 'K', 1, 2};
    MemFile f = {junk, sizeof junk, 0};
    EXPECT_EQ(OpenOver(&f), nullptr);
}

} // namespace
