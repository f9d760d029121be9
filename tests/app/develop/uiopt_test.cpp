// settings.bin: what is accepted, what is written, and the box shown when it cannot be written.
#include "tests/app/develop/session_fixture.h"

#include <atomic>
#include <cstring>
#include <thread>

#include "negora/app/develop/uiopt.h"

namespace {

std::vector<uint8_t> Record(uint32_t tag, uint32_t size, uint8_t level, uint8_t animation_off) {
  std::vector<uint8_t> b(10);
  std::memcpy(&b[0], &tag, 4);
  std::memcpy(&b[4], &size, 4);
  b[8] = level;
  b[9] = animation_off;
  return b;
}

class UiOptionsFile : public ::testing::Test {
 protected:
  void SetUp() override { app_SetUserDataFolder(temp.path.c_str()); }
  void TearDown() override {
    app_SetUserDataFolder(nullptr);
    *uiopt_Options() = UiOptions{0, 0, 3, 0};
  }
  TempFolder temp;
};

TEST_F(UiOptionsFile, AcceptsOnlyAWholeRecordWithTagAndSize) {
  EXPECT_EQ(0, uiopt_Load());  // no file
  EXPECT_EQ(3, uiopt_Options()->transparency_level);
  EXPECT_EQ(0, uiopt_Options()->animation_off);
  std::vector<uint8_t> nine = Record(0x00020002, 10, 1, 1);
  nine.pop_back();
  std::vector<uint8_t> twelve = Record(0x00020002, 10, 2, 1);
  twelve.push_back(7);
  twelve.push_back(7);
  std::vector<uint8_t> eleven = Record(0x00020002, 11, 1, 1);
  eleven.push_back(0);
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    int accepted;
    uint8_t level, animation_off;
  } rows[] = {
      {"good", Record(0x00020002, 10, 1, 1), 1, 1, 1},
      {"nine bytes", nine, 0, 3, 0},
      {"other tag", Record(0x00020001, 10, 1, 1), 0, 3, 0},
      {"other size word", eleven, 0, 3, 0},
      {"longer file", twelve, 1, 2, 1},
      {"level 0", Record(0x00020002, 10, 0, 0), 1, 0, 0},
      {"level 3", Record(0x00020002, 10, 3, 1), 1, 3, 1},
      {"level 4 is out of range: High", Record(0x00020002, 10, 4, 1), 1, 3, 1},
      {"level 255 is out of range: High", Record(0x00020002, 10, 255, 0), 1, 3, 0},
      {"empty", {}, 0, 3, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A good record first, so that a refused file visibly brings back the defaults.
    temp.Write(L"settings.bin", Record(0x00020002, 10, 1, 1));
    ASSERT_EQ(1, uiopt_Load());
    temp.Write(L"settings.bin", row.bytes);
    EXPECT_EQ(row.accepted, uiopt_Load());
    EXPECT_EQ(row.level, uiopt_Options()->transparency_level);
    EXPECT_EQ(row.animation_off, uiopt_Options()->animation_off);
  }
}

TEST_F(UiOptionsFile, SaveWritesTheTenBytesIntoNewFolders) {
  const std::wstring nested = temp.path + L"\\Tessaro\\Negora";
  app_SetUserDataFolder(nested.c_str());
  *uiopt_Options() = UiOptions{0, 0, 1, 1};
  ASSERT_EQ(1, uiopt_Save());
  const std::wstring file = nested + L"\\settings.bin";
  EXPECT_EQ(Record(0x00020002, 10, 1, 1), ReadBytes(file));
  *uiopt_Options() = UiOptions{0, 0, 2, 0};
  ASSERT_EQ(1, uiopt_Save());  // replaces the file
  EXPECT_EQ(Record(0x00020002, 10, 2, 0), ReadBytes(file));
  EXPECT_EQ(1, uiopt_Load());
  EXPECT_EQ(2, uiopt_Options()->transparency_level);
}

// Waits for the settings error box, reads its text and closes it.
std::wstring AnswerErrorBox(std::atomic<bool>* done) {
  HWND box = nullptr;
  testkit::WaitUntil(
      [&] {
        return *done ||
               (box = testkit::FindDialog(GetCurrentProcessId(), L"Settings Error - Tessaro Negora")) != nullptr;
      },
      10000, 10);
  if (!box) return L"<no box>";
  const std::wstring text = testkit::ReadMessageBox(box).text;
  testkit::PressButton(box, IDOK);
  return text;
}

// Saves while another thread answers the error box; the box's text ("<no box>" when none came).
std::wstring SaveFailingWithTheBox() {
  std::atomic<bool> done(false);
  std::wstring text;
  std::thread answer([&] { text = AnswerErrorBox(&done); });
  EXPECT_EQ(0, uiopt_Save());
  done = true;
  answer.join();
  return text;
}

TEST_F(UiOptionsFile, AFailedSaveSaysWhy) {
  // A folder in the file's place cannot be replaced by a file.
  const std::wstring blocker = temp.path + L"\\settings.bin";
  ASSERT_TRUE(CreateDirectoryW(blocker.c_str(), nullptr));
  const std::wstring text = SaveFailingWithTheBox();
  RemoveDirectoryW(blocker.c_str());
  const std::wstring lead = L"The settings for this module could not be written to disk.\nReason:\n";
  ASSERT_EQ(0u, text.find(lead)) << std::string(text.begin(), text.end());
  EXPECT_GT(text.size(), lead.size());  // the system's text for the error follows
  EXPECT_EQ(0, uiopt_Load());           // and nothing was taken for a settings file
}

// Negora's folder in the data folder is a link into another account's folder: nothing is written
// there, and the user is told that the settings were not kept.
TEST_F(UiOptionsFile, ALinkedFolderIsNotWrittenInto) {
  testkit::ScratchFolder outside(L"uiopt_outside");
  const std::wstring linked = temp.path + L"\\Negora";
  ASSERT_TRUE(testkit::MakeLink(linked, outside.Root()));
  app_SetUserDataFolder(linked.c_str());
  const std::wstring text = SaveFailingWithTheBox();
  EXPECT_EQ(0u, text.find(L"The settings for this module could not be written to disk."))
      << testing::PrintToString(text);
  EXPECT_EQ(testkit::ListTree(outside.Root()), std::vector<std::wstring>{});
}

}  // namespace
