// ts5_Write as the save pipeline calls it on Windows: the thorough compression flag comes from the
// suite configuration file, and a DIB-backed Surface is written like wrapped memory.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "negora/engine/surface.h"
#include "negora/output/ts5/ts5_write.h"
#include "shared/folder.h"
#include "shared/path.h"
#include "shared/suite_config.h"
#include "tests/support/testkit.h"
#include "tools/ts5/ts5_reader.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes readFile(const std::wstring& path) {
  const std::string bytes = testkit::ReadFile(path).value_or("");
  return Bytes(bytes.begin(), bytes.end());
}

class Ts5WriteConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_Data(configPath_));
    path_CreateFolders(configPath_);
    ASSERT_TRUE(path_Join(configPath_, L"suite_config.bin"));
    // Keep a configuration that was there before the test.
    had_ = !readFile(configPath_).empty();
    if (had_) saved_ = readFile(configPath_);
    out_ = scratch_.Path(L"ts5_config_test.ts5");
  }
  void TearDown() override {
    if (had_) {
      writeConfig(saved_);
    } else {
      DeleteFileW(configPath_);
    }
    suite_ForgetConfig();
  }
  void writeConfig(const Bytes& bytes) {
    ASSERT_TRUE(testkit::WriteFile(configPath_, std::string(bytes.begin(), bytes.end())));
    suite_ForgetConfig();
  }
  void setThorough(int flag) {
    SuiteConfig config{};
    config.tag = kSuiteConfigTag;
    config.size = kSuiteConfigSize;
    config.thoroughCompress = uint8_t(flag);
    Bytes bytes(sizeof config);
    memcpy(bytes.data(), &config, sizeof config);
    writeConfig(bytes);
  }
  // The first codec of the first block for a 3 x 3 black picture: a 9-byte grey stream is stored
  // as it is in quick mode and coded as a byte run with thorough compression.
  int firstCodec() {
    std::vector<uint32_t> px(9, 0);
    LayerEntry entry{};
    surface_virtualize(&entry.surface, 3, 3, 3, px.data());
    SaveRequest request{};
    EXPECT_EQ(ts5_Write(&entry, &request, out_.c_str()), 1);
    const Bytes file = readFile(out_);
    const size_t block = 16 + 62 + 96;
    EXPECT_GT(file.size(), block + 28);
    if (file.size() < block + 28) return -1;
    EXPECT_EQ(file[block], 2);
    return file[block + 12];
  }

  testkit::ScratchFolder scratch_{L"ts5_write"};
  wchar_t configPath_[MAX_PATH] = {};
  std::wstring out_;
  bool had_ = false;
  Bytes saved_;
};

TEST_F(Ts5WriteConfig, ThoroughFlagComesFromTheSuiteConfiguration) {
  setThorough(1);
  EXPECT_EQ(firstCodec(), 1);
  setThorough(0);
  EXPECT_EQ(firstCodec(), 0);
  DeleteFileW(configPath_);
  suite_ForgetConfig();
  EXPECT_EQ(firstCodec(), 0) << "no configuration: quick compression";
  writeConfig(Bytes(272, 0xFF));
  EXPECT_EQ(firstCodec(), 0) << "malformed configuration: quick compression";
}

TEST_F(Ts5WriteConfig, DibBackedSurface) {
  Surface surface{};
  ASSERT_NE(surface_create(&surface, 17, 9, kCreateExact), 0);
  uint32_t* px = surface_lock(&surface);
  ASSERT_NE(px, nullptr);
  std::vector<uint32_t> expected;
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 17; ++x) {
      px[y * surface.pitch + x] = uint32_t(x * 15) << 16 | uint32_t(y * 28) << 8 | uint32_t(x + y);
      expected.push_back(px[y * surface.pitch + x]);
    }
  surface_unlock(&surface);
  LayerEntry entry{};
  entry.surface = surface;
  SaveRequest request{};
  ASSERT_EQ(ts5_Write(&entry, &request, out_.c_str()), 1);
  const Bytes file = readFile(out_);
  Ts5ReadImage image;
  std::string error;
  ASSERT_TRUE(ts5read_Parse(file.data(), file.size(), &image, &error)) << error;
  EXPECT_EQ(image.layers[0].pixels, expected);
  surface_destroy(&surface);
}

}  // namespace
