#include "tests/plugins/plugin_fixture.h"

#include <cmath>
#include <cstring>

#include "negora/output/pistore.h"
#include "negora/output/pisvc.h"

namespace plgfix {

Picture Smooth(int width, int height, uint8_t t) {
  Picture p{width, height, std::vector<uint32_t>(size_t(width) * size_t(height))};
  const double cx = width * 0.6, cy = height * 0.4, radius = std::min(width, height) * 0.35;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double d = std::hypot(x - cx, y - cy) / radius;
      const double disc = d < 1 ? 0.5 + 0.5 * std::cos(d * 3.14159265) : 0;
      const uint32_t r = uint32_t(40 + 160.0 * x / width + 40 * disc);
      const uint32_t g = uint32_t(60 + 120.0 * y / height + 30 * disc);
      const uint32_t b = uint32_t(180 - 100.0 * (x + y) / (width + height) + 50 * disc);
      p.pixels[size_t(y) * width + x] = uint32_t(t) << 24 | r << 16 | g << 8 | b;
    }
  }
  return p;
}

Picture Busy(int width, int height) {
  Picture p{width, height, std::vector<uint32_t>(size_t(width) * size_t(height))};
  uint32_t seed = 12345;
  for (uint32_t& px : p.pixels) {
    seed = seed * 1103515245u + 12345u;
    px = (seed >> 8) & 0x00FFFFFFu;
  }
  return p;
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 128 ? char(c) : '?';
  return out;
}

void ShippedPlugin::SetUp() {
  pistore_SetPermFolder((data + L"\\Plugins").c_str());
  plg_SetTestFolders(plugins.c_str(), data.c_str());
  plg_Startup();
  request.quiet = 1;
}

void ShippedPlugin::TearDown() {
  plg_Shutdown();
  plg_SetTestFolders(nullptr, nullptr);
  pistore_SetPermFolder(nullptr);
  pisvc_SetCoreFolder(nullptr);
  if (layer.surface.kind != kSurfaceEmpty) surface_destroy(&layer.surface);
}

void ShippedPlugin::Install(const wchar_t* name) {
  const std::wstring source = std::wstring(SHIPPED_PLUGIN_DIR) + L"\\" + name + L".dll";
  const std::wstring target = plugins + L"\\" + name + L".dll";
  ASSERT_TRUE(CopyFileW(source.c_str(), target.c_str(), FALSE)) << Narrow(source);
}

void ShippedPlugin::SetPicture(const Picture& picture) {
  if (layer.surface.kind != kSurfaceEmpty) surface_destroy(&layer.surface);
  layer.surface = {};
  if (picture.width == 0 || picture.height == 0) return;
  ASSERT_EQ(surface_create(&layer.surface, picture.width, picture.height, kCreateExact), kCreated);
  uint32_t* pixels = surface_lock(&layer.surface);
  ASSERT_NE(pixels, nullptr);
  for (int y = 0; y < picture.height; ++y)
    std::memcpy(pixels + size_t(y) * layer.surface.pitch, &picture.pixels[size_t(y) * picture.width],
                size_t(picture.width) * 4);
  surface_unlock(&layer.surface);
}

static void put32(std::string* s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s->push_back(char(v >> (8 * i)));
}

void ShippedPlugin::SetMarkup(const std::string& markup) {
  // A metadata block: the "META" header (tag, version, unused, size of what follows), then one
  // "MARK" entry (tag, data size, the text with its NUL).
  std::string entry = "MARK";
  put32(&entry, uint32_t(markup.size() + 1));
  entry += markup;
  entry.push_back(0);
  meta = "META";
  put32(&meta, 0);
  put32(&meta, 0);
  put32(&meta, uint32_t(entry.size()));
  meta += entry;
  layer.meta_data = meta.data();
  layer.meta_size = int32_t(meta.size());
}

int ShippedPlugin::Save(const std::wstring& path) {
  request = {};
  request.quiet = 1;
  return plg_SaveImage(&layer, &request, path.c_str());
}

void ShippedPlugin::StoreSettings(const wchar_t* name, const void* bytes, size_t size) {
  std::string copy(static_cast<const char*>(bytes), size);
  ASSERT_EQ(pistore_PermWrite(name, copy.data(), int32_t(size)), int32_t(size));
}

std::wstring ShippedPlugin::SettingsFile(const wchar_t* name) const { return data + L"\\Plugins\\" + name + L".bin"; }

}  // namespace plgfix
