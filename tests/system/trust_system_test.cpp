// What an administrator's Negora trusts, tried as another account of the machine would prepare it:
// links planted in the shared data folder (in its place, in place of its folders and of its files)
// and DLLs of system names left beside the program. Negora must still open, save and exit normally,
// while nothing appears where the links point and no planted DLL is ever loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/system/driver.h"

using namespace systest;

namespace {

// Puts a link at path (in the data folder) for the test's life; what stood there is kept aside under
// another name and put back afterwards.
class PlantedLink {
 public:
  PlantedLink(const std::wstring& path, const std::wstring& target) : path_(path), kept_(path + L".kept") {
    testkit::RemoveTree(kept_);
    if (testkit::Exists(path_)) MoveFileExW(path_.c_str(), kept_.c_str(), MOVEFILE_REPLACE_EXISTING);
    made_ = !testkit::Exists(path_) && testkit::MakeLink(path_, target);
  }
  ~PlantedLink() {
    // The link goes as a name: never what it points to.
    if (made_) testkit::RemoveLink(path_);
    if (testkit::Exists(kept_)) MoveFileExW(kept_.c_str(), path_.c_str(), 0);
  }
  bool made() const { return made_; }

 private:
  std::wstring path_, kept_;
  bool made_ = false;
};

// Opens the sample photo, saves it as JPEG through the shipped plug-in and exits. With storesRefused,
// the settings cannot be kept: the user is told so on the way out.
void openSaveAndExit(const std::wstring& jpeg, bool storesRefused, const std::vector<std::wstring>& planted = {}) {
  Options o;
  o.args = L"\"" + samplePhoto() + L"\"";
  o.formats = true;
  o.plantedDlls = planted;
  Negora n(o);
  ASSERT_TRUE(n.main());
  EXPECT_EQ(n.title().find(L"IMG_5952.CR2") != std::wstring::npos, true)
      << "title: " << testing::PrintToString(n.title());
  ASSERT_TRUE(saveAs(n, jpeg));
  testkit::WaitUntil([&] { return n.statusText().rfind(L"SAVE", 0) == 0; }, 60000, 20);
  n.sync(60000);
  EXPECT_EQ(n.statusText(), L"SAVE\nImage saved successfully...");
  EXPECT_TRUE(testkit::IsFile(jpeg));
  EXPECT_EQ(n.closeAnsweringBoxes(), 0);
  if (storesRefused) {
    ASSERT_EQ(n.boxes().size(), 1u);
    EXPECT_EQ(n.boxes()[0].caption, L"Settings Error - Tessaro Negora");
    EXPECT_EQ(n.boxes()[0].text.rfind(L"The settings for this module could not be written to disk.", 0), 0u);
  } else {
    EXPECT_TRUE(n.boxes().empty());
  }
  for (const std::wstring& name : testkit::ListTree(n.folder(), false)) {
    EXPECT_EQ(name.find(L".loaded"), std::wstring::npos)
        << "a planted DLL was loaded: " << testing::PrintToString(name);
  }
}

}  // namespace

// The folders of the stores and the error log are links into a folder of the other account's: the
// settings, the recent files, the plug-in tables and plug-in settings are simply not kept, and the
// error log is never written through.
TEST(Trust, StoresAreNeverWrittenThroughLinksInTheDataFolder) {
  testkit::ScratchFolder outside(L"trust_outside");
  const std::wstring victim = outside.File(L"victim.log", "precious");
  outside.Folder(L"plugins_target");
  outside.Folder(L"negora_target");
  {
    PlantedLink plugins(dataFolder() + L"\\Plugins", outside.Path(L"plugins_target"));
    PlantedLink negora(dataFolder() + L"\\Negora", outside.Path(L"negora_target"));
    PlantedLink log(dataFolder() + L"\\suite_error.log", victim);
    ASSERT_TRUE(plugins.made() && negora.made() && log.made());
    testkit::ScratchFolder saved(L"trust_saved");
    openSaveAndExit(saved.Path(L"photo.jpg"), true);
  }
  EXPECT_EQ(testkit::ListTree(outside.Root()),
            (std::vector<std::wstring>{L"negora_target\\", L"plugins_target\\", L"victim.log"}));
  EXPECT_EQ(testkit::ReadFile(victim), "precious");
}

// The data folder itself is a link: Negora runs as usual and writes nothing there.
TEST(Trust, ALinkedDataFolderIsNotWrittenInto) {
  testkit::ScratchFolder outside(L"trust_outside");
  {
    PlantedLink data(dataFolder(), outside.Root());
    ASSERT_TRUE(data.made());
    testkit::ScratchFolder saved(L"trust_saved");
    openSaveAndExit(saved.Path(L"photo.jpg"), true);
  }
  EXPECT_EQ(testkit::ListTree(outside.Root()), std::vector<std::wstring>{});
}

// DLLs of the names Negora and the system libraries it uses look for, left beside the program: none
// is loaded, whether the program starts, opens a photo, shows the file dialog or saves. (version.dll,
// uxtheme.dll and msimg32.dll are not among them: Wine's own user32 and gdi32 load them at start by
// their own search, which Windows' do not, so a test here cannot speak for those names.)
TEST(Trust, ASystemDllBesideNegoraIsNeverLoaded) {
  testkit::ScratchFolder saved(L"trust_saved");
  openSaveAndExit(saved.Path(L"photo.jpg"), false,
                  {L"bcrypt.dll", L"dwmapi.dll", L"winmm.dll", L"cryptbase.dll", L"propsys.dll"});
}
