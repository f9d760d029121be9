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
#include "shared/datafile.h"
#include "shared/path.h"
#include "shared/str.h"

namespace {

const wchar_t* const kPrograms[] = {
    L"Easel.exe",    L"Batcher.exe",    L"Negora.exe",        L"Update.exe",        L"Gallery.exe",
    L"Setup.exe",    L"tool_Other.exe", L"tool_Language.exe", L"tool_Plugins.exe",  L"tes_Core.dll",
    L"tes_Netw.dll", L"Help.chm",       L"license.rtf",       L"release_notes.rtf",
};

const wchar_t* const kResources[] = {
    L"extras.ico", L"Desktop.ini",     L"Brushes",  L"Color Profiles", L"Custom Filters",
    L"Gradients",  L"Images\\Samples", L"Palettes", L"Templates",      L"Textures",
};

constexpr wchar_t kSetup[] = L"Setup.exe";
constexpr wchar_t kBlanks[] = L" \t\r\n";
constexpr size_t kLineChars = 1024;

}  // namespace

// base joined with rel into dst (kWizPathChars); false when it does not fit.
static bool join_into(wchar_t* dst, const wchar_t* base, const wchar_t* rel) {
  return str_Copy(dst, kWizPathChars, base) && path_Join(dst, rel) != nullptr;
}

static bool ends_with_exe(const wchar_t* name) {
  size_t len = wcslen(name);
  return len >= 4 && wcscmp(name + len - 4, L".exe") == 0;
}

// The translated word for the log lines ("copying", "patching").
static void translate_word(wchar_t* dst, const wchar_t* word) { lang_Translate(dst, word); }

// A line from a format with "%s" placeholders (names are inserted literally).
static void log_format(HWND progress, const wchar_t* fmt, const wchar_t* a, const wchar_t* b) {
  wchar_t line[kLineChars];
  const wchar_t* args[] = {a, b};
  wiz_FillText(line, kLineChars, fmt, args, 2);
  wiz_Log(progress, line);
}

static void copy_programs(HWND progress, const wchar_t* suite, const wchar_t* tessaro, int* failures) {
  wiz_LogText(progress, L"Copying Program Files:");
  wchar_t copying[kLangDestChars];
  translate_word(copying, L"copying");
  for (const wchar_t* name : kPrograms) {
    wchar_t from[kWizPathChars], to[kWizPathChars];
    if (!join_into(from, suite, name) || !path_IsFile(from)) continue;
    log_format(progress, L".. %s \"%s\" ...", copying, name);
    bool joined = join_into(to, tessaro, wcscmp(name, kSetup) == 0 ? L"Portable\\Setup.exe" : name);
    // The program's folder is made, or found, below the copy's folder without any link on the way.
    wchar_t folder[kWizPathChars];
    if (joined) {
      str_Copy(folder, to);
      *wcsrchr(folder, L'\\') = 0;
      joined = datafile_MakeFolder(tessaro, folder);
    }
    if (!joined || !wiz_CopyFileOver(from, to)) {
      ++*failures;
      wiz_LogText(progress, L".. .. Copying Failed!!!");
    }
  }
}

// False when a copied program exists but cannot be adjusted.
static bool patch_programs(HWND progress, const wchar_t* tessaro) {
  wiz_LogText(progress, L"Patching Program Files:");
  wchar_t patching[kLangDestChars];
  translate_word(patching, L"patching");
  for (const wchar_t* name : kPrograms) {
    if (!ends_with_exe(name) || wcscmp(name, kSetup) == 0) continue;
    log_format(progress, L".. %s \"%s\" ...", patching, name);
    wchar_t copy[kWizPathChars];
    if (!join_into(copy, tessaro, name) || !path_IsFile(copy)) continue;
    if (!wiz_AdjustCopy(copy)) {
      wiz_LogText(progress, L".. .. Patching Failed!!!");
      return false;
    }
  }
  return true;
}

// Copies a folder of the suite (Plugins, Language) with lines "<copying> "<label>/<path>"".
static void copy_folder(HWND progress, const wchar_t* suite, const wchar_t* tessaro, const wchar_t* folder,
                        const wchar_t* lineTemplate, int* failures) {
  wchar_t copying[kLangDestChars];
  translate_word(copying, L"copying");
  wchar_t format[kLineChars];
  const wchar_t* args[] = {copying};
  wiz_FillFormat(format, kLineChars, lineTemplate, args, 1);
  wchar_t from[kWizPathChars], to[kWizPathChars];
  if (join_into(from, suite, folder) && join_into(to, tessaro, folder))
    folder_CopyTree(from, to, true, progress, format, failures);
}

static void copy_resources(HWND progress, const wchar_t* tessaro, int* failures) {
  wchar_t source[kWizPathChars], target[kWizPathChars];
  if (!folder_Content(source) || !join_into(target, tessaro, L"Portable\\Extras\\Content")) return;
  wchar_t probe[kWizPathChars];
  if (join_into(probe, target, L"*")) path_CreateFolders(probe);
  // A customised folder keeps its read-only or system mark.
  DWORD attributes = GetFileAttributesW(source);
  if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(target, attributes);

  wchar_t copying[kLangDestChars];
  translate_word(copying, L"copying");
  for (const wchar_t* name : kResources) {
    wchar_t from[kWizPathChars], to[kWizPathChars];
    if (!join_into(from, source, name) || !join_into(to, target, name)) continue;
    path_CreateFolders(to);
    if (path_IsFile(from)) {
      if (wiz_CopyFileOver(from, to)) {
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

// A full path: "X:\..." or "\\server\share\...". "X:name" and "\name" depend on the current
// drive and folder, and a bare name on the current folder: none of them says where the copy goes.
static bool is_full_path(const wchar_t* path) {
  bool drive = ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) && path[1] == L':' &&
               (path[2] == L'\\' || path[2] == L'/');
  bool share = (path[0] == L'\\' || path[0] == L'/') && (path[1] == L'\\' || path[1] == L'/') && path[2] &&
               path[2] != L'\\' && path[2] != L'/';
  return drive || share;
}

// path as Windows will open it, into out (kWizPathChars): full, and with the longest part that exists
// replaced by its final form (long names, links and junctions followed), the rest appended as it is.
static bool resolve_path(const wchar_t* path, wchar_t* out) {
  wchar_t full[kWizPathChars];
  DWORD n = GetFullPathNameW(path, kWizPathChars, full, nullptr);
  if (n == 0 || n >= kWizPathChars) return false;
  size_t len = wcslen(full);
  while (len > 3 && full[len - 1] == L'\\') full[--len] = 0;
  size_t existing = len;
  for (;;) {
    wchar_t keep = full[existing];
    full[existing] = 0;
    HANDLE h = CreateFileW(full, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    full[existing] = keep;
    if (h != INVALID_HANDLE_VALUE) {
      wchar_t final[kWizPathChars + 8];
      DWORD got = GetFinalPathNameByHandleW(h, final, kWizPathChars + 8, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
      CloseHandle(h);
      if (got == 0 || got >= kWizPathChars + 8) break;
      const wchar_t* head = final;
      wchar_t unc[kWizPathChars + 8];
      if (wcsncmp(final, L"\\\\?\\UNC\\", 8) == 0) {
        _snwprintf(unc, kWizPathChars + 8, L"\\\\%ls", final + 8);
        head = unc;
      } else if (wcsncmp(final, L"\\\\?\\", 4) == 0) {
        head = final + 4;
      }
      size_t headLen = wcslen(head);
      while (headLen > 3 && head[headLen - 1] == L'\\') --headLen;
      if (headLen + (len - existing) >= kWizPathChars) return false;
      wmemcpy(out, head, headLen);
      wmemcpy(out + headLen, full + existing, len - existing + 1);
      return true;
    }
    // One folder up; the drive or share root is as far as it goes.
    size_t up = existing;
    while (up > 0 && full[up - 1] != L'\\') --up;
    if (up <= 3) break;
    existing = up - 1;
  }
  wmemcpy(out, full, len + 1);
  return true;
}

// True when inner is outer or lies below it (letter case ignored).
static bool is_within(const wchar_t* inner, const wchar_t* outer) {
  size_t len = wcslen(outer);
  while (len > 0 && outer[len - 1] == L'\\') --len;
  return _wcsnicmp(inner, outer, len) == 0 && (inner[len] == 0 || inner[len] == L'\\');
}

WizDestination wiz_CheckDestination(const wchar_t* suiteFolder, const wchar_t* destination) {
  if (!is_full_path(destination)) return kWizDestinationRelative;
  wchar_t tessaro[kWizPathChars], copy[kWizPathChars], suite[kWizPathChars];
  if (!join_into(tessaro, destination, L"Tessaro") || !resolve_path(tessaro, copy)) return kWizDestinationTooLong;
  if (!resolve_path(suiteFolder, suite)) return kWizDestinationOverlaps;
  if (is_within(copy, suite) || is_within(suite, copy)) return kWizDestinationOverlaps;
  return kWizDestinationOk;
}

bool wiz_BuildCopy(HWND owner, bool copyResources) {
  WizState* state = wiz_State();
  // A blank destination would put the copy into the root of the current drive.
  wchar_t destination[kWizPathChars];
  str_Copy(destination, state->destination);
  str_Trim(destination, kBlanks);
  if (!destination[0]) {
    lang_MessageBox(owner, L"Please enter the location for the portable copy.", L"Portable Wizard",
                    MB_ICONWARNING | MB_SETFOREGROUND);
    return false;
  }
  wchar_t suite[kWizPathChars], tessaro[kWizPathChars];
  str_Copy(suite, state->folder);
  const wchar_t* refusal = nullptr;
  switch (wiz_CheckDestination(suite, destination)) {
    case kWizDestinationOk:
      break;
    case kWizDestinationRelative:
      refusal = L"Please enter the full location for the portable copy, including its drive.";
      break;
    case kWizDestinationOverlaps:
      refusal =
          L"The portable copy cannot be built in the installed suite's own folder. Please choose another "
          L"location.";
      break;
    case kWizDestinationTooLong:
      refusal = L"The location for the portable copy is too long.";
      break;
  }
  if (refusal || !join_into(tessaro, destination, L"Tessaro")) {
    lang_MessageBox(owner, refusal ? refusal : L"The location for the portable copy is too long.", L"Portable Wizard",
                    MB_ICONWARNING | MB_SETFOREGROUND);
    return false;
  }

  HWND progress =
      CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_PROGRESS), owner, wiz_ProgressProc, 0);
  if (progress) ShowWindow(progress, SW_SHOW);
  wiz_LogText(progress, L"Preparing Folder ...");
  // Another account may have made the copy's folder ahead of the wizard, as a link to a place where
  // this elevated program would then write: such a folder is refused.
  if (!datafile_MakeFolder(tessaro, tessaro)) {
    if (progress) DestroyWindow(progress);
    lang_MessageBox(owner,
                    L"The folder for the portable copy is a link to another place. Please choose another location.",
                    L"Portable Wizard", MB_ICONWARNING | MB_SETFOREGROUND);
    return false;
  }

  int failures = 0;
  copy_programs(progress, suite, tessaro, &failures);
  if (!patch_programs(progress, tessaro)) {
    if (progress) DestroyWindow(progress);
    lang_MessageBox(owner, L"Patching failed. Please check permissions.", L"Patching Failed",
                    MB_ICONERROR | MB_SETFOREGROUND);
    return false;
  }
  wiz_LogText(progress, L"Copying Plugins:");
  copy_folder(progress, suite, tessaro, L"Plugins", L".. %s \"Plugins/%%s\" ...", &failures);
  wiz_LogText(progress, L"Copying Language Files:");
  copy_folder(progress, suite, tessaro, L"Language", L".. %s \"Language/%%s\" ...", &failures);
  wiz_LogText(progress, L"Copying Resource Files:");
  if (copyResources) copy_resources(progress, tessaro, &failures);

  if (progress) DestroyWindow(progress);
  if (failures) {
    lang_MessageBox(owner,
                    L"Some files could not be copied. Please check the free space and permissions "
                    L"of the location.",
                    L"Copying Failed", MB_ICONERROR | MB_SETFOREGROUND);
    return false;
  }
  lang_MessageBox(owner, L"Portable copy created successfully.", L"Portable Created",
                  MB_ICONINFORMATION | MB_SETFOREGROUND);
  return true;
}
