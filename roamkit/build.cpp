// Building the portable copy: program files, their adjustment, plug-ins, language files and the shared
// resources, laid out below the destination in the portable layout:
//   <destination>\Tessaro                          programs, Plugins, Language
//   <destination>\Tessaro\Portable\Setup.exe       the installer
//   <destination>\Tessaro\Portable\Extras\Content  the shared resources (when asked for)
// Missing sources are skipped without a word. A file that cannot be copied is logged and turns the
// closing message into a failure, so that an incomplete copy is never announced as created; only a
// copied program that cannot be adjusted stops the build at once.
#include "roamkit/wiz.h"

#include <cwchar>

#include "roamkit/resource.h"
#include "shared/folder.h"
#include "shared/lang.h"
#include "shared/path.h"
#include "shared/str.h"

namespace {

const wchar_t* const kPrograms[] = {
    L"Easel.exe",      L"Batcher.exe",       L"Negora.exe",       L"Update.exe",   L"Gallery.exe",
    L"Setup.exe",      L"tool_Other.exe",    L"tool_Language.exe", L"tool_Plugins.exe",
    L"tes_Core.dll",   L"tes_Netw.dll",      L"Help.chm",         L"license.rtf",  L"release_notes.rtf",
};

const wchar_t* const kResources[] = {
    L"extras.ico", L"Desktop.ini", L"Brushes",   L"Color Profiles", L"Custom Filters",
    L"Gradients",  L"Images\\Samples", L"Palettes", L"Templates",   L"Textures",
};

constexpr wchar_t kSetup[] = L"Setup.exe";
constexpr wchar_t kBlanks[] = L" \t\r\n";
constexpr size_t kLineChars = 1024;

}  // namespace

// base joined with rel into dst (kWizPathChars); false when it does not fit.
static bool JoinInto(wchar_t* dst, const wchar_t* base, const wchar_t* rel) {
  if (wcslen(base) >= kWizPathChars) return false;
  wcscpy(dst, base);
  return path_Join(dst, rel) != nullptr;
}

static bool EndsWithExe(const wchar_t* name) {
  size_t len = wcslen(name);
  return len >= 4 && wcscmp(name + len - 4, L".exe") == 0;
}

// The translated word for the log lines ("copying", "patching").
static void Word(wchar_t* dst, const wchar_t* word) { lang_Translate(dst, word); }

// A line from a format with "%s" placeholders (names are inserted literally).
static void LogFormat(HWND progress, const wchar_t* fmt, const wchar_t* a, const wchar_t* b) {
  wchar_t line[kLineChars];
  const wchar_t* args[] = {a, b};
  wiz_FillText(line, kLineChars, fmt, args, 2);
  wiz_Log(progress, line);
}

// Copies one named file, overwriting; a read-only target is made writable first.
static bool CopyFileOver(const wchar_t* from, const wchar_t* to) {
  DWORD old = GetFileAttributesW(to);
  if (old != INVALID_FILE_ATTRIBUTES && !(old & FILE_ATTRIBUTE_DIRECTORY) && (old & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesW(to, old & ~FILE_ATTRIBUTE_READONLY);
  return CopyFileW(from, to, FALSE) != 0;
}

static void CopyPrograms(HWND progress, const wchar_t* suite, const wchar_t* tessaro, int* failures) {
  wiz_LogText(progress, L"Copying Program Files:");
  wchar_t copying[kLangDestChars];
  Word(copying, L"copying");
  for (const wchar_t* name : kPrograms) {
    wchar_t from[kWizPathChars], to[kWizPathChars];
    if (!JoinInto(from, suite, name) || !path_IsFile(from)) continue;
    LogFormat(progress, L".. %s \"%s\" ...", copying, name);
    bool joined = JoinInto(to, tessaro, wcscmp(name, kSetup) == 0 ? L"Portable\\Setup.exe" : name);
    if (joined) path_CreateFolders(to);
    if (!joined || !CopyFileOver(from, to)) {
      ++*failures;
      wiz_LogText(progress, L".. .. Copying Failed!!!");
    }
  }
}

// False when a copied program exists but cannot be adjusted.
static bool PatchPrograms(HWND progress, const wchar_t* tessaro) {
  wiz_LogText(progress, L"Patching Program Files:");
  wchar_t patching[kLangDestChars];
  Word(patching, L"patching");
  for (const wchar_t* name : kPrograms) {
    if (!EndsWithExe(name) || wcscmp(name, kSetup) == 0) continue;
    LogFormat(progress, L".. %s \"%s\" ...", patching, name);
    wchar_t copy[kWizPathChars];
    if (!JoinInto(copy, tessaro, name) || !path_IsFile(copy)) continue;
    if (!wiz_AdjustCopy(copy)) {
      wiz_LogText(progress, L".. .. Patching Failed!!!");
      return false;
    }
  }
  return true;
}

// Copies a folder of the suite (Plugins, Language) with lines "<copying> "<label>/<path>"".
static void CopyFolder(HWND progress, const wchar_t* suite, const wchar_t* tessaro, const wchar_t* folder,
                       const wchar_t* lineTemplate, int* failures) {
  wchar_t copying[kLangDestChars];
  Word(copying, L"copying");
  wchar_t format[kLineChars];
  const wchar_t* args[] = {copying};
  wiz_FillFormat(format, kLineChars, lineTemplate, args, 1);
  wchar_t from[kWizPathChars], to[kWizPathChars];
  if (JoinInto(from, suite, folder) && JoinInto(to, tessaro, folder))
    folder_CopyTree(from, to, true, progress, format, failures);
}

static void CopyResources(HWND progress, const wchar_t* tessaro, int* failures) {
  wchar_t source[kWizPathChars], target[kWizPathChars];
  if (!folder_Content(source) || !JoinInto(target, tessaro, L"Portable\\Extras\\Content")) return;
  wchar_t probe[kWizPathChars];
  if (JoinInto(probe, target, L"*")) path_CreateFolders(probe);
  // A customised folder keeps its read-only or system mark.
  DWORD attributes = GetFileAttributesW(source);
  if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(target, attributes);

  wchar_t copying[kLangDestChars];
  Word(copying, L"copying");
  for (const wchar_t* name : kResources) {
    wchar_t from[kWizPathChars], to[kWizPathChars];
    if (!JoinInto(from, source, name) || !JoinInto(to, target, name)) continue;
    path_CreateFolders(to);
    if (path_IsFile(from)) {
      if (CopyFileOver(from, to)) {
        SetFileAttributesW(to, GetFileAttributesW(from));
      } else {
        ++*failures;
        wiz_LogText(progress, L".. .. Copying Failed!!!");
      }
      continue;
    }
    wchar_t format[kLineChars];
    const wchar_t* args[] = {copying, name};
    wiz_FillFormat(format, kLineChars, L".. %s \"%s/%%s\" ...", args, 2);
    for (wchar_t* p = format; *p; ++p)
      if (*p == L'\\') *p = L'/';
    folder_CopyTree(from, to, true, progress, format, failures);
  }
}

bool wiz_BuildCopy(HWND owner, bool copyResources) {
  WizState* state = wiz_State();
  // A blank destination would put the copy into the root of the current drive.
  wchar_t destination[kWizPathChars];
  wcscpy(destination, state->destination);
  str_Trim(destination, kBlanks);
  if (!destination[0]) {
    lang_MessageBox(owner, L"Please enter the location for the portable copy.", L"Portable Wizard",
                    MB_ICONWARNING | MB_SETFOREGROUND);
    return false;
  }
  wchar_t suite[kWizPathChars], tessaro[kWizPathChars];
  wcscpy(suite, state->folder);
  if (!JoinInto(tessaro, destination, L"Tessaro")) {
    lang_MessageBox(owner, L"The location for the portable copy is too long.", L"Portable Wizard",
                    MB_ICONWARNING | MB_SETFOREGROUND);
    return false;
  }

  HWND progress = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_PROGRESS), owner,
                                     wiz_ProgressProc, 0);
  if (progress) ShowWindow(progress, SW_SHOW);
  wiz_LogText(progress, L"Preparing Folder ...");
  path_CreateFolders(tessaro);

  int failures = 0;
  CopyPrograms(progress, suite, tessaro, &failures);
  if (!PatchPrograms(progress, tessaro)) {
    if (progress) DestroyWindow(progress);
    lang_MessageBox(owner, L"Patching failed. Please check permissions.", L"Patching Failed",
                    MB_ICONERROR | MB_SETFOREGROUND);
    return false;
  }
  wiz_LogText(progress, L"Copying Plugins:");
  CopyFolder(progress, suite, tessaro, L"Plugins", L".. %s \"Plugins/%%s\" ...", &failures);
  wiz_LogText(progress, L"Copying Language Files:");
  CopyFolder(progress, suite, tessaro, L"Language", L".. %s \"Language/%%s\" ...", &failures);
  wiz_LogText(progress, L"Copying Resource Files:");
  if (copyResources) CopyResources(progress, tessaro, &failures);

  if (progress) DestroyWindow(progress);
  if (failures) {
    lang_MessageBox(owner, L"Some files could not be copied. Please check the free space and permissions "
                           L"of the location.", L"Copying Failed", MB_ICONERROR | MB_SETFOREGROUND);
    return false;
  }
  lang_MessageBox(owner, L"Portable copy created successfully.", L"Portable Created",
                  MB_ICONINFORMATION | MB_SETFOREGROUND);
  return true;
}
