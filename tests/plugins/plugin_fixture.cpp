#include "tests/plugins/plugin_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "negora/output/hostsvc/pistore.h"
#include "negora/output/hostsvc/pisvc.h"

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

static std::string le16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
static std::string le32(uint32_t v) { return le16(uint16_t(v)) + le16(uint16_t(v >> 16)); }

IfdEntry Ascii(uint16_t tag, const std::string& text) { return {tag, 2, uint32_t(text.size() + 1), text + '\0'}; }
IfdEntry Short(uint16_t tag, uint16_t value) { return {tag, 3, 1, le16(value)}; }
IfdEntry Rational(uint16_t tag, uint32_t num, uint32_t den) { return {tag, 5, 1, le32(num) + le32(den)}; }

// Appends a directory to block: its entries, a zero next-IFD link, then the values that do not fit
// an entry.
static void put_directory(std::string* block, const std::vector<IfdEntry>& entries) {
  const uint32_t dir = uint32_t(block->size());
  uint32_t data = dir + 2 + uint32_t(entries.size()) * 12 + 4;
  std::string head = le16(uint16_t(entries.size()));
  std::string values;
  for (const IfdEntry& e : entries) {
    head += le16(e.tag) + le16(e.type) + le32(e.count);
    if (e.data.size() <= 4) {
      head += e.data + std::string(4 - e.data.size(), '\0');
    } else {
      head += le32(data + uint32_t(values.size()));
      values += e.data;
      if (values.size() % 2) values.push_back('\0');
    }
  }
  *block += head + le32(0) + values;
}

std::string TiffBlock(const std::vector<IfdEntry>& ifd0, const std::vector<IfdEntry>& exif) {
  std::string block = std::string("II*\0", 4) + le32(8);
  std::vector<IfdEntry> first = ifd0;
  if (!exif.empty()) first.push_back({0x8769, 4, 1, le32(0)});
  put_directory(&block, first);
  if (!exif.empty()) {
    // The ExifIFD entry is the last of IFD0: its value lies at 8 + 2 + (n - 1) * 12 + 8.
    const size_t at = 8 + 2 + (first.size() - 1) * 12 + 8;
    block.replace(at, 4, le32(uint32_t(block.size())));
    put_directory(&block, exif);
  }
  return block;
}

std::string CameraBlock() {
  return TiffBlock({Ascii(0x010F, "Nobody"), Ascii(0x0110, "Box 1"), Short(0x0112, 1),
                    Ascii(0x0132, "2024:05:06 07:08:09"), Ascii(0x013B, "A. Person")},
                   {Rational(0x829A, 1, 250),
                    Rational(0x829D, 56, 10),
                    Short(0x8827, 400),
                    {0x9000, 7, 4, "0231"},
                    Ascii(0x9003, "2024:05:06 07:08:09"),
                    Ascii(0x9004, "2024:05:06 07:08:09"),
                    Rational(0x920A, 50, 1),
                    Short(0xA001, 1)});
}

std::string HexMarkup(const std::string& block) {
  static const char kDigits[] = "0123456789abcdef";
  std::string markup = "exif.hex=";
  for (char c : block) {
    markup.push_back(kDigits[uint8_t(c) >> 4]);
    markup.push_back(kDigits[uint8_t(c) & 15]);
  }
  return markup + ";";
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

namespace plgfix {

void ShippedPlugin::ExpectSharedFailures(const wchar_t* module, const wchar_t* extension) {
  const std::wstring dll = std::wstring(module) + L".dll";
  const std::wstring name = std::wstring(L"photo") + extension;
  SetPicture(Smooth(8, 8));
  const std::wstring missing = out + L"\\gone\\" + name;
  EXPECT_EQ(Save(missing), 0);
  EXPECT_EQ(Message().rfind(L"Error: Cannot open the file for writing, please check access\n\nReporting Module: " +
                                dll + L"\n\nHint: \nCannot create " + name + L": ",
                            0),
            0u)
      << Narrow(Message());
  EXPECT_FALSE(testkit::Exists(missing));

  const std::wstring target = scratch.File(L"out\\kept" + std::wstring(extension), "the old picture");
  SetPicture(Picture{});
  EXPECT_EQ(Save(target), 0);
  EXPECT_EQ(Message(), L"Error: The image does not meet this plug-in's requirements\n\nReporting Module: " + dll);

  SetPicture(Smooth(8, 8));
  HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Save(target), 0);
  CloseHandle(held);
  EXPECT_NE(Message().find(L"Reporting Module: " + dll), std::wstring::npos) << Narrow(Message());
  EXPECT_EQ(testkit::ReadFile(target).value_or(""), "the old picture");
  EXPECT_EQ(testkit::ListTree(out), std::vector<std::wstring>{L"kept" + std::wstring(extension)});
}

void ShippedPlugin::ExpectTemporaryFileHandling(const wchar_t* extension) {
  const std::wstring name = std::wstring(L"a") + extension;
  // A folder whose path leaves room for the target's name and no more: "~fx" and 8 digits do not fit
  // the usual way.
  const size_t deep_chars = MAX_PATH - 1 - 1 - name.size();
  std::wstring deep = out;
  while (deep.size() < deep_chars) {
    const size_t left = deep_chars - deep.size();
    deep += L"\\" + std::wstring(left <= 61 ? left - 1 : 50, L'd');
  }
  ASSERT_TRUE(testkit::MakeFolders(deep));
  const std::wstring target = deep + L"\\" + name;
  ASSERT_EQ(target.size(), size_t(MAX_PATH - 1));
  SetPicture(Smooth(16, 16));
  EXPECT_EQ(Save(target), 1) << Narrow(Message());
  EXPECT_EQ(testkit::ListTree(deep, false), std::vector<std::wstring>{name});
  testkit::RemoveTree(deep.substr(0, deep.find(L'\\', out.size() + 1)));

  // Pixels the plug-in cannot read: it faults after its temporary file is made.
  void* no_access = VirtualAlloc(nullptr, 64 * 64 * 4, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
  ASSERT_NE(no_access, nullptr);
  SetPicture(Picture{});
  ASSERT_TRUE(surface_virtualize(&layer.surface, 64, 64, 64, static_cast<uint32_t*>(no_access)));
  EXPECT_EQ(Save(out + L"\\" + name), 0);
  EXPECT_TRUE(testkit::ListTree(out).empty())
      << Narrow(testkit::ListTree(out).empty() ? L"" : testkit::ListTree(out)[0]);
  const std::wstring kept = scratch.File(L"out\\kept" + std::wstring(extension), "the old picture");
  EXPECT_EQ(Save(kept), 0);
  EXPECT_EQ(testkit::ListTree(out), std::vector<std::wstring>{L"kept" + std::wstring(extension)});
  EXPECT_EQ(testkit::ReadFile(kept).value_or(""), "the old picture");
  surface_destroy(&layer.surface);
  layer.surface = {};
  VirtualFree(no_access, 0, MEM_RELEASE);
  DeleteFileW(kept.c_str());
}

}  // namespace plgfix
