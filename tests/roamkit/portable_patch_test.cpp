// Adjusting copied programs: the portable mark and the manifest's run level, on copies of the test
// programs with and without manifests.
#include <gtest/gtest.h>

#include "roamkit/wiz.h"
#include "support.h"

namespace {

const std::string kAdmin = "\"requireAdministrator\"";
const std::string kInvoker = "\"asInvoker\"           ";

std::string Manifest(const std::wstring& file, WORD language) {
  std::string bytes;
  ResourceBytes(file, RT_MANIFEST, MAKEINTRESOURCEW(1), language, &bytes);
  return bytes;
}

// The resources besides manifest and mark, as the test programs carry them (string 300 sits in
// string block 19).
void ExpectOtherResourcesKept(const std::wstring& original, const std::wstring& copy) {
  struct Res {
    LPCWSTR type;
    LPCWSTR name;
  };
  for (const Res& r : {Res{RT_RCDATA, MAKEINTRESOURCEW(200)}, Res{RT_STRING, MAKEINTRESOURCEW(19)},
                       Res{RT_VERSION, MAKEINTRESOURCEW(1)}}) {
    std::string before, after;
    ASSERT_TRUE(ResourceBytes(original, r.type, r.name, 1033, &before));
    ASSERT_TRUE(ResourceBytes(copy, r.type, r.name, 1033, &after));
    EXPECT_EQ(before, after);
  }
}

TEST(AdjustCopy, AdjustsEachKindOfProgram) {
  struct Row {
    const char* name;
    const wchar_t* fixture;
    bool result;
    bool manifestRewritten;
  };
  const Row rows[] = {
      {"asks for administrator rights", L"fake_admin.exe", true, true},
      {"already runs as invoker", L"fake_invoker.exe", true, false},
      {"has no manifest", L"fake_plain.exe", false, false},
  };
  testkit::ScratchFolder scratch(L"roamkit_adjust");
  std::wstring folder = scratch.Root();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::wstring original = BuildFile(row.fixture);
    std::wstring copy = Join(folder, row.fixture);
    ASSERT_TRUE(CopyFileW(original.c_str(), copy.c_str(), FALSE));
    std::string originalBytes = testkit::ReadFile(original).value_or("");
    std::string before = Manifest(original, 1033);

    EXPECT_EQ(wiz_AdjustCopy(copy.c_str()), row.result);

    // Marked in every case, even when the manifest could not be read.
    EXPECT_TRUE(HasPortableMark(copy));
    EXPECT_FALSE(HasPortableMark(original));
    EXPECT_EQ(testkit::ReadFile(original).value_or(""), originalBytes);
    ExpectOtherResourcesKept(original, copy);
    if (row.manifestRewritten) {
      std::string expected = before;
      size_t at = expected.find(kAdmin);
      ASSERT_NE(at, std::string::npos);
      expected.replace(at, kAdmin.size(), kInvoker);
      EXPECT_EQ(Manifest(copy, 1033), expected);
      EXPECT_EQ(Manifest(copy, 0), expected);
      EXPECT_EQ(ResourceLanguages(copy, RT_MANIFEST, MAKEINTRESOURCEW(1)), (std::vector<WORD>{0, 1033}));
    } else if (!before.empty()) {
      EXPECT_EQ(Manifest(copy, 1033), before);
      EXPECT_EQ(ResourceLanguages(copy, RT_MANIFEST, MAKEINTRESOURCEW(1)), (std::vector<WORD>{1033}));
    } else {
      EXPECT_TRUE(ResourceLanguages(copy, RT_MANIFEST, MAKEINTRESOURCEW(1)).empty());
    }
  }
}

TEST(AdjustCopy, SecondRunFindsNothingToRewrite) {
  testkit::ScratchFolder scratch(L"roamkit_adjust_twice");
  std::wstring folder = scratch.Root();
  std::wstring copy = Join(folder, L"Negora.exe");
  ASSERT_TRUE(CopyFileW(BuildFile(L"fake_admin.exe").c_str(), copy.c_str(), FALSE));
  ASSERT_TRUE(wiz_AdjustCopy(copy.c_str()));
  std::string once = Manifest(copy, 1033);
  ASSERT_TRUE(wiz_AdjustCopy(copy.c_str()));
  EXPECT_EQ(Manifest(copy, 1033), once);
  EXPECT_EQ(Manifest(copy, 0), once);
  EXPECT_EQ(once.find(kAdmin), std::string::npos);
  EXPECT_TRUE(HasPortableMark(copy));
}

TEST(AdjustCopy, RefusesWhatIsNoProgram) {
  testkit::ScratchFolder scratch(L"roamkit_adjust_bad");
  std::wstring folder = scratch.Root();
  std::wstring text = Join(folder, L"Easel.exe");
  testkit::WriteFile(text, "not a program \"requireAdministrator\"", true);
  EXPECT_FALSE(wiz_AdjustCopy(text.c_str()));
  EXPECT_EQ(testkit::ReadFile(text).value_or(""), "not a program \"requireAdministrator\"");
  EXPECT_FALSE(wiz_AdjustCopy(Join(folder, L"missing.exe").c_str()));
  EXPECT_FALSE(wiz_AdjustCopy(L""));
  EXPECT_FALSE(wiz_AdjustCopy(nullptr));
}

}  // namespace
