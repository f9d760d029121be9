// Asking plug-ins whether they can save an extension: one loaded plug-in (plg_CanSave) and every
// plug-in of the plugins folder, ranked by the score of its answer (plg_FindSavers). A plug-in that
// claims one of the probe extensions, which no image plug-in may claim, is banned for good.
#include <windows.h>

#include <cstring>

#include "negora/output/plghost/plugin_host.h"
#include "negora/output/plghost/plugin_list.h"
#include "negora/output/plghost/plugin_host_internal.h"
#include "negora/toolkit/exc.h"

namespace {

const wchar_t* const kProbeExtensions[] = {L".***", L".sys", L".vxd"};

// One plug-in's answers, taken under the fault guard: plain data only.
struct CheckJob {
  flt_CheckSave_t check_save;
  const flt_CHECK_S* check;
  bool probe;
  bool claims_probe;  // answered a probe extension with a score above 1
  int score;          // score of the answer for check
};

void set_extension(flt_CHECK_S* record, const wchar_t* extension) {
  memset(record, 0, sizeof *record);
  for (int i = 0; i < 31 && extension[i]; ++i) record->extension[i] = uint16_t(extension[i]);
}

void run_check(void* context) {
  CheckJob* job = static_cast<CheckJob*>(context);
  if (job->probe) {
    for (const wchar_t* extension : kProbeExtensions) {
      flt_CHECK_S probe;
      set_extension(&probe, extension);
      if (job->check_save(&probe) && plg_Score(&probe) > 1) {
        job->claims_probe = true;
        return;
      }
    }
  }
  flt_CHECK_S answer = *job->check;
  job->score = job->check_save(&answer) ? plg_Score(&answer) : 0;
}

// Runs the checks of one plug-in; false when it faulted.
bool ask(flt_CheckSave_t check_save, const flt_CHECK_S* check, bool probe, CheckJob* job) {
  *job = {check_save, check, probe, false, 0};
  return exc_Guard(run_check, job, nullptr) == 1;
}

}  // namespace

int plg_Score(const flt_CHECK_S* check) {
  if (!check || check->level_image == 0) return 0;
  return check->level_image + check->level_layer + check->level_other;
}

int plg_CanSave(HMODULE module, const flt_CHECK_S* check, bool probe) {
  if (!module || !check) return 0;
  const flt_CheckSave_t check_save =
      reinterpret_cast<flt_CheckSave_t>(reinterpret_cast<void*>(GetProcAddress(module, "flt_CheckSave")));
  if (!check_save) return 0;
  CheckJob job;
  if (!ask(check_save, check, probe, &job) || job.claims_probe) return 0;
  return job.score > 0 ? 1 : 0;
}

int plg_FindSavers(PlgCandidate* list, const flt_CHECK_S* check) {
  if (!list || !check) return 0;
  const PlgList* plugins = plg_CurrentList();
  int found = 0;
  for (int i = 0; i < plugins->count && found < kPlgMaxCandidates; ++i) {
    const wchar_t* path = plg_ListPath(plugins, i);
    // The list may be up to 30 s old: a plug-in banned since then is not loaded again.
    if (!path || plg_IsBanned(path)) continue;
    HMODULE module = plg_LoadModule(path);
    if (!module) continue;
    const flt_CheckSave_t check_save =
        reinterpret_cast<flt_CheckSave_t>(reinterpret_cast<void*>(GetProcAddress(module, "flt_CheckSave")));
    const bool saves = GetProcAddress(module, "flt_SaveImage") != nullptr;
    CheckJob job = {};
    bool usable = true;
    if (check_save && check->extension[0]) usable = ask(check_save, check, true, &job);
    FreeLibrary(module);
    if (!usable) continue;
    if (job.claims_probe) {
      plg_Ban(path);
      continue;
    }
    if (job.score > 0 && saves) {
      list[found].score = job.score;
      lstrcpynW(list[found].path, path, MAX_PATH);
      ++found;
    }
  }
  // Insertion sort, best first: stable, so equal scores keep the list's order.
  for (int i = 1; i < found; ++i) {
    const PlgCandidate moving = list[i];
    int j = i;
    for (; j > 0 && list[j - 1].score < moving.score; --j) list[j] = list[j - 1];
    list[j] = moving;
  }
  return found;
}
