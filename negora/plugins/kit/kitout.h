// Safe output: a temporary file in the target's folder, then a replace of the target.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "negora/output/plugin_api.h"
#include "negora/output/plugin_tempfile.h"

// An output file in the making: the bytes go to a temporary file in the target's folder, through a
// buffer of about 1 MB; kitout_Commit replaces the target with it. Until then the target is untouched,
// and kitout_Abort (or a failed commit) deletes the temporary file, so no partial file is ever left
// under the target's name. The temporary file is registered with the host while it exists, so that
// the host removes it after a plug-in that faulted (see plugin_tempfile.h). Both paths are kept in
// their long form, so that a folder too deep for a temporary name of the usual length still takes
// one. All fields are the kit's own.
struct KitOut {
  flt_IMAGE_S* image;
  HANDLE file;
  wchar_t temp[kPlgTempPathChars];
  wchar_t target[kPlgTempPathChars];
  bool registered;  // the temporary file is recorded in the host's store
  uint8_t* buffer;
  size_t used;
  size_t capacity;
  int32_t error;  // the first failure, PLUGIN_OKAY while none
};

// Creates the temporary file for image->file. PLUGIN_OKAY, or PLUGIN_ERR_FILE_OPEN_W ("Cannot create
// <name>: <reason>") or PLUGIN_ERR_OUT_OF_MEM; on failure nothing is left behind.
int32_t kitout_Open(KitOut* out, flt_IMAGE_S* image);
// Appends bytes. After the first failure (PLUGIN_ERR_FILE_WRITE, "Cannot write <name>: <reason>")
// every later call returns that failure and writes nothing.
int32_t kitout_Write(KitOut* out, const void* data, size_t size);
// The temporary file's handle, open for reading and writing, for a library that writes, seeks and
// reads back the file itself (a TIFF directory is rewritten in place). The bytes appended so far are
// flushed first. The kit keeps owning the handle: the caller never closes it, and kitout_Commit or
// kitout_Abort ends it as usual. INVALID_HANDLE_VALUE after a failure.
HANDLE kitout_Handle(KitOut* out);
// Records a failed system call of such a library on the handle: out->error becomes code (the first
// failure only), with "Cannot write <name>: <the system's text for error>" as the hint. Returns
// out->error.
int32_t kitout_Failed(KitOut* out, int32_t code, DWORD error);
// Flushes, closes and moves the temporary file over the target (replacing it, written through).
// PLUGIN_OKAY, or the failure after deleting the temporary file; out is closed either way.
int32_t kitout_Commit(KitOut* out);
// Closes and deletes the temporary file. Safe on a record that kitout_Open failed on or that is closed.
void kitout_Abort(KitOut* out);
// The whole write: kitout_Open, then write(job) (which writes through out), then kitout_Commit when it
// returned PLUGIN_OKAY, else kitout_Abort. The first failure's code.
int32_t kitout_Run(KitOut* out, flt_IMAGE_S* image, int32_t (*write)(void* job), void* job);
// Reports a failure of the image's own (not of a system call) with hint, for example an encoder's
// message; returns code so that it can end a return statement.
int32_t kitout_Fail(flt_IMAGE_S* image, int32_t code, const wchar_t* hint);
