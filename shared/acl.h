// Building the access list and the security descriptor that file_GrantAccess writes. Kept apart from
// the file system so that the list itself can be checked in memory (some platforms accept a new list
// without storing it).
#pragma once

#include <windows.h>

// The entry flags of a grant: object inherit and container inherit. The entry is explicit: an entry
// marked as inherited is one the system rebuilds from the parent folder when the list is set, so it
// would be dropped while the call still succeeds.
constexpr BYTE kGrantAceFlags = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;

// A new list: old's explicit entries in order, minus every entry for sid, then an allow entry for sid
// with kGrantAceFlags and mask, then old's entries from its first inherited one on, unchanged. A null
// old list gives a list holding only the new entry. Null when old is invalid or the list would be too
// large. The caller frees it with GlobalFree.
ACL* acl_BuildGrant(const ACL* old, PSID sid, DWORD mask);

// What to tell the system when the list goes back (SetSecurityInfo's flags), carrying over the old
// descriptor's inheritance control: a protected list stays protected, any other list keeps taking
// the parent folder's inheritable entries.
SECURITY_INFORMATION acl_SecurityInfo(SECURITY_DESCRIPTOR_CONTROL oldControl);

// The security identifier of an access entry, or null for entry types without one.
PSID acl_EntrySid(const ACE_HEADER* ace);
