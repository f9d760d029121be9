// Copying folder trees with their log lines, and the filling of line formats.
#include <gtest/gtest.h>

#include <algorithm>

#include "roamkit/wiz.h"
#include "support.h"

namespace {

// A window that records every text set on it, standing in for the build log.
struct LineRecorder {
  LineRecorder() {
    static bool registered = false;
    if (!registered) {
      WNDCLASSW wc = {};
      wc.lpfnWndProc = Proc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"roamkit_test_lines";
      RegisterClassW(&wc);
      registered = true;
    }
    wnd = CreateWindowW(L"roamkit_test_lines", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleW(nullptr),
                        nullptr);
    SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~LineRecorder() { DestroyWindow(wnd); }
  std::vector<std::wstring> Sorted() const {
    std::vector<std::wstring> s = lines;
    std::sort(s.begin(), s.end());
    return s;
  }
  static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<LineRecorder*>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    if (msg == WM_SETTEXT && self) {
      self->lines.push_back(reinterpret_cast<const wchar_t*>(lp));
      return TRUE;
    }
    return DefWindowProcW(wnd, msg, wp, lp);
  }
  HWND wnd;
  std::vector<std::wstring> lines;
};

struct CopyTree : ::testing::Test {
  testkit::ScratchFolder scratch{L"roamkit_copytree"};
  void SetUp() override {
    root = scratch.Root();
    source = Join(root, L"suite\\Plugins");
    target = Join(root, L"dest\\Plugins");
    MakeSuite(Join(root, L"suite"), {});
  }
  std::wstring root, source, target;
};

TEST_F(CopyTree, CopiesNestedFilesWithOneLinePerFile) {
  LineRecorder log;
  int failures = 0;
  int count =
      folder_CopyTree(source.c_str(), target.c_str(), true, log.wnd, L".. copying \"Plugins/%s\" ...", &failures);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(ListFiles(target),
            (std::vector<std::wstring>{L"50%/d%s.txt", L"Filters/Deep/c.8bf", L"Filters/b.8bf", L"a.8bf"}));
  EXPECT_FALSE(testkit::IsFolder(Join(target, L"Empty")));  // folders come with their files only
  EXPECT_EQ(testkit::ReadFile(Join(target, L"Filters\\Deep\\c.8bf")).value_or(""), "plug-in c");
  EXPECT_EQ(log.Sorted(), (std::vector<std::wstring>{
                              L".. copying \"Plugins/50%/d%s.txt\" ...",
                              L".. copying \"Plugins/Filters/Deep/c.8bf\" ...",
                              L".. copying \"Plugins/Filters/b.8bf\" ...",
                              L".. copying \"Plugins/a.8bf\" ...",
                          }));
}

TEST_F(CopyTree, FormatsKeepTheirOwnPerCentSigns) {
  struct Row {
    const char* name;
    const wchar_t* format;
    const wchar_t* line;  // of Filters\Deep\c.8bf
  };
  const Row rows[] = {
      {"literal per-cent before the name", L"100%% \"%s\"", L"100% \"Filters/Deep/c.8bf\""},
      {"per-cent after the name", L"[%s] 50%%", L"[Filters/Deep/c.8bf] 50%"},
      {"name alone", L"%s", L"Filters/Deep/c.8bf"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LineRecorder log;
    folder_CopyTree(source.c_str(), target.c_str(), true, log.wnd, row.format);
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), row.line), log.lines.end());
  }
}

TEST_F(CopyTree, OverwriteDecidesAboutExistingFiles) {
  testkit::WriteFile(Join(target, L"a.8bf"), "older", true);
  SetFileAttributesW(Join(source, L"Filters\\b.8bf").c_str(), FILE_ATTRIBUTE_READONLY);

  int failures = 0;
  EXPECT_EQ(folder_CopyTree(source.c_str(), target.c_str(), false, nullptr, nullptr, &failures), 3);
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(testkit::ReadFile(Join(target, L"a.8bf")).value_or(""), "older");
  EXPECT_TRUE(GetFileAttributesW(Join(target, L"Filters\\b.8bf").c_str()) & FILE_ATTRIBUTE_READONLY);

  // Overwriting replaces everything, read-only copies included, and gives the attributes again.
  testkit::WriteFile(Join(source, L"Filters\\Deep\\c.8bf"), "newer", true);
  EXPECT_EQ(folder_CopyTree(source.c_str(), target.c_str(), true, nullptr, nullptr, &failures), 4);
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(testkit::ReadFile(Join(target, L"a.8bf")).value_or(""), "plug-in a");
  EXPECT_EQ(testkit::ReadFile(Join(target, L"Filters\\Deep\\c.8bf")).value_or(""), "newer");
  EXPECT_TRUE(GetFileAttributesW(Join(target, L"Filters\\b.8bf").c_str()) & FILE_ATTRIBUTE_READONLY);
}

// The destination was prepared by another account: a file name that is a link (dangling or not) or a
// second name of another file is replaced as a name, and a folder that is a link is never entered.
// What the links point to keeps its bytes.
TEST_F(CopyTree, NeverWritesThroughWhatWasPlantedInTheTarget) {
  testkit::ScratchFolder outside(L"roamkit_outside");
  const std::wstring victim = outside.File(L"victim.dll", "precious");
  testkit::MakeFolders(Join(target, L"Filters"));
  ASSERT_TRUE(testkit::MakeLink(Join(target, L"a.8bf"), victim));
  ASSERT_TRUE(CreateHardLinkW(Join(target, L"Filters\\b.8bf").c_str(), victim.c_str(), nullptr));
  ASSERT_TRUE(testkit::MakeLink(Join(target, L"50%"), outside.Root()));
  ASSERT_TRUE(testkit::MakeLink(Join(target, L"Filters\\Deep"), outside.Path(L"made")));
  for (bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite ? "overwrite" : "keep");
    int failures = 0;
    folder_CopyTree(source.c_str(), target.c_str(), overwrite, nullptr, nullptr, &failures);
    EXPECT_EQ(failures, 2) << "the two linked folders";
    EXPECT_EQ(testkit::ReadFile(Join(target, L"a.8bf")).value_or(""), "plug-in a");
    EXPECT_EQ(testkit::ReadFile(Join(target, L"Filters\\b.8bf")).value_or(""), "plug-in b");
    EXPECT_EQ(testkit::ReadFile(victim), "precious");
    EXPECT_EQ(testkit::ListTree(outside.Root()), std::vector<std::wstring>{L"victim.dll"});
  }
}

TEST_F(CopyTree, MissingSourceCopiesNothing) {
  LineRecorder log;
  int failures = 0;
  EXPECT_EQ(folder_CopyTree(Join(root, L"nowhere").c_str(), target.c_str(), true, log.wnd, L"%s", &failures), 0);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(failures, 0);
  EXPECT_FALSE(testkit::IsFolder(target));
  EXPECT_EQ(folder_CopyTree(nullptr, target.c_str(), true, log.wnd, L"%s"), 0);
}

TEST_F(CopyTree, FailedCopyIsCountedAndLogged) {
  // A file where a folder should go: nothing can be copied below it.
  testkit::WriteFile(Join(target, L"Filters"), "in the way", true);
  LineRecorder log;
  int failures = 0;
  EXPECT_EQ(folder_CopyTree(source.c_str(), target.c_str(), true, log.wnd, L"copy %s", &failures), 2);
  EXPECT_EQ(failures, 2);
  auto at = std::find(log.lines.begin(), log.lines.end(), L"copy Filters/b.8bf");
  ASSERT_NE(at, log.lines.end());
  ASSERT_NE(at + 1, log.lines.end());
  EXPECT_EQ(at[1], L".. .. Copying Failed!!!");
  EXPECT_EQ(testkit::ReadFile(Join(target, L"a.8bf")).value_or(""), "plug-in a");
}

TEST(FillFormat, FillsLikePrintfButKeepsArgumentsLiteral) {
  struct Row {
    const char* name;
    const wchar_t* format;
    std::vector<const wchar_t*> args;
    const wchar_t* asFormat;
    const wchar_t* asText;
  };
  const Row rows[] = {
      {"program line",
       L".. %s \"%s\" ...",
       {L"copying", L"Easel.exe"},
       L".. copying \"Easel.exe\" ...",
       L".. copying \"Easel.exe\" ..."},
      {"tree line format",
       L".. %s \"Plugins/%%s\" ...",
       {L"copying"},
       L".. copying \"Plugins/%s\" ...",
       L".. copying \"Plugins/%s\" ..."},
      {"per-cent in an argument", L"%s \"%s/%%s\"", {L"50%", L"%d%s"}, L"50%% \"%%d%%s/%s\"", L"50% \"%d%s/%s\""},
      {"more placeholders than arguments", L"%s and %s", {L"one"}, L"one and %s", L"one and %s"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    wchar_t out[256];
    EXPECT_TRUE(wiz_FillFormat(out, 256, row.format, row.args.data(), static_cast<int>(row.args.size())));
    EXPECT_STREQ(out, row.asFormat);
    EXPECT_TRUE(wiz_FillText(out, 256, row.format, row.args.data(), static_cast<int>(row.args.size())));
    EXPECT_STREQ(out, row.asText);
  }
  wchar_t small[8];
  const wchar_t* args[] = {L"a long argument"};
  EXPECT_FALSE(wiz_FillText(small, 8, L"%s", args, 1));
  EXPECT_EQ(wcslen(small), 7u);
}

}  // namespace
