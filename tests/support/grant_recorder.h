// A stand-in for the two system calls behind the access grants (file_SetSecurityCalls): it keeps one
// access list, hands it out when the grant reads, and records every list the grant writes, so that
// tests see which accounts get which rights on any platform (some accept a list without keeping it).
// Header only: the tests that use it link the shared library already.
#pragma once

#include <windows.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "shared/file.h"

namespace testkit {

// One entry of an access list: type, flags, rights and the well-known account it names (-1: another).
struct GrantEntry {
  BYTE type;
  BYTE flags;
  DWORD mask;
  int account;
  bool operator==(const GrantEntry& o) const {
    return type == o.type && flags == o.flags && mask == o.mask && account == o.account;
  }
};

inline PSID WellKnownSid(WELL_KNOWN_SID_TYPE type) {
  static std::map<int, std::vector<BYTE>> sids;
  std::vector<BYTE>& b = sids[type];
  if (b.empty()) {
    b.resize(SECURITY_MAX_SID_SIZE);
    DWORD size = SECURITY_MAX_SID_SIZE;
    CreateWellKnownSid(type, nullptr, b.data(), &size);
  }
  return b.data();
}

inline std::vector<GrantEntry> GrantEntries(const std::vector<BYTE>& list) {
  std::vector<GrantEntry> out;
  ACL* acl = reinterpret_cast<ACL*>(const_cast<BYTE*>(list.data()));
  for (WORD i = 0; i < acl->AceCount; ++i) {
    void* ace = nullptr;
    GetAce(acl, i, &ace);
    auto* e = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    int account = -1;
    for (WELL_KNOWN_SID_TYPE t : {WinWorldSid, WinAuthenticatedUserSid, WinBuiltinUsersSid}) {
      if (EqualSid(&e->SidStart, WellKnownSid(t))) account = t;
    }
    out.push_back({e->Header.AceType, e->Header.AceFlags, e->Mask, account});
  }
  return out;
}

// Installed for its lifetime. The list starts as one entry that lets everyone read.
class GrantRecorder {
 public:
  struct Write {
    std::vector<BYTE> list;
    SECURITY_INFORMATION what;
    std::wstring file;        // the final path of the handle the list was written to
    LONGLONG fileBytes = -1;  // that file's size at that moment (-1 for a folder)
  };
  bool keep = true;  // whether a written list is what reading gives afterwards
  DWORD writeResult = ERROR_SUCCESS;
  std::vector<BYTE> stored;
  std::vector<Write> writes;

  GrantRecorder() {
    stored.resize(128);
    InitializeAcl(reinterpret_cast<ACL*>(stored.data()), 128, ACL_REVISION);
    AddAccessAllowedAceEx(reinterpret_cast<ACL*>(stored.data()), ACL_REVISION, 0, GENERIC_READ,
                          WellKnownSid(WinWorldSid));
    current() = this;
    static const FileSecurityCalls calls = {Read, Write_};
    file_SetSecurityCalls(&calls);
  }
  ~GrantRecorder() {
    file_SetSecurityCalls(nullptr);
    current() = nullptr;
  }
  GrantRecorder(const GrantRecorder&) = delete;
  GrantRecorder& operator=(const GrantRecorder&) = delete;

 private:
  static GrantRecorder*& current() {
    static GrantRecorder* recorder = nullptr;
    return recorder;
  }
  static DWORD Read(HANDLE, PACL* dacl, PSECURITY_DESCRIPTOR* descriptor) {
    // One block: the descriptor with the list behind it, freed with LocalFree as the system's is.
    GrantRecorder* r = current();
    auto* block = static_cast<BYTE*>(LocalAlloc(LPTR, sizeof(SECURITY_DESCRIPTOR) + r->stored.size()));
    auto* sd = reinterpret_cast<SECURITY_DESCRIPTOR*>(block);
    ACL* acl = reinterpret_cast<ACL*>(block + sizeof(SECURITY_DESCRIPTOR));
    memcpy(acl, r->stored.data(), r->stored.size());
    InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(sd, TRUE, acl, FALSE);
    *dacl = acl;
    *descriptor = sd;
    return ERROR_SUCCESS;
  }
  static DWORD Write_(HANDLE handle, SECURITY_INFORMATION what, PACL dacl) {
    GrantRecorder* r = current();
    Write w;
    w.list.assign(reinterpret_cast<BYTE*>(dacl), reinterpret_cast<BYTE*>(dacl) + dacl->AclSize);
    w.what = what;
    wchar_t name[1024];
    DWORD n = GetFinalPathNameByHandleW(handle, name, 1024, 0);
    if (n > 0 && n < 1024) w.file.assign(name, n);
    if (w.file.rfind(L"\\\\?\\", 0) == 0) w.file.erase(0, 4);
    BY_HANDLE_FILE_INFORMATION info;
    LARGE_INTEGER size;
    if (GetFileInformationByHandle(handle, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        GetFileSizeEx(handle, &size)) {
      w.fileBytes = size.QuadPart;
    }
    r->writes.push_back(w);
    if (r->writeResult == ERROR_SUCCESS && r->keep) r->stored = w.list;
    return r->writeResult;
  }
};

// The two grants every shared file and folder of the suite gets, after the entries that were there.
inline bool IsSharedGrant(const GrantRecorder& r, size_t first) {
  const BYTE kFlags = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
  const GrantEntry all = {ACCESS_ALLOWED_ACE_TYPE, kFlags, 0x1FFFFF, WinAuthenticatedUserSid};
  const GrantEntry users = {ACCESS_ALLOWED_ACE_TYPE, kFlags, 0xC0020000, WinBuiltinUsersSid};
  if (r.writes.size() < first + 2) return false;
  std::vector<GrantEntry> a = GrantEntries(r.writes[first].list), b = GrantEntries(r.writes[first + 1].list);
  return !a.empty() && a.back() == all && b.size() == a.size() + 1 && b[b.size() - 2] == all && b.back() == users;
}

}  // namespace testkit
