// The plug-in host's result messages and extension tables; see plugin_table.h.
#include "negora/output/plghost/plugin_table.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>

static const wchar_t kUnknown[] = L"Error: An unknown error occurred";

static const struct {
  int32_t code;
  const wchar_t* line;
} kLines[] = {
    {0, kUnknown},
    {-1, L"Error: The file format is not supported; the required plug-in is missing"},
    {-2, L"Error: An internal error occurred"},
    {-3, L"Error: The system ran out of RAM while servicing the request"},
    {-5, L"Error: The system requirements of this plug-in have not been met"},
    {-7, L"Error: A I/O device error occurred"},
    {-9, L"Error: A component required by this plug-in was not found"},
    {-10, L"Error: This plug-in requires services not provided by the host"},
    {-11, L"Error: One or more parameters are out of range for this plug-in"},
    {-12, L"Error: The image does not meet this plug-in's requirements"},
    {-13, L"Error: The image has dimensions that are beyond the maximum limit"},
    {-14, L"Error: The current image-mode is invalid for the selected destination"},
    {-15, L"Error: This plug-in requires flattened single-layer images"},
    {-20, L"Error: Cannot open the file for reading, please check access"},
    {-21, L"Error: Cannot open the file for writing, please check access"},
    {-22, L"Error: Cannot read data from the file, file may be incomplete"},
    {-23, L"Error: Cannot write data to the file, check disk space"},
    {-24, L"Error: Invalid data was found while processing the file"},
    {-99, L"Cancelled: The operation was cancelled by the user"},
};

void plg_ResultLine(int32_t code, wchar_t* dst, int capacity) {
  if (!dst || capacity < 1) return;
  if (code == 1) {
    std::swprintf(dst, size_t(capacity), L"Success: The operation completed successfully");
  } else if (code > 1) {
    std::swprintf(dst, size_t(capacity), L"Success: Operation completed successfully for %i items", int(code));
  } else {
    const wchar_t* line = kUnknown;
    for (const auto& l : kLines) {
      if (l.code == code) line = l.line;
    }
    std::swprintf(dst, size_t(capacity), L"%ls", line);
  }
  dst[capacity - 1] = 0;
}

// Appends src to dst (kPlgMessageChars) as far as it fits.
static void append(wchar_t* dst, const wchar_t* src) {
  size_t n = std::wcslen(dst);
  for (; *src && n < size_t(kPlgMessageChars) - 1; ++src) dst[n++] = *src;
  dst[n] = 0;
}

static const wchar_t* file_part(const wchar_t* path) {
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p; ++p) {
    if (*p == L'\\' || *p == L'/' || *p == L':') name = p + 1;
  }
  return name;
}

int plg_ResultMessage(int32_t code, const wchar_t* module, const wchar_t* hint, wchar_t* dst) {
  if (!dst) return 0;
  plg_ResultLine(code, dst, kPlgMessageChars);
  if (module && std::wcslen(module) > 2) {
    append(dst, L"\n\nReporting Module: ");
    append(dst, file_part(module));
  }
  if (hint && *hint) {
    append(dst, L"\n\nHint: \n");
    append(dst, hint);
  }
  return int(std::wcslen(dst));
}

uint32_t plg_HourOf(uint64_t file_time) { return uint32_t(file_time / 36000000000ull); }

bool plg_TableCurrent(const PlgTable* table, uint32_t hour) {
  return table && table->magic == kPlgTableMagic && table->hour == hour;
}

static const wchar_t* const kBuiltIn[] = {
    L".bmp=fxmod01.dll", L".jpg=fxmod02.dll", L".gif=fxmod03.dll", L".png=fxmod04.dll",  L".tif=fxmod05.dll",
    L".avi=fxmod06.dll", L".j2k=fxmod07.dll", L".jp2=fxmod07.dll", L".webp=fxmod08.dll", L".xcf=fxmod09.dll",
    L".pdn=fxmod10.dll", L".psd=fxmod11.dll", L".psp=fxmod12.dll", L".wdp=fxmod13.dll",  L".hdp=fxmod13.dll",
    L".jxr=fxmod13.dll", L".ico=fxmod14.dll", L".cur=fxmod14.dll",
};

const wchar_t* plg_BuiltInRow(int index) {
  return index >= 0 && index < int(sizeof kBuiltIn / sizeof kBuiltIn[0]) ? kBuiltIn[index] : nullptr;
}

// Copies wide text into a 16-bit field of `room` characters (cut, always terminated), and back.
static void put(uint16_t* field, int room, const wchar_t* text) {
  int i = 0;
  for (; text && text[i] && i < room - 1; ++i) field[i] = uint16_t(text[i]);
  for (; i < room; ++i) field[i] = 0;
}

static void get(wchar_t* text, int room, const uint16_t* field, int field_room) {
  int i = 0;
  for (; i < field_room && field[i] && i < room - 1; ++i) text[i] = wchar_t(field[i]);
  text[i] = 0;
}

static bool same_extension(const uint16_t* field, const wchar_t* extension) {
  int i = 0;
  for (; i < kPlgExtensionChars && field[i] && extension[i]; ++i) {
    if (std::towlower(wint_t(field[i])) != std::towlower(wint_t(extension[i]))) return false;
  }
  return (i == kPlgExtensionChars || !field[i]) && !extension[i];
}

void plg_TableBuild(PlgTable* table, void (*find)(const wchar_t* file, wchar_t* path, void* context), void* context) {
  if (!table) return;
  std::memset(table, 0, sizeof *table);
  for (int row = 0; row < kPlgTableEntries && plg_BuiltInRow(row); ++row) {
    const wchar_t* text = plg_BuiltInRow(row);
    const wchar_t* equals = std::wcschr(text, L'=');
    if (!equals) continue;
    wchar_t extension[64] = L"", file[64] = L"", path[kPlgPathChars] = L"";
    std::wcsncpy(extension, text, size_t(equals - text) < 63 ? size_t(equals - text) : 63);
    std::wcsncpy(file, equals + 1, 63);
    if (find) find(file, path, context);
    path[kPlgPathChars - 1] = 0;
    put(table->entries[row].extension, kPlgExtensionChars, extension);
    put(table->entries[row].path, kPlgPathChars, path);
  }
  table->magic = kPlgTableMagic;
}

int plg_TableLookup(const PlgTable* table, const wchar_t* extension, wchar_t* path) {
  if (path) path[0] = 0;
  if (!table || !extension || !path || table->magic != kPlgTableMagic) return 0;
  for (const PlgTableEntry& e : table->entries) {
    if (!e.extension[0] || !same_extension(e.extension, extension)) continue;
    get(path, kPlgPathChars, e.path, kPlgPathChars);
    return path[0] ? 1 : 0;
  }
  return 0;
}

int plg_TableRemember(PlgTable* table, const wchar_t* extension, const wchar_t* path, uint32_t hour) {
  if (!table || !extension || !path || !extension[0]) return 0;
  // The ".jpg" row is never changed by a save.
  const wchar_t* jpg = L".jpg";
  int k = 0;
  while (jpg[k] && wchar_t(std::towlower(extension[k])) == jpg[k]) ++k;
  if (!jpg[k] && !extension[k]) return 0;
  wchar_t lower[kPlgExtensionChars] = L"";
  int n = 0;
  for (; extension[n] && n < kPlgExtensionChars - 1; ++n) lower[n] = wchar_t(std::towlower(extension[n]));
  lower[n] = 0;
  table->hour = hour;
  bool found = false;
  for (PlgTableEntry& e : table->entries) {
    if (e.extension[0] && same_extension(e.extension, lower)) {
      put(e.path, kPlgPathChars, path);
      found = true;
    }
  }
  if (!found) {
    std::memmove(&table->entries[1], &table->entries[0], sizeof(PlgTableEntry) * (kPlgTableEntries - 1));
    put(table->entries[0].extension, kPlgExtensionChars, lower);
    put(table->entries[0].path, kPlgPathChars, path);
  }
  return 1;
}
