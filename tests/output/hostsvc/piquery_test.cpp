// query_data: the three names in any letter case, the negative-size protocol and the null cases.
#include "negora/output/hostsvc/piquery.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> Utf16(const char* text, size_t bytes) {
  std::vector<uint8_t> out(bytes, 0);
  for (size_t i = 0; text[i] && 2 * i + 1 < bytes; ++i) out[2 * i] = static_cast<uint8_t>(text[i]);
  return out;
}

TEST(QueryData, DeliversOrAsksForMore) {
  const wchar_t* temp = L"C:\\users\\me\\Temp\\";
  struct Row {
    const char* name;
    const wchar_t* query;
    int32_t size;
    int32_t result;
    std::vector<uint8_t> delivered;  // empty: the buffer stays untouched
  };
  const Row rows[] = {
      {"name", L"host.name", 64, 32, Utf16("Tessaro", 32)},
      {"name in capitals", L"HOST.NAME", 32, 32, Utf16("Tessaro", 32)},
      {"name too small", L"host.name", 31, -32, {}},
      {"version", L"host.version", 16, 16, Utf16("4.49.01", 16)},
      {"version mixed case", L"Host.Version", 100, 16, Utf16("4.49.01", 16)},
      {"version too small", L"host.version", 10, -16, {}},
      {"version size 0", L"host.version", 0, -4, {}},
      {"temp path", L"host.temp_path", 200, 36, Utf16("C:\\users\\me\\Temp\\", 36)},
      {"temp path too small", L"host.Temp_Path", 35, -36, {}},
      {"unknown", L"host.vendor", 100, 0, {}},
      {"prefix of a name", L"host.versio", 100, 0, {}},
      {"longer than a name", L"host.versions", 100, 0, {}},
      {"unknown size 0", L"nothing", 0, -4, {}},
      {"negative size", L"host.name", -8, -4, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<uint8_t> buf(256, 0xEE);
    EXPECT_EQ(piquery_DataFor(row.query, buf.data(), row.size, temp), row.result);
    const size_t n = row.delivered.size();
    EXPECT_TRUE(std::equal(row.delivered.begin(), row.delivered.end(), buf.begin()));
    EXPECT_EQ(buf[n], 0xEE) << "nothing written past the answer";
  }
}

TEST(QueryData, NullArgumentsGiveZero) {
  uint8_t buf[64];
  EXPECT_EQ(piquery_DataFor(nullptr, buf, 64, L"C:\\t\\"), 0);
  EXPECT_EQ(piquery_DataFor(L"host.name", nullptr, 64, L"C:\\t\\"), 0);
  EXPECT_EQ(piquery_DataFor(L"host.name", nullptr, 0, L"C:\\t\\"), 0);
  EXPECT_EQ(piquery_DataFor(L"host.temp_path", buf, 64, nullptr), 0);
}

}  // namespace
