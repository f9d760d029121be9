// The suite configuration record, read from suite_config.bin in the data folder. The suite's settings
// tool writes the file; the programs only read it. The record is process-wide: suite_ReadConfig
// refreshes it (from a copy at most 2 seconds old) and suite_Config gives it to the callers.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kSuiteConfigTag = 0x00010005;
constexpr uint32_t kSuiteConfigSize = 272;

#pragma pack(push, 1)
struct SuiteConfig {
  uint32_t tag;              // kSuiteConfigTag
  uint32_t size;             // kSuiteConfigSize
  uint8_t thoroughCompress;  // TS5 writer: thorough compression
  uint8_t wheelScrolls;      // mouse wheel scrolls instead of zooming
  uint8_t otherOptions[6];   // the settings tool's own
  wchar_t tempFolder[64];    // UTF-16, up to 63 characters, zero-terminated
  uint8_t moreOptions[128];  // the settings tool's own
};
#pragma pack(pop)

static_assert(sizeof(wchar_t) == 2, "UTF-16 wide characters");
static_assert(offsetof(SuiteConfig, size) == 4);
static_assert(offsetof(SuiteConfig, thoroughCompress) == 8);
static_assert(offsetof(SuiteConfig, wheelScrolls) == 9);
static_assert(offsetof(SuiteConfig, otherOptions) == 10);
static_assert(offsetof(SuiteConfig, tempFolder) == 16);
static_assert(offsetof(SuiteConfig, moreOptions) == 144);
static_assert(sizeof(SuiteConfig) == kSuiteConfigSize);

// Refreshes the live record: 1 when it holds a good copy, 0 when the file is missing or malformed
// (the live record is then all zero). Call before each use of a field.
int suite_ReadConfig();

// The live record as the last suite_ReadConfig left it.
const SuiteConfig* suite_Config();

// Drops the cached copy so that the next suite_ReadConfig reads the file again.
void suite_ForgetConfig();
