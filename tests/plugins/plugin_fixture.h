// The fixture of the shipped plug-ins' tests: a scratch plugins folder holding copies of the built
// DLLs, the host started on it with a scratch data folder (so settings land there), and one layer
// whose pixels and mark-up each test sets. Saves go through plg_SaveImage as Negora's do.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "negora/output/plugin_host.h"
#include "negora/output/save_request.h"
#include "negora/output/ts5_layer.h"
#include "negora/plugins/kit/kitset.h"
#include "tests/support/testkit.h"

namespace plgfix {

// A picture as the host holds it: rows of 0xTTRRGGBB (T = transparency, 0 = opaque), no padding.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// A smooth picture (gradients and a soft disc) with the transparency byte t everywhere.
Picture Smooth(int width, int height, uint8_t t = 0);
// Every channel value different from its neighbours', for exact round trips.
Picture Busy(int width, int height);

std::string Narrow(const std::wstring& text);

class ShippedPlugin : public ::testing::Test {
 protected:
  testkit::ScratchFolder scratch{L"fmt"};
  std::wstring plugins = scratch.Folder(L"Plugins");
  std::wstring data = scratch.Folder(L"data");
  std::wstring out = scratch.Folder(L"out");
  LayerEntry layer = {};
  SaveRequest request = {};
  std::string meta;  // the layer's metadata block

  void SetUp() override;
  void TearDown() override;

  // Copies the shipped DLL (L"fxmod01") into the scratch plugins folder.
  void Install(const wchar_t* name);
  // Makes the layer a copy of picture (a 0 x 0 picture leaves the layer without pixels).
  void SetPicture(const Picture& picture);
  // Gives the layer a metadata block with the mark-up text.
  void SetMarkup(const std::string& markup);
  // Saves the layer to path through the host: the plug-in's result, or 0 with request.message.
  int Save(const std::wstring& path);
  std::wstring Message() const { return request.message; }
  // The settings record stored under name in the scratch data folder (raw bytes).
  void StoreSettings(const wchar_t* name, const void* bytes, size_t size);
  std::wstring SettingsFile(const wchar_t* name) const;
};

}  // namespace plgfix
