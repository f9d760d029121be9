// The plug-in interface's records as a plug-in built against the published layout sees them: the
// check record's levels at bytes 124 to 126, the image record's service tables after its fixed part.
// (Every field offset is also checked where the header is compiled.)
#include <gtest/gtest.h>

#include <cstring>

#include "negora/output/plugin_api.h"

TEST(PluginApi, ALevelWrittenByOffsetIsTheFieldTheHostReads) {
  flt_CHECK_S check = {};
  uint8_t* raw = reinterpret_cast<uint8_t*>(&check);
  raw[124] = 200;
  raw[125] = 50;
  raw[126] = 7;
  EXPECT_EQ(check.level_image + check.level_layer + check.level_other, 257);
  const char16_t ext[] = u".png";
  std::memcpy(raw, ext, sizeof ext);
  EXPECT_EQ(check.extension[1], uint16_t('p'));
  flt_IMAGE_S image = {};
  pi_STATESTORE store = {};
  image.pi_StateStore = &store;
  void* at = nullptr;
  std::memcpy(&at, reinterpret_cast<uint8_t*>(&image) + (sizeof(void*) == 4 ? 256 : 284), sizeof at);
  EXPECT_EQ(at, &store);
}
