// ZIP reading over memory for hatchbox. minizip walks the central directory with a cursor; this module
// turns that into access by index by remembering where the cursor stands, so that the caller can
// mix "information of entry i", "locate by name" and "extract entry j" freely. Locating by name goes
// through a table of every entry's name made once, since minizip's own search walks the directory
// from its start for every name (for each entry of a large archive, that is a walk over all of them).
#include "hatchbox/zip.h"

#include <windows.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

namespace {

constexpr uLong kFlagEncrypted = 0x01;
constexpr uLong kFlagPatched = 0x20;

// Folded entry name -> index and directory position of the first entry of that name.
struct NamePlace {
  uint64_t index;
  uint64_t dirPos;
};
using NameTable = std::unordered_map<std::string, NamePlace>;

// minizip's case-insensitive comparison folds the ASCII letters only; so does the table.
std::string folded(const char* name) {
  std::string s(name);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

voidpf mem_open(voidpf opaque, const void*, int) { return opaque; }

uLong mem_read(voidpf, voidpf stream, void* buf, uLong size) {
  ZipReader* r = static_cast<ZipReader*>(stream);
  uint64_t left = r->pos < r->size ? r->size - r->pos : 0;
  uLong n = static_cast<uLong>(std::min<uint64_t>(size, left));
  std::memcpy(buf, r->data + r->pos, n);
  r->pos += n;
  return n;
}

uLong mem_write(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T mem_tell(voidpf, voidpf stream) { return static_cast<ZipReader*>(stream)->pos; }

long mem_seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  ZipReader* r = static_cast<ZipReader*>(stream);
  uint64_t base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0 : origin == ZLIB_FILEFUNC_SEEK_CUR ? r->pos : r->size;
  if (offset > r->size || base > r->size - offset) return -1;
  r->pos = base + offset;
  return 0;
}

int mem_close(voidpf, voidpf) { return 0; }
int mem_error(voidpf, voidpf) { return 0; }

// Puts minizip's cursor on entry index, stepping from the remembered entry when that is behind it.
bool seek(ZipReader* r, uint64_t index) {
  if (!r->file || index >= r->count) return false;
  unzFile f = r->file;
  uint64_t at = 0;
  if (r->hasIndex && r->index <= index) {
    unz64_file_pos p = {r->dirPos, r->index};
    if (unzGoToFilePos64(f, &p) != UNZ_OK) return false;
    at = r->index;
  } else if (unzGoToFirstFile(f) != UNZ_OK) {
    return false;
  }
  r->hasIndex = false;
  for (; at < index; ++at)
    if (unzGoToNextFile(f) != UNZ_OK) return false;
  unz64_file_pos p;
  if (unzGetFilePos64(f, &p) != UNZ_OK) return false;
  r->index = index;
  r->dirPos = p.pos_in_zip_directory;
  r->hasIndex = true;
  return true;
}

// Reads every name of the central directory into a new table. A record that cannot be read ends the
// table there, as it would end minizip's own walk. Null when memory runs out.
NameTable* make_name_table(ZipReader* r) {
  NameTable* table = new (std::nothrow) NameTable;
  if (!table) return nullptr;
  try {
    unzFile f = r->file;
    r->hasIndex = false;
    int status = unzGoToFirstFile(f);
    for (uint64_t i = 0; status == UNZ_OK && i < r->count; ++i) {
      unz_file_info64 fi;
      char name[sizeof(ZipEntryInfo::name)] = {};
      unz64_file_pos p;
      if (unzGetCurrentFileInfo64(f, &fi, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK ||
          unzGetFilePos64(f, &p) != UNZ_OK)
        break;
      table->emplace(folded(name), NamePlace{i, p.pos_in_zip_directory});
      status = unzGoToNextFile(f);
    }
  } catch (...) {
    delete table;
    return nullptr;
  }
  return table;
}

}  // namespace

bool zip_Open(ZipReader* reader, const void* data, uint64_t size) {
  if (!reader || !data) return false;
  *reader = ZipReader{};
  reader->data = static_cast<const unsigned char*>(data);
  reader->size = size;
  zlib_filefunc64_def fns = {};
  fns.zopen64_file = mem_open;
  fns.zread_file = mem_read;
  fns.zwrite_file = mem_write;
  fns.ztell64_file = mem_tell;
  fns.zseek64_file = mem_seek;
  fns.zclose_file = mem_close;
  fns.zerror_file = mem_error;
  fns.opaque = reader;
  unzFile f = unzOpen2_64("payload", &fns);
  if (!f) return false;
  unz_global_info64 gi;
  if (unzGetGlobalInfo64(f, &gi) != UNZ_OK) {
    unzClose(f);
    return false;
  }
  reader->file = f;
  reader->count = gi.number_entry;
  return true;
}

uint64_t zip_Count(const ZipReader* reader) { return reader && reader->file ? reader->count : 0; }

bool zip_EntryInfo(ZipReader* reader, uint64_t index, ZipEntryInfo* info) {
  if (!info || !seek(reader, index)) return false;
  unz_file_info64 fi;
  char name[sizeof info->name] = {};
  // One byte short of the buffer: longer names are cut to 259 bytes and stay terminated.
  if (unzGetCurrentFileInfo64(reader->file, &fi, name, sizeof name - 1, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  std::memcpy(info->name, name, sizeof name);
  info->externalAttr = static_cast<uint32_t>(fi.external_fa);
  info->uncompressedSize = fi.uncompressed_size;
  info->compressedSize = fi.compressed_size;
  info->method = static_cast<uint32_t>(fi.compression_method);
  info->flags = static_cast<uint32_t>(fi.flag);
  info->crc = static_cast<uint32_t>(fi.crc);
  return true;
}

int64_t zip_Locate(ZipReader* reader, const char* name) {
  if (!reader || !reader->file || !name) return -1;
  if (!reader->names) reader->names = make_name_table(reader);
  NameTable* table = static_cast<NameTable*>(reader->names);
  if (!table) return -1;
  NamePlace place;
  try {
    auto it = table->find(folded(name));
    if (it == table->end()) return -1;
    place = it->second;
  } catch (...) {
    return -1;
  }
  unz64_file_pos p = {place.dirPos, place.index};
  reader->hasIndex = false;
  if (unzGoToFilePos64(reader->file, &p) != UNZ_OK) return -1;
  reader->index = place.index;
  reader->dirPos = place.dirPos;
  reader->hasIndex = true;
  return static_cast<int64_t>(place.index);
}

bool zip_ExtractTo(ZipReader* reader, uint64_t index, ZipSink sink, void* context, uint64_t* size) {
  if (!sink || !size || !seek(reader, index)) return false;
  unzFile f = reader->file;
  unz_file_info64 fi;
  if (unzGetCurrentFileInfo64(f, &fi, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  if ((fi.flag & (kFlagEncrypted | kFlagPatched)) != 0) return false;
  if (fi.compression_method != 0 && fi.compression_method != Z_DEFLATED) return false;
  if (fi.uncompressed_size >= 0xFFFFFFFFull || fi.compressed_size >= 0xFFFFFFFFull) return false;
  // One buffer for every entry: fresh memory would cost a page fault per page for each of them.
  if (!reader->piece) reader->piece = static_cast<unsigned char*>(HeapAlloc(GetProcessHeap(), 0, kZipPieceBytes));
  if (!reader->piece || unzOpenCurrentFile(f) != UNZ_OK) return false;
  // minizip never gives more than the stated length; the stream ending early shows in got.
  uint64_t want = fi.uncompressed_size;
  uint64_t got = 0;
  bool ok = true;
  for (;;) {
    int n = unzReadCurrentFile(f, reader->piece, static_cast<unsigned>(kZipPieceBytes));
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    got += static_cast<uint64_t>(n);
    if (!sink(context, reader->piece, static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  // Closing checks the CRC-32 once the whole entry was read.
  if (unzCloseCurrentFile(f) != UNZ_OK || got != want) ok = false;
  if (ok) *size = got;
  return ok;
}

void zip_Close(ZipReader* reader) {
  if (!reader) return;
  if (reader->file) unzClose(reader->file);
  delete static_cast<NameTable*>(reader->names);
  if (reader->piece) HeapFree(GetProcessHeap(), 0, reader->piece);
  *reader = ZipReader{};
}
