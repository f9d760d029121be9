// Tests that need the sample photo (make test installs it): without it they fail, so that a broken
// set-up never passes as green. A machine that cannot have the photo sets TESSARO_ALLOW_NO_SAMPLE=1,
// and those tests are then skipped.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace testkit {

inline bool SampleMayBeMissing() {
  wchar_t value[8] = L"";
  return GetEnvironmentVariableW(L"TESSARO_ALLOW_NO_SAMPLE", value, 8) > 0 && value[0] == L'1';
}

}  // namespace testkit

// Ends the test when the file is missing: a failure, or a skip where the machine allows it.
#define TESTKIT_REQUIRE_SAMPLE(path)                                                                   \
  do {                                                                                                 \
    if (GetFileAttributesW(std::wstring(path).c_str()) == INVALID_FILE_ATTRIBUTES) {                   \
      if (testkit::SampleMayBeMissing()) GTEST_SKIP() << "sample photo not installed";                 \
      FAIL() << "sample photo not installed (make test installs it; TESSARO_ALLOW_NO_SAMPLE=1 skips)"; \
    }                                                                                                  \
  } while (false)
