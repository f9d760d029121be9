// Calling one plug-in's flt_SaveImage: the image record it receives (the first layer selected, the
// host's callbacks, the service tables), the call under the fault guard, and the clean-up that
// follows whatever the plug-in did.
//
// The record's tail is the plug-in's to leave alone, but a plug-in is outside code: the host keeps
// its own bookkeeping of the call (which layer is locked, where the error text goes) apart from the
// record and trusts nothing the plug-in could have overwritten.
#include <windows.h>

#include <cstring>
#include <cwchar>

#include "negora/output/ts5/metadata.h"
#include "negora/output/hostsvc/pistore.h"
#include "negora/output/hostsvc/pisvc.h"
#include "negora/output/plghost/plugin_host.h"
#include "negora/output/plugin_tempfile.h"
#include "negora/toolkit/exc.h"
#include "shared/lang.h"

namespace {

constexpr int kErrorTextChars = 256;
constexpr int kNameChars = 31;

// The call in progress (plug-ins are called on the user-interface thread, one at a time).
struct ActiveCall {
  flt_IMAGE_S* image;
  LayerEntry* layers;
  int count;
  int selected;  // -1 when no layer is locked
  wchar_t* error_text;
};
ActiveCall g_call;

// What the record's tail shows of the bookkeeping (informational only).
struct RecordTail {
  LayerEntry* layers;
  int32_t count;
  int32_t selected;
  wchar_t* error_text;
};
static_assert(sizeof(RecordTail) <= sizeof(flt_IMAGE_S::reserved_x));

bool is_active(flt_IMAGE_S* self) { return self && self == g_call.image && g_call.layers; }

void release_selected() {
  if (g_call.selected >= 0 && g_call.selected < g_call.count) surface_unlock(&g_call.layers[g_call.selected].surface);
  g_call.selected = -1;
}

void show_tail(flt_IMAGE_S* image) {
  RecordTail tail = {g_call.layers, g_call.count, g_call.selected, g_call.error_text};
  memcpy(image->reserved_x, &tail, sizeof tail);
}

int32_t PLG_CDECL select_layer(flt_IMAGE_S* self, int32_t layer_id) {
  if (!is_active(self)) return 0;
  release_selected();
  show_tail(self);
  if (layer_id < 0 || layer_id >= g_call.count) return 0;
  LayerEntry* layer = &g_call.layers[layer_id];
  uint32_t* pixels = surface_lock(&layer->surface);
  if (!pixels) return 0;
  g_call.selected = layer_id;
  self->width = uint32_t(layer->surface.width);
  self->height = uint32_t(layer->surface.height);
  self->pitch = layer->surface.pitch;
  self->lp_pix = pixels;
  memset(self->name, 0, sizeof self->name);
  for (int i = 0; i < kNameChars && layer->name[i]; ++i) self->name[i] = uint16_t(layer->name[i]);
  self->options = layer->options;
  self->x_pos = int16_t(layer->x);
  self->y_pos = int16_t(layer->y);
  self->frame_delay = layer->frame_delay;
  self->group_id = layer->group_id;
  self->transparency = layer->transparency;
  self->meta_data = static_cast<const uint8_t*>(layer->meta_data);
  show_tail(self);
  return 1;
}

int32_t PLG_CDECL meta_read(flt_IMAGE_S* self, const char* type) {
  if (!is_active(self) || g_call.selected < 0) return 0;
  const LayerEntry* layer = &g_call.layers[g_call.selected];
  if (!layer->meta_data || layer->meta_size <= 0) return 0;
  if (!type) {
    self->meta_data = static_cast<const uint8_t*>(layer->meta_data);
    return layer->meta_size;
  }
  // Four characters, the first in the lowest byte; a shorter text is read up to its end only.
  uint32_t tag = 0;
  for (int i = 0; i < 4 && type[i]; ++i) tag |= uint32_t(uint8_t(type[i])) << (8 * i);
  uint32_t size = 0;
  const uint8_t* data = meta_FindEntry(layer->meta_data, uint32_t(layer->meta_size), tag, &size);
  if (!data) return 0;
  self->meta_data = data;
  return int32_t(size);
}

int32_t PLG_CDECL set_err_info(flt_IMAGE_S* self, const wchar_t* info) {
  if (!is_active(self) || !g_call.error_text) return 0;
  if (!info) {
    g_call.error_text[0] = 0;
    return 0;
  }
  lstrcpynW(g_call.error_text, info, kErrorTextChars);
  return lstrlenW(g_call.error_text);
}

struct SaveJob {
  flt_SaveImage_t save;
  flt_IMAGE_S* image;
  int32_t result;
};

void run_save(void* context) {
  SaveJob* job = static_cast<SaveJob*>(context);
  job->result = job->save(job->image);
}

void report_fault(const ExcRecordCopy* copy, const wchar_t* module_path, HWND owner) {
  wchar_t text[kErrorTextChars + MAX_PATH + 16];
  wchar_t description[kErrorTextChars];
  if (!exc_Describe(&copy->record, description)) description[0] = 0;
  lstrcpynW(text, description, kErrorTextChars);
  lstrcatW(text, L" in module\n");
  lstrcatW(text, module_path ? module_path : L"");
  lang_MessageBox(owner, text, L"Plug-in Error!!", MB_OK | MB_ICONWARNING);
}

// Whether name (after the folder) is the kit's temporary name: "~fx", 8 hexadecimal digits, ".tmp".
bool is_temp_name(const wchar_t* name) {
  const size_t prefix = wcslen(kPlgTempPrefix);
  if (wcslen(name) != prefix + kPlgTempDigits + wcslen(kPlgTempSuffix)) return false;
  if (wcsncmp(name, kPlgTempPrefix, prefix) != 0 || lstrcmpiW(name + prefix + kPlgTempDigits, kPlgTempSuffix) != 0)
    return false;
  for (int i = 0; i < kPlgTempDigits; ++i)
    if (!iswxdigit(name[prefix + size_t(i)])) return false;
  return true;
}

// Whether handle is open on the file at path (both in the long form).
bool handle_is_on(HANDLE handle, const wchar_t* path) {
  if (!handle || handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) return false;
  wchar_t final_path[kPlgTempPathChars];
  const DWORD n = GetFinalPathNameByHandleW(handle, final_path, kPlgTempPathChars, FILE_NAME_NORMALIZED);
  return n > 0 && n < DWORD(kPlgTempPathChars) && lstrcmpiW(final_path, path) == 0;
}

// What the kit registered and did not take back (the plug-in faulted, or returned without its
// clean-up): the temporary file is closed and removed. The record is outside data: only a file of
// the kit's name beside the target is removed, and only a handle open on that very file is closed.
void remove_left_temp_file(const wchar_t* target) {
  PlgTempFile entry = {};
  const int32_t read = pistore_TempRead(kPlgTempFileEntry, &entry, int32_t(sizeof entry));
  wchar_t none = 0;
  pistore_TempWrite(kPlgTempFileEntry, &none, 0);
  wchar_t beside[kPlgTempPathChars];
  if (read != int32_t(sizeof entry) || !target || !plgtemp_LongForm(target, beside)) return;
  entry.path[kPlgTempPathChars - 1] = 0;
  const size_t folder = plgtemp_FolderChars(beside);
  if (folder == 0 || plgtemp_FolderChars(entry.path) != folder || _wcsnicmp(entry.path, beside, folder) != 0 ||
      !is_temp_name(entry.path + folder)) {
    return;
  }
  HANDLE handle = reinterpret_cast<HANDLE>(uintptr_t(entry.handle));
  if (handle_is_on(handle, entry.path)) CloseHandle(handle);
  DeleteFileW(entry.path);
}

}  // namespace

int plg_CallSave(const wchar_t* module_path, HMODULE module, const wchar_t* path, flt_IMAGE_S* image,
                 LayerEntry* layers, SaveRequest* request, wchar_t* error_text, int32_t* result) {
  if (!module || !image || !layers || !request || !result) return 0;
  const flt_SaveImage_t save =
      reinterpret_cast<flt_SaveImage_t>(reinterpret_cast<void*>(GetProcAddress(module, "flt_SaveImage")));
  if (!save) return 0;

  memset(image, 0, sizeof *image);
  image->file = path;
  image->hwnd = request->quiet ? nullptr : request->owner;
  image->select = select_layer;
  image->img_type = request->img_type <= PLUGIN_IMGTYPE_OBJECTANIM ? request->img_type : 0;
  image->img_subtype = request->img_subtype;
  image->layer_count = 1;
  image->meta_read = meta_read;
  image->set_err_info = set_err_info;
  pisvc_Attach(image);
  if (error_text) error_text[0] = 0;

  const ActiveCall outer = g_call;  // a plug-in that saves through the host again nests a call
  g_call = {image, layers, 1, -1, error_text};
  select_layer(image, 0);
  request->plugin_tried = 1;

  wchar_t none = 0;
  pistore_TempWrite(kPlgTempFileEntry, &none, 0);  // a record that outlived its call is nobody's
  SaveJob job = {save, image, 0};
  ExcRecordCopy fault;
  if (!exc_Guard(run_save, &job, &fault)) {
    job.result = PLUGIN_ERR_INTERNAL;
    if (!request->quiet) report_fault(&fault, module_path, request->owner);
  }
  remove_left_temp_file(path);
  release_selected();
  g_call = outer;
  *result = job.result;
  return 1;
}
