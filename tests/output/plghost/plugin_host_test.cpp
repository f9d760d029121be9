// The plug-in host against real plug-in DLLs (tests/output/plghost/plugins): finding and ranking them, the
// extension tables and their storage, banning, the messages of failed saves, the fault guard, the
// refusal to load a plug-in from outside the plugins folder, and a save through the pipeline.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "negora/output/hostsvc/pistore.h"
#include "negora/output/hostsvc/pisvc.h"
#include "negora/output/plghost/plugin_host.h"
#include "negora/output/plghost/plugin_table.h"
#include "negora/output/save/save.h"
#include "tests/support/testkit.h"

namespace {

const wchar_t* const kVariants[] = {L"a", L"b", L"c", L"d", L"e", L"f", L"nocheck"};
constexpr int kWidth = 5;
constexpr int kHeight = 3;

std::wstring Env(const wchar_t* variant, const wchar_t* suffix = L"") {
  return std::wstring(L"PLGTEST_") + variant + suffix;
}

void Configure(const wchar_t* variant, const wchar_t* config) { SetEnvironmentVariableW(Env(variant).c_str(), config); }

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 128 ? char(c) : '?';
  return out;
}

class PluginHost : public ::testing::Test {
 protected:
  testkit::ScratchFolder scratch{L"plg"};
  std::wstring plugins = scratch.Folder(L"Plugins");
  std::wstring data = scratch.Folder(L"data");
  LayerEntry layer = {};
  SaveRequest request = {};

  void SetUp() override {
    ClearEnvironment();
    pistore_SetPermFolder((data + L"\\Plugins").c_str());
    plg_SetTestFolders(plugins.c_str(), data.c_str());
    plg_Startup();
    ASSERT_EQ(surface_create(&layer.surface, kWidth, kHeight, kCreateExact), kCreated);
    uint32_t* pixels = surface_lock(&layer.surface);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) pixels[y * layer.surface.pitch + x] = 0x00102030u + uint32_t(y * 16 + x);
    surface_unlock(&layer.surface);
    request.quiet = 1;
  }

  void TearDown() override {
    plg_Shutdown();
    plg_SetTestFolders(nullptr, nullptr);
    plg_SetClock(nullptr);
    plg_SetTestHour(0);
    pistore_SetPermFolder(nullptr);
    surface_destroy(&layer.surface);
    ClearEnvironment();
  }

  static void ClearEnvironment() {
    for (const wchar_t* v : kVariants) {
      SetEnvironmentVariableW(Env(v).c_str(), nullptr);
      SetEnvironmentVariableW(Env(v, L"_MARK").c_str(), nullptr);
      SetEnvironmentVariableW(Env(v, L"_LEFT").c_str(), nullptr);
    }
  }

  // Copies the test plug-in variant to rel below the plugins folder (or to an absolute path).
  std::wstring Install(const wchar_t* variant, const std::wstring& rel) {
    const std::wstring target = rel.find(L':') != std::wstring::npos ? rel : plugins + L"\\" + rel;
    const std::wstring source = std::wstring(PLGTEST_DLL_DIR) + L"\\plgtest_" + variant + L".dll";
    testkit::MakeFolders(target.substr(0, target.rfind(L'\\')));
    EXPECT_TRUE(CopyFileW(source.c_str(), target.c_str(), FALSE)) << "copy " << Narrow(source);
    return target;
  }

  // Counts the times the variant's DLL was loaded since Mark was called.
  std::wstring Mark(const wchar_t* variant) {
    const std::wstring file = scratch.Path(std::wstring(L"mark_") + variant + L".txt");
    DeleteFileW(file.c_str());
    SetEnvironmentVariableW(Env(variant, L"_MARK").c_str(), file.c_str());
    return file;
  }
  // The times the marked DLL was loaded ("loaded") or its flt_SaveImage called ("called").
  static int Count(const std::wstring& mark, const char* what) {
    const auto text = testkit::ReadFile(mark);
    if (!text) return 0;
    int n = 0;
    for (size_t at = 0; (at = text->find(what, at)) != std::string::npos; ++at) ++n;
    return n;
  }

  int Save(const std::wstring& path) { return plg_SaveImage(&layer, &request, path.c_str()); }
  std::wstring Message() const { return request.message; }

  // The header line a test plug-in writes before the pixels.
  static std::string Header(const char* variant) {
    return std::string("plgtest ") + variant + " " + std::to_string(kWidth) + "x" + std::to_string(kHeight) +
           " meta=0\n";
  }

  // Writes the stored saving table with one row, stamped with hour.
  void StoreSavingTable(const wchar_t* extension, const std::wstring& path, uint32_t hour) {
    PlgTable table = {};
    table.magic = kPlgTableMagic;
    table.hour = hour;
    for (int i = 0; extension[i]; ++i) table.entries[0].extension[i] = uint16_t(extension[i]);
    for (size_t i = 0; i < path.size() && i < kPlgPathChars - 1; ++i) table.entries[0].path[i] = uint16_t(path[i]);
    ASSERT_EQ(pistore_PermWrite(L"_$pf.flt_save.4.49.01", &table, int32_t(sizeof table)), int32_t(sizeof table));
  }
  // Starts the host again so that it reads the stored tables.
  void Restart() {
    plg_Shutdown();
    plg_SetTestFolders(plugins.c_str(), data.c_str());
    plg_Startup();
  }
  // Starts the host again with nothing stored.
  void FreshHost() {
    plg_Shutdown();
    testkit::RemoveTree(data + L"\\Plugins");
    plg_SetTestFolders(plugins.c_str(), data.c_str());
    plg_Startup();
  }
  static uint32_t Hour() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return plg_HourOf((uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime);
  }
};

TEST_F(PluginHost, APluginThatClaimsTheExtensionWritesTheFileWithTheLayersPixels) {
  Install(L"a", L"plgtest_a.dll");
  Configure(L"a", L"ext=.png score=150");
  const std::wstring target = scratch.Path(L"photo.PNG");
  EXPECT_EQ(Save(target), 1);
  EXPECT_TRUE(request.plugin_tried);
  const auto written = testkit::ReadFile(target);
  ASSERT_TRUE(written);
  const std::string header = Header("a");
  ASSERT_EQ(written->size(), header.size() + kWidth * kHeight * 4);
  EXPECT_EQ(written->substr(0, header.size()), header);
  uint32_t pixel = 0;
  memcpy(&pixel, written->data() + header.size() + (2 * kWidth + 4) * 4, 4);
  EXPECT_EQ(pixel, 0x00102030u + 2 * 16 + 4);
}

TEST_F(PluginHost, TargetsWithoutAUsableExtensionFailWithoutAMessageOrACall) {
  Install(L"a", L"plgtest_a.dll");
  for (const wchar_t* name : {L"photo.TMP", L"photo.temp", L"photo.", L"dir.png\\photo"}) {
    Configure(L"a", L"ext=.tmp");
    request = {};
    request.quiet = 1;
    const std::wstring target = scratch.Path(name);
    EXPECT_EQ(Save(target), 0) << Narrow(name);
    EXPECT_EQ(Message(), L"") << Narrow(name);
    EXPECT_FALSE(request.plugin_tried) << Narrow(name);
    EXPECT_FALSE(testkit::Exists(target)) << Narrow(name);
  }
}

TEST_F(PluginHost, OnlyScoresAbove127AreRememberedAndJpgNever) {
  struct Case {
    const wchar_t* extension;
    const wchar_t* config;
    bool remembered;
  };
  const Case cases[] = {
      {L".png", L"ext=.png score=128", true},
      {L".png", L"ext=.png score=127", false},
      {L".jpg", L"ext=.jpg score=765", false},
      {L".abcdefgh", L"ext=.abcdefgh score=300", true},
  };
  for (const Case& c : cases) {
    FreshHost();
    const std::wstring dll = Install(L"a", L"sub\\plgtest_a.dll");
    Configure(L"a", c.config);
    request = {};
    request.quiet = 1;
    ASSERT_EQ(Save(scratch.Path(std::wstring(L"photo") + c.extension)), 1) << Narrow(c.config);
    wchar_t known[MAX_PATH];
    const int found = plg_LookupSaver(c.extension, known);
    EXPECT_EQ(found, c.remembered ? 1 : 0) << Narrow(c.config);
    if (c.remembered) {
      EXPECT_EQ(lstrcmpiW(known, dll.c_str()), 0) << Narrow(known);
    }
    DeleteFileW(dll.c_str());
  }
}

TEST_F(PluginHost, APluginClaimingSysAboveScore1IsBannedAndNeverListedAgain) {
  const std::wstring low = Install(L"a", L"plgtest_a.dll");
  const std::wstring high = Install(L"b", L"plgtest_b.dll");
  Configure(L"a", L"ext=.png score=10 sys=1");
  Configure(L"b", L"ext=.png score=20 sys=2");
  flt_CHECK_S check = {};
  const wchar_t png[] = L".png";
  for (int i = 0; png[i]; ++i) check.extension[i] = png[i];
  PlgCandidate list[kPlgMaxCandidates + 1];
  ASSERT_EQ(plg_FindSavers(list, &check), 1);
  EXPECT_EQ(lstrcmpiW(list[0].path, low.c_str()), 0);
  EXPECT_EQ(list[0].score, 10);
  EXPECT_TRUE(plg_IsBanned(high.c_str()));
  EXPECT_FALSE(plg_IsBanned(low.c_str()));
  const std::string blacklist = testkit::ReadFile(data + L"\\plugin_blacklist.txt").value_or("");
  EXPECT_NE(blacklist.find("plgtest_b.dll"), std::string::npos);
  EXPECT_EQ(blacklist.find("plgtest_a.dll"), std::string::npos);

  // Even told to behave, it stays out.
  Configure(L"b", L"ext=.png score=20");
  EXPECT_EQ(plg_FindSavers(list, &check), 1);
  Restart();
  EXPECT_EQ(plg_FindSavers(list, &check), 1);
}

TEST_F(PluginHost, CandidatesAreRankedByScoreAndPluginsWithoutCheckSaveAreLeftOut) {
  const std::wstring a = Install(L"a", L"plgtest_a.dll");
  const std::wstring b = Install(L"b", L"x\\plgtest_b.dll");
  const std::wstring c = Install(L"c", L"x\\y\\plgtest_c.dll");
  Install(L"nocheck", L"plgtest_nocheck.dll");
  Configure(L"a", L"ext=.tif score=100");
  Configure(L"b", L"ext=.tif score=765");
  Configure(L"c", L"ext=.tif score=300");
  Configure(L"nocheck", L"ext=.tif score=700");
  flt_CHECK_S check = {};
  const wchar_t tif[] = L".tif";
  for (int i = 0; tif[i]; ++i) check.extension[i] = tif[i];
  PlgCandidate list[kPlgMaxCandidates + 1];
  ASSERT_EQ(plg_FindSavers(list, &check), 3);
  EXPECT_EQ(lstrcmpiW(list[0].path, b.c_str()), 0);
  EXPECT_EQ(list[0].score, 765);
  EXPECT_EQ(lstrcmpiW(list[1].path, c.c_str()), 0);
  EXPECT_EQ(lstrcmpiW(list[2].path, a.c_str()), 0);
}

TEST_F(PluginHost, FailedSavesReportTheMostNegativeResultItsModuleAndHint) {
  struct Case {
    const wchar_t* first;   // config of the plug-in with the higher score
    const wchar_t* second;  // config of the other
    const wchar_t* message;
    bool flatten_helps;
  };
  const Case cases[] = {
      {L"ext=.png score=200 result=-15 hint=flatten", L"ext=.png score=100 result=-23 hint=disk_full",
       L"Error: Cannot write data to the file, check disk space\n\nReporting Module: plgtest_b.dll\n\nHint: \ndisk "
       L"full",
       true},
      {L"ext=.png score=200 result=-23 hint=disk_full", L"ext=.png score=100 result=-15",
       L"Error: Cannot write data to the file, check disk space\n\nReporting Module: plgtest_a.dll", false},
      {L"ext=.png score=200 result=-23", L"ext=.png score=100 result=-99 hint=user",
       L"Cancelled: The operation was cancelled by the user\n\nReporting Module: plgtest_b.dll\n\nHint: \nuser", false},
      {L"ext=.png score=200 result=-15", L"ext=.png score=100 result=-1",
       L"Error: This plug-in requires flattened single-layer images\n\nReporting Module: plgtest_a.dll", true},
  };
  Install(L"a", L"plgtest_a.dll");
  Install(L"b", L"plgtest_b.dll");
  for (const Case& c : cases) {
    Configure(L"a", c.first);
    Configure(L"b", c.second);
    request = {};
    request.quiet = 1;
    request.flatten_helps = 1;
    EXPECT_EQ(Save(scratch.Path(L"photo.png")), 0);
    EXPECT_EQ(Message(), c.message) << Narrow(c.first);
    EXPECT_EQ(bool(request.flatten_helps), c.flatten_helps) << Narrow(c.first);
    EXPECT_TRUE(request.plugin_tried);
  }
}

TEST_F(PluginHost, NoCandidateGivesTheBareMessageAndAnUncalledCandidateNamesTheSystem) {
  Install(L"a", L"plgtest_a.dll");
  Configure(L"a", L"ext=.gif");
  EXPECT_EQ(Save(scratch.Path(L"photo.png")), 0);
  EXPECT_EQ(Message(), L"Error: The file format is not supported; the required plug-in is missing");
  EXPECT_FALSE(request.plugin_tried);

  // Listed (it answered once), then it refuses when asked again before the call.
  Configure(L"a", L"ext=.png");
  SetEnvironmentVariableW(Env(L"a", L"_LEFT").c_str(), L"1");
  request = {};
  request.quiet = 1;
  EXPECT_EQ(Save(scratch.Path(L"photo.png")), 0);
  EXPECT_EQ(Message(),
            L"Error: The file format is not supported; the required plug-in is missing\n\nReporting Module: System");
  EXPECT_FALSE(request.plugin_tried);
}

TEST_F(PluginHost, AFaultingPluginGivesAnInternalErrorAndTheNextOneStillSaves) {
  Install(L"a", L"plgtest_a.dll");
  Install(L"b", L"plgtest_b.dll");
  Configure(L"a", L"ext=.png score=200 fault=1");
  Configure(L"b", L"ext=.png score=100 result=-23");
  EXPECT_EQ(Save(scratch.Path(L"photo.png")), 0);
  EXPECT_EQ(Message(), L"Error: Cannot write data to the file, check disk space\n\nReporting Module: plgtest_b.dll");

  Configure(L"b", L"ext=.png score=100");
  request = {};
  request.quiet = 1;
  EXPECT_EQ(Save(scratch.Path(L"photo.png")), 1);

  Configure(L"b", L"ext=.gif");
  request = {};
  request.quiet = 1;
  EXPECT_EQ(Save(scratch.Path(L"other.png")), 0);
  EXPECT_EQ(Message(), L"Error: An internal error occurred\n\nReporting Module: plgtest_a.dll");
}

TEST_F(PluginHost, AFaultShowsThePluginErrorBoxWhenTheSaveIsNotQuiet) {
  const std::wstring dll = Install(L"a", L"plgtest_a.dll");
  Configure(L"a", L"ext=.png fault=1");
  request.quiet = 0;
  testkit::MessageBoxView seen;
  std::thread closer([&] {
    seen = testkit::WaitForMessageBox(GetCurrentProcessId(), nullptr, 20000);
    if (seen.box) testkit::PressButton(seen.box, IDOK);
  });
  EXPECT_EQ(Save(scratch.Path(L"photo.png")), 0);
  closer.join();
  ASSERT_NE(seen.box, nullptr);
  EXPECT_EQ(seen.caption, L"Plug-in Error!!");
  EXPECT_NE(seen.text.find(L" in module\n" + dll), std::wstring::npos) << Narrow(seen.text);
  EXPECT_EQ(seen.text.rfind(L"Access Violation Writing", 0), 0u) << Narrow(seen.text);
}

TEST_F(PluginHost, TheKnownPluginOfAStoredTableIsUsedOnlyFromInsideThePluginsFolder) {
  struct Case {
    const char* name;
    std::wstring row;       // the stored ".png" row
    int stamp_offset;       // hours from now
    const wchar_t* config;  // of the row's DLL
    int loads;              // of the row's DLL
    int calls;
    int result;
  };
  const std::wstring inside = plugins + L"\\sub\\plgtest_e.dll";
  const std::wstring in_data = data + L"\\plgtest_e.dll";
  const std::wstring climbing = plugins + L"\\..\\..\\somewhere\\plgtest_e.dll";
  const Case cases[] = {
      // Called straight away: loaded once for the check and the call.
      {"inside", inside, 0, L"ext=.png score=20", 1, 1, 1},
      // Failing, it is listed by the search but not called a second time.
      {"inside, failing", inside, 0, L"ext=.png score=20 result=-24", 2, 1, 0},
      // A table of another hour is ignored: searched, so loaded for the listing and the call.
      {"inside, last hour", inside, -1, L"ext=.png score=20", 2, 1, 1},
      {"data folder", in_data, 0, L"ext=.png score=20", 0, 0, 0},
      {"climbing out", climbing, 0, L"ext=.png score=20", 0, 0, 0},
  };
  const uint32_t hour = Hour();
  plg_SetTestHour(hour);
  for (const Case& c : cases) {
    testkit::RemoveTree(plugins);
    testkit::MakeFolders(plugins);
    Install(L"a", L"plgtest_a.dll");
    Configure(L"a", L"ext=.png score=10 result=-23");
    if (c.row == inside) {
      Install(L"e", L"sub\\plgtest_e.dll");
    } else {
      // The hostile DLL sits where the row points; the plugins folder holds only the honest one.
      testkit::MakeFolders(scratch.Path(L"..\\somewhere"));
      Install(L"e", c.row == in_data ? in_data : scratch.Path(L"..\\somewhere\\plgtest_e.dll"));
    }
    Configure(L"e", c.config);
    plg_Shutdown();  // it would store its own table over the planted one
    StoreSavingTable(L".png", c.row, hour + c.stamp_offset);
    plg_SetTestFolders(plugins.c_str(), data.c_str());
    plg_Startup();
    const std::wstring mark = Mark(L"e");
    request = {};
    request.quiet = 1;
    const int result = Save(scratch.Path(L"photo.png"));
    EXPECT_EQ(Count(mark, "loaded"), c.loads) << c.name;
    EXPECT_EQ(Count(mark, "called"), c.calls) << c.name;
    EXPECT_EQ(result, c.result) << c.name;
    SetEnvironmentVariableW(Env(L"e", L"_MARK").c_str(), nullptr);
  }
  testkit::RemoveTree(scratch.Path(L"..\\somewhere"));
}

TEST_F(PluginHost, BuiltInRowsFindTheirDllsUpToTwoFoldersDown) {
  struct Case {
    const wchar_t* rel;
    bool found;
  };
  const Case cases[] = {
      {L"fxmod04.dll", true},
      {L"one\\fxmod04.dll", true},
      {L"one\\two\\fxmod04.dll", true},
      {L"one\\two\\three\\fxmod04.dll", false},
  };
  for (const Case& c : cases) {
    testkit::RemoveTree(plugins);
    const std::wstring dll = Install(L"a", c.rel);
    FreshHost();
    wchar_t known[MAX_PATH];
    EXPECT_EQ(plg_LookupSaver(L".PNG", known), c.found ? 1 : 0) << Narrow(c.rel);
    if (c.found) {
      EXPECT_EQ(lstrcmpiW(known, dll.c_str()), 0) << Narrow(known);
    }
  }
}

TEST_F(PluginHost, ShutdownStoresTheTablesStampedWithTheHourAndTheNextStartTakesThem) {
  const uint32_t hour = Hour();
  plg_SetTestHour(hour);
  const std::wstring dll = Install(L"a", L"deep\\plgtest_a.dll");
  Configure(L"a", L"ext=.qoi score=400");
  ASSERT_EQ(Save(scratch.Path(L"photo.qoi")), 1);
  Restart();
  PlgTable stored = {};
  ASSERT_EQ(pistore_PermRead(L"_$pf.flt_save.4.49.01", &stored, int32_t(sizeof stored)), int32_t(sizeof stored));
  EXPECT_EQ(stored.magic, kPlgTableMagic);
  EXPECT_EQ(stored.hour, hour);
  for (const wchar_t* name : {L"_$pf.flt_load.4.49.01", L"_$pf.flt_xfrm.4.49.01"}) {
    EXPECT_EQ(pistore_PermSize(name), int32_t(sizeof(PlgTable))) << Narrow(name);
  }
  wchar_t known[MAX_PATH];
  ASSERT_EQ(plg_LookupSaver(L".qoi", known), 1);
  EXPECT_EQ(lstrcmpiW(known, dll.c_str()), 0);
}

TEST_F(PluginHost, TheSavePipelineRestoresTheOldFileWhenThePluginFaults) {
  // Both are listed from the start: the list is kept for 30 s.
  Install(L"a", L"plgtest_a.dll");
  Install(L"b", L"plgtest_b.dll");
  Configure(L"a", L"ext=.png fault=1");
  Configure(L"b", L"ext=.gif");
  const std::wstring target = scratch.File(L"out\\photo.png", "the old photo");
  request = {};
  request.quiet = 1;
  EXPECT_EQ(save_Image(target.c_str(), &layer, &request), 0);
  EXPECT_EQ(testkit::ReadFile(target).value_or(""), "the old photo");
  EXPECT_EQ(testkit::ListTree(scratch.Path(L"out")).size(), 1u);
  EXPECT_EQ(std::wstring(request.message).rfind(L"Error: An internal error occurred", 0), 0u)
      << Narrow(request.message);

  // A plug-in that wants a flat image gets a second call with it.
  Configure(L"a", L"ext=.png result=-15");
  Configure(L"b", L"ext=.png score=50");
  SetEnvironmentVariableW(Env(L"b", L"_LEFT").c_str(), L"0");
  request = {};
  request.quiet = 1;
  EXPECT_EQ(save_Image(target.c_str(), &layer, &request), 0);
  EXPECT_TRUE(request.flatten_helps);
  EXPECT_EQ(testkit::ReadFile(target).value_or(""), "the old photo");

  SetEnvironmentVariableW(Env(L"b", L"_LEFT").c_str(), nullptr);
  Configure(L"a", L"ext=.png score=200 result=-15");
  request = {};
  request.quiet = 1;
  EXPECT_EQ(save_Image(target.c_str(), &layer, &request), 1);
  EXPECT_EQ(testkit::ReadFile(target).value_or("").substr(0, Header("b").size()), Header("b"));
  EXPECT_EQ(testkit::ListTree(scratch.Path(L"out")).size(), 1u);
}

TEST_F(PluginHost, APluginSavingThroughTheHostReachesEveryServiceWithTheSelectedLayer) {
  const std::wstring dll = plugins + L"\\plgtest_services.dll";
  ASSERT_TRUE(CopyFileW((std::wstring(PISVC_DLL_DIR) + L"\\plgtest_services.dll").c_str(), dll.c_str(), FALSE));
  pisvc_SetCoreFolder(PISVC_DLL_DIR);
  const std::wstring target = scratch.Path(L"photo.svc");
  EXPECT_EQ(Save(target), 1);
  pisvc_SetCoreFolder(nullptr);
  const std::string text = testkit::ReadFile(target).value_or("");
  for (const char* line : {"tables=1,1,1,1,1,1", "versions=00020001,00010001,00010001,00010008,00010002,00000000",
                           "virtualize=1,5x3", "exif_get=80,Exif", "loadFile=1,4x4", "query_data.name=32,Tessaro"}) {
    EXPECT_NE(text.find(std::string(line) + "\r\n"), std::string::npos) << line;
  }
}

}  // namespace
