// CSecurityAttributes: the security attributes of the dispatcher's named
// pipe.
//
// On the NT family the descriptor's DACL gives read and write access
// (GENERIC_READ | GENERIC_WRITE) to the session's logged-on user (the user
// of the process's token) and to the local system account (under which
// the print spooler runs), and to no one else: not to other users, whether
// logged on interactively in another session or over the network, nor to
// administrators as such. On Windows 9x (ProductInfo.NtLevel 0) there are
// no descriptors and Get gives null: default security. The attributes are
// inheritable.
//
// The object owns the descriptor and its list: Get's pointer lives as long
// as the object. One thread at a time.
#pragma once

#include "platform/base/types.h"
#include "platform/kernel/handles.h"
#include "platform/services/security_descriptor.h"

class CSecurityAttributes {
 public:
  // Builds the descriptor on the NT family; when any step fails, Get gives
  // null.
  CSecurityAttributes();
  CSecurityAttributes(const CSecurityAttributes&) = delete;
  CSecurityAttributes& operator=(const CSecurityAttributes&) = delete;

  // The attributes when they were built, else null.
  LPSECURITY_ATTRIBUTES Get() { return valid_ ? &attributes_ : nullptr; }

 private:
  [[nodiscard]] bool Build();

  // Room for the list header and two entries of SIDs of the largest size.
  static constexpr DWORD kAclSize = 8 + 2 * (8 + SECURITY_MAX_SID_SIZE);

  int valid_ = 0;
  SECURITY_ATTRIBUTES attributes_{};
  SECURITY_DESCRIPTOR descriptor_{};
  alignas(4) BYTE acl_[kAclSize] = {};
};
