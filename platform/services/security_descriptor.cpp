// Security descriptors, ACLs and allowed entries.
#include "platform/services/security_descriptor.h"

#include <cstdlib>
#include <cstring>

#include "platform/base/error.h"

namespace {

// The largest multiple of 4 that the 16-bit AclSize field can hold, so the cast to WORD in
// InitializeAcl loses nothing.
constexpr DWORD kMaxAclSize = 65532;
constexpr DWORD kMaxSubAuthorities = 8;

// Rounds up to a multiple of 4: 20 stays 20, 21 becomes 24.
DWORD Align4(DWORD n) { return (n + 3) & ~DWORD{3}; }

// Null and a record with another revision both come back as null, which the DACL functions report
// as ERROR_INVALID_SECURITY_DESCR.
SECURITY_DESCRIPTOR* Descriptor(PSECURITY_DESCRIPTOR descriptor) {
  auto* d = static_cast<SECURITY_DESCRIPTOR*>(descriptor);
  return d && d->Revision == SECURITY_DESCRIPTOR_REVISION ? d : nullptr;
}

// The offset just past the last entry, or 0 when the entries do not fit the
// list's size.
DWORD EndOfEntries(const ACL* acl) {
  // Starting past the 8-byte header means a real end is at least 8, which leaves 0 free to mean
  // failure.
  DWORD at = sizeof(ACL);
  const BYTE* bytes = reinterpret_cast<const BYTE*>(acl);
  for (WORD i = 0; i < acl->AceCount; ++i) {
    // `at` must not pass AclSize, or this unsigned subtraction would wrap. ValidAcl checks the
    // first step (AclSize >= sizeof(ACL)), the test on AceSize below the later ones.
    if (acl->AclSize - at < sizeof(ACE_HEADER)) return 0;
    ACE_HEADER header;
    std::memcpy(&header, bytes + at, sizeof header);
    if (header.AceSize < sizeof(ACE_HEADER) || header.AceSize > acl->AclSize - at) return 0;
    at += header.AceSize;
  }
  return at;
}

// The size test has to come before EndOfEntries, which subtracts the header size from AclSize.
bool ValidAcl(const ACL* acl) {
  return acl && acl->AclRevision == ACL_REVISION && acl->AclSize >= sizeof(ACL) && EndOfEntries(acl) != 0;
}

}  // namespace

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision) {
  if (!descriptor) return platform::Fail(ERROR_INVALID_PARAMETER);
  if (revision != SECURITY_DESCRIPTOR_REVISION) return platform::Fail(ERROR_UNKNOWN_REVISION);
  SECURITY_DESCRIPTOR empty{};
  empty.Revision = SECURITY_DESCRIPTOR_REVISION;
  std::memcpy(descriptor, &empty, sizeof empty);
  return TRUE;
}

BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl, BOOL defaulted) {
  SECURITY_DESCRIPTOR* d = Descriptor(descriptor);
  if (!d) return platform::Fail(ERROR_INVALID_SECURITY_DESCR);
  if (present && dacl && !ValidAcl(dacl)) return platform::Fail(ERROR_INVALID_ACL);
  // Both flags are cleared first, so that a second call leaves nothing of the first one's choice
  // behind.
  d->Control &= static_cast<WORD>(~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
  if (present) d->Control |= SE_DACL_PRESENT;
  if (present && defaulted) d->Control |= SE_DACL_DEFAULTED;
  // Only the pointer is kept: the list must outlive the descriptor, and entries added to it later
  // show through.
  d->Dacl = present ? dacl : nullptr;
  return TRUE;
}

BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, LPBOOL present, PACL* dacl, LPBOOL defaulted) {
  SECURITY_DESCRIPTOR* d = Descriptor(descriptor);
  if (!d) return platform::Fail(ERROR_INVALID_SECURITY_DESCR);
  if (!present || !dacl || !defaulted) return platform::Fail(ERROR_INVALID_PARAMETER);
  *present = (d->Control & SE_DACL_PRESENT) != 0;
  *dacl = d->Dacl;
  *defaulted = (d->Control & SE_DACL_DEFAULTED) != 0;
  return TRUE;
}

BOOL InitializeAcl(PACL acl, DWORD size, DWORD revision) {
  if (!acl || size < sizeof(ACL) || size > kMaxAclSize || size % 4 != 0) {
    return platform::Fail(ERROR_INVALID_PARAMETER);
  }
  if (revision != ACL_REVISION) return platform::Fail(ERROR_UNKNOWN_REVISION);
  *acl = ACL{ACL_REVISION, 0, static_cast<WORD>(size), 0, 0};
  return TRUE;
}

BOOL AddAccessAllowedAce(PACL acl, DWORD revision, ACCESS_MASK mask, PSID sid) {
  if (revision != ACL_REVISION) return platform::Fail(ERROR_UNKNOWN_REVISION);
  if (!ValidAcl(acl)) return platform::Fail(ERROR_INVALID_ACL);
  if (!IsValidSid(sid)) return platform::Fail(ERROR_INVALID_SID);
  const DWORD sidLength = GetLengthSid(sid);
  // The SID starts 8 bytes into the entry. One sub-authority makes a 12-byte SID and an entry of
  // 20 bytes; two make 16 and 24.
  const DWORD size = Align4(static_cast<DWORD>(offsetof(ACCESS_ALLOWED_ACE, SidStart)) + sidLength);
  const DWORD at = EndOfEntries(acl);
  // ValidAcl has passed, so `at` is a real end within AclSize. The count is tested too because
  // AceCount is 16 bits and would wrap to 0.
  if (acl->AclSize - at < size || acl->AceCount == 0xFFFF) return platform::Fail(ERROR_ALLOTTED_SPACE_EXCEEDED);
  BYTE* entry = reinterpret_cast<BYTE*>(acl) + at;
  const ACE_HEADER header{ACCESS_ALLOWED_ACE_TYPE, 0, static_cast<WORD>(size)};
  std::memset(entry, 0, size);
  std::memcpy(entry, &header, sizeof header);
  std::memcpy(entry + offsetof(ACCESS_ALLOWED_ACE, Mask), &mask, sizeof mask);
  std::memcpy(entry + offsetof(ACCESS_ALLOWED_ACE, SidStart), sid, sidLength);
  ++acl->AceCount;
  return TRUE;
}

BOOL GetAce(PACL acl, DWORD index, LPVOID* ace) {
  // ValidAcl has walked the whole list, so the loop below can follow the entry sizes without
  // testing them again. The result points into the list and is not a copy.
  if (!ValidAcl(acl) || !ace || index >= acl->AceCount) return platform::Fail(ERROR_INVALID_PARAMETER);
  DWORD at = sizeof(ACL);
  BYTE* bytes = reinterpret_cast<BYTE*>(acl);
  for (DWORD i = 0; i < index; ++i) {
    ACE_HEADER header;
    std::memcpy(&header, bytes + at, sizeof header);
    at += header.AceSize;
  }
  *ace = bytes + at;
  return TRUE;
}

BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD sub0, DWORD sub1, DWORD sub2,
                              DWORD sub3, DWORD sub4, DWORD sub5, DWORD sub6, DWORD sub7, PSID* sid) {
  if (!authority || !sid || count == 0 || count > kMaxSubAuthorities) return platform::Fail(ERROR_INVALID_PARAMETER);
  const DWORD subs[] = {sub0, sub1, sub2, sub3, sub4, sub5, sub6, sub7};
  // One byte of revision, one of count, six of authority, then four for each sub-authority: a
  // count of 2 takes 16 bytes. FreeSid releases it with free, so it has to come from the C heap.
  BYTE* bytes = static_cast<BYTE*>(std::calloc(1, 8 + 4u * count));
  if (!bytes) return platform::Fail(ERROR_NOT_ENOUGH_MEMORY);
  bytes[0] = SID_REVISION;
  bytes[1] = count;
  std::memcpy(bytes + 2, authority->Value, 6);
  for (BYTE i = 0; i < count; ++i) {
    // Sub-authorities are stored low byte first: 544 (0x220) becomes 20 02 00 00.
    for (int b = 0; b < 4; ++b) bytes[8 + 4 * i + b] = static_cast<BYTE>(subs[i] >> (8 * b));
  }
  *sid = bytes;
  return TRUE;
}

LPVOID FreeSid(PSID sid) {
  std::free(sid);
  return nullptr;
}
