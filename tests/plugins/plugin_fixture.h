// The fixture of the shipped plug-ins' tests: a scratch plugins folder holding copies of the built
// DLLs, the host started on it with a scratch data folder (so settings land there), and one layer
// whose pixels and mark-up each test sets. Saves go through plg_SaveImage as Negora's do.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "negora/output/plghost/plugin_host.h"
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

// One entry of a TIFF directory for TiffBlock: data holds the count values, little-endian.
struct IfdEntry {
  uint16_t tag;
  uint16_t type;  // 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL, 7 UNDEFINED
  uint32_t count;
  std::string data;
};
IfdEntry Ascii(uint16_t tag, const std::string& text);
IfdEntry Short(uint16_t tag, uint16_t value);
IfdEntry Rational(uint16_t tag, uint32_t num, uint32_t den);
// A little-endian TIFF structure (no "Exif\0\0" prefix): IFD0 with the entries of ifd0 and, when
// exif is not empty, an ExifIFD pointer to a second directory with those.
std::string TiffBlock(const std::vector<IfdEntry>& ifd0, const std::vector<IfdEntry>& exif);
// A camera's block: IFD0 with Make "Nobody", Model "Box 1", Orientation 1, DateTime
// "2024:05:06 07:08:09", Artist "A. Person"; the Exif directory with ExposureTime 1/250, FNumber
// 56/10, ISO 400, ExifVersion "0231", DateTimeOriginal and DateTimeDigitized "2024:05:06 07:08:09",
// FocalLength 50/1, ColorSpace 1.
std::string CameraBlock();
// The mark-up that makes the stand-in core hand out "Exif\0\0" followed by block.
std::string HexMarkup(const std::string& block);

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
  // The failures every plug-in shares, for the installed plug-in module (L"fxmod04") saving files
  // with extension (L".png"): a target folder that does not exist (the host's message names the
  // module and the file; nothing is written), a layer without pixels (the image is refused), and a
  // target that cannot be replaced (it keeps its old bytes, no temporary file is left).
  void ExpectSharedFailures(const wchar_t* module, const wchar_t* extension);
  // The temporary file every plug-in writes through, for files with extension: a folder so deep that
  // only a short temporary name fits (the save succeeds and leaves the file alone), and a plug-in
  // that faults while it writes (its temporary file is closed and removed, an old target kept).
  void ExpectTemporaryFileHandling(const wchar_t* extension);
};

}  // namespace plgfix
