#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/testkit.h"
#include "shared/file.h"

using testkit::MakeShortcut;

TEST(CmdSplitFileArgument, FindsTheFileQuotedOrNot) {
  testkit::ScratchFolder s(L"tes_shared");
  const std::wstring blanks = s.File(L"my photo.cr2");
  const std::wstring plain = s.File(L"plain.raw");
  const std::wstring lnk = s.Path(L"link to plain.lnk");
  ASSERT_TRUE(MakeShortcut(lnk, plain));

  struct Row {
    const char* name;
    std::wstring line;
    bool found;
    std::wstring file;
    std::wstring rest;
  };
  const Row rows[] = {
      {"quoted path, blank and switch", L"\"" + blanks + L"\" /fast", true, blanks, L" /fast"},
      {"switches around a quoted path", L"/a \"" + blanks + L"\" -b", true, blanks, L"/a  -b"},
      {"single quotes", L"'" + blanks + L"'", true, blanks, L""},
      {"quoted text that is not a file stays in rest", L"\"some title\" \"" + plain + L"\"", true, plain,
       L"\"some title\" "},
      {"unquoted path with blanks", blanks, true, blanks, L""},
      {"unquoted path with blanks around it", L"  " + blanks + L"\t\r\n", true, blanks, L""},
      {"longest match between switches", L"/open " + blanks + L" /fast", true, blanks, L"/open  /fast"},
      {"file after a quoted non-file", L"\"not a file\" " + plain, true, plain, L"\"not a file\" "},
      {"shortcut resolved", L"\"" + lnk + L"\"", true, plain, L""},
      {"unquoted shortcut resolved", lnk, true, plain, L""},
      {"short switch", L"/silent", false, L"", L"/silent"},
      {"switch with a period is not a switch", L"/x.y", false, L"/x.y", L""},
      {"no existing file", L"C:\\nothing\\here.raw -q", false, L"C:\\nothing\\here.raw -q", L""},
      {"too short", L"a", false, L"", L""},
      {"too long", L"\"" + plain + L"\" " + std::wstring(600, L'x'), false, L"", L""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    wchar_t file[MAX_PATH] = L"old", rest[520] = L"old";
    EXPECT_EQ(cmd_SplitFileArgument(file, r.line.c_str(), rest), r.found);
    EXPECT_EQ(lstrcmpiW(file, r.file.c_str()), 0) << "file differs";
    EXPECT_EQ(std::wstring(rest), r.rest);
  }
}

TEST(CmdSplitFileArgument, LongUnknownLinesAreCutToThePathBuffer) {
  std::wstring line = L"C:\\" + std::wstring(400, L'q');
  wchar_t file[MAX_PATH + 8], rest[520];
  for (wchar_t& c : file) c = L'#';
  EXPECT_FALSE(cmd_SplitFileArgument(file, line.c_str(), rest));
  EXPECT_EQ(wcslen(file), 259u);
  for (int i = MAX_PATH; i < MAX_PATH + 8; ++i) EXPECT_EQ(file[i], L'#') << i;
  EXPECT_STREQ(rest, L"");
}
