// plg_SaveImage: one save through the plug-ins. The plug-in the saving table remembers for the
// extension is asked first; then every plug-in that claims the extension, best score first, until one
// succeeds. When none does, the most negative result among those called is reported (so that a
// user's cancel outranks every error), with the plug-in that gave it and the hint it left.
#include <windows.h>

#include <cwchar>

#include "negora/output/plghost/plugin_host.h"
#include "negora/output/plghost/plugin_list.h"
#include "negora/output/plghost/plugin_table.h"

namespace {

constexpr int kExtensionChars = 31;
constexpr int kKnownExtensionChars = 8;
constexpr int kRememberScore = 127;
constexpr int kErrorTextChars = 256;

const wchar_t kOutOfMemory[] = L"Out of Memory for Plug-in Host";

// The target's extension, lower-cased: from the last "." of the path (at most 31 characters). A
// temporary file's ".tmp" or ".temp", and a "." that belongs to a folder name, give none.
void target_extension(const wchar_t* path, wchar_t* extension) {
  extension[0] = 0;
  const wchar_t* dot = wcsrchr(path, L'.');
  if (!dot || wcschr(dot, L'\\') || wcschr(dot, L'/')) return;
  lstrcpynW(extension, dot, kExtensionChars + 1);
  CharLowerW(extension);
  if (lstrcmpW(extension, L".tmp") == 0 || lstrcmpW(extension, L".temp") == 0) extension[0] = 0;
}

// The state of one save while plug-ins are tried.
struct Attempt {
  LayerEntry* layers;
  SaveRequest* request;
  const wchar_t* path;
  flt_CHECK_S check;  // the extension asked for
  flt_IMAGE_S image;
  wchar_t error_text[kErrorTextChars];
  int32_t best;  // the most negative result so far, -1 to start with
  wchar_t module[MAX_PATH];
};

// One plug-in: loaded, asked, called. *called tells whether flt_SaveImage ran.
int32_t try_plugin(Attempt* a, const wchar_t* plugin, bool probe, bool* called) {
  *called = false;
  HMODULE module = plg_LoadModule(plugin);
  if (!module) return PLUGIN_ERR_NO_SUPPORT;
  int32_t result = PLUGIN_ERR_NO_SUPPORT;
  if (plg_CanSave(module, &a->check, probe)) {
    *called = plg_CallSave(plugin, module, a->path, &a->image, a->layers, a->request, a->error_text, &result) == 1;
  }
  FreeLibrary(module);
  return *called ? result : PLUGIN_ERR_NO_SUPPORT;
}

// Records a called plug-in's result when it is the most negative so far, with the plug-in that gave
// it; a plug-in that asks for a flat image says that flattening helps.
void record_result(Attempt* a, int32_t r, const wchar_t* plugin) {
  if (r >= a->best) return;
  a->best = r;
  lstrcpynW(a->module, plugin, MAX_PATH);
  if (r == PLUGIN_ERR_NOT_FLAT) a->request->flatten_helps = 1;
}

}  // namespace

int plg_SaveImage(LayerEntry* layers, SaveRequest* request, const wchar_t* path) {
  if (!request || !path) return 0;
  wchar_t extension[kExtensionChars + 1];
  target_extension(path, extension);
  if (lstrlenW(extension) < 2) return 0;

  PlgCandidate* list =
      static_cast<PlgCandidate*>(HeapAlloc(GetProcessHeap(), 0, sizeof(PlgCandidate) * (kPlgMaxCandidates + 1)));
  Attempt* a = static_cast<Attempt*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Attempt)));
  if (!list || !a) {
    if (list) HeapFree(GetProcessHeap(), 0, list);
    if (a) HeapFree(GetProcessHeap(), 0, a);
    lstrcpynW(request->message, kOutOfMemory, kSaveMessageChars);
    return 0;
  }
  request->plugin_tried = 0;
  request->flatten_helps = 0;
  a->layers = layers;
  a->request = request;
  a->path = path;
  a->best = PLUGIN_ERR_NO_SUPPORT;
  for (int i = 0; i < kExtensionChars && extension[i]; ++i) a->check.extension[i] = uint16_t(extension[i]);

  int32_t result = 0;
  // The plug-in that served this extension before.
  wchar_t known[MAX_PATH] = L"";
  bool known_called = false;
  if (lstrlenW(extension) <= kKnownExtensionChars && plg_LookupSaver(extension, known)) {
    bool called = false;
    const int32_t r = try_plugin(a, known, true, &called);
    known_called = called;
    if (called && r >= PLUGIN_OKAY) result = r;
    if (called) record_result(a, r, known);
  }

  // Every plug-in that claims the extension.
  int listed = 0;
  // A known plug-in that was called counts as called when the search then skips it: its failure is
  // reported with its module, not as an extension that nothing could save.
  bool any_called = known_called;
  if (result < PLUGIN_OKAY) {
    listed = plg_FindSavers(list, &a->check);
    for (int i = 0; i < listed; ++i) {
      // The known plug-in has had its call: a second one would repeat its failure (or its fault,
      // with a second box), and its result already counts.
      wchar_t resolved[MAX_PATH];
      if (known_called && plg_ResolveInside(list[i].path, plg_PluginFolder(), resolved) &&
          lstrcmpiW(resolved, known) == 0) {
        continue;
      }
      bool called = false;
      const int32_t r = try_plugin(a, list[i].path, false, &called);
      if (!called) continue;
      any_called = true;
      record_result(a, r, list[i].path);
      if (r >= PLUGIN_OKAY) {
        result = r;
        if (list[i].score > kRememberScore) plg_RememberSaver(extension, list[i].path);
        break;
      }
    }
  }

  if (result < PLUGIN_OKAY) {
    int32_t code = a->best;
    const wchar_t* module = a->module;
    if (listed == 0) {
      code = PLUGIN_ERR_NO_SUPPORT;
      module = L"";
    } else if (!any_called) {
      code = PLUGIN_ERR_NO_SUPPORT;
      module = L"System";
    }
    if (code == PLUGIN_ERR_NOT_FLAT) request->flatten_helps = 1;
    plg_ResultMessage(code, module, a->error_text, request->message);
    result = 0;
  }
  HeapFree(GetProcessHeap(), 0, a);
  HeapFree(GetProcessHeap(), 0, list);
  return result;
}
