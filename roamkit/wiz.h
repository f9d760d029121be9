// roamkit, the portable wizard: a dialog that copies the installed suite (programs, plug-ins,
// language files and optionally the shared resources) into the portable layout below a folder of the
// user's choice, and adjusts each copied program so that it runs from there as a portable copy.
// Everything runs on the one user-interface thread; the build log keeps the windows alive by pumping
// messages after every line.
#pragma once

#include <windows.h>

constexpr size_t kWizPathChars = MAX_PATH;

// The wizard's state for the whole run.
struct WizState {
  wchar_t folder[kWizPathChars];       // the wizard's own folder: the installed suite
  wchar_t destination[kWizPathChars];  // the destination text, kept between build attempts
  bool copyResources;                  // "Copy resources", read when Build is pressed
  bool busy;                           // a build is running (its log pumps messages)
};

WizState* wiz_State();

// Dialog procedures of the wizard (dialog 103) and of the build log (dialog 104).
INT_PTR CALLBACK wiz_WizardProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK wiz_ProgressProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);

// Builds the portable copy of the wizard's folder below the destination. The owner owns the log
// dialog and the closing message. True when the copy was built completely.
bool wiz_BuildCopy(HWND owner, bool copyResources);

// Copies the files below source into target, creating folders as files need them (empty folders are
// not copied); every copied file gets its source's attributes. With a log window, each file adds one
// line: lineFormat with its "%s" filled by the file's path below source, folders separated by "/";
// "%%" in lineFormat stands for a literal per-cent sign, and names are always inserted literally.
// Returns the number of files copied; *failures (when given) grows by the number of files that could
// not be copied. Without overwrite an existing target file is left alone and does not count as failed.
int folder_CopyTree(const wchar_t* source, const wchar_t* target, bool overwrite, HWND progress,
                    const wchar_t* lineFormat, int* failures = nullptr);

// Copies from over to, replacing an existing file even when it is read-only, hidden or a system
// file (a failed copy gives the old file its marks back). The copy has the source's attributes. It is
// made as a new file and moved over the name, so a link or a second name that another account put
// there is replaced, never written through.
bool wiz_CopyFileOver(const wchar_t* from, const wchar_t* to);

// Why a destination cannot take the portable copy of the suite in suiteFolder.
enum WizDestination {
  kWizDestinationOk,
  kWizDestinationRelative,  // not a full path with a drive or a network share
  kWizDestinationOverlaps,  // its Tessaro folder would be, lie inside or contain the installation
  kWizDestinationTooLong,
};

// Checks a (trimmed) destination before anything is written: the Tessaro folder below it is resolved
// as Windows will open it (".." and ".", short names, links of the folders that exist) and compared
// with the installation's folder resolved the same way.
WizDestination wiz_CheckDestination(const wchar_t* suiteFolder, const wchar_t* destination);

// Fills the "%s" placeholders of fmt in order with args, as the printf family would ("%%" gives a
// per-cent sign), except that a per-cent sign inside an argument is written as "%%": the result is a
// line format again, whose only directives are those of fmt written as "%%s". dst holds capacity
// characters; false (with dst cut) when the result does not fit.
bool wiz_FillFormat(wchar_t* dst, size_t capacity, const wchar_t* fmt, const wchar_t* const* args, int count);

// The same filling for a shown text: "%%" gives a per-cent sign and arguments are inserted as they are.
bool wiz_FillText(wchar_t* dst, size_t capacity, const wchar_t* fmt, const wchar_t* const* args, int count);

// Adds a line to the build log (no log: nothing), with (wiz_LogText) or without translation.
void wiz_Log(HWND progress, const wchar_t* line);
void wiz_LogText(HWND progress, const wchar_t* text);

// The shell's folder picker titled with the translated title; the chosen folder replaces
// wiz_State()->destination. Cancelling leaves it. True when a folder was chosen.
bool folder_Browse(HWND owner, const wchar_t* title);

// Opens the suite's help on the page of the portable wizard, or says why it cannot.
void wiz_ShowHelp(HWND owner);

// The proposed destination: "Portable Apps" in the root of the first removable drive from D: to Z:.
// dst holds kWizPathChars characters; false (dst untouched) when there is no removable drive.
bool wiz_ProposeDestination(wchar_t* dst);

// Marks the copied program file as a portable copy and rewrites the run level of its manifest from
// "requireAdministrator" to "asInvoker" in place. True when both are done (or the manifest needs no
// change); false when the mark cannot be written, the file has no manifest, or writing fails.
bool wiz_AdjustCopy(const wchar_t* programPath);
