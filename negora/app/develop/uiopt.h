// The UI options (tool-window transparency and the animation switch) and settings.bin, the only
// settings Negora itself keeps on disk: 10 bytes in the user data folder, read once at start-up and
// written once at shutdown.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kUiOptionsTag = 0x00020002;
constexpr uint32_t kUiOptionsSize = 10;
constexpr uint8_t kTransparencyHigh = 3;  // the highest transparency level, and the default

#pragma pack(push, 1)
struct UiOptions {
  uint32_t tag;                // kUiOptionsTag in the file
  uint32_t size;               // kUiOptionsSize in the file
  uint8_t transparency_level;  // 0 Off, 1 Low, 2 Medium, 3 High
  uint8_t animation_off;       // 1: zoom and scroll changes jump
};
#pragma pack(pop)
static_assert(sizeof(UiOptions) == 10);
static_assert(offsetof(UiOptions, size) == 4);
static_assert(offsetof(UiOptions, transparency_level) == 8);
static_assert(offsetof(UiOptions, animation_off) == 9);

// The process-wide options.
UiOptions* uiopt_Options();

// Resets the options to their defaults (level 3, animations on), then takes settings.bin whole when
// it has the tag, the size word 10 and all 10 bytes; a transparency level above 3 becomes 3. 1 when
// the file was accepted.
int uiopt_Load();
// Writes settings.bin (creating missing folders) and opens it up to all users. On failure shows the
// settings error box and returns 0.
int uiopt_Save();

// Negora's folder inside the suite's data folder, which holds settings.bin. Set at start-up; until
// then derived from the data folder. The text lives as long as the process.
void app_SetUserDataFolder(const wchar_t* folder);
const wchar_t* app_UserDataFolder();
