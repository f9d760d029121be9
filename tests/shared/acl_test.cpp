// The access-list step of file_GrantAccess, checked on lists built in memory: the list the grant
// hands to the system is decided here, whatever the system later keeps of it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "shared/acl.h"

namespace {

struct Sid {
  BYTE bytes[SECURITY_MAX_SID_SIZE];
  explicit Sid(WELL_KNOWN_SID_TYPE type) {
    DWORD size = sizeof bytes;
    CreateWellKnownSid(type, nullptr, bytes, &size);
  }
  PSID get() { return bytes; }
};

Sid everyone(WinWorldSid), authUsers(WinAuthenticatedUserSid), users(WinBuiltinUsersSid),
    localSystem(WinLocalSystemSid);

// One entry as the tests describe it.
struct Entry {
  BYTE type;
  BYTE flags;
  DWORD mask;
  Sid* sid;
  bool operator==(const Entry& o) const { return type == o.type && flags == o.flags && mask == o.mask && sid == o.sid; }
};

Sid* Identify(PSID sid) {
  for (Sid* s : {&everyone, &authUsers, &users, &localSystem}) {
    if (EqualSid(sid, s->get())) return s;
  }
  return nullptr;
}

std::vector<BYTE> MakeAcl(const std::vector<Entry>& entries) {
  std::vector<BYTE> buf(1024);
  ACL* acl = reinterpret_cast<ACL*>(buf.data());
  InitializeAcl(acl, static_cast<DWORD>(buf.size()), ACL_REVISION);
  for (const Entry& e : entries) {
    if (e.type == ACCESS_DENIED_ACE_TYPE) {
      AddAccessDeniedAceEx(acl, ACL_REVISION, e.flags, e.mask, e.sid->get());
    } else {
      AddAccessAllowedAceEx(acl, ACL_REVISION, e.flags, e.mask, e.sid->get());
    }
  }
  return buf;
}

std::vector<Entry> Entries(const ACL* acl) {
  std::vector<Entry> out;
  for (WORD i = 0; i < acl->AceCount; ++i) {
    void* ace = nullptr;
    GetAce(const_cast<ACL*>(acl), i, &ace);
    const ACE_HEADER* h = static_cast<ACE_HEADER*>(ace);
    out.push_back(
        {h->AceType, h->AceFlags, reinterpret_cast<const ACCESS_ALLOWED_ACE*>(h)->Mask, Identify(acl_EntrySid(h))});
  }
  return out;
}

constexpr BYTE A = ACCESS_ALLOWED_ACE_TYPE;
constexpr BYTE D = ACCESS_DENIED_ACE_TYPE;
constexpr BYTE I = INHERITED_ACE;
constexpr BYTE G = kGrantAceFlags;
constexpr DWORD kMask = 0x1FFFFF;

}  // namespace

TEST(AclBuildGrant, PutsTheGrantBetweenExplicitAndInheritedEntries) {
  struct Row {
    const char* name;
    std::vector<Entry> old;
    std::vector<Entry> expected;
  };
  const Row rows[] = {
      {"mixed list: the account's explicit entries go, inherited ones stay",
       {{A, 0, 1, &everyone},
        {D, 0, 2, &authUsers},
        {A, 0, 4, &authUsers},
        {A, 3, 8, &localSystem},
        {A, I, 16, &authUsers},
        {A, I, 32, &users}},
       {{A, 0, 1, &everyone},
        {A, 3, 8, &localSystem},
        {A, G, kMask, &authUsers},
        {A, I, 16, &authUsers},
        {A, I, 32, &users}}},
      {"empty list", {}, {{A, G, kMask, &authUsers}}},
      {"only inherited entries",
       {{A, I, 1, &users}, {D, I, 2, &everyone}},
       {{A, G, kMask, &authUsers}, {A, I, 1, &users}, {D, I, 2, &everyone}}},
      {"only the account's explicit entries",
       {{A, 0, 1, &authUsers}, {A, 0, 2, &authUsers}},
       {{A, G, kMask, &authUsers}}},
      {"explicit entries after an inherited one are copied unchanged",
       {{A, 0, 1, &users}, {A, I, 2, &users}, {A, 0, 4, &authUsers}},
       {{A, 0, 1, &users}, {A, G, kMask, &authUsers}, {A, I, 2, &users}, {A, 0, 4, &authUsers}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<BYTE> old = MakeAcl(r.old);
    ACL* acl = acl_BuildGrant(reinterpret_cast<ACL*>(old.data()), authUsers.get(), kMask);
    ASSERT_NE(acl, nullptr);
    EXPECT_TRUE(IsValidAcl(acl));
    EXPECT_EQ(Entries(acl), r.expected);
    GlobalFree(acl);
  }
}

TEST(AclBuildGrant, MissingListGetsOnlyTheNewEntry) {
  ACL* acl = acl_BuildGrant(nullptr, users.get(), 0xC0020000);
  ASSERT_NE(acl, nullptr);
  std::vector<Entry> expected = {{A, G, 0xC0020000, &users}};
  EXPECT_EQ(Entries(acl), expected);
  GlobalFree(acl);
}

TEST(AclBuildGrant, RefusesBadInput) {
  std::vector<BYTE> old = MakeAcl({{A, 0, 1, &everyone}});
  EXPECT_EQ(acl_BuildGrant(reinterpret_cast<ACL*>(old.data()), nullptr, 1), nullptr);
  reinterpret_cast<ACL*>(old.data())->AclRevision = 99;
  EXPECT_EQ(acl_BuildGrant(reinterpret_cast<ACL*>(old.data()), users.get(), 1), nullptr);

  // A list already near the 64 KB limit cannot take another entry.
  std::vector<BYTE> big(0xFFF0);
  ACL* full = reinterpret_cast<ACL*>(big.data());
  ASSERT_TRUE(InitializeAcl(full, static_cast<DWORD>(big.size()), ACL_REVISION));
  while (AddAccessAllowedAceEx(full, ACL_REVISION, 0, 1, everyone.get())) {
  }
  full->AclSize = static_cast<WORD>(big.size());
  EXPECT_EQ(acl_BuildGrant(full, users.get(), 1), nullptr);
}

// An object entry's identifier stands behind its flags and the GUIDs they announce. The list is
// laid out byte by byte: not every system offers the calls that build object entries.
static void AppendObjectAce(std::vector<BYTE>* list, DWORD mask, const GUID* object, PSID sid) {
  const DWORD flags = object ? ACE_OBJECT_TYPE_PRESENT : 0;
  const DWORD sidBytes = GetLengthSid(sid);
  const WORD size = static_cast<WORD>(sizeof(ACE_HEADER) + 2 * sizeof(DWORD) + (object ? sizeof(GUID) : 0) + sidBytes);
  std::vector<BYTE> ace(size);
  ACE_HEADER header = {ACCESS_ALLOWED_OBJECT_ACE_TYPE, 0, size};
  BYTE* p = ace.data();
  memcpy(p, &header, sizeof header);
  p += sizeof header;
  memcpy(p, &mask, sizeof mask);
  p += sizeof mask;
  memcpy(p, &flags, sizeof flags);
  p += sizeof flags;
  if (object) {
    memcpy(p, object, sizeof(GUID));
    p += sizeof(GUID);
  }
  memcpy(p, sid, sidBytes);
  list->insert(list->end(), ace.begin(), ace.end());
  ACL* acl = reinterpret_cast<ACL*>(list->data());
  acl->AclSize = static_cast<WORD>(list->size());
  acl->AceCount++;
}

TEST(AclBuildGrant, ObjectEntriesOfTheAccountAreRecognised) {
  std::vector<BYTE> buf(sizeof(ACL));
  *reinterpret_cast<ACL*>(buf.data()) = ACL{ACL_REVISION_DS, 0, static_cast<WORD>(sizeof(ACL)), 0, 0};
  GUID object = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  AppendObjectAce(&buf, 1, &object, authUsers.get());
  AppendObjectAce(&buf, 2, nullptr, users.get());
  ACL* old = reinterpret_cast<ACL*>(buf.data());
  ASSERT_TRUE(IsValidAcl(old));
  void* first = nullptr;
  ASSERT_TRUE(GetAce(old, 0, &first));
  ASSERT_EQ(Identify(acl_EntrySid(static_cast<ACE_HEADER*>(first))), &authUsers);

  ACL* acl = acl_BuildGrant(old, authUsers.get(), kMask);
  ASSERT_NE(acl, nullptr);
  EXPECT_EQ(acl->AclRevision, ACL_REVISION_DS);
  ASSERT_EQ(acl->AceCount, 2);
  void* ace = nullptr;
  GetAce(acl, 0, &ace);
  EXPECT_EQ(static_cast<ACE_HEADER*>(ace)->AceType, ACCESS_ALLOWED_OBJECT_ACE_TYPE);
  EXPECT_EQ(Identify(acl_EntrySid(static_cast<ACE_HEADER*>(ace))), &users);
  GetAce(acl, 1, &ace);
  EXPECT_EQ(static_cast<ACE_HEADER*>(ace)->AceType, ACCESS_ALLOWED_ACE_TYPE);
  EXPECT_EQ(Identify(acl_EntrySid(static_cast<ACE_HEADER*>(ace))), &authUsers);
  GlobalFree(acl);
}

TEST(AclSecurityInfo, KeepsAProtectedListProtected) {
  struct Row {
    const char* name;
    SECURITY_DESCRIPTOR_CONTROL old;
    SECURITY_INFORMATION expected;
  };
  const SECURITY_INFORMATION kOpen = DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION;
  const SECURITY_INFORMATION kClosed = DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION;
  const Row rows[] = {
      {"plain", 0, kOpen},
      {"auto-inherited", SE_DACL_AUTO_INHERITED, kOpen},
      {"protected", SE_DACL_PROTECTED, kClosed},
      // Both: the protection stays, so adding a grant never turns inheritance back on.
      {"protected and auto-inherited", SE_DACL_PROTECTED | SE_DACL_AUTO_INHERITED, kClosed},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(acl_SecurityInfo(r.old), r.expected);
  }
}
