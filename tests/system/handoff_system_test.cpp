// The photo handed on, end to end with the sample photo: Copy puts the shown pixels on the clipboard
// for other programs (read here, in another process, in both formats); Copy Location the path; Send
// to Easel goes through the clipboard to the stand-in Easel.exe, or, while another program holds the
// clipboard, through a TS5 file whose path (with blanks) arrives whole and which Easel deletes; with
// no Easel at all nothing is left behind and the failure is told.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "negora/res/resource.h"
#include "negora/toolkit/clip_format.h"
#include "tests/support/sample.h"
#include "tests/system/driver.h"
#include "tests/system/hook_commands.h"
#include "tools/ts5/ts5_reader.h"

using namespace systest;

namespace {

std::wstring quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

uint32_t word(const std::string& bytes, size_t offset) {
  uint32_t v = 0;
  if (offset + 4 <= bytes.size()) memcpy(&v, bytes.data() + offset, 4);
  return v;
}

// The shown image as the test build dumps it: width, height, then the pixels top row first.
struct Shown {
  uint32_t width = 0, height = 0;
  std::string pixels;
};
Shown shown(Negora& n) {
  n.command(kHookDumpImage, 60000);
  const std::string dump = testkit::ReadFile(n.folder() + L"\\state.txt.pixels").value_or("");
  Shown s;
  if (dump.size() < 8) return s;
  s.width = word(dump, 0);
  s.height = word(dump, 4);
  s.pixels = dump.substr(8);
  return s;
}

// Checks a layer record against the shown image: header, name, pixels, a metadata block.
void expectLayer(const std::string& record, const Shown& s, const std::wstring& name) {
  ASSERT_GE(record.size(), 148 + s.pixels.size());
  EXPECT_EQ(record.substr(0, 4), "CLiP");
  EXPECT_EQ(word(record, 4), s.width);
  EXPECT_EQ(word(record, 8), s.height);
  const uint32_t metaSize = word(record, 16);
  EXPECT_GT(metaSize, 16u) << "the photo's metadata block goes along";
  ASSERT_GE(record.size(), 148 + s.pixels.size() + metaSize);
  EXPECT_EQ(record.substr(148 + s.pixels.size(), 4), "META");
  std::wstring got;
  for (int i = 0; i < kClipNameChars && record[20 + 2 * i]; ++i) got.push_back(wchar_t(uint8_t(record[20 + 2 * i])));
  EXPECT_EQ(got, name);
  EXPECT_TRUE(record.compare(148, s.pixels.size(), s.pixels) == 0) << "the record's pixels are the shown ones";
}

// Decodes a 32-bit bit-field bitmap copy into top-down pixel words with transparency in the top byte,
// as the shown image holds them; empty when it is not such a bitmap.
std::string decodeDib(const std::string& dib, uint32_t* width, uint32_t* height) {
  if (dib.size() < 52 || word(dib, 0) != 40 || (word(dib, 12) >> 16) != 32 || word(dib, 16) != 3) return "";
  if (word(dib, 40) != 0xFF0000 || word(dib, 44) != 0xFF00 || word(dib, 48) != 0xFF) return "";
  const int32_t w = int32_t(word(dib, 4)), h = int32_t(word(dib, 8));
  if (w <= 0 || h <= 0 || dib.size() < 52 + size_t(w) * h * 4) return "";
  *width = uint32_t(w);
  *height = uint32_t(h);
  std::string out(size_t(w) * h * 4, '\0');
  for (int32_t y = 0; y < h; ++y) {
    const char* row = dib.data() + 52 + size_t(h - 1 - y) * w * 4;  // rows run bottom-up
    for (int32_t x = 0; x < w; ++x) {
      uint32_t v;
      memcpy(&v, row + 4 * x, 4);
      v ^= 0xFF000000u;  // opacity back to transparency
      memcpy(&out[(size_t(y) * w + x) * 4], &v, 4);
    }
  }
  return out;
}

void expectDib(const std::string& dib, const Shown& s) {
  uint32_t w = 0, h = 0;
  const std::string pixels = decodeDib(dib, &w, &h);
  ASSERT_FALSE(pixels.empty()) << "a 32-bit bit-field bitmap";
  EXPECT_EQ(w, s.width);
  EXPECT_EQ(h, s.height);
  EXPECT_TRUE(pixels == s.pixels) << "the bitmap decodes to the shown pixels";
}

std::wstring waitForLog(Negora& n, const wchar_t* program, int ms = 20000) {
  std::wstring log;
  testkit::WaitUntil([&] { return !(log = testkit::ReadWide(n.folder() + L"\\" + program + L".log")).empty(); },
                     DWORD(ms), 20);
  return log;
}

}  // namespace

TEST(Handoff, CopyPutsTheShownImageOnTheClipboardForOtherPrograms) {
  TESTKIT_REQUIRE_SAMPLE(samplePhoto());
  Options o;
  o.args = quoted(samplePhoto());
  Negora n(o);
  ASSERT_TRUE(n.main());
  const Shown s = shown(n);
  ASSERT_EQ(s.pixels.size(), size_t(s.width) * s.height * 4);
  ASSERT_GT(s.width, 0u);

  n.command(CMD_COPY, 60000);
  EXPECT_EQ(n.statusText(), L"CLIPBOARD\nImage copied to clipboard");
  screenshot(n.main(), L"copy_status");
  expectLayer(testkit::ClipboardBlock(RegisterClipboardFormatW(kClipLayerFormatName)), s, L"IMG_5952.CR2");
  expectDib(testkit::ClipboardBlock(CF_DIB), s);

  n.command(CMD_COPY_LOCATION);
  EXPECT_EQ(n.statusText(), L"CLIPBOARD\nText copied to clipboard");
  const std::string text = testkit::ClipboardBlock(CF_UNICODETEXT);
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(text.c_str())), samplePhoto());
  EXPECT_EQ(n.close(), 0);
}

TEST(Handoff, SendToEaselGoesThroughTheClipboard) {
  TESTKIT_REQUIRE_SAMPLE(samplePhoto());
  Options o;
  o.args = quoted(samplePhoto());
  Negora n(o);
  ASSERT_TRUE(n.main());
  const Shown s = shown(n);
  n.command(CMD_SEND_TO_EASEL, 60000);
  EXPECT_EQ(waitForLog(n, L"Easel.exe"), L"/load_clipboard\r\n");  // the blank before it only separates
  // What the stand-in Easel received, in its own process.
  expectLayer(testkit::ReadFile(n.folder() + L"\\Easel.exe.layer").value_or(""), s, L"IMG_5952.CR2");
  expectDib(testkit::ReadFile(n.folder() + L"\\Easel.exe.dib").value_or(""), s);
  EXPECT_FALSE(testkit::Exists(n.folder() + L"\\Easel.exe.ts5"));
  EXPECT_EQ(n.close(), 0);
}

TEST(Handoff, SendToEaselWithTheClipboardBusyHandsOverAFileThatEaselDeletes) {
  TESTKIT_REQUIRE_SAMPLE(samplePhoto());
  testkit::ScratchFolder photos(L"hand off photos");
  const std::wstring photo = photos.Path(L"IMG 5952 copy.CR2");
  ASSERT_TRUE(CopyFileW(samplePhoto().c_str(), photo.c_str(), FALSE));
  Options o;
  o.args = quoted(photo);
  Negora n(o);
  ASSERT_TRUE(n.main());
  const Shown s = shown(n);
  std::wstring log;
  {
    testkit::ClipboardHolder holder;
    ASSERT_TRUE(holder.held());
    n.command(CMD_SEND_TO_EASEL, 60000);
    log = waitForLog(n, L"Easel.exe");
  }
  // The clipboard's failure is not the last word: the status says what happened.
  EXPECT_EQ(n.statusText(), L"Send to Easel\nImage sent to Easel through a file");

  // "<temporary folder>\_tes_raw_<16 random hex digits>\IMG 5952 copy.ts5" /delete_source: a fresh folder
  // of its own for every hand-over.
  const std::wstring tail = L"\\IMG 5952 copy.ts5\" /delete_source\r\n";
  ASSERT_GT(log.size(), tail.size() + 1) << std::string(log.begin(), log.end());
  EXPECT_EQ(log[0], L'"');
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << std::string(log.begin(), log.end());
  const std::wstring handedOver = log.substr(1, log.size() - 1 - std::wstring(L"\" /delete_source\r\n").size());
  const std::wstring folder = handedOver.substr(0, handedOver.rfind(L'\\'));
  const std::wstring folderName = folder.substr(folder.rfind(L'\\') + 1);
  EXPECT_EQ(folderName.size(), 9u + 16u) << std::string(folderName.begin(), folderName.end());
  EXPECT_EQ(folderName.rfind(L"_tes_raw_", 0), 0u);
  EXPECT_FALSE(testkit::Exists(handedOver)) << "Easel deleted the file after loading it";

  const std::string bytes = testkit::ReadFile(n.folder() + L"\\Easel.exe.ts5").value_or("");
  Ts5ReadImage image;
  std::string error;
  ASSERT_EQ(1, ts5read_Parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &image, &error)) << error;
  ASSERT_EQ(image.layers.size(), 1u);
  const Ts5ReadLayer& layer = image.layers[0];
  EXPECT_EQ(layer.width, s.width);
  EXPECT_EQ(layer.height, s.height);
  ASSERT_EQ(layer.pixels.size() * 4, s.pixels.size());
  EXPECT_EQ(memcmp(layer.pixels.data(), s.pixels.data(), s.pixels.size()), 0);
  EXPECT_FALSE(testkit::Exists(n.folder() + L"\\Easel.exe.layer")) << "nothing came through the clipboard";
  EXPECT_EQ(n.close(), 0);
}

TEST(Handoff, SendToEaselWithoutEaselLeavesNothingAndSaysSo) {
  TESTKIT_REQUIRE_SAMPLE(samplePhoto());
  Options o;
  o.args = quoted(samplePhoto());
  o.siblings = {L"Update.exe", L"tool_Language.exe"};
  Negora n(o);
  ASSERT_TRUE(n.main());
  PostMessageW(n.main(), WM_COMMAND, CMD_SEND_TO_EASEL, 0);
  const std::wstring failed = L"Send to Easel\nImage transfer to Easel failed!";
  EXPECT_TRUE(testkit::WaitUntil(
      [&] {
        n.answerBoxes();
        return n.statusText() == failed;
      },
      60000, 20));
  // Once for the clipboard's way, once for the file's.
  ASSERT_EQ(n.boxes().size(), 2u);
  for (const Box& box : n.boxes()) EXPECT_EQ(box.text, L"Could not find \"Easel.exe\"");
  // The file made for Easel is gone again: nobody would delete it. (No suite configuration names a
  // temporary folder here, so it is the system's.)
  wchar_t temp[MAX_PATH] = L"";
  GetTempPathW(MAX_PATH, temp);
  for (const std::wstring& name : testkit::ListTree(temp, false)) {
    EXPECT_EQ(name.find(L"_tes_raw"), std::wstring::npos) << "left behind: " << std::string(name.begin(), name.end());
  }
  EXPECT_EQ(n.close(), 0);
}
