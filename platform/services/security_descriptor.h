// Security descriptors in their absolute form and their access-control lists:
// InitializeSecurityDescriptor, Set/GetSecurityDescriptorDacl, InitializeAcl,
// AddAccessAllowedAce, GetAce, and AllocateAndInitializeSid/FreeSid for the
// SIDs an ACL names.
//
// They build and read the Windows records as the system's code builds them
// for the attributes it hands to CreateNamedPipe and the kernel objects. The
// kernel objects here do not check access (sync_objects.h); the named-pipe
// server reads the allowed entries of a DACL to decide whose connections it
// takes. An ACL is the Windows record: an 8-byte header (revision, size,
// entry count) and its entries, each an ACE_HEADER, an access mask and a SID,
// 4-byte aligned, all inside the size given to InitializeAcl.
//
// Failure returns FALSE with the last error set. Thread-safe (no state).
#pragma once

#include "platform/base/types.h"
#include "platform/services/accounts.h"

typedef DWORD ACCESS_MASK;
typedef WORD SECURITY_DESCRIPTOR_CONTROL;

struct ACL {
  BYTE AclRevision;
  BYTE Sbz1;
  WORD AclSize;
  WORD AceCount;
  WORD Sbz2;
};
typedef ACL* PACL;

struct ACE_HEADER {
  BYTE AceType;
  BYTE AceFlags;
  WORD AceSize;
};
// An allowed entry: the SID's bytes start at SidStart and run on.
struct ACCESS_ALLOWED_ACE {
  ACE_HEADER Header;
  ACCESS_MASK Mask;
  DWORD SidStart;
};

struct SECURITY_DESCRIPTOR {
  BYTE Revision;
  BYTE Sbz1;
  SECURITY_DESCRIPTOR_CONTROL Control;
  PSID Owner;
  PSID Group;
  PACL Sacl;
  PACL Dacl;
};
typedef void* PSECURITY_DESCRIPTOR;

struct SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
};
typedef SID_IDENTIFIER_AUTHORITY* PSID_IDENTIFIER_AUTHORITY;

static_assert(sizeof(ACL) == 8 && sizeof(ACE_HEADER) == 4 && sizeof(ACCESS_ALLOWED_ACE) == 12, "Windows layouts");

#define ACL_REVISION 2
#define SECURITY_DESCRIPTOR_REVISION 1
#define SECURITY_DESCRIPTOR_MIN_LENGTH (sizeof(SECURITY_DESCRIPTOR))
#define ACCESS_ALLOWED_ACE_TYPE 0x0
#define ACCESS_DENIED_ACE_TYPE 0x1
#define SE_DACL_PRESENT 0x0004
#define SE_DACL_DEFAULTED 0x0008

#define SECURITY_NULL_SID_AUTHORITY \
  { 0, 0, 0, 0, 0, 0 }
#define SECURITY_WORLD_SID_AUTHORITY \
  { 0, 0, 0, 0, 0, 1 }
#define SECURITY_NT_AUTHORITY \
  { 0, 0, 0, 0, 0, 5 }
#define SECURITY_WORLD_RID 0
#define SECURITY_INTERACTIVE_RID 4
#define SECURITY_LOCAL_SYSTEM_RID 18
#define SECURITY_BUILTIN_DOMAIN_RID 32
#define DOMAIN_ALIAS_RID_ADMINS 544
#define DOMAIN_ALIAS_RID_USERS 545

#ifndef ERROR_UNKNOWN_REVISION
#define ERROR_UNKNOWN_REVISION 1305L
#endif
#ifndef ERROR_INVALID_ACL
#define ERROR_INVALID_ACL 1336L
#endif
#ifndef ERROR_INVALID_SECURITY_DESCR
#define ERROR_INVALID_SECURITY_DESCR 1338L
#endif
#ifndef ERROR_ALLOTTED_SPACE_EXCEEDED
#define ERROR_ALLOTTED_SPACE_EXCEEDED 1344L
#endif

// Revision SECURITY_DESCRIPTOR_REVISION only (ERROR_UNKNOWN_REVISION); an
// empty descriptor: no owner, group or lists.
BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision);
// Not present: no DACL (everyone is allowed); present with a null list: the
// same on Windows; present with a list: exactly its entries.
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, BOOL present, PACL dacl, BOOL defaulted);
BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, LPBOOL present, PACL* dacl, LPBOOL defaulted);

// `size` at least sizeof(ACL) and at most 65532, a multiple of 4
// (ERROR_INVALID_PARAMETER); revision ACL_REVISION (ERROR_UNKNOWN_REVISION).
BOOL InitializeAcl(PACL acl, DWORD size, DWORD revision);
// Appends an allowed entry; ERROR_ALLOTTED_SPACE_EXCEEDED when it does not
// fit, ERROR_INVALID_SID for an invalid SID, ERROR_INVALID_ACL for a list
// whose header or entries do not hold together.
BOOL AddAccessAllowedAce(PACL acl, DWORD revision, ACCESS_MASK mask, PSID sid);
// Entry `index`, checked to lie inside the list (ERROR_INVALID_PARAMETER).
BOOL GetAce(PACL acl, DWORD index, LPVOID* ace);

// A SID of `count` (1 to 8) sub-authorities; free it with FreeSid.
BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD sub0, DWORD sub1, DWORD sub2,
                              DWORD sub3, DWORD sub4, DWORD sub5, DWORD sub6, DWORD sub7, PSID* sid);
// Returns null.
LPVOID FreeSid(PSID sid);
