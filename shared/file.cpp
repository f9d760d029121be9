// Access grants on files and folders, the shell's type names and shortcut targets. COM is started
// and stopped within each call that needs it, so callers need no COM set-up of their own.
#include "shared/file.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cwchar>

#include "shared/acl.h"
#include "shared/str.h"

namespace {

constexpr size_t kTypeNameChars = 32;
constexpr DWORD kAuthenticatedUsersMask = 0x1FFFFF;  // every standard and specific right
constexpr DWORD kUsersMask = 0xC0020000;             // read and write
constexpr int kLinkChars = 256;

// Starts COM for one call (apartment-threaded, no OLE1/DDE) and stops it again when it started.
struct ComScope {
  bool started;
  ComScope() {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    started = SUCCEEDED(hr);
  }
  ~ComScope() {
    if (started) CoUninitialize();
  }
};

}  // namespace

static void* alloc_global(DWORD bytes) { return bytes ? GlobalAlloc(GPTR, bytes) : nullptr; }

static void free_global(void* p) {
  if (p) GlobalFree(p);
}

bool file_GrantSharedAccess(const wchar_t* path) {
  bool all = file_GrantAccess(path, L"Authenticated Users", kAuthenticatedUsersMask);
  bool users = file_GrantAccess(path, L"Users", kUsersMask);
  return all && users;
}

wchar_t* file_ErrorText(DWORD error, wchar_t* dst, int capacity) {
  if (!dst || capacity <= 0) return dst;
  dst[0] = 0;
  if (!FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, dst,
                      DWORD(capacity), nullptr)) {
    _snwprintf(dst, capacity, L"Error %lu", static_cast<unsigned long>(error));
  }
  dst[capacity - 1] = 0;
  int n = lstrlenW(dst);
  while (n > 0 && (dst[n - 1] == L'\r' || dst[n - 1] == L'\n' || dst[n - 1] == L' ')) dst[--n] = 0;
  return dst;
}

bool file_GrantAccess(const wchar_t* path, const wchar_t* account, DWORD mask) {
  if (!path || !*path || !account || !*account) return false;
  PSID sid = nullptr;
  wchar_t* domain = nullptr;
  PSECURITY_DESCRIPTOR old = nullptr;
  ACL* acl = nullptr;
  bool ok = false;

  do {
    DWORD sidBytes = 0, domainChars = 0;
    SID_NAME_USE use;
    LookupAccountNameW(nullptr, account, nullptr, &sidBytes, nullptr, &domainChars, &use);
    sid = alloc_global(sidBytes);
    domain = static_cast<wchar_t*>(alloc_global((domainChars + 1) * sizeof(wchar_t)));
    if (!sid || !domain) break;
    if (!LookupAccountNameW(nullptr, account, sid, &sidBytes, domain, &domainChars, &use)) break;

    DWORD needed = 0;
    GetFileSecurityW(path, DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    old = alloc_global(needed);
    if (!old || !GetFileSecurityW(path, DACL_SECURITY_INFORMATION, old, needed, &needed)) break;

    BOOL present = FALSE, defaulted = FALSE;
    ACL* oldAcl = nullptr;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!GetSecurityDescriptorDacl(old, &present, &oldAcl, &defaulted)) break;
    if (!GetSecurityDescriptorControl(old, &control, &revision)) break;

    acl = acl_BuildGrant(present ? oldAcl : nullptr, sid, mask);
    SECURITY_DESCRIPTOR sd;
    if (!acl || !acl_PrepareDescriptor(&sd, acl, control)) break;
    ok = SetFileSecurityW(path, DACL_SECURITY_INFORMATION, &sd);
  } while (false);

  free_global(acl);
  free_global(old);
  free_global(domain);
  free_global(sid);
  return ok;
}

wchar_t* file_TypeName(const wchar_t* path, wchar_t* dst) {
  if (!path || !*path || !dst) return nullptr;
  ComScope com;
  SHFILEINFOW info{};
  // With the attributes given, the shell answers from the name alone: the file need not exist.
  if (!SHGetFileInfoW(path, FILE_ATTRIBUTE_NORMAL, &info, sizeof info, SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES)) {
    return nullptr;
  }
  if (!info.szTypeName[0]) return nullptr;
  wcsncpy(dst, info.szTypeName, kTypeNameChars - 1);
  dst[kTypeNameChars - 1] = 0;
  return dst;
}

bool link_Resolve(wchar_t* dst, const wchar_t* lnkPath) {
  if (!dst || !lnkPath || !*lnkPath) return false;
  ComScope com;
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  wchar_t target[kLinkChars] = L"";
  bool ok = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                       reinterpret_cast<void**>(&link))) &&
            SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
            SUCCEEDED(file->Load(lnkPath, STGM_READ)) && link->GetPath(target, kLinkChars, nullptr, 0) == S_OK &&
            target[0];
  if (file) file->Release();
  if (link) link->Release();
  if (ok) str_Copy(dst, kLinkChars, target);
  return ok;
}
