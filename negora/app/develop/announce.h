// What the program tells the user while it works: the status text, the sliding workspace message
// and the status bar's progress. Until the main window and its workspace and status bar exist these
// show nothing; every call is also kept in a short log, oldest first, so that the order of what was
// announced can be read back (tests, diagnostics).
#pragma once

#include <cstdint>

constexpr int kWorkspaceMessageMs = 3500;
constexpr int kProgressNone = 10001;
constexpr int kAnnounceTextChars = 520;
constexpr int kAnnounceLogEntries = 1024;

enum : int32_t {
  kAnnounceStatusText = 1,        // app_SetStatusText
  kAnnounceWorkspaceMessage = 2,  // app_ShowWorkspaceMessage (empty text: message removed)
  kAnnounceProgress = 3,          // app_SetProgress (value 0..10000, or 10001 for none)
};

struct AnnounceEntry {
  int32_t kind;
  int32_t value;  // progress value; the message's duration in ms
  wchar_t text[kAnnounceTextChars];
};

// Null removes the workspace message. Otherwise sets the text as the status text and shows it as the
// workspace message for 3500 ms. Returns 1. Texts are given in the program's own (English) words:
// the status bar and the workspace message translate them when they draw.
int app_ShowStatus(const wchar_t* text);
// Sets the status bar's text (untranslated). 0 when there is no status bar.
int app_SetStatusText(const wchar_t* text);
// Shows text (untranslated) as the workspace message for ms milliseconds; null removes the message.
// 0 when there is no workspace.
int app_ShowWorkspaceMessage(const wchar_t* text, int ms);
// Progress done of total: 0..10000, or none (10001) when total is 0 or less than done. 0 when there
// is no status bar.
int app_SetProgress(int done, int total);
// The value app_SetProgress hands to the status bar.
int app_ProgressValue(int done, int total);

// The log.
int announce_Count();
const AnnounceEntry* announce_Entry(int index);
void announce_Clear();
