// Small real DNG files for tests: one 16-bit CFA image (TIFF, little-endian), uncompressed or as one
// lossless JPEG stream (as cameras' and converters' DNG files hold it), with a
// chosen 2 x 2 colour pattern, black and white levels, as-shot neutral, a fixed colour matrix and
// the camera metadata (make, model, artist, date-time, exposure time, f-number, ISO, focal length),
// which the raw decoder develops like a camera's file. A file may carry an orientation and an
// uncompressed 8-bit RGB preview in a sub-directory, stored as a camera stores it: in the sensor's
// orientation, like the raw image. Pure code; the caller writes the bytes.
#pragma once

#include <cstdint>
#include <vector>

struct DngRational {
  uint32_t num;
  uint32_t den;
};

struct DngRecipe {
  uint32_t width;  // the decoder refuses images under 22 pixels on a side
  uint32_t height;
  uint8_t cfa[4];  // colours of the 2 x 2 pattern, row by row: 0 red, 1 green, 2 blue
  uint32_t black_level;
  uint32_t white_level;
  DngRational neutral[3];  // as-shot neutral of red, green, blue
  const uint16_t* pixels;  // width x height raw values row by row, or null for a built-in scene
  const char* make;
  const char* model;
  const char* artist;
  const char* date_time;      // "YYYY:MM:DD HH:MM:SS"
  DngRational exposure_time;  // seconds
  DngRational f_number;
  uint16_t iso;
  DngRational focal_length;  // millimetres
  bool lossless_jpeg;        // the image as one lossless JPEG stream (one component, left predictor)
  uint16_t orientation;      // TIFF orientation 1..8 of the photo; 0 writes 1 (as the sensor sees it)
  const uint8_t* preview;    // preview_width x preview_height RGB bytes row by row, or null for none
  uint32_t preview_width;
  uint32_t preview_height;
};

// A recipe with usable values for every field (64 x 48, RGGB, levels 256..16383, a fictional camera).
DngRecipe dng_DefaultRecipe();

// The raw value of the built-in scene at (x, y): smooth colour ramps over the whole range.
uint16_t dng_ScenePixel(const DngRecipe* recipe, uint32_t x, uint32_t y);

// The whole file. 0 for an unusable recipe (no size, a level order that makes no sense, a pattern
// colour outside 0..2, an orientation above 8, a preview without a size, or for lossless JPEG a step
// between neighbours of 32768 or more).
int dng_Build(const DngRecipe* recipe, std::vector<uint8_t>* out);
