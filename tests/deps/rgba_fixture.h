// The small picture the format-library tests write and read back: 3 x 2 RGBA pixels, three opaque
// primaries, a half-transparent pixel, a fully transparent pixel whose colour must come back as
// written (the plug-ins save layers whose hidden colour matters) and a nearly opaque near-black one.
#pragma once

#include <cstdint>

inline constexpr int kFixtureWidth = 3;
inline constexpr int kFixtureHeight = 2;
inline constexpr uint8_t kFixtureRgba[kFixtureWidth * kFixtureHeight * 4] = {
    0xff, 0x00, 0x00, 0xff, 0x00, 0xc8, 0x00, 0xff, 0x00, 0x00, 0x96, 0xff,  // red, green, blue
    0x12, 0x34, 0x56, 0x80, 0xfe, 0xdc, 0xba, 0x00, 0x01, 0x02, 0x03, 0xfe,  // half, clear, near-black
};
