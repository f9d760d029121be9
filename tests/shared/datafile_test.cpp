// Writing the suite's shared stores: nothing is created, written, deleted or opened up through a link
// or a second name that another account planted, and what is refused leaves the link's target as it
// was. Links are made as another account would plant them (under Wine: Unix symbolic links inside the
// prefix, which Wine follows).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "shared/datafile.h"
#include "tests/support/grant_recorder.h"
#include "tests/support/testkit.h"

namespace {

using testkit::ScratchFolder;

// A store root with an outside folder beside it that links point into; outside holds "victim.txt".
struct Planted {
  ScratchFolder scratch{L"tes_datafile"};
  std::wstring root = scratch.Folder(L"root");
  std::wstring outside = scratch.Folder(L"outside");
  std::wstring victim = scratch.File(L"outside\\victim.txt", "precious");

  std::vector<std::wstring> Outside() const { return testkit::ListTree(outside); }
};

}  // namespace

TEST(DataFileWrite, ReplacesTheWholeFileAndLeavesNoTemporaryFile) {
  Planted p;
  const std::wstring file = p.root + L"\\store\\deeper\\entry.bin";  // folders made on the way
  ASSERT_TRUE(datafile_Write(file.c_str(), "first version", 13, false));
  EXPECT_EQ(testkit::ReadFile(file), "first version");
  ASSERT_TRUE(datafile_Write(file.c_str(), "second", 6, false));
  EXPECT_EQ(testkit::ReadFile(file), "second");
  ASSERT_TRUE(datafile_Write(file.c_str(), "", 0, false));
  EXPECT_EQ(testkit::ReadFile(file), "");
  EXPECT_EQ(testkit::ListTree(p.root, false), std::vector<std::wstring>{L"store\\deeper\\entry.bin"});

  // A large store goes out whole (it is written in chunks).
  std::string big(3 * 1024 * 1024 + 17, 'x');
  for (size_t i = 0; i < big.size(); i += 4096) big[i] = char(i >> 12);
  ASSERT_TRUE(datafile_Write(file.c_str(), big.data(), big.size(), false));
  EXPECT_EQ(testkit::ReadFile(file), big);

  EXPECT_FALSE(datafile_Write(L"Q:\\nowhere\\entry.bin", "x", 1, false));
  EXPECT_FALSE(datafile_Write(L"", "x", 1, false));
  EXPECT_FALSE(datafile_Write(file.c_str(), nullptr, 5, false));
}

// What stands at the file's own name is replaced as a name: the link, the dangling link, the second name
// of another file. Their targets keep their bytes, and a dangling link's target is never made.
TEST(DataFileWrite, ReplacesAPlantedNameInsteadOfWritingThroughIt) {
  Planted p;
  const std::wstring store = p.scratch.Folder(L"root\\store");
  struct Row {
    const char* name;
    std::wstring file;
    std::wstring plant;  // what the name points to
    bool hard;           // a second name instead of a link
  };
  const Row rows[] = {
      {"link to an outside file", store + L"\\a.bin", p.victim, false},
      {"dangling link", store + L"\\b.bin", p.outside + L"\\made.txt", false},
      {"second name of an outside file", store + L"\\c.bin", p.victim, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.hard) {
      ASSERT_TRUE(CreateHardLinkW(r.file.c_str(), r.plant.c_str(), nullptr));
    } else {
      ASSERT_TRUE(testkit::MakeLink(r.file, r.plant));
    }
    ASSERT_TRUE(datafile_Write(r.file.c_str(), "mine", 4, false));
    EXPECT_EQ(testkit::ReadFile(r.file), "mine");
    EXPECT_EQ(testkit::FinalPath(r.file), testkit::FinalPath(store) + r.file.substr(store.size()));
    EXPECT_EQ(testkit::ReadFile(p.victim), "precious");
    EXPECT_EQ(p.Outside(), std::vector<std::wstring>{L"victim.txt"});
  }
}

// A linked folder at any depth from the root down is not written into; nothing appears in the target.
TEST(DataFileWrite, RefusesALinkedFolder) {
  Planted p;
  struct Row {
    const char* name;
    std::wstring link;  // made to point at outside
    std::wstring file;
  };
  const Row rows[] = {
      {"the file's folder", p.root + L"\\Plugins", p.root + L"\\Plugins\\entry.bin"},
      {"a folder between", p.root + L"\\Negora", p.root + L"\\Negora\\sub\\entry.bin"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(testkit::MakeLink(r.link, p.outside));
    // The folders between the root and the file are judged from the root down.
    EXPECT_FALSE(datafile_MakeFolder(p.root.c_str(), (r.file.substr(0, r.file.rfind(L'\\'))).c_str()));
    EXPECT_FALSE(datafile_IsOwnFolder(p.root.c_str(), r.link.c_str()));
    EXPECT_EQ(p.Outside(), std::vector<std::wstring>{L"victim.txt"});
  }
  // The file's own folder is judged whatever the root: a link there is refused too, and the program
  // hears of it.
  const std::wstring file = p.root + L"\\Plugins\\entry.bin";
  static std::vector<std::wstring> reported;
  reported.clear();
  datafile_SetRefusalReport([](const wchar_t* path) { reported.push_back(path); });
  SetLastError(0);
  EXPECT_FALSE(datafile_Write(file.c_str(), "x", 1, false));
  EXPECT_EQ(GetLastError(), kDataFileLinked);
  datafile_SetRefusalReport(nullptr);
  EXPECT_EQ(reported, std::vector<std::wstring>{file});
  EXPECT_EQ(p.Outside(), std::vector<std::wstring>{L"victim.txt"});
  EXPECT_TRUE(datafile_IsOwnFolder(p.root.c_str(), p.root.c_str()));
  // The root itself as a link is refused as well.
  const std::wstring linkedRoot = p.scratch.Path(L"linkedroot");
  ASSERT_TRUE(testkit::MakeLink(linkedRoot, p.outside));
  EXPECT_FALSE(datafile_IsOwnFolder(linkedRoot.c_str(), linkedRoot.c_str()));
  EXPECT_FALSE(datafile_MakeFolder(linkedRoot.c_str(), (linkedRoot + L"\\sub").c_str()));
  EXPECT_FALSE(datafile_ShareFolder(linkedRoot.c_str(), linkedRoot.c_str()));
  EXPECT_EQ(p.Outside(), std::vector<std::wstring>{L"victim.txt"});
}

TEST(DataFileOpen, OpensOrMakesOnlyTheFolderOwnPlainFile) {
  Planted p;
  const std::wstring log = p.root + L"\\logs\\suite_error.log";
  HANDLE h = datafile_Open(log.c_str(), 0, false);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(h, "one", 3, &written, nullptr));
  CloseHandle(h);
  h = datafile_Open(log.c_str(), 0, false);  // existing: opened, not emptied
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  SetFilePointer(h, 0, nullptr, FILE_END);
  ASSERT_TRUE(WriteFile(h, "two", 3, &written, nullptr));
  CloseHandle(h);
  EXPECT_EQ(testkit::ReadFile(log), "onetwo");

  const std::wstring store = p.scratch.Folder(L"root\\store");
  struct Row {
    const char* name;
    std::wstring file;
    std::wstring plant;
    int kind;  // 0 link, 1 second name, 2 linked folder
    DWORD error;
  };
  // A dangling link is a name that exists: it cannot be made anew, and there is nothing to open.
  const Row rows[] = {
      {"link to an outside file", store + L"\\a.log", p.victim, 0, kDataFileLinked},
      {"dangling link", store + L"\\b.log", p.outside + L"\\made.txt", 0, ERROR_FILE_EXISTS},
      {"second name of an outside file", store + L"\\c.log", p.victim, 1, kDataFileLinked},
      {"linked folder", p.root + L"\\linked\\d.log", p.outside, 2, kDataFileLinked},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.kind == 1) {
      ASSERT_TRUE(CreateHardLinkW(r.file.c_str(), r.plant.c_str(), nullptr));
    } else {
      ASSERT_TRUE(testkit::MakeLink(r.kind == 2 ? r.file.substr(0, r.file.rfind(L'\\')) : r.file, r.plant));
    }
    SetLastError(0);
    EXPECT_EQ(datafile_Open(r.file.c_str(), 0, false), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), r.error);
    EXPECT_EQ(testkit::ReadFile(p.victim), "precious");
    EXPECT_EQ(p.Outside(), std::vector<std::wstring>{L"victim.txt"});
  }
}

// Deleting removes a planted name, never what it points to, and never enters a linked folder; an own
// read-only file goes.
TEST(DataFileDelete, RemovesNamesNeverTargets) {
  Planted p;
  const std::wstring store = p.scratch.Folder(L"root\\store");
  const std::wstring own = p.scratch.File(L"root\\store\\own.bin");
  ASSERT_TRUE(SetFileAttributesW(own.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(datafile_Delete(own.c_str()));
  EXPECT_FALSE(testkit::Exists(own));
  EXPECT_TRUE(datafile_Delete(own.c_str()));  // nothing there: done
  EXPECT_TRUE(datafile_Delete((p.root + L"\\missing\\x.bin").c_str()));

  // A link is left alone and refused; a second name goes as a name. The target keeps its bytes and
  // its read-only mark.
  ASSERT_TRUE(SetFileAttributesW(p.victim.c_str(), FILE_ATTRIBUTE_READONLY));
  const std::wstring link = store + L"\\link.bin", second = store + L"\\second.bin";
  ASSERT_TRUE(testkit::MakeLink(link, p.victim));
  SetLastError(0);
  EXPECT_FALSE(datafile_Delete(link.c_str()));
  EXPECT_EQ(GetLastError(), kDataFileLinked);
  EXPECT_EQ(testkit::ReadFile(p.victim), "precious");
  EXPECT_TRUE(GetFileAttributesW(p.victim.c_str()) & FILE_ATTRIBUTE_READONLY) << "the target's mark was changed";
  // A second name shares the file's marks: it is never cleared through it, and once the file is
  // writable the name goes alone.
  ASSERT_TRUE(CreateHardLinkW(second.c_str(), p.victim.c_str(), nullptr));
  EXPECT_FALSE(datafile_Delete(second.c_str()));
  EXPECT_TRUE(GetFileAttributesW(p.victim.c_str()) & FILE_ATTRIBUTE_READONLY) << "the target's mark was changed";
  SetFileAttributesW(p.victim.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_TRUE(datafile_Delete(second.c_str()));
  EXPECT_FALSE(testkit::Exists(second));
  EXPECT_EQ(testkit::ReadFile(p.victim), "precious");

  const std::wstring linked = p.root + L"\\linked";
  ASSERT_TRUE(testkit::MakeLink(linked, p.outside));
  SetLastError(0);
  EXPECT_FALSE(datafile_Delete((linked + L"\\victim.txt").c_str()));
  EXPECT_EQ(GetLastError(), kDataFileLinked);
  EXPECT_EQ(testkit::ReadFile(p.victim), "precious");
}

// Shared stores are opened up to every user while the new file holds all its bytes, before it takes
// the name; folders are opened up through their own handle.
TEST(DataFileWrite, OpensSharedStoresUpBeforeTheyTakeTheName) {
  Planted p;
  const std::wstring file = p.root + L"\\store\\entry.bin";
  {
    testkit::GrantRecorder recorder;
    ASSERT_TRUE(datafile_Write(file.c_str(), "12345", 5, true));
    ASSERT_EQ(recorder.writes.size(), 2u);
    EXPECT_TRUE(testkit::IsSharedGrant(recorder, 0));
    for (const auto& w : recorder.writes) {
      EXPECT_EQ(w.fileBytes, 5);
      EXPECT_NE(w.file, testkit::FinalPath(file));
    }
  }
  {
    testkit::GrantRecorder recorder;
    ASSERT_TRUE(datafile_Write(file.c_str(), "12345", 5, false));
    EXPECT_TRUE(recorder.writes.empty());
  }
  {
    testkit::GrantRecorder recorder;
    EXPECT_TRUE(datafile_ShareFolder(p.root.c_str(), (p.root + L"\\store").c_str()));
    ASSERT_EQ(recorder.writes.size(), 2u);
    EXPECT_TRUE(testkit::IsSharedGrant(recorder, 0));
    EXPECT_EQ(recorder.writes[0].file, testkit::FinalPath(p.root + L"\\store"));
  }
  {
    // A grant the system does not keep does not cost the store.
    testkit::GrantRecorder recorder;
    recorder.keep = false;
    EXPECT_TRUE(datafile_Write(file.c_str(), "678", 3, true));
    EXPECT_EQ(testkit::ReadFile(file), "678");
  }
}
