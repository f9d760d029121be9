// Access grants on files and folders, the shell's type names and shortcut targets. COM is started
// and stopped within each call that needs it, so callers need no COM set-up of their own.
#include "shared/file.h"

#include <windows.h>
#include <aclapi.h>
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

static DWORD system_read(HANDLE handle, PACL* dacl, PSECURITY_DESCRIPTOR* descriptor) {
  return GetSecurityInfo(handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, dacl, nullptr,
                         descriptor);
}

static DWORD system_write(HANDLE handle, SECURITY_INFORMATION what, PACL dacl) {
  return SetSecurityInfo(handle, SE_FILE_OBJECT, what, nullptr, nullptr, dacl, nullptr);
}

static const FileSecurityCalls kSystemCalls = {system_read, system_write};
static FileSecurityCalls g_calls = kSystemCalls;

void file_SetSecurityCalls(const FileSecurityCalls* calls) { g_calls = calls ? *calls : kSystemCalls; }

// Whether the list holds an explicit allow entry for sid: what a grant must leave behind.
static bool has_explicit_grant(const ACL* acl, PSID sid) {
  if (!acl) return false;
  for (WORD i = 0; i < acl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(const_cast<ACL*>(acl), i, &ace)) return false;
    const ACE_HEADER* header = static_cast<const ACE_HEADER*>(ace);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERITED_ACE)) continue;
    PSID entry = acl_EntrySid(header);
    if (entry && IsValidSid(entry) && EqualSid(entry, sid)) return true;
  }
  return false;
}

bool file_GrantAccessTo(HANDLE handle, const wchar_t* account, DWORD mask) {
  if (!handle || handle == INVALID_HANDLE_VALUE || !account || !*account) return false;
  PSID sid = nullptr;
  wchar_t* domain = nullptr;
  PSECURITY_DESCRIPTOR old = nullptr;
  PSECURITY_DESCRIPTOR reread = nullptr;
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

    ACL* oldAcl = nullptr;
    if (g_calls.read(handle, &oldAcl, &old) != ERROR_SUCCESS || !old) break;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!GetSecurityDescriptorControl(old, &control, &revision)) break;

    acl = acl_BuildGrant(oldAcl, sid, mask);
    if (!acl || g_calls.write(handle, acl_SecurityInfo(control), acl) != ERROR_SUCCESS) break;

    ACL* newAcl = nullptr;
    ok = g_calls.read(handle, &newAcl, &reread) == ERROR_SUCCESS && has_explicit_grant(newAcl, sid);
  } while (false);

  if (reread) LocalFree(reread);
  if (old) LocalFree(old);
  free_global(acl);
  free_global(domain);
  free_global(sid);
  return ok;
}

bool file_GrantSharedAccessTo(HANDLE handle) {
  bool all = file_GrantAccessTo(handle, L"Authenticated Users", kAuthenticatedUsersMask);
  bool users = file_GrantAccessTo(handle, L"Users", kUsersMask);
  return all && users;
}

// Opens path itself for changing its access list (a folder too).
static HANDLE open_for_grant(const wchar_t* path) {
  if (!path || !*path) return INVALID_HANDLE_VALUE;
  return CreateFileW(path, READ_CONTROL | WRITE_DAC, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool file_GrantAccess(const wchar_t* path, const wchar_t* account, DWORD mask) {
  HANDLE handle = open_for_grant(path);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool ok = file_GrantAccessTo(handle, account, mask);
  CloseHandle(handle);
  return ok;
}

bool file_GrantSharedAccess(const wchar_t* path) {
  HANDLE handle = open_for_grant(path);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool ok = file_GrantSharedAccessTo(handle);
  CloseHandle(handle);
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
