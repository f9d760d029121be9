// The develop settings: the one record that steers raw development. It lives in memory only; every
// run starts from the defaults (devset_Reset at start-up and from the camera setup window's Reset).
// Pure code: no system calls.
#pragma once

#include <cstdint>

constexpr int kDevsetPathChars = 260;

// White-balance modes of DevelopSettings::white_balance.
enum : int32_t {
  kWbNone = 0,
  kWbCamera = 1,
  kWbAverageImage = 2,
  kWbAverageBox = 3,
  kWbCustom = 4,
};

struct DevelopSettings {
  int32_t white_balance;        // kWb*
  float custom_multipliers[4];  // used with kWbCustom, in box order
  int32_t grey_box[4];          // x, y, width, height; used with kWbAverageBox
  int32_t highlight_mode;       // 0..9 as chosen; only 1, 2 and 3 reach the decoder
  int32_t quality;              // 0 bilinear, 1 VNG, 2 PPG, 3 AHD
  int32_t four_color_rgb;
  int32_t no_auto_bright;
  int32_t no_stretch_rotate;
  int32_t use_embedded_matrix;  // stored and shown; not handed to the decoder
  int32_t auto_thresholds;
  int32_t saturation;  // used when auto_thresholds is 0
  int32_t denoise;     // used when auto_thresholds is 0
  uint8_t median_filter;
  int32_t median_passes;  // used when median_filter is 1
  uint8_t correct_aberration;
  double aberration_red;   // scale factor of the red channel
  double aberration_blue;  // scale factor of the blue channel
  uint8_t srgb_gamma;      // 1: fixed curve (power 2.2222, toe 4.5)
  double gamma_power;
  double gamma_toe;
  wchar_t dead_pixel_file[kDevsetPathChars];
  wchar_t dark_frame_file[kDevsetPathChars];
};

// The process-wide develop settings.
DevelopSettings* devset_Settings();

// Zeroes the process-wide record and stores the defaults. Returns 1.
int devset_Reset();

// The same on any record (the defaults as a value for comparisons and tests).
void devset_Defaults(DevelopSettings* settings);
