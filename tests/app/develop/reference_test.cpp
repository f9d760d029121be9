// The developed buffer of the sample photo against the decoder's own sample program built from the
// same decoder sources: with the same parameters both must give the same 16-bit pixels.
#include "tests/app/develop/session_fixture.h"

#include <cstring>
#include <string>

#include "negora/app/develop/adjust.h"
#include "negora/app/develop/devset.h"
#include "negora/app/develop/session.h"

#ifndef TESSARO_DCRAW_EMU
#error "TESSARO_DCRAW_EMU names the decoder's sample program"
#endif

namespace {

// Runs the sample program and waits for it. True when it ended with code 0.
bool RunSampleProgram(const std::wstring& arguments) {
  std::wstring line = L"\"" TESSARO_DCRAW_EMU L"\" " + arguments;
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  WaitForSingleObject(pi.hProcess, 120000);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code == 0;
}

// A 16-bit binary PPM: width, height and the samples in file order (big-endian in the file).
struct Ppm {
  uint32_t width = 0, height = 0;
  std::vector<uint16_t> samples;
};

bool ReadPpm(const std::wstring& path, Ppm* out) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  unsigned w = 0, h = 0, max = 0;
  int header = 0;
  const std::string head(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 64));
  if (std::sscanf(head.c_str(), "P6 %u %u %u%n", &w, &h, &max, &header) != 3 || max != 65535) return false;
  ++header;  // the one white-space character after the maximum
  const size_t count = size_t(w) * h * 3;
  if (bytes.size() < header + count * 2) return false;
  out->width = w;
  out->height = h;
  out->samples.resize(count);
  for (size_t i = 0; i < count; ++i) out->samples[i] = uint16_t(bytes[header + 2 * i] << 8 | bytes[header + 2 * i + 1]);
  return true;
}

class Reference : public ::testing::Test {
 protected:
  void SetUp() override {
    devset_Reset();
    adj_ResetTables();
    adj_SetAmount(0);
  }
  void TearDown() override {
    app_FreeSession();
    devset_Reset();
  }
  TempFolder temp;
};

TEST_F(Reference, DevelopedSamplePhotoEqualsTheDecodersSampleProgram) {
  struct Row {
    const char* name;
    void (*settings)(DevelopSettings*);
    const wchar_t* arguments;  // the same parameters in the sample program's words
  } rows[] = {
      {"defaults", [](DevelopSettings*) {}, L"-6 -w -g 2.2222 4.5 -r 1 1 1 1 -A 0 0 9999 9999 -q 3"},
      {"bilinear with the average of the image",
       [](DevelopSettings* s) {
         s->quality = 0;
         s->white_balance = 2;
       },
       L"-6 -a -g 2.2222 4.5 -r 1 1 1 1 -A 0 0 9999 9999 -q 0"},
      {"blended highlights with a typed gamma",
       [](DevelopSettings* s) {
         s->highlight_mode = 2;
         s->srgb_gamma = 0;
         s->gamma_power = 2.4;
         s->gamma_toe = 12.9;
       },
       L"-6 -w -H 2 -g 2.4 12.9 -r 1 1 1 1 -A 0 0 9999 9999 -q 3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    devset_Reset();
    row.settings(devset_Settings());
    ASSERT_EQ(1, app_OpenFile(kSampleCr2));
    const DevelopedBuffer& d = app_Session()->developed;
    ASSERT_NE(nullptr, d.pixels);

    const std::wstring out = temp.path + L"\\reference.ppm";
    ASSERT_TRUE(RunSampleProgram(std::wstring(row.arguments) + L" -Z \"" + out + L"\" \"" + kSampleCr2 + L"\""));
    Ppm ref;
    ASSERT_TRUE(ReadPpm(out, &ref));
    ASSERT_EQ(ref.width, d.width);
    ASSERT_EQ(ref.height, d.height);
    size_t differing = 0, first = SIZE_MAX;
    for (size_t i = 0; i < ref.samples.size(); ++i) {
      if (ref.samples[i] != d.pixels[i]) {
        if (first == SIZE_MAX) first = i;
        ++differing;
      }
    }
    EXPECT_EQ(0u, differing) << "first at sample " << first;
    DeleteFileW(out.c_str());
  }
}

}  // namespace
