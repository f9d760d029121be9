// save_Image under Windows: the previous file survives every failure (a writer that fails, one that
// faults, a full disk, a missing plug-in host), no backup is left behind, read-only targets, paths
// that touch nothing, the backup's name, and the second plug-in call with the flattened image.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "negora/output/plghost/plugin_host.h"
#include "negora/output/save/save.h"
#include "negora/output/save/save_internal.h"
#include "shared/file.h"
#include "tests/engine/engine_fixture.h"
#include "tests/support/testkit.h"
#include "tools/ts5/ts5_reader.h"

namespace {

enum class Mode { FailWithMessage, FailSilently, Fault, Succeed, NeedsFlat, FailHeldOpen };

struct Fake {
  Mode mode = Mode::Succeed;
  int calls = 0;
  std::vector<std::wstring> seen;  // the folder's files when the writer was called
  std::vector<std::string> seenContents;
  const uint32_t* original = nullptr;  // pixels of the layered picture
} g_fake;

// FailHeldOpen: the partial file, open as another program holds it (read by a releasing thread).
std::atomic<HANDLE> g_held{INVALID_HANDLE_VALUE};

std::wstring folderOf(const std::wstring& path) { return path.substr(0, path.rfind(L'\\')); }

std::vector<std::wstring> listing(const std::wstring& folder) {
  std::vector<std::wstring> out;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return out;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) out.push_back(data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  std::sort(out.begin(), out.end());
  return out;
}

int fakeWriter(LayerEntry* layers, SaveRequest* request, const wchar_t* path) {
  ++g_fake.calls;
  request->plugin_tried = 1;
  g_fake.seen = listing(folderOf(path));
  g_fake.seenContents.clear();
  for (const std::wstring& f : g_fake.seen)
    g_fake.seenContents.push_back(testkit::ReadFile(folderOf(path) + L"\\" + f).value_or("<missing>"));
  EXPECT_TRUE(testkit::WriteFile(path, "partial"));
  switch (g_fake.mode) {
    case Mode::FailWithMessage:
      lstrcpyW(request->message, L"Writer gave up");
      return 0;
    case Mode::FailSilently:
      return 0;
    case Mode::FailHeldOpen:
      // Another program (an indexer, a sync client) opens the new file without sharing it.
      g_held = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      EXPECT_NE(g_held.load(), INVALID_HANDLE_VALUE);
      lstrcpyW(request->message, L"Writer gave up");
      return 0;
    case Mode::Fault: {
      volatile int* nowhere = nullptr;
      *nowhere = 1;
      return 0;
    }
    case Mode::Succeed:
      EXPECT_TRUE(testkit::WriteFile(path, "new"));
      return 7;
    case Mode::NeedsFlat: {
      Surface* s = &layers[0].surface;
      if (s->pixels == g_fake.original) {
        request->flatten_helps = 1;
        lstrcpyW(request->message, L"Error: This plug-in requires flattened single-layer images");
        return 0;
      }
      // The flat copy: same pixels, its own memory, placed at the origin.
      uint32_t* p = surface_lock(s);
      const bool same = p && memcmp(p, g_fake.original, sizeof(uint32_t)) == 0 && layers[0].x == 0;
      surface_unlock(s);
      return same ? 3 : 0;
    }
  }
  return 0;
}

uint32_t fixedRandom() { return 7; }

std::wstring typeName(const std::wstring& path) {
  wchar_t type[32] = L"";
  file_TypeName(path.c_str(), type);
  return type;
}

std::wstring typeLine(const std::wstring& path, const std::wstring& extension) {
  return L"\n\nFile type: '" + extension + L"' (" + typeName(path) + L")";
}

std::string narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

class Save : public ::testing::Test {
 protected:
  testkit::ScratchFolder scratch{L"save_test"};  // read-only files in it go too
  void SetUp() override {
    dir = scratch.Root();
    ASSERT_TRUE(testkit::IsFolder(dir));
    std::mt19937 rng(11);
    image.FillRandom(rng);
    layer.surface = image.s;
    g_fake = Fake{};
    g_fake.original = image.s.pixels;
    SaveWriters fakes = {fakeWriter, fakeWriter, nullptr};
    save_SetTestWriters(&fakes);
  }
  void TearDown() override { save_SetTestWriters(nullptr); }
  std::wstring at(const wchar_t* name) const { return dir + L"\\" + name; }
  std::wstring message() const { return request.message; }

  std::wstring dir;
  TestSurface image{16, 12};
  LayerEntry layer = {};
  SaveRequest request = {};
};

TEST_F(Save, AFailedSaveLeavesExactlyTheOldFile) {
  struct Row {
    const char* name;
    const wchar_t* file;
    Mode mode;
    bool realPlugins;  // the real plug-in host over an empty plugins folder: the format is unsupported
    const wchar_t* message;
  } rows[] = {
      {"writer's own message", L"photo.ts5", Mode::FailWithMessage, false, L"Writer gave up"},
      {"writer without a message", L"photo.tif", Mode::FailSilently, false, L"An unknown error occurred during save"},
      {"TS5 writer faults", L"photo.ts5", Mode::Fault, false, L"An unknown error occurred during save"},
      {"plug-in faults", L"photo.tif", Mode::Fault, false, L"An unknown error occurred during save"},
      {"no plug-in claims it", L"photo.tif", Mode::Succeed, true,
       L"Error: The file format is not supported; the required plug-in is missing"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::wstring target = at(row.file);
    EXPECT_TRUE(testkit::WriteFile(target, "old"));
    g_fake = Fake{};
    g_fake.mode = row.mode;
    SaveWriters writers = {fakeWriter, row.realPlugins ? nullptr : fakeWriter, nullptr};
    save_SetTestWriters(&writers);
    plg_SetTestFolders(row.realPlugins ? dir.c_str() : nullptr, row.realPlugins ? dir.c_str() : nullptr);
    request = SaveRequest{};
    EXPECT_EQ(0, save_Image(target.c_str(), &layer, &request));
    const std::wstring extension = std::wstring(row.file).substr(5);
    EXPECT_EQ(message(), row.message + typeLine(target, extension));
    EXPECT_EQ(listing(dir), std::vector<std::wstring>{row.file});
    EXPECT_EQ(testkit::ReadFile(target).value_or("<missing>"), "old");
    if (!row.realPlugins) {
      // While the writer ran, the old file waited under its backup name.
      ASSERT_EQ(g_fake.seen.size(), 1u);
      EXPECT_NE(g_fake.seen[0], row.file);
      EXPECT_EQ(g_fake.seenContents[0], "old");
    }
    DeleteFileW(target.c_str());
  }
  plg_SetTestFolders(nullptr, nullptr);
}

TEST_F(Save, TheTs5WriterFaultingWithItsFileOpenLeavesExactlyTheOldFile) {
  // Pixels the writer cannot read: it faults after it has created the new file.
  save_SetTestWriters(nullptr);
  void* noAccess = VirtualAlloc(nullptr, 64 * 64 * 4, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
  ASSERT_TRUE(noAccess);
  LayerEntry bad = {};
  surface_virtualize(&bad.surface, 64, 64, 64, static_cast<uint32_t*>(noAccess));
  const std::wstring target = at(L"photo.ts5");
  EXPECT_TRUE(testkit::WriteFile(target, "old"));
  EXPECT_EQ(0, save_Image(target.c_str(), &bad, &request));
  EXPECT_EQ(listing(dir), std::vector<std::wstring>{L"photo.ts5"});
  EXPECT_EQ(testkit::ReadFile(target).value_or("<missing>"), "old");
  const std::wstring line = typeLine(target, L".ts5");
  ASSERT_GT(message().size(), line.size() + 2);
  EXPECT_EQ(message().substr(message().size() - line.size()), line);
  // The writer's file is closed: the next save replaces the file.
  EXPECT_EQ(1, save_Image(target.c_str(), &layer, &request));
  EXPECT_EQ(listing(dir), std::vector<std::wstring>{L"photo.ts5"});
  EXPECT_NE(testkit::ReadFile(target).value_or("<missing>"), "old");
  surface_destroy(&bad.surface);
  VirtualFree(noAccess, 0, MEM_RELEASE);
}

TEST_F(Save, TheBackupIsNamedAfterThePathAndGoesAwayOnSuccess) {
  const std::wstring target = at(L"Photo.TIF");
  EXPECT_TRUE(testkit::WriteFile(target, "old"));
  g_fake.mode = Mode::Succeed;
  EXPECT_EQ(7, save_Image(target.c_str(), &layer, &request));
  ASSERT_EQ(g_fake.seen.size(), 1u);
  EXPECT_TRUE(std::regex_match(narrow(g_fake.seen[0]), std::regex("Photo\\.[0-9a-f]{4}\\.tif")))
      << narrow(g_fake.seen[0]);
  EXPECT_EQ(g_fake.seenContents[0], "old");
  EXPECT_EQ(listing(dir), std::vector<std::wstring>{L"Photo.TIF"});
  EXPECT_EQ(testkit::ReadFile(target).value_or("<missing>"), "new");
  EXPECT_EQ(request.plugin_tried, 1);
  EXPECT_EQ(request.converted, 0);
}

TEST_F(Save, TheTs5WriterReplacesTheFileWithTheImage) {
  save_SetTestWriters(nullptr);
  const std::wstring target = at(L"photo.ts5");
  EXPECT_TRUE(testkit::WriteFile(target, "old"));
  EXPECT_EQ(1, save_Image(target.c_str(), &layer, &request));
  EXPECT_EQ(listing(dir), std::vector<std::wstring>{L"photo.ts5"});
  const std::string bytes = testkit::ReadFile(target).value_or("<missing>");
  Ts5ReadImage read;
  std::string error;
  ASSERT_EQ(1, ts5read_Parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &read, &error)) << error;
  ASSERT_EQ(read.layers.size(), 1u);
  EXPECT_EQ(read.layers[0].pixels, image.Pixels());
}

TEST_F(Save, ANewPathGetsNoBackupAndAFailedWriterKeepsItsPartialFile) {
  const std::wstring target = at(L"new.ts5");
  g_fake.mode = Mode::FailWithMessage;
  EXPECT_EQ(0, save_Image(target.c_str(), &layer, &request));
  EXPECT_TRUE(g_fake.seen.empty());
  EXPECT_EQ(listing(dir), std::vector<std::wstring>{L"new.ts5"});
  EXPECT_EQ(testkit::ReadFile(target).value_or("<missing>"), "partial");
}

TEST_F(Save, APartialFileHeldOpenDelaysTheRestoreOrNamesWhereTheOldFileIsKept) {
  const std::wstring target = at(L"photo.tif");
  struct Row {
    const char* name;
    DWORD heldMs;  // how long the partial file stays open after the writer returned; INFINITE: to the end
  } rows[] = {{"let go after 300 ms", 300}, {"held to the end", INFINITE}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(testkit::WriteFile(target, "old"));
    g_fake = Fake{};
    g_fake.mode = Mode::FailHeldOpen;
    g_held = INVALID_HANDLE_VALUE;
    request = SaveRequest{};
    std::thread releaser;
    if (row.heldMs != INFINITE) {
      releaser = std::thread([&row] {
        while (g_held.load() == INVALID_HANDLE_VALUE) Sleep(1);
        Sleep(row.heldMs);
        CloseHandle(g_held.exchange(INVALID_HANDLE_VALUE));
      });
    }
    EXPECT_EQ(0, save_Image(target.c_str(), &layer, &request));
    if (releaser.joinable()) releaser.join();
    ASSERT_EQ(g_fake.seen.size(), 1u);
    const std::wstring backup = g_fake.seen[0];
    if (row.heldMs == INFINITE) {
      // The old photo waits under its backup name, and the message says which, before the reason.
      EXPECT_EQ(message(), L"The previous file could not be put back. It is kept in the same folder as:\n" + backup +
                               L"\n\nWriter gave up" + typeLine(target, L".tif"));
      EXPECT_EQ(testkit::ReadFile(at(backup.c_str())).value_or("<missing>"), "old");
      CloseHandle(g_held.exchange(INVALID_HANDLE_VALUE));
      EXPECT_EQ(testkit::ReadFile(target).value_or("<missing>"), "partial");
      DeleteFileW(at(backup.c_str()).c_str());
    } else {
      EXPECT_EQ(message(), L"Writer gave up" + typeLine(target, L".tif"));
      EXPECT_EQ(listing(dir), std::vector<std::wstring>{L"photo.tif"});
      EXPECT_EQ(testkit::ReadFile(target).value_or("<missing>"), "old");
    }
    DeleteFileW(target.c_str());
  }
}

TEST_F(Save, BadPathsTouchNothing) {
  const std::wstring noDot = at(L"photo");
  EXPECT_TRUE(testkit::WriteFile(noDot, "old"));
  wchar_t cwd[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, cwd);
  SetCurrentDirectoryW(dir.c_str());
  struct Row {
    const char* name;
    const wchar_t* path;
    std::wstring message;
  } rows[] = {
      {"null", nullptr, L""},
      {"empty", L"", L""},
      {"no backslash", L"photo.ts5", L"The path is not fully qualified" + typeLine(L"photo.ts5", L".ts5")},
      {"slashes only", L"C:/x/photo.ts5", L"The path is not fully qualified" + typeLine(L"C:/x/photo.ts5", L".ts5")},
      {"no extension", noDot.c_str(), L"The file does not have an extension" + typeLine(noDot, L"")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    request = SaveRequest{};
    EXPECT_EQ(0, save_Image(row.path, &layer, &request));
    EXPECT_EQ(message(), row.message);
  }
  SetCurrentDirectoryW(cwd);
  EXPECT_EQ(g_fake.calls, 0);
  EXPECT_EQ(listing(dir), std::vector<std::wstring>{L"photo"});
  EXPECT_EQ(testkit::ReadFile(noDot).value_or("<missing>"), "old");
  EXPECT_EQ(0, save_Image(at(L"x.ts5").c_str(), &layer, nullptr));
}

// Answers the read-only question when it comes up; keeps its caption and text.
struct BoxAnswer {
  std::atomic<bool> stop{false};
  std::wstring caption, text;
  std::thread worker;
  explicit BoxAnswer(int button) {
    worker = std::thread([this, button] {
      HWND box = nullptr;
      testkit::WaitUntil(
          [&] { return stop || (box = testkit::FindDialog(GetCurrentProcessId(), L"File is READ ONLY")) != nullptr; },
          10000, 20);
      if (!box) return;
      testkit::MessageBoxView view = testkit::ReadMessageBox(box);
      caption = view.caption;
      text = view.text;
      testkit::PressButton(box, button);
    });
  }
  // Stops looking and waits for the worker; caption and text are final afterwards.
  void finish() {
    stop = true;
    if (worker.joinable()) worker.join();
  }
  ~BoxAnswer() { finish(); }
};

TEST_F(Save, ReadOnlyTargetsAskUnlessQuiet) {
  HWND owner = CreateWindowW(L"STATIC", L"owner", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(owner);
  struct Row {
    const char* name;
    HWND owner;
    uint8_t quiet;
    int answer;  // 0: no question expected
    bool replaced;
  } rows[] = {
      {"quiet flag", owner, 1, 0, true},
      {"no owner is quiet", nullptr, 0, 0, true},
      {"answered no", owner, 0, IDNO, false},
      {"answered yes", owner, 0, IDYES, true},
  };
  const std::wstring target = at(L"photo.tif");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(testkit::WriteFile(target, "old"));
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY);
    request = SaveRequest{};
    request.owner = row.owner;
    request.quiet = row.quiet;
    g_fake = Fake{};
    BoxAnswer answer(row.answer ? row.answer : IDNO);
    const int result = save_Image(target.c_str(), &layer, &request);
    answer.finish();
    EXPECT_EQ(answer.caption.empty(), row.answer == 0);
    if (row.answer) {
      EXPECT_EQ(answer.text, L"The target file is marked as read-only.\nAre you sure you want to replace it?");
    }
    EXPECT_EQ(listing(dir), std::vector<std::wstring>{L"photo.tif"});
    if (row.replaced) {
      EXPECT_EQ(result, 7);
      EXPECT_EQ(testkit::ReadFile(target).value_or("<missing>"), "new");
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(message(), L"The target file is marked as read-only." + typeLine(target, L".tif"));
      EXPECT_EQ(testkit::ReadFile(target).value_or("<missing>"), "old");
      EXPECT_TRUE(GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_READONLY);
      EXPECT_EQ(g_fake.calls, 0);
    }
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  DestroyWindow(owner);
}

TEST_F(Save, ABackupNeverReplacesAnotherFile) {
  // Every candidate name is taken: the save fails before writing, and both files stay as they were.
  SaveWriters writers = {fakeWriter, fakeWriter, fixedRandom};
  save_SetTestWriters(&writers);
  EXPECT_TRUE(testkit::WriteFile(at(L"photo.tif"), "old"));
  EXPECT_TRUE(testkit::WriteFile(at(L"photo.0007.tif"), "someone else's"));
  EXPECT_EQ(0, save_Image(at(L"photo.tif").c_str(), &layer, &request));
  EXPECT_EQ(message().rfind(L"Backup for fault-tolerant save failed.\nReason:\n", 0), 0u) << narrow(message());
  EXPECT_EQ(message().find(L"File type"), std::wstring::npos);
  EXPECT_GT(message().size(), 48u);
  EXPECT_EQ(g_fake.calls, 0);
  EXPECT_EQ(testkit::ReadFile(at(L"photo.tif")).value_or("<missing>"), "old");
  EXPECT_EQ(testkit::ReadFile(at(L"photo.0007.tif")).value_or("<missing>"), "someone else's");
  EXPECT_EQ(listing(dir).size(), 2u);
}

TEST_F(Save, APluginThatNeedsAFlatImageGetsItForALayeredPictureOnly) {
  struct Row {
    const char* name;
    uint8_t img_type;
    int result, calls;
    uint8_t converted;
  } rows[] = {
      {"layered picture", 0, 3, 2, 1},
      {"image list", 1, 0, 1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    g_fake = Fake{};
    g_fake.mode = Mode::NeedsFlat;
    g_fake.original = image.s.pixels;
    layer.x = 3;
    request = SaveRequest{};
    request.img_type = row.img_type;
    EXPECT_EQ(row.result, save_Image(at(L"flat.png").c_str(), &layer, &request));
    EXPECT_EQ(g_fake.calls, row.calls);
    EXPECT_EQ(request.converted, row.converted);
    if (row.converted) {
      EXPECT_EQ(request.canvas_width, 16);
      EXPECT_EQ(request.canvas_height, 12);
    } else {
      EXPECT_EQ(message().rfind(L"Error: This plug-in requires flattened single-layer images\n\nFile type: '.png'", 0),
                0u);
    }
    DeleteFileW(at(L"flat.png").c_str());
  }
}

// A folder on a small file system (the test's setup mounts one): the new file cannot fit.
TEST_F(Save, AFullDiskKeepsTheOldFile) {
  const std::wstring full = TESSARO_BINARY_DIR L"\\tests\\output\\save\\full_disk";
  ULARGE_INTEGER available = {}, total = {}, freeBytes = {};
  if (!GetDiskFreeSpaceExW(full.c_str(), &available, &total, &freeBytes) || total.QuadPart > (64u << 20)) {
    GTEST_SKIP() << "no size-limited folder at " << narrow(full) << " (mounting a small tmpfs needs root)";
  }
  save_SetTestWriters(nullptr);
  for (const std::wstring& f : listing(full)) DeleteFileW((full + L"\\" + f).c_str());
  const std::wstring target = full + L"\\photo.ts5";
  EXPECT_TRUE(testkit::WriteFile(target, "old"));
  TestSurface big(512, 512);
  std::mt19937 rng(5);
  big.FillRandom(rng);  // noise: it does not compress below the folder's room
  LayerEntry bigLayer = {};
  bigLayer.surface = big.s;
  EXPECT_EQ(0, save_Image(target.c_str(), &bigLayer, &request));
  EXPECT_EQ(message(), L"Error writing data to file, disk may be full" + typeLine(target, L".ts5"));
  EXPECT_EQ(listing(full), std::vector<std::wstring>{L"photo.ts5"});
  EXPECT_EQ(testkit::ReadFile(target).value_or("<missing>"), "old");
  DeleteFileW(target.c_str());
}

}  // namespace
