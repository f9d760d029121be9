// Helpers of roamkit's tests: files and trees, the fake installed suite, resources of program files,
// and a capture of the wizard's windows when its dialogs run inside the test process.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/testkit.h"

// ---- files --------------------------------------------------------------------------------------

// Scratch folders, file bytes and removal come from tests/support/testkit.h.
std::wstring Join(const std::wstring& base, const std::wstring& rel);
// Relative paths ("a/b.txt") of every file below root, sorted.
std::vector<std::wstring> ListFiles(const std::wstring& root);
// A file of the test build: <build>\tests\roamkit\<name>.
std::wstring BuildFile(const std::wstring& name);
std::string Utf8(const std::wstring& text);

// ---- the fake installed suite -------------------------------------------------------------------

// Which file stands for each name of the program list: a program of the tests ("fake_admin.exe",
// "fake_invoker.exe", "fake_plain.exe"), "" for a small text file; names not in the map are missing.
using SuitePrograms = std::map<std::wstring, std::wstring>;

// Every name of the program list except "tes_Netw.dll" and "release_notes.rtf"; programs, DLL and
// help file are copies of fake_admin.exe, so that any adjustment of them would show.
SuitePrograms DefaultPrograms();

// Fills the suite folder: the programs, Plugins and Language with nested files (names with per-cent
// signs among them) and an empty folder.
void MakeSuite(const std::wstring& suite, const SuitePrograms& programs);

// The installed content folder (common documents\Tessaro), emptied and filled with some entries of
// the resource list (a file, Brushes with a sub-folder, Images\Samples, Textures), entries outside the
// list, and none of the other listed folders.
std::wstring MakeContent();
std::wstring ContentFolder();

// The files a build must produce below <destination>\Tessaro, sorted, for the default suite.
std::vector<std::wstring> ExpectedLayout(bool withResources);

// ---- resources ------------------------------------------------------------------------------------

// The bytes of one resource in one language; false when it is missing.
bool ResourceBytes(const std::wstring& file, LPCWSTR type, LPCWSTR name, WORD language, std::string* bytes);
// The languages a resource exists in, sorted.
std::vector<WORD> ResourceLanguages(const std::wstring& file, LPCWSTR type, LPCWSTR name);
bool HasPortableMark(const std::wstring& file);

// ---- language ----------------------------------------------------------------------------------

// Makes the language file with the pairs (source=target lines) the suite's language: writes it and
// points language.bin in the data folder at it. The returned guard restores the old language.bin.
class LanguageGuard {
 public:
  explicit LanguageGuard(const std::wstring& langFile);
  ~LanguageGuard();

 private:
  std::wstring bin_;
  std::string old_;
  bool hadOld_ = false;
};
std::wstring WriteLanguageFile(const std::wstring& path, const std::vector<std::wstring>& pairs);

// ---- windows of the wizard inside the test process -------------------------------------------------

struct ShownBox {
  std::wstring caption;
  std::wstring text;
  char icon;  // 'E' error, 'I' information, 'W' warning, '?' other or none
};

// Captures, on the calling thread, every message box (answered at once with OK) and the lines of
// every build log when it is destroyed; optional actions run when a window is first activated.
class UiCapture {
 public:
  UiCapture();
  ~UiCapture();
  std::vector<ShownBox> boxes;
  std::vector<std::vector<std::wstring>> logs;  // one per destroyed build log
  std::vector<std::wstring> wizardTexts;        // every text of the wizard at its first activation
  // Run once when the wizard dialog (it has the destination edit) is first activated.
  void (*onWizard)(HWND wizard) = nullptr;
  // Run once when a build log is first activated.
  void (*onProgress)(HWND progress) = nullptr;
  std::wstring progressCaption;

 private:
  HHOOK hook_ = nullptr;
};

// The texts of a window and of all its descendants, in enumeration order.
std::vector<std::wstring> WindowTexts(HWND window);
