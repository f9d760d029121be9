// save_Image: every save of Negora. An existing file is first moved to a backup name beside it
// (photo.tif -> photo.1a2b.tif); the new file is written by the TS5 writer (".ts5") or offered to
// the file-format plug-ins; the backup is deleted on success and moved back on failure, so that a
// failed save never loses the previous file. Failures leave their reason in the request.
#include <windows.h>

#include <cstdlib>
#include <cwchar>

#include "negora/output/plghost/plugin_host.h"
#include "negora/output/save/save.h"
#include "negora/output/save/save_internal.h"
#include "negora/output/ts5/ts5_write.h"
#include "negora/toolkit/exc.h"
#include "shared/file.h"
#include "shared/lang.h"

constexpr int kBackupCandidates = 10000;
constexpr int kTypeNameChars = 32;
constexpr int kWorkChars = kLangDestChars;
constexpr int kRestoreTries = 10;
constexpr DWORD kRestoreWaitMs = 100;

static const wchar_t kNotQualified[] = L"The path is not fully qualified";
static const wchar_t kNoExtension[] = L"The file does not have an extension";
static const wchar_t kReadOnlyQuestion[] =
    L"The target file is marked as read-only.\nAre you sure you want to replace it?";
static const wchar_t kReadOnlyCaption[] = L"File is READ ONLY";
static const wchar_t kReadOnly[] = L"The target file is marked as read-only.";
static const wchar_t kBackupFailed[] = L"Backup for fault-tolerant save failed.\nReason:\n";
static const wchar_t kUnknownError[] = L"An unknown error occurred during save";
static const wchar_t kNotSupported[] = L"The file format is not supported";
static const wchar_t kFileType[] = L"File type";
static const wchar_t kKeptAs[] = L"The previous file could not be put back. It is kept in the same folder as:\n";

static uint32_t tick_random() { return uint32_t((rand() << 8) ^ rand()) & 0xFFFFu; }

static const SaveWriters kRealWriters = {ts5_Write, plg_SaveImage, tick_random};
static SaveWriters g_writers = kRealWriters;

// One write, run under the fault guard: plain data only, since a fault skips destructors.
struct WriteJob {
  const wchar_t* path;
  LayerEntry* layers;
  SaveRequest* request;
  bool ts5;
  int result;
  Surface flat;  // the flattened image of a second plug-in attempt; freed by the caller
};

static void set_message(SaveRequest* request, const wchar_t* text) {
  wchar_t translated[kWorkChars];
  lang_Translate(translated, text);
  lstrcpynW(request->message, translated, kSaveMessageChars);
}

// Appends text while there is room in the request's message.
static void append_message(SaveRequest* request, const wchar_t* text) {
  const int used = lstrlenW(request->message);
  if (used < kSaveMessageChars - 1) lstrcpynW(request->message + used, text, kSaveMessageChars - used);
}

static void run_writers(void* context) {
  WriteJob* job = static_cast<WriteJob*>(context);
  SaveRequest* r = job->request;
  try {
    if (job->ts5) {
      r->plugin_tried = 1;
      job->result = g_writers.ts5(job->layers, r, job->path);
      return;
    }
    r->flatten_helps = 0;
    r->converted = 0;
    job->result = g_writers.plugins(job->layers, r, job->path);
    if (job->result == 0 && r->flatten_helps && r->img_type == 0 && save_Flatten(job->layers, 1, r, &job->flat)) {
      LayerEntry flat = job->layers[0];
      flat.x = 0;
      flat.y = 0;
      flat.surface = job->flat;
      flat.options = 0;
      flat.transparency = 0;
      job->result = g_writers.plugins(&flat, r, job->path);
      r->converted = job->result > 0 ? 1 : 0;
    }
  } catch (...) {
    job->result = 0;
  }
}

// The backup name: the path with "." and four hexadecimal digits put before its extension. The
// first candidate that names nothing is taken; one longer than 259 characters is taken too (its
// move then fails). *fresh is false when every candidate was taken by an existing file.
static void backup_name(const wchar_t* path, const wchar_t* dot, const wchar_t* extension, wchar_t* out, int capacity,
                        bool* fresh) {
  srand(GetTickCount());
  const int stem = int(dot - path);
  *fresh = false;
  for (int i = 0; i < kBackupCandidates; ++i) {
    _snwprintf(out, capacity, L"%.*ls.%04x%ls", stem, path, unsigned(g_writers.random() & 0xFFFFu), extension);
    out[capacity - 1] = 0;
    if (lstrlenW(out) > MAX_PATH - 1 || GetFileAttributesW(out) == INVALID_FILE_ATTRIBUTES) {
      *fresh = true;
      return;
    }
  }
}

// The closing line of a failure: the extension and the shell's name for the file's type.
static void append_file_type(SaveRequest* request, const wchar_t* path, const wchar_t* extension) {
  wchar_t type[kTypeNameChars] = L"";
  if (!file_TypeName(path, type)) type[0] = 0;
  // Translated words are never used as a format: a language file cannot inject conversions.
  wchar_t label[kWorkChars];
  lang_Translate(label, kFileType);
  append_message(request, L"\n\n");
  append_message(request, label);
  append_message(request, L": '");
  append_message(request, extension);
  append_message(request, L"' (");
  append_message(request, type);
  append_message(request, L")");
}

// Puts the previous file back under path after a failed write: the writer's partial file goes, then
// the backup moves back. Another program may hold the partial file open for a moment (an indexer, a
// sync client), so both steps are tried again for about a second. False while the backup is still
// under its own name.
static bool restore_backup(const wchar_t* path, const wchar_t* backup) {
  for (int attempt = 0; attempt < kRestoreTries; ++attempt) {
    if (attempt) Sleep(kRestoreWaitMs);
    SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileW(path) && GetLastError() != ERROR_FILE_NOT_FOUND) continue;
    if (MoveFileExW(backup, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  }
  return false;
}

// Puts where the previous file is kept before the failure's reason: of the two, that is what the
// user must not lose when the message is cut at its end.
static void prepend_kept_as(SaveRequest* request, const wchar_t* backup) {
  wchar_t reason[kSaveMessageChars];
  lstrcpynW(reason, request->message, kSaveMessageChars);
  const wchar_t* name = wcsrchr(backup, L'\\');
  set_message(request, kKeptAs);
  append_message(request, name ? name + 1 : backup);
  append_message(request, L"\n\n");
  append_message(request, reason);
}

static int fail(SaveRequest* request, const wchar_t* text, const wchar_t* path, const wchar_t* extension) {
  set_message(request, text);
  append_file_type(request, path, extension);
  return 0;
}

void save_SetTestWriters(const SaveWriters* writers) {
  g_writers = kRealWriters;
  if (!writers) return;
  if (writers->ts5) g_writers.ts5 = writers->ts5;
  if (writers->plugins) g_writers.plugins = writers->plugins;
  if (writers->random) g_writers.random = writers->random;
}

int save_Image(const wchar_t* path, LayerEntry* layers, SaveRequest* request) {
  if (!request) return 0;
  if (!request->owner) request->quiet = 1;
  request->plugin_tried = 0;
  request->converted = 0;
  request->message[0] = 0;
  if (!path || !path[0]) return 0;

  HCURSOR pointer = GetCursor();
  const wchar_t* dot = wcsrchr(path, L'.');
  wchar_t extension[MAX_PATH] = L"";
  if (dot) {
    lstrcpynW(extension, dot, MAX_PATH);
    CharLowerW(extension);
  }
  if (!wcschr(path, L'\\')) return fail(request, kNotQualified, path, extension);
  if (!dot) return fail(request, kNoExtension, path, extension);

  const DWORD attributes = GetFileAttributesW(path);
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_READONLY) && !request->quiet &&
        lang_MessageBox(request->owner, kReadOnlyQuestion, kReadOnlyCaption, MB_ICONINFORMATION | MB_YESNO) != IDYES) {
      return fail(request, kReadOnly, path, extension);
    }
    SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
  }
  SetCursor(LoadCursorW(nullptr, IDC_WAIT));

  // Backup of an existing file. A name that is taken is never replaced: after the candidates run
  // out the move fails instead of overwriting someone else's file.
  wchar_t backup[MAX_PATH * 2] = L"";
  const bool existing = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  if (existing) {
    bool fresh = false;
    backup_name(path, dot, extension, backup, MAX_PATH * 2, &fresh);
    SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    if (!fresh || !MoveFileExW(path, backup, MOVEFILE_WRITE_THROUGH)) {
      const DWORD error = fresh ? GetLastError() : ERROR_FILE_EXISTS;
      wchar_t reason[kSaveMessageChars];
      file_ErrorText(error, reason, kSaveMessageChars);
      set_message(request, kBackupFailed);
      append_message(request, reason);
      SetCursor(pointer);
      return 0;
    }
  }

  WriteJob job = {path, layers, request, lstrcmpW(extension, L".ts5") == 0, 0, {}};
  if (!exc_Guard(run_writers, &job, nullptr)) job.result = 0;
  // A writer that faulted skipped its clean-up: its open file would block the restore below.
  ts5_FileAbandon();
  if (job.flat.kind) surface_destroy(&job.flat);
  SetCursor(pointer);

  if (job.result > 0) {
    if (existing) {
      SetFileAttributesW(backup, FILE_ATTRIBUTE_NORMAL);
      DeleteFileW(backup);
    }
    return job.result;
  }
  // What the writer left is a partial file; the previous one goes back under its name.
  const bool restored = !existing || restore_backup(path, backup);
  if (lstrlenW(request->message) < 3) {
    set_message(request, request->plugin_tried ? kUnknownError : kNotSupported);
  }
  append_file_type(request, path, extension);
  if (!restored) prepend_kept_as(request, backup);
  return 0;
}
