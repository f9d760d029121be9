// The splash window: the JPEG picture of the resources shown at its size scaled for the display's
// DPI, centred on the desktop and kept topmost. Its title bar carries the unpacker's status texts.
// The picture lives in a memory device context for the window's whole life.
#include "hatchbox/sfx.h"

#include "hatchbox/resource.h"
#include "shared/dpi.h"
#include "shared/wnd.h"

#include <objbase.h>
#include <ole2.h>
#include <olectl.h>

#include <cstring>
#include <cstdlib>

namespace {

constexpr const wchar_t* kClassName = L"TessGlass_SfxBox";
constexpr const wchar_t* kTitle = L"Installing Tessaro 4.49.01 (Nov  1 2017)";

// Releases the picture and its device context; safe to call twice.
void free_picture() {
  SfxState* sfx = sfx_State();
  if (sfx->pictureDc && sfx->previousBitmap) SelectObject(sfx->pictureDc, sfx->previousBitmap);
  if (sfx->picture) DeleteObject(sfx->picture);
  if (sfx->pictureDc) DeleteDC(sfx->pictureDc);
  sfx->picture = nullptr;
  sfx->pictureDc = nullptr;
  sfx->previousBitmap = nullptr;
}

LRESULT on_create(HWND wnd) {
  SfxState* sfx = sfx_State();
  HRSRC res = FindResourceW(sfx->instance, MAKEINTRESOURCEW(IDR_SFX_SPLASH), L"JPEG");
  HGLOBAL loaded = res ? LoadResource(sfx->instance, res) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  sfx->picture = bytes ? sfx_LoadPicture(bytes, SizeofResource(sfx->instance, res)) : nullptr;
  if (!sfx->picture) return -1;
  HDC display = CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
  sfx->pictureDc = display ? CreateCompatibleDC(display) : nullptr;
  int logPixels = display ? GetDeviceCaps(display, LOGPIXELSX) : 96;
  if (display) DeleteDC(display);
  if (!sfx->pictureDc) {
    free_picture();
    return -1;
  }
  sfx->previousBitmap = SelectObject(sfx->pictureDc, sfx->picture);
  BITMAP bm = {};
  if (!GetObjectW(sfx->picture, sizeof bm, &bm) || bm.bmWidth == 0 || bm.bmHeight == 0) {
    free_picture();
    return -1;
  }
  sfx->pictureWidth = std::abs(bm.bmWidth);
  sfx->pictureHeight = std::abs(bm.bmHeight);
  const int dpi = dpi_FromReading(logPixels);
  sfx->wantedWidth = dpi_Scale(sfx->pictureWidth, dpi);
  sfx->wantedHeight = dpi_Scale(sfx->pictureHeight, dpi);
  wnd_SetClientSize(wnd, sfx->wantedWidth, sfx->wantedHeight);
  wnd_CenterOver(wnd, GetDesktopWindow());
  BringWindowToTop(wnd);
  return 0;
}

void on_paint(HWND wnd) {
  SfxState* sfx = sfx_State();
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(wnd, &ps);
  if (dc && sfx->pictureDc) {
    RECT rc;
    GetClientRect(wnd, &rc);
    int previous = SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, 0, 0, rc.right - rc.left, rc.bottom - rc.top, sfx->pictureDc, 0, 0, sfx->pictureWidth,
               sfx->pictureHeight, SRCCOPY);
    if (previous) SetStretchBltMode(dc, previous);
  }
  EndPaint(wnd, &ps);
}

void on_destroy(HWND wnd) {
  SfxState* sfx = sfx_State();
  free_picture();
  if (sfx->splash == wnd) sfx->splash = nullptr;
  PostQuitMessage(0);
}

}  // namespace

HBITMAP sfx_LoadPicture(const void* bytes, DWORD length) {
  if (!bytes || length < 4) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, length);
  if (!block) return nullptr;
  void* p = GlobalLock(block);
  if (!p) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(p, bytes, length);
  GlobalUnlock(block);

  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  IStream* stream = nullptr;
  HBITMAP result = nullptr;
  // The stream owns the block from here on and frees it when released.
  if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream))) {
    GlobalFree(block);
  } else {
    IPicture* picture = nullptr;
    if (SUCCEEDED(OleLoadPicture(stream, 0, TRUE, IID_IPicture, reinterpret_cast<void**>(&picture))) && picture) {
      OLE_HANDLE handle = 0;
      if (SUCCEEDED(picture->get_Handle(&handle))) {
        HGDIOBJ object = reinterpret_cast<HGDIOBJ>(static_cast<UINT_PTR>(handle));
        if (object && GetObjectType(object) == OBJ_BITMAP)
          result = static_cast<HBITMAP>(CopyImage(object, IMAGE_BITMAP, 0, 0, 0));
      }
      picture->Release();
    }
    stream->Release();
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return result;
}

LRESULT CALLBACK sfx_SplashProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      return on_create(wnd);
    case WM_PAINT:
      on_paint(wnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      InvalidateRect(wnd, nullptr, TRUE);
      return 0;
    case WM_SHOWWINDOW:
      SetWindowPos(wnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOSENDCHANGING);
      return 0;
    case WM_CLOSE:
      DestroyWindow(wnd);
      return 0;
    case WM_DESTROY:
      on_destroy(wnd);
      return 0;
  }
  return DefWindowProcW(wnd, msg, wParam, lParam);
}

bool sfx_CreateSplash() {
  SfxState* sfx = sfx_State();
  WNDCLASSW wc = {};
  wc.style = CS_PARENTDC;
  wc.lpfnWndProc = sfx_SplashProc;
  wc.hInstance = sfx->instance;
  wc.hIcon = LoadIconW(sfx->instance, MAKEINTRESOURCEW(IDI_SFX_ICON));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kClassName;
  RegisterClassW(&wc);
  HWND wnd = CreateWindowExW(0, kClassName, kTitle, WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 100,
                             100, nullptr, nullptr, sfx->instance, nullptr);
  if (!wnd) return false;
  sfx->splash = wnd;
  ShowWindow(wnd, SW_SHOWNORMAL);
  UpdateWindow(wnd);
  return true;
}
