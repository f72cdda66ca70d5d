// CSecurityAttributes: the pipe's DACL for the session's user and the local
// system account.
#include "support/system/CSecurityAttributes.h"

#include <vector>

#include "platform/kernel/files.h"
#include "platform/services/security.h"
#include "support/base/ProductInfo.h"
#include "support/system/OwnedHandles.h"

namespace {

// Builds, in the constructor, security attributes whose access list names two SIDs: the process
// token's user and the local system account. Build gets the first from GetTokenUser, fills the
// list in acl_, then points descriptor_ at that list and attributes_ at descriptor_. valid_ is set
// only after every step succeeded, so Get does not hand out a half-built result.
constexpr ACCESS_MASK kPipeAccess = GENERIC_READ | GENERIC_WRITE;

// The user of the process's token, copied into `sid`.
bool GetTokenUser(std::vector<BYTE>* sid) {
  OwnedHandle token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return false;
  DWORD needed = 0;
  std::vector<BYTE> buffer;
  bool read = false;
  // Asked without a buffer, the call is expected to fail and report the size it needs; anything
  // else leaves `read` false.
  if (!GetTokenInformation(token.get(), TokenUser, nullptr, 0, &needed) && needed > 0) {
    buffer.resize(needed);
    read = GetTokenInformation(token.get(), TokenUser, buffer.data(), needed, &needed);
  }
  if (!read) return false;
  // This SID lies inside `buffer`, which goes at return, hence the copy of its bytes.
  PSID user = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
  const DWORD length = GetLengthSid(user);
  if (length == 0) return false;
  const BYTE* bytes = static_cast<const BYTE*>(user);
  sid->assign(bytes, bytes + length);
  return true;
}

}  // namespace

CSecurityAttributes::CSecurityAttributes() {
  if (ProductInfo.NtLevel != 0 && Build()) valid_ = 1;
}

bool CSecurityAttributes::Build() {
  std::vector<BYTE> user;
  if (!GetTokenUser(&user)) return false;
  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  OwnedSid system;
  if (!AllocateAndInitializeSid(&ntAuthority, 1, SECURITY_LOCAL_SYSTEM_RID, 0, 0, 0, 0, 0, 0, 0, system.put()))
    return false;
  PACL acl = reinterpret_cast<PACL>(acl_);
  // The list must be initialised before entries are added. Each entry copies its SID, so `user`
  // and `system` may go afterwards, while the descriptor keeps only a pointer to acl_.
  const bool built = InitializeAcl(acl, kAclSize, ACL_REVISION) &&
                     AddAccessAllowedAce(acl, ACL_REVISION, kPipeAccess, user.data()) &&
                     AddAccessAllowedAce(acl, ACL_REVISION, kPipeAccess, system.get()) &&
                     InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
                     SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE);
  if (!built) return false;
  attributes_.nLength = sizeof attributes_;
  attributes_.lpSecurityDescriptor = &descriptor_;
  attributes_.bInheritHandle = TRUE;
  return true;
}
