// The temporary half of the plug-in state store and the name rules of the permanent half: pure code
// (no Windows calls), so it also runs natively under the sanitizers. Each of the 1024 slots owns a
// heap block of exactly its entry's size; a slot without a block is empty.
#include "negora/output/hostsvc/pistore.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cwchar>

constexpr int kPermNameMaxChars = 200;

// One slot. The clock stamp is what the store keeps; the sequence number only orders uses that
// fall on the same millisecond.
struct TempEntry {
  wchar_t name[kPiTempNameChars + 1];
  int32_t size;
  uint32_t last_use;  // clock stamp in milliseconds
  uint64_t sequence;
  uint8_t* data;  // owned; null for an empty slot
};

static TempEntry g_slots[kPiTempSlots];
static uint64_t g_sequence;
static TickClock g_clock;

static uint32_t steady_ms() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

static void touch(TempEntry* entry) {
  entry->last_use = g_clock ? g_clock() : steady_ms();
  entry->sequence = ++g_sequence;
}

// Whether the name fits a slot: at most 31 characters before its NUL. Longer names are refused
// rather than cut, so that two long names never share an entry.
static bool fits_slot(const wchar_t* name) { return wcsnlen(name, kPiTempNameChars + 1) <= kPiTempNameChars; }

static TempEntry* find_entry(const wchar_t* name) {
  for (TempEntry& entry : g_slots) {
    if (entry.data && wcscmp(entry.name, name) == 0) return &entry;
  }
  return nullptr;
}

// The slot a new name goes to: the first empty one, else the one used longest ago. Ages are taken
// as differences from now, so a clock that wrapped around still orders them.
static TempEntry* free_or_oldest() {
  const uint32_t now = g_clock ? g_clock() : steady_ms();
  TempEntry* oldest = nullptr;
  for (TempEntry& entry : g_slots) {
    if (!entry.data) return &entry;
    if (!oldest) {
      oldest = &entry;
      continue;
    }
    const uint32_t age = now - entry.last_use;
    const uint32_t oldest_age = now - oldest->last_use;
    if (age > oldest_age || (age == oldest_age && entry.sequence < oldest->sequence)) oldest = &entry;
  }
  return oldest;
}

static void empty_slot(TempEntry* entry) {
  free(entry->data);
  memset(entry, 0, sizeof *entry);
}

static bool is_superscript_digit(wchar_t c) { return c == 0x00B9 || c == 0x00B2 || c == 0x00B3; }

static bool equals_ascii_nocase(const wchar_t* s, size_t len, const char* word) {
  if (strlen(word) != len) return false;
  for (size_t i = 0; i < len; ++i) {
    wchar_t c = s[i];
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    if (c != static_cast<wchar_t>(word[i])) return false;
  }
  return true;
}

// Windows opens a device instead of a file for these names, with any extension and with blanks
// before the extension ("nul .bin" is the null device too).
static bool is_device_name(const wchar_t* name) {
  size_t stem = 0;
  while (name[stem] && name[stem] != L'.') ++stem;
  while (stem > 0 && name[stem - 1] == L' ') --stem;
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
  for (const char* device : kDevices) {
    if (equals_ascii_nocase(name, stem, device)) return true;
  }
  if (stem == 4 && (equals_ascii_nocase(name, 3, "COM") || equals_ascii_nocase(name, 3, "LPT"))) {
    const wchar_t digit = name[3];
    return (digit >= L'0' && digit <= L'9') || is_superscript_digit(digit);
  }
  return false;
}

int32_t pistore_TempRead(const wchar_t* name, void* data, int32_t size) {
  if (!name || !data || size < 1 || !fits_slot(name)) return 0;
  TempEntry* entry = find_entry(name);
  if (!entry) return 0;
  const int32_t count = size < entry->size ? size : entry->size;
  memcpy(data, entry->data, static_cast<size_t>(count));
  touch(entry);
  return count;
}

int32_t pistore_TempWrite(const wchar_t* name, void* data, int32_t size) {
  if (!name || !data || !fits_slot(name)) return 0;
  TempEntry* entry = find_entry(name);
  if (size <= 0) {
    if (!entry) return 0;
    empty_slot(entry);
    return 1;
  }
  const int32_t count = size < kPiTempMaxBytes ? size : kPiTempMaxBytes;
  // The new block is made before anything is given up, so a failure leaves the store as it was.
  uint8_t* block = static_cast<uint8_t*>(malloc(static_cast<size_t>(count)));
  if (!block) return 0;
  memcpy(block, data, static_cast<size_t>(count));
  if (!entry) {
    entry = free_or_oldest();
    empty_slot(entry);
    wcscpy(entry->name, name);
  } else {
    free(entry->data);
  }
  entry->data = block;
  entry->size = count;
  touch(entry);
  return count;
}

int32_t pistore_TempSize(const wchar_t* name) {
  if (!name || !fits_slot(name)) return 0;
  const TempEntry* entry = find_entry(name);
  return entry ? entry->size : 0;
}

void pistore_TempClear() {
  for (TempEntry& entry : g_slots) empty_slot(&entry);
  g_sequence = 0;
}

void pistore_SetClock(TickClock clock) { g_clock = clock; }

bool pistore_IsPermName(const wchar_t* name) {
  if (!name) return false;
  const size_t len = wcsnlen(name, kPermNameMaxChars + 1);
  if (len == 0 || len > kPermNameMaxChars) return false;
  for (size_t i = 0; i < len; ++i) {
    const wchar_t c = name[i];
    if (c < 32 || wcschr(L"\\/:*?\"<>|", c)) return false;
  }
  // Windows drops trailing dots and blanks from a path component, so such a name does not reliably
  // name a file of its own ("." and ".." name folders).
  if (name[len - 1] == L'.' || name[len - 1] == L' ') return false;
  return !is_device_name(name);
}
