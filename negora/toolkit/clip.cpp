// Clipboard copies of the image and of text. A block the clipboard does not take is freed here; once
// taken, the clipboard owns it.
#include "negora/toolkit/clip.h"

#include <cstring>

#include "negora/toolkit/clip_format.h"

static ClipStatusSink g_sink;
static uint32_t g_refused;

void clip_SetStatusSink(ClipStatusSink sink) { g_sink = sink; }

void clip_SetRefusedFormats(uint32_t mask) { g_refused = mask; }

static void status(const wchar_t* text, bool failed) {
  if (failed) MessageBeep(MB_ICONHAND);
  if (g_sink) g_sink(text);
}

// Places the block under the format, or frees it. True when the clipboard took it.
static bool place(UINT format, HGLOBAL block, uint32_t refuse_bit) {
  if (!(g_refused & refuse_bit) && SetClipboardData(format, block)) return true;
  GlobalFree(block);
  return false;
}

// A moveable shareable block of bytes, zeroed, locked into *data. Null when it cannot be had.
static HGLOBAL allocate(size_t bytes, uint8_t** data) {
  *data = nullptr;
  if (!bytes) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  if (!block) return nullptr;
  *data = static_cast<uint8_t*>(GlobalLock(block));
  if (*data) return block;
  GlobalFree(block);
  return nullptr;
}

static bool put_layer(UINT format, const uint32_t* pixels, const Surface* s, const wchar_t* name, const void* meta,
                      uint32_t meta_size) {
  if (!format) return false;
  if (!meta) meta_size = 0;
  const size_t bytes = clip_LayerBytes(uint32_t(s->width), uint32_t(s->height), meta_size);
  uint8_t* data = nullptr;
  HGLOBAL block = bytes ? allocate(bytes + kClipLayerSpareBytes, &data) : nullptr;
  if (!block) return false;
  clip_FillLayer(data, pixels, uint32_t(s->width), uint32_t(s->height), s->pitch,
                 reinterpret_cast<const uint16_t*>(name), meta, meta_size);
  GlobalUnlock(block);
  return place(format, block, kClipRefuseLayer);
}

static bool put_bitmap(const uint32_t* pixels, const Surface* s) {
  const size_t bytes = clip_BitmapBytes(uint32_t(s->width), uint32_t(s->height));
  uint8_t* data = nullptr;
  HGLOBAL block = allocate(bytes, &data);
  if (!block) return false;
  clip_FillBitmap(data, pixels, uint32_t(s->width), uint32_t(s->height), s->pitch);
  GlobalUnlock(block);
  return place(CF_DIB, block, kClipRefuseBitmap);
}

int clip_CopyImage(HWND owner, Surface* surface, const wchar_t* name, const void* meta, uint32_t meta_size) {
  bool layer = false, bitmap = false;
  if (surface && surface_check(surface) && OpenClipboard(owner)) {
    EmptyClipboard();
    const UINT format = RegisterClipboardFormatW(kClipLayerFormatName);
    const uint32_t* pixels = surface_lock(surface);
    if (pixels) {
      layer = put_layer(format, pixels, surface, name, meta, meta_size);
      bitmap = put_bitmap(pixels, surface);
      surface_unlock(surface);
    }
    CloseClipboard();
  }
  if (bitmap) {
    status(L"CLIPBOARD\nImage copied to clipboard", false);
  } else if (layer) {
    status(L"CLIPBOARD\nImage copied to clipboard with errors:\nToo big - standard bitmap not included.", false);
  } else {
    status(L"CLIPBOARD ERROR\nImage NOT copied!", true);
  }
  return layer || bitmap ? 1 : 0;
}

int clip_CopyText(HWND owner, const wchar_t* text) {
  bool placed = false;
  if (text) {
    const size_t chars = wcslen(text);
    uint8_t* data = nullptr;
    HGLOBAL block = allocate(chars * 2 + 32, &data);
    if (block) {
      memcpy(data, text, (chars + 1) * sizeof(wchar_t));
      GlobalUnlock(block);
      if (OpenClipboard(owner)) {
        EmptyClipboard();
        placed = place(CF_UNICODETEXT, block, kClipRefuseText);
        CloseClipboard();
      } else {
        GlobalFree(block);
      }
    }
  }
  status(placed ? L"CLIPBOARD\nText copied to clipboard" : L"CLIPBOARD ERROR\nText NOT copied!", !placed);
  return placed ? 1 : 0;
}
