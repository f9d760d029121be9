// Flattening layers for writers that take one flat image: order of the two rounds, skipped layers,
// positions and transparency, and bad input.
#include <gtest/gtest.h>

#include <random>

#include "negora/output/save/save_internal.h"
#include "tests/engine/engine_fixture.h"

namespace {

constexpr uint32_t kA = 0x00102030, kB = 0x00A0B0C0, kC = 0x00405060;
constexpr uint32_t kBlank = 0xFF000000;

LayerEntry layerOf(TestSurface& s, int32_t x, int32_t y, uint16_t options) {
  LayerEntry e = {};
  e.x = x;
  e.y = y;
  e.surface = s.s;
  e.options = options;
  return e;
}

uint32_t pixelAt(Surface* s, int32_t x, int32_t y) {
  uint32_t* p = surface_lock(s);
  const uint32_t v = p[size_t(y) * s->pitch + x];
  surface_unlock(s);
  return v;
}

TEST(SaveFlatten, OneLayerIsAnExactCopyAndSetsTheCanvas) {
  std::mt19937 rng(7);
  TestSurface base(37, 21);
  base.FillRandom(rng);
  LayerEntry layer = layerOf(base, 5, 9, 0);  // the first layer lands at (0, 0) whatever its position
  SaveRequest request = {};
  Surface flat = {};
  ASSERT_EQ(1, save_Flatten(&layer, 1, &request, &flat));
  EXPECT_EQ(request.canvas_width, 37);
  EXPECT_EQ(request.canvas_height, 21);
  ASSERT_EQ(flat.width, 37);
  ASSERT_EQ(flat.height, 21);
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 37; ++x) ASSERT_EQ(pixelAt(&flat, x, y), base.Get(x, y)) << x << "," << y;
  surface_destroy(&flat);
}

TEST(SaveFlatten, FloatingLayersComeLastAndSkippedLayersStayOut) {
  struct Row {
    const char* name;
    uint16_t options_c;  // options of the 4 x 4 layer C at (0, 0)
    uint8_t include_excluded;
    uint32_t at_3_3;  // covered by C only
  } rows[] = {
      {"plain", 0, 0, kC},
      {"hidden", LAYER_OPTION_HIDDEN, 0, kA},
      {"hidden, excluded included", LAYER_OPTION_HIDDEN, 1, kA},
      {"excluded", LAYER_OPTION_EXCLUDED, 0, kA},
      {"excluded but included", LAYER_OPTION_EXCLUDED, 1, kC},
      {"locked is drawn", LAYER_OPTION_LOCKED, 0, kC},
  };
  TestSurface a(8, 8, kA), b(2, 2, kB), c(4, 4, kC);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // B floats and comes before C in the array, yet is drawn after it.
    LayerEntry layers[3] = {layerOf(a, 0, 0, 0), layerOf(b, 1, 1, LAYER_OPTION_FLOATING),
                            layerOf(c, 0, 0, row.options_c)};
    SaveRequest request = {};
    request.include_excluded = row.include_excluded;
    Surface flat = {};
    ASSERT_EQ(1, save_Flatten(layers, 3, &request, &flat));
    EXPECT_EQ(pixelAt(&flat, 1, 1), kB);
    EXPECT_EQ(pixelAt(&flat, 2, 2), kB);
    EXPECT_EQ(pixelAt(&flat, 3, 3), row.at_3_3);
    EXPECT_EQ(pixelAt(&flat, 6, 6), kA);
    surface_destroy(&flat);
  }
}

TEST(SaveFlatten, LayersKeepTheirPlaceAndTransparencyAndAHiddenBaseLeavesItBlank) {
  TestSurface a(6, 6, kA), c(3, 3, kC);
  LayerEntry layers[2] = {layerOf(a, 0, 0, LAYER_OPTION_HIDDEN), layerOf(c, 4, -1, 0)};
  SaveRequest request = {};
  Surface flat = {};
  ASSERT_EQ(1, save_Flatten(layers, 2, &request, &flat));
  EXPECT_EQ(pixelAt(&flat, 0, 0), kBlank);
  EXPECT_EQ(pixelAt(&flat, 4, 0), kC);
  EXPECT_EQ(pixelAt(&flat, 5, 1), kC);
  EXPECT_EQ(pixelAt(&flat, 3, 1), kBlank);
  EXPECT_EQ(pixelAt(&flat, 4, 2), kBlank);
  surface_destroy(&flat);

  // A layer of transparency 255 draws nothing.
  layers[0].options = 0;
  layers[1].transparency = 255;
  ASSERT_EQ(1, save_Flatten(layers, 2, &request, &flat));
  EXPECT_EQ(pixelAt(&flat, 4, 0), kA);
  surface_destroy(&flat);
}

TEST(SaveFlatten, BadInputFailsAndLeavesNoSurface) {
  TestSurface a(4, 4, kA);
  LayerEntry good = layerOf(a, 0, 0, 0);
  LayerEntry empty = {};
  SaveRequest request = {};
  Surface flat = {};
  EXPECT_EQ(0, save_Flatten(nullptr, 1, &request, &flat));
  EXPECT_EQ(0, save_Flatten(&good, 0, &request, &flat));
  EXPECT_EQ(0, save_Flatten(&good, 1, nullptr, &flat));
  EXPECT_EQ(0, save_Flatten(&empty, 1, &request, &flat));
  EXPECT_EQ(flat.kind, 0);
  EXPECT_EQ(request.canvas_width, 0);
}

}  // namespace
