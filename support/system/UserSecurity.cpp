// The current user's SID, hive name, group membership and privileges.
#include "support/system/UserSecurity.h"

#include <memory>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/collation.h"
#include "platform/base/error.h"
#include "platform/base/format.h"
#include "platform/base/memory.h"
#include "platform/base/tstring.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/processes.h"
#include "platform/kernel/threads.h"
#include "platform/registry/registry.h"
#include "platform/services/security.h"
#include "platform/services/security_descriptor.h"
#include "support/base/MallocPtr.h"
#include "support/base/ProductInfo.h"
#include "support/system/ErrorReporter.h"
#include "support/system/HeapMemory.h"
#include "support/system/OwnedHandles.h"
#include "support/system/SystemInfo.h"
#include "support/system/settings/CRegistryKey.h"
#include "support/system/settings/SettingsStore.h"

namespace {

// The size of the domain-name buffer of an account lookup, in characters.
constexpr DWORD kDomainNameSize = 256;
const TCHAR kMarkerValue[] = TEXT("Sid");
const TCHAR kLocalSystemHive[] = TEXT(".DEFAULT");
const TCHAR kLocalSystemSid[] = TEXT("S-1-5-18");

TCHAR hiveName[kHiveNameSize];

// The thread's token, else the process's, for querying; null when neither
// opens.
OwnedHandle OpenQueryToken() {
  OwnedHandle token;
  if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, token.put())) return token;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.put())) return token;
  return {};
}

// The token's information of that class in a buffer of the size the system
// asks for; empty when it cannot be read.
std::vector<BYTE> ReadTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS informationClass) {
  DWORD size = 0;
  if (GetTokenInformation(token, informationClass, nullptr, 0, &size) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      size == 0)
    return {};
  std::vector<BYTE> buffer(size);
  if (!GetTokenInformation(token, informationClass, buffer.data(), size, &size)) return {};
  return buffer;
}

// The text form of the SID of the user of the calling thread's token (else
// the process's) into `out` (kHiveNameSize); false when it cannot be read.
bool CurrentUserSidText(LPTSTR out) {
  out[0] = 0;
  const OwnedHandle token = OpenQueryToken();
  if (!token) return false;
  const std::vector<BYTE> user = ReadTokenInformation(token.get(), TokenUser);
  LPTSTR text = nullptr;
  if (user.empty() || !ConvertSidToStringSid(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid, &text))
    return false;
  const OwnedGlobal block(text);  // the system's LocalAlloc block
  lstrcpyn(out, text, kHiveNameSize);
  return true;
}

// Whether the key `name` under HKEY_USERS is the hive of the user whose SID
// is `userSid`: named by that SID, or ".DEFAULT" for the local system. The
// marker alone does not tell: anyone may write the value another user's
// search looks for into a hive of their own.
bool IsHiveOf(LPCTSTR name, LPCTSTR userSid) {
  if (lstrcmpi(name, userSid) == 0) return true;
  return lstrcmpi(userSid, kLocalSystemSid) == 0 && lstrcmpi(name, kLocalSystemHive) == 0;
}

}  // namespace

MallocPtr<void> GetCurrentSid(LPCTSTR account) {
  TCHAR domain[kDomainNameSize];
  DWORD sidSize = 0;
  DWORD domainSize = kDomainNameSize;
  SID_NAME_USE use = SidTypeUnknown;
  if (LookupAccountName(nullptr, account, nullptr, &sidSize, domain, &domainSize, &use) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return nullptr;
  MallocPtr<void> sid(AllocMem(sidSize, FALSE));
  if (!sid) {
    ShowInternalError(TEXT("GetCurrentSid: could not allocate SID"));
    return nullptr;
  }
  domainSize = kDomainNameSize;
  if (LookupAccountName(nullptr, account, sid.get(), &sidSize, domain, &domainSize, &use)) {
    if (use == SidTypeUser) return sid;
    TCHAR computer[kComputerNameSize];
    if (use == SidTypeDomain && !_tcschr(account, TEXT('\\')) && GetComputerNameText(computer) > 0) {
      sid.reset();
      TCHAR qualified[kComputerNameSize + kUserNameSize + 1];
      wsprintf(qualified, TEXT("%s\\%s"), computer, account);
      return GetCurrentSid(qualified);
    }
  }
  return nullptr;
}

MallocPtr<void> GetCurrentUserSid() {
  TCHAR name[kUserNameSize];
  if (GetUserNameText(name) == 0) return nullptr;
  return GetCurrentSid(name);
}

LPCTSTR FindUserHiveName() {
  if (hiveName[0]) return hiveName;
  // Without tokens (Windows 9x) there are no users to tell apart.
  TCHAR userSid[kHiveNameSize];
  const bool checked = CurrentUserSidText(userSid) || GetLastError() != ERROR_CALL_NOT_IMPLEMENTED;
  CRegistryKey own;
  if (!own.Create(HKEY_CURRENT_USER, TEXT("%s"), kProductKeyPath)) return hiveName;
  const DWORD marker = GetTickCount();
  if (!own.SetDword(kMarkerValue, marker)) return hiveName;
  CRegistryKey users;
  if (!users.Attach(HKEY_USERS)) {
    (void)users.Detach();
    return hiveName;
  }
  for (LPCTSTR name = users.GetFirstSubKey(); name; name = users.GetNextSubKey()) {
    // Reading is all the comparison needs; another user's key would refuse
    // more.
    CRegistryKey candidate;
    if ((checked && !IsHiveOf(name, userSid)) || !candidate.Open(HKEY_USERS, TEXT("%s\\%s"), name, kProductKeyPath) ||
        !candidate.HasValue(kMarkerValue) || candidate.GetDword(kMarkerValue, ~marker) != marker)
      continue;
    (void)own.DeleteValue(kMarkerValue);
    lstrcpyn(hiveName, name, kHiveNameSize);
    break;
  }
  (void)users.Detach();
  return hiveName;
}

bool RunsAsCurrentUser(DWORD processId) {
  const OwnedHandle own = OpenQueryToken();
  if (!own) return GetLastError() == ERROR_CALL_NOT_IMPLEMENTED;
  const std::vector<BYTE> ownUser = ReadTokenInformation(own.get(), TokenUser);
  const OwnedHandle process(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId));
  if (!process) return false;
  OwnedHandle token;
  if (!OpenProcessToken(process.get(), TOKEN_QUERY, token.put())) return false;
  const std::vector<BYTE> user = ReadTokenInformation(token.get(), TokenUser);
  if (ownUser.empty() || user.empty()) return false;
  return EqualSid(reinterpret_cast<const TOKEN_USER*>(ownUser.data())->User.Sid,
                  reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid) != FALSE;
}

bool IsLocalSystemHive() { return lstrcmpi(FindUserHiveName(), kLocalSystemHive) == 0; }

void ForgetUserHiveName() { hiveName[0] = 0; }

int IsAdministrator() {
  if (ProductInfo.NtLevel == 0) return 1;
  const OwnedHandle token = OpenQueryToken();
  if (!token) return -1;
  const std::vector<BYTE> buffer = ReadTokenInformation(token.get(), TokenGroups);
  if (buffer.empty()) return -1;
  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  OwnedSid administrators;
  if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                administrators.put()))
    return -1;
  const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
  const SID_AND_ATTRIBUTES* entries = groups->Groups;
  int member = 0;
  for (DWORD i = 0; i < groups->GroupCount && !member; ++i)
    if (EqualSid(entries[i].Sid, administrators.get())) member = 1;
  return member;
}

int IsPrivilegeEnabled(LPCTSTR name) {
  LUID luid{};
  if (!LookupPrivilegeValue(nullptr, name, &luid)) return -1;
  const OwnedHandle token = OpenQueryToken();
  if (!token) return -1;
  const std::vector<BYTE> buffer = ReadTokenInformation(token.get(), TokenPrivileges);
  if (buffer.empty()) return -1;
  const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
  const LUID_AND_ATTRIBUTES* entries = privileges->Privileges;
  for (DWORD i = 0; i < privileges->PrivilegeCount; ++i)
    if (entries[i].Luid.LowPart == luid.LowPart && entries[i].Luid.HighPart == luid.HighPart)
      return entries[i].Attributes & (SE_PRIVILEGE_ENABLED | SE_PRIVILEGE_ENABLED_BY_DEFAULT) ? 1 : 0;
  return 0;
}
