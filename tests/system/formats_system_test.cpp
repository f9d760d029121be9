// The shipped format plug-ins end to end: Negora under Wine, with the plug-ins in its Plugins folder and
// tes_Core.dll beside it, saves the developed sample photo in every format through Save As. The files
// and the displayed pixels go to <build>\tests\system\formats_out, where a native judge
// (judge_formats.py: Pillow, exiftool) compares them with what Negora showed.
#include <gtest/gtest.h>

#include <string>

#include "negora/res/resource.h"
#include "tests/support/sample.h"
#include "tests/system/driver.h"
#include "tests/system/hook_commands.h"

using namespace systest;

TEST(Formats, TheSamplePhotoIsSavedInEveryShippedFormat) {
  // Cleared first: the judge must never grade the files of an earlier run.
  const std::wstring out = binaryPath(L"tests\\system\\formats_out");
  testkit::RemoveTree(out);
  TESTKIT_REQUIRE_SAMPLE(samplePhoto());
  ASSERT_TRUE(testkit::MakeFolders(out));
  Options o;
  o.args = L"\"" + samplePhoto() + L"\"";
  o.formats = true;
  Negora n(o);
  ASSERT_TRUE(n.main());
  // The user's corrections in the mark-up window travel into every file: an artist, and numbers in the
  // exponent form the text writes for long lenses and high ISOs (judged by the judge's USER_TYPED). The
  // attachment keeps the size the development gave it, so the digitized date makes room for them.
  HWND markup = testkit::FindDialog(n.pid(), L"Mark-up");
  ASSERT_TRUE(markup);
  const std::wstring original = editText(markup);
  std::wstring edited = original;
  const size_t digitized = edited.find(L"exif.date_time_digitized=");
  ASSERT_NE(digitized, std::wstring::npos);
  edited.erase(digitized, edited.find(L"\r\n", digitized) + 2 - digitized);
  edited = replaceValue(edited, L"exif.artist=", L"Jane Roe");
  edited = replaceValue(edited, L"exif.ISO_speed=", L"ISO-3.28e+06");
  edited = replaceValue(edited, L"exif.focal_length=", L"1e+03 mm");
  ASSERT_LE(edited.size(), original.size());
  setEditText(markup, edited);
  PostMessageW(markup, WM_COMMAND, IDC_TOOL_APPLY, 0);
  n.sync();
  EXPECT_EQ(n.statusText(), L"Mark-up Attachment Updated");
  n.setStatusText(L"");
  for (const wchar_t* name : {L"round.bmp", L"round.jpg", L"round.png", L"round.tif", L"round.webp"}) {
    SCOPED_TRACE(testing::Message() << std::string(name, name + wcslen(name)));
    const std::wstring target = out + L"\\" + name;
    ASSERT_TRUE(saveAs(n, target));
    testkit::WaitUntil([&] { return n.statusText().rfind(L"SAVE", 0) == 0; }, 60000, 20);
    n.sync(60000);
    EXPECT_EQ(n.statusText(), L"SAVE\nImage saved successfully...");
    EXPECT_TRUE(testkit::IsFile(target));
    n.setStatusText(L"");
  }
  n.command(kHookDumpImage);
  ASSERT_TRUE(CopyFileW((n.folder() + L"\\state.txt.pixels").c_str(), (out + L"\\display.raw").c_str(), FALSE));
  EXPECT_EQ(n.close(), 0);
}
