// The camera preview end to end under Wine: what the workspace shows (as the screen shows it) at
// the moment the preview is painted, against what it shows once the photo is developed; files
// without a preview; a development that fails after its preview.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "negora/res/resource.h"
#include "tests/support/sample.h"
#include "tests/system/driver.h"
#include "tests/system/hook_commands.h"
#include "tools/dng/dng_writer.h"

using namespace systest;

namespace {

struct Dump {
  WorkspaceDump head = {};
  testkit::Capture shot;
  bool ok = false;
};

Dump ReadDump(const std::wstring& path) {
  Dump d;
  const std::string bytes = testkit::ReadFile(path).value_or("");
  if (bytes.size() < sizeof(WorkspaceDump)) return d;
  std::memcpy(&d.head, bytes.data(), sizeof d.head);
  d.shot.width = d.head.client_width;
  d.shot.height = d.head.client_height;
  d.shot.bgr = bytes.substr(sizeof d.head);
  d.ok = d.shot.bgr.size() == size_t(d.shot.width) * d.shot.height * 3 && d.shot.width > 0;
  return d;
}

// Correlation of one channel (shift 16 red, 8 green) over the shown image's inner part, sampled on
// a grid, between two dumps of the same image place.
double Correlation(const Dump& a, const Dump& b, int shift) {
  const int l = std::max(a.head.left, 0) + 8, t = std::max(a.head.top, 0) + 8;
  const int r = std::min(a.head.right, a.shot.width - 1) - 8, btm = std::min(a.head.bottom, a.shot.height - 1) - 8;
  double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  int n = 0;
  // The message panel slides in near the top: the lower two thirds of the image decide.
  for (int y = t + (btm - t) / 3; y <= btm; y += 4)
    for (int x = l; x <= r; x += 4) {
      const double p = (a.shot.Pixel(x, y) >> shift) & 255, q = (b.shot.Pixel(x, y) >> shift) & 255;
      sa += p, sb += q, saa += p * p, sbb += q * q, sab += p * q, ++n;
    }
  if (n < 100) return 0;
  const double cov = sab / n - sa / n * sb / n;
  const double va = saa / n - sa / n * sa / n, vb = sbb / n - sb / n * sb / n;
  return va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : 0;
}

// Opens path in the running program through the test build's timed open.
void Open(Negora& n, const std::wstring& path) {
  const std::wstring request = n.folder() + L"\\state.txt.open";
  const std::wstring times = n.folder() + L"\\state.txt.times";
  DeleteFileW(times.c_str());
  testkit::WriteFile(request, std::string(reinterpret_cast<const char*>(path.data()), path.size() * 2));
  n.command(kHookTimeOpen, 120000);
  // The first open creates the mark-up window, whose docking handles waiting messages (the state
  // request among them) before the open ends: the open's own line in the times file says it has
  // ended, and a second request waits for what it posted.
  testkit::WaitUntil([&] { return testkit::ReadWide(times).find(L"open\t") != std::wstring::npos; }, 120000, 10);
  n.sync(120000);
}

std::wstring WriteDng(const std::wstring& path, uint16_t orientation, bool preview) {
  DngRecipe r = dng_DefaultRecipe();
  r.width = 1200;
  r.height = 800;
  r.orientation = orientation;
  std::vector<uint8_t> rgb;
  if (preview) {
    r.preview_width = 300;
    r.preview_height = 200;
    rgb.resize(300 * 200 * 3);
    // Like the fixture's scene: red rises to the right, green downwards.
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x) {
        uint8_t* p = &rgb[size_t(y * 300 + x) * 3];
        p[0] = uint8_t(x * 255 / 299);
        p[1] = uint8_t(y * 255 / 199);
        p[2] = 96;
      }
    r.preview = rgb.data();
  }
  std::vector<uint8_t> bytes;
  if (!dng_Build(&r, &bytes)) return L"";
  testkit::WriteFile(path, std::string(bytes.begin(), bytes.end()));
  return path;
}

}  // namespace

TEST(CameraPreview, ShowsInThePhotosPlaceUntilTheDevelopedPhotoReplacesIt) {
  TESTKIT_REQUIRE_SAMPLE(samplePhoto());
  Options o;
  Negora n(o);
  ASSERT_TRUE(n.main());
  struct Row {
    const wchar_t* name;
    std::wstring path;
    bool preview;
    int width, height;  // the developed photo
  } rows[] = {
      {L"preview_jpeg", samplePhoto(), true, 3522, 2348},
      {L"preview_bitmap_turned", WriteDng(n.folder() + L"\\turned.dng", 6, true), true, 800, 1200},
      {L"preview_none", WriteDng(n.folder() + L"\\plain.dng", 1, false), false, 1200, 800},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.path);
    DeleteFileW((n.folder() + L"\\state.txt.preview").c_str());
    Open(n, row.path);
    n.command(kHookDumpWorkspace);
    const Dump during = ReadDump(n.folder() + L"\\state.txt.preview");
    const Dump after = ReadDump(n.folder() + L"\\state.txt.workspace");
    ASSERT_TRUE(after.ok);
    EXPECT_EQ(0, after.head.preview);
    EXPECT_EQ(row.width, after.head.image_width);
    EXPECT_EQ(row.height, after.head.image_height);
    EXPECT_EQ(n.title(), std::wstring(row.path.substr(row.path.rfind(L'\\') + 1)) + L" | Tessaro Negora");
    if (!row.preview) {
      EXPECT_FALSE(during.ok) << "no preview to show";
      continue;
    }
    ASSERT_TRUE(during.ok) << "the preview was never painted";
    const std::wstring shots = binaryPath(L"tests\\system\\shots");
    testkit::MakeFolders(shots);
    testkit::SaveBmp(during.shot, shots + L"\\" + row.name + L".bmp");
    testkit::SaveBmp(after.shot, shots + L"\\" + row.name + L"_developed.bmp");
    EXPECT_EQ(1, during.head.preview);
    // In the photo's place: same size, zoom and position as the developed photo that follows.
    EXPECT_EQ(row.width, during.head.image_width);
    EXPECT_EQ(row.height, during.head.image_height);
    EXPECT_EQ(after.head.left, during.head.left);
    EXPECT_EQ(after.head.top, during.head.top);
    EXPECT_EQ(after.head.right, during.head.right);
    EXPECT_EQ(after.head.bottom, during.head.bottom);
    // The same picture, the right way up: green and red run as in the developed photo (the camera
    // preview's colours differ from the development's, red most).
    EXPECT_GT(Correlation(during, after, 8), 0.8);
    EXPECT_GT(Correlation(during, after, 16), 0.5);
  }
  EXPECT_EQ(n.close(), 0);
}

TEST(CameraPreview, AFailedDevelopmentBringsBackThePreviousPhotoItsTitleAndItsView) {
  TESTKIT_REQUIRE_SAMPLE(samplePhoto());
  Options o;
  Negora n(o);
  ASSERT_TRUE(n.main());
  Open(n, WriteDng(n.folder() + L"\\previous.dng", 1, false));
  ASSERT_EQ(n.title(), L"previous.dng | Tessaro Negora") << n.statusText();
  n.command(kHookDumpImage);
  const std::string before = testkit::ReadFile(n.folder() + L"\\state.txt.pixels").value_or("");
  ASSERT_GT(before.size(), 8u);
  n.command(kHookDumpWorkspace);
  const Dump view_before = ReadDump(n.folder() + L"\\state.txt.workspace");
  ASSERT_TRUE(view_before.ok);
  DeleteFileW((n.folder() + L"\\state.txt.preview").c_str());

  // The first half of the sample photo: its preview is whole, its image data is not.
  const std::string cr2 = testkit::ReadFile(samplePhoto()).value_or("");
  const std::wstring cut = n.folder() + L"\\cut.CR2";
  ASSERT_TRUE(testkit::WriteFile(cut, cr2.substr(0, cr2.size() / 2)));
  Open(n, cut);
  const Dump during = ReadDump(n.folder() + L"\\state.txt.preview");
  ASSERT_TRUE(during.ok) << "the preview was never painted";
  EXPECT_EQ(1, during.head.preview);

  EXPECT_EQ(3522, during.head.image_width);
  EXPECT_NE(view_before.head.right - view_before.head.left, during.head.right - during.head.left);

  EXPECT_EQ(n.title(), L"previous.dng | Tessaro Negora");
  EXPECT_EQ(n.statusText(), L"LOADER\nLoading FAILED!!...");
  n.command(kHookDumpImage);
  EXPECT_TRUE(testkit::ReadFile(n.folder() + L"\\state.txt.pixels").value_or("") == before);
  n.command(kHookDumpWorkspace);
  const Dump view_after = ReadDump(n.folder() + L"\\state.txt.workspace");
  ASSERT_TRUE(view_after.ok);
  EXPECT_EQ(0, view_after.head.preview);
  EXPECT_EQ(view_before.head.left, view_after.head.left);
  EXPECT_EQ(view_before.head.top, view_after.head.top);
  EXPECT_EQ(view_before.head.right, view_after.head.right);
  EXPECT_EQ(view_before.head.bottom, view_after.head.bottom);
  EXPECT_GT(Correlation(view_before, view_after, 8), 0.99);
  EXPECT_EQ(n.close(), 0);
}
