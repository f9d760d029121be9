// Announcements. The status bar and the workspace message panel come with the shell's record
// (session.h); until it is registered (and in tests) the calls only go to the log.
#include "negora/app/develop/announce.h"

#include <cstring>

#include "negora/app/develop/session.h"

static AnnounceEntry g_log[kAnnounceLogEntries];
static int g_count;

static void record(int32_t kind, int32_t value, const wchar_t* text) {
  if (g_count == kAnnounceLogEntries) {
    std::memmove(g_log, g_log + 1, sizeof(AnnounceEntry) * (kAnnounceLogEntries - 1));
    --g_count;
  }
  AnnounceEntry* e = &g_log[g_count++];
  e->kind = kind;
  e->value = value;
  int i = 0;
  for (; text && text[i] && i < kAnnounceTextChars - 1; ++i) e->text[i] = text[i];
  e->text[i] = 0;
}

int app_ShowStatus(const wchar_t* text) {
  if (!text) {
    app_ShowWorkspaceMessage(nullptr, 0);
    return 1;
  }
  // Both places get the program's own words and translate them when they draw: their warning tests
  // look for English words, and a text translated here would be translated a second time there.
  app_SetStatusText(text);
  app_ShowWorkspaceMessage(text, kWorkspaceMessageMs);
  return 1;
}

int app_SetStatusText(const wchar_t* text) {
  record(kAnnounceStatusText, 0, text);
  const AppShell* shell = app_Shell();
  return shell->status_text ? shell->status_text(text) : 0;
}

int app_ShowWorkspaceMessage(const wchar_t* text, int ms) {
  record(kAnnounceWorkspaceMessage, text ? ms : 0, text);
  const AppShell* shell = app_Shell();
  return shell->workspace_message ? shell->workspace_message(text, ms) : 0;
}

int app_ProgressValue(int done, int total) {
  if (total == 0 || total < done) return kProgressNone;
  return int(double(done) / double(total) * 10000 + 0.5);
}

int app_SetProgress(int done, int total) {
  const int value = app_ProgressValue(done, total);
  record(kAnnounceProgress, value, nullptr);
  const AppShell* shell = app_Shell();
  return shell->progress ? shell->progress(value) : 0;
}

int announce_Count() { return g_count; }

const AnnounceEntry* announce_Entry(int index) { return index >= 0 && index < g_count ? &g_log[index] : nullptr; }

void announce_Clear() { g_count = 0; }
