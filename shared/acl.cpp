// The access-list step of file_GrantAccess, on in-memory lists only.
#include "shared/acl.h"

namespace {

constexpr DWORD kMaxAclBytes = 0xFFFC;  // an ACL's size is a 16-bit count, kept DWORD-aligned

}  // namespace

PSID acl_EntrySid(const ACE_HEADER* ace) {
  if (!ace) return nullptr;
  const BYTE* body = reinterpret_cast<const BYTE*>(ace) + sizeof(ACE_HEADER) + sizeof(ACCESS_MASK);
  switch (ace->AceType) {
    case ACCESS_ALLOWED_ACE_TYPE:
    case ACCESS_DENIED_ACE_TYPE:
    case SYSTEM_AUDIT_ACE_TYPE:
    case SYSTEM_ALARM_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_ACE_TYPE:
    case SYSTEM_AUDIT_CALLBACK_ACE_TYPE:
    case SYSTEM_MANDATORY_LABEL_ACE_TYPE:
      return const_cast<BYTE*>(body);
    case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
    case ACCESS_DENIED_OBJECT_ACE_TYPE:
    case SYSTEM_AUDIT_OBJECT_ACE_TYPE:
    case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
    case ACCESS_DENIED_CALLBACK_OBJECT_ACE_TYPE:
    case SYSTEM_AUDIT_CALLBACK_OBJECT_ACE_TYPE: {
      // Flags, then the GUIDs that the flags announce, then the identifier.
      DWORD flags = *reinterpret_cast<const DWORD*>(body);
      body += sizeof(DWORD);
      if (flags & ACE_OBJECT_TYPE_PRESENT) body += sizeof(GUID);
      if (flags & ACE_INHERITED_OBJECT_TYPE_PRESENT) body += sizeof(GUID);
      return const_cast<BYTE*>(body);
    }
    default:
      return nullptr;
  }
}

ACL* acl_BuildGrant(const ACL* old, PSID sid, DWORD mask) {
  if (!sid || !IsValidSid(sid)) return nullptr;
  ACL* src = const_cast<ACL*>(old);
  if (src && !IsValidAcl(src)) return nullptr;

  DWORD entry = sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(sid);
  DWORD size = (src ? src->AclSize : sizeof(ACL)) + entry;
  size = (size + 3) & ~3u;
  if (size > kMaxAclBytes) return nullptr;
  DWORD revision = src && src->AclRevision > ACL_REVISION ? src->AclRevision : ACL_REVISION;

  ACL* acl = static_cast<ACL*>(GlobalAlloc(GPTR, size));
  if (!acl) return nullptr;
  bool ok = InitializeAcl(acl, size, revision);
  WORD count = src ? src->AceCount : 0;

  // Explicit entries come first in a canonical list; the account's own explicit entries go, so the
  // new grant is the only thing that decides its rights at this level.
  WORD index = 0;
  for (; ok && index < count; ++index) {
    void* ace = nullptr;
    if (!GetAce(src, index, &ace)) {
      ok = false;
      break;
    }
    ACE_HEADER* header = static_cast<ACE_HEADER*>(ace);
    if (header->AceFlags & INHERITED_ACE) break;
    PSID entrySid = acl_EntrySid(header);
    if (entrySid && IsValidSid(entrySid) && EqualSid(entrySid, sid)) continue;
    ok = AddAce(acl, revision, MAXDWORD, ace, header->AceSize);
  }
  ok = ok && AddAccessAllowedAceEx(acl, revision, kGrantAceFlags, mask, sid);
  for (; ok && index < count; ++index) {
    void* ace = nullptr;
    ok = GetAce(src, index, &ace) && AddAce(acl, revision, MAXDWORD, ace, static_cast<ACE_HEADER*>(ace)->AceSize);
  }
  if (!ok) {
    GlobalFree(acl);
    return nullptr;
  }
  return acl;
}

SECURITY_INFORMATION acl_SecurityInfo(SECURITY_DESCRIPTOR_CONTROL oldControl) {
  // Granting a right must never turn inheritance from the parent folder back on.
  if (oldControl & SE_DACL_PROTECTED) return DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION;
  return DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION;
}
