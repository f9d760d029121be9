// Small helpers for the engine tests: Surfaces filled with known pixels, and reading them back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "negora/engine/surface.h"

// A DIB-backed Surface that destroys itself.
struct TestSurface {
  Surface s = {};
  TestSurface(int32_t w, int32_t h, uint32_t fill = 0) {
    EXPECT_EQ(1, surface_create(&s, w, h, kCreateExact));
    Fill(fill);
  }
  ~TestSurface() { surface_destroy(&s); }
  TestSurface(const TestSurface&) = delete;
  TestSurface& operator=(const TestSurface&) = delete;

  void Fill(uint32_t value) {
    uint32_t* p = surface_lock(&s);
    for (int32_t y = 0; y < s.height; ++y)
      for (int32_t x = 0; x < s.width; ++x) p[size_t(y) * s.pitch + x] = value;
    surface_unlock(&s);
  }
  void FillRandom(std::mt19937& rng) {
    uint32_t* p = surface_lock(&s);
    for (int32_t y = 0; y < s.height; ++y)
      for (int32_t x = 0; x < s.width; ++x) p[size_t(y) * s.pitch + x] = RandomPixel(rng);
    surface_unlock(&s);
  }
  // Pixels with the transparency byte biased to the interesting values 0, 255 and in between.
  static uint32_t RandomPixel(std::mt19937& rng) {
    uint32_t p = rng();
    switch (rng() % 4) {
      case 0:
        return p & 0x00FFFFFFu;
      case 1:
        return p | 0xFF000000u;
      default:
        return p;
    }
  }
  uint32_t& At(int32_t x, int32_t y) { return s.pixels[size_t(y) * s.pitch + x]; }
  void Set(int32_t x, int32_t y, uint32_t v) {
    surface_lock(&s);
    At(x, y) = v;
    surface_unlock(&s);
  }
  uint32_t Get(int32_t x, int32_t y) {
    surface_lock(&s);
    const uint32_t v = At(x, y);
    surface_unlock(&s);
    return v;
  }
  std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> out;
    surface_lock(&s);
    for (int32_t y = 0; y < s.height; ++y)
      for (int32_t x = 0; x < s.width; ++x) out.push_back(At(x, y));
    surface_unlock(&s);
    return out;
  }
  void Load(const std::vector<uint32_t>& v) {
    surface_lock(&s);
    for (int32_t y = 0; y < s.height; ++y)
      for (int32_t x = 0; x < s.width; ++x) At(x, y) = v[size_t(y) * s.width + x];
    surface_unlock(&s);
  }
};
