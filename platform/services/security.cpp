// The process token and its privileges.
#include "platform/services/security.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/base/memory.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/pipes/unix_socket.h"
#include "platform/kernel/process_list.h"
#include "platform/kernel/processes.h"
#include "platform/kernel/threads.h"
#include "platform/services/internal/local_system.h"

namespace platform::services {

bool IsLocalSystemName(std::u16string_view name) {
  if (name.empty()) return true;
  // The prefix is dropped only when something follows it: "\\PC1" is compared as "PC1", while two
  // backslashes alone are compared as they are and do not count as empty.
  if (name.size() > 2 && name[0] == u'\\' && name[1] == u'\\') name.remove_prefix(2);
  return CompareNoCase(name, Utf16FromUtf8(Machine().computerName)) == 0;
}

}  // namespace platform::services

namespace {

struct PrivilegeName {
  const char16_t* name;
  DWORD luid;
};

// Windows' numbering of the privileges.
const PrivilegeName kPrivileges[] = {
    {u"SeCreateTokenPrivilege", 2},
    {u"SeAssignPrimaryTokenPrivilege", 3},
    {u"SeLockMemoryPrivilege", 4},
    {u"SeIncreaseQuotaPrivilege", 5},
    {u"SeMachineAccountPrivilege", 6},
    {u"SeTcbPrivilege", 7},
    {u"SeSecurityPrivilege", 8},
    {u"SeTakeOwnershipPrivilege", 9},
    {u"SeLoadDriverPrivilege", 10},
    {u"SeSystemProfilePrivilege", 11},
    {u"SeSystemtimePrivilege", 12},
    {u"SeProfileSingleProcessPrivilege", 13},
    {u"SeIncreaseBasePriorityPrivilege", 14},
    {u"SeCreatePagefilePrivilege", 15},
    {u"SeCreatePermanentPrivilege", 16},
    {u"SeBackupPrivilege", 17},
    {u"SeRestorePrivilege", 18},
    {u"SeShutdownPrivilege", 19},
    {u"SeDebugPrivilege", 20},
    {u"SeAuditPrivilege", 21},
    {u"SeSystemEnvironmentPrivilege", 22},
    {u"SeChangeNotifyPrivilege", 23},
    {u"SeRemoteShutdownPrivilege", 24},
    {u"SeUndockPrivilege", 25},
    {u"SeSyncAgentPrivilege", 26},
    {u"SeEnableDelegationPrivilege", 27},
    {u"SeManageVolumePrivilege", 28},
    {u"SeImpersonatePrivilege", 29},
    {u"SeCreateGlobalPrivilege", 30},
};
constexpr DWORD kChangeNotifyLuid = 23;

// On failure *luid keeps its old value, so callers must look at the result first.
bool FindPrivilege(std::u16string_view name, DWORD* luid) {
  for (const PrivilegeName& p : kPrivileges) {
    if (platform::CompareNoCase(name, p.name) == 0) {
      *luid = p.luid;
      return true;
    }
  }
  return false;
}

bool IsKnownLuid(const LUID& luid) {
  // The table's numbers all fit the low part, so a LUID with a high part cannot be one of them.
  if (luid.HighPart != 0) return false;
  for (const PrivilegeName& p : kPrivileges)
    if (p.luid == luid.LowPart) return true;
  return false;
}

typedef std::vector<LUID_AND_ATTRIBUTES> PrivilegeList;

// The process's primary token: the privileges it holds, in LUID order. The
// mutex also guards the threads' own privilege lists.
struct ProcessToken {
  std::mutex mutex;
  // Valid only while `ready` is set; HeldPrivileges fills it on demand.
  PrivilegeList privileges;
  bool ready = false;
  // When not 0, OpenProcessToken and OpenThreadToken fail with this error.
  DWORD openFault = 0;
};

ProcessToken& Token() {
  static ProcessToken* token = [] {
    auto* created = new ProcessToken;  // never destroyed: used until exit
    // A profile change only marks the list as stale, and the next use rebuilds it. Privileges
    // enabled meanwhile with AdjustTokenPrivileges go back to their defaults, and a pending open
    // fault is dropped. The lists of impersonating threads are not touched.
    platform::OnMachineChanged([created] {
      std::lock_guard<std::mutex> lock(created->mutex);
      created->ready = false;
      created->openFault = 0;
    });
    return created;
  }();
  return *token;
}

// The calling thread's own token between ImpersonateSelf and RevertToSelf.
thread_local std::shared_ptr<PrivilegeList> threadPrivileges;

bool OpenFaulted() {
  ProcessToken& token = Token();
  std::lock_guard<std::mutex> lock(token.mutex);
  // Fail sets the last error and gives FALSE, which the comparison turns into true. With no fault
  // set it is not called, and the last error stays as it was.
  return token.openFault != 0 && platform::Fail(token.openFault) == FALSE;
}

// Needs the lock held.
std::vector<LUID_AND_ATTRIBUTES>& HeldPrivileges(ProcessToken& token) {
  // The list is built once and then kept, so that enabled bits changed by AdjustTokenPrivileges
  // last from one call to the next.
  if (token.ready) return token.privileges;
  token.privileges.clear();
  const std::string& list = platform::Machine().privileges;
  size_t start = 0;
  // For "A,B" (size 3) the pieces start at 0 and 2, then start becomes 4 and the loop ends. An
  // empty list or a trailing comma gives one empty piece, which matches no privilege; unknown
  // names are skipped the same way.
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    DWORD luid = 0;
    if (FindPrivilege(platform::Utf16FromUtf8(list.substr(start, end - start)), &luid)) {
      bool present = false;
      for (const auto& held : token.privileges) present = present || held.Luid.LowPart == luid;
      if (!present) {
        // Only this privilege starts enabled; the others are held but stay off until
        // AdjustTokenPrivileges turns them on.
        const DWORD attributes = luid == kChangeNotifyLuid ? SE_PRIVILEGE_ENABLED | SE_PRIVILEGE_ENABLED_BY_DEFAULT : 0;
        token.privileges.push_back({{luid, 0}, attributes});
      }
    }
    start = end + 1;
  }
  std::sort(token.privileges.begin(), token.privileges.end(),
            [](const auto& a, const auto& b) { return a.Luid.LowPart < b.Luid.LowPart; });
  token.ready = true;
  return token.privileges;
}

// A handle's token: the process token, or a thread's own privilege list.
class TokenObject : public platform::KernelObject {
 public:
  TokenObject(DWORD access, std::shared_ptr<PrivilegeList> own)
      : KernelObject(platform::ObjectKind::Token), access_(access), own_(std::move(own)) {}
  DWORD Access() const { return access_; }
  // Needs Token().mutex held.
  PrivilegeList& Privileges() const { return own_ ? *own_ : HeldPrivileges(Token()); }

 private:
  // The rights asked for at opening. They are fixed for the life of the handle, and OpenedToken
  // tests each use against them.
  DWORD access_;
  // Null for the process token, whose list is looked up at each use so that all its handles see
  // the same state. Otherwise it shares ownership of a thread's list, which thus outlives
  // RevertToSelf while a handle is open.
  std::shared_ptr<PrivilegeList> own_;
};

// True means that the last error is already set and the caller just returns failure.
bool NoTokensHere() {
  if (platform::Machine().IsNt()) return false;
  platform::Fail(ERROR_CALL_NOT_IMPLEMENTED);
  return true;
}

// The token behind a handle when it grants `access`, else null with the
// last error set.
std::shared_ptr<TokenObject> OpenedToken(HANDLE handle, DWORD access) {
  auto token = platform::LookupHandleAs<TokenObject>(handle, platform::ObjectKind::Token);
  if (!token) return nullptr;
  // Every requested bit must have been granted: a handle opened with TOKEN_QUERY alone cannot be
  // used to adjust privileges.
  if ((token->Access() & access) != access) {
    platform::Fail(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return token;
}

DWORD PrivilegesSize(DWORD count) {
  // The offset of the array is used, not the size of the record, because the record already
  // declares room for an entry. With Windows' layout (4 bytes of count, 12 per entry) two
  // privileges take 28 bytes and none take 4.
  return static_cast<DWORD>(offsetof(TOKEN_PRIVILEGES, Privileges) + count * sizeof(LUID_AND_ATTRIBUTES));
}

BOOL LookupPrivilege(std::u16string_view systemName, std::u16string_view name, PLUID luid) {
  if (NoTokensHere()) return FALSE;
  if (!luid) return platform::Fail(ERROR_INVALID_PARAMETER);
  if (!platform::services::IsLocalSystemName(systemName)) return platform::Fail(RPC_S_SERVER_UNAVAILABLE);
  DWORD value = 0;
  if (!FindPrivilege(name, &value)) return platform::Fail(ERROR_NO_SUCH_PRIVILEGE);
  luid->LowPart = value;
  luid->HighPart = 0;
  return TRUE;
}

// The profile's user as a TOKEN_USER record followed by its SID.
BOOL TokenUserInformation(LPVOID information, DWORD length, LPDWORD returnLength) {
  PSID sid = nullptr;
  if (!ConvertStringSidToSidW(platform::Utf16FromUtf8(platform::Machine().userSid).c_str(), &sid))
    return platform::Fail(ERROR_INVALID_SID);
  const DWORD sidLength = GetLengthSid(sid);
  // A user SID with five sub-authorities is 8 + 5 * 4 = 28 bytes long; with a 16-byte TOKEN_USER,
  // as on 64-bit Windows, 44 bytes are needed.
  const DWORD needed = static_cast<DWORD>(sizeof(TOKEN_USER)) + sidLength;
  *returnLength = needed;
  BOOL done = FALSE;
  if (!information || length < needed) {
    // The size is already stored, so a caller can ask with a null buffer, allocate and call again.
    // There is no early return here, because the SID block still has to be freed below.
    platform::Fail(ERROR_INSUFFICIENT_BUFFER);
  } else {
    auto* out = static_cast<TOKEN_USER*>(information);
    BYTE* sidCopy = static_cast<BYTE*>(information) + sizeof(TOKEN_USER);
    std::memcpy(sidCopy, sid, sidLength);
    // The pointer leads into the caller's own buffer, so the record is good only as long as that
    // buffer stays where it is.
    out->User.Sid = sidCopy;
    out->User.Attributes = 0;
    done = TRUE;
  }
  LocalFree(sid);
  return done;
}

// The profile's groups as a TOKEN_GROUPS record followed by their SIDs;
// entries that are not SIDs are left out.
BOOL TokenGroupsInformation(LPVOID information, DWORD length, LPDWORD returnLength) {
  // The SIDs are collected first, because their number decides where the first one goes behind the
  // entries.
  std::vector<std::vector<BYTE>> sids;
  const std::string& list = platform::Machine().groups;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    PSID sid = nullptr;
    if (ConvertStringSidToSidA(list.substr(start, end - start).c_str(), &sid)) {
      const BYTE* bytes = static_cast<const BYTE*>(sid);
      sids.emplace_back(bytes, bytes + GetLengthSid(sid));
      LocalFree(sid);
    }
    start = end + 1;
  }
  const size_t count = sids.size();
  // Room for one entry is kept even without groups. With 64-bit sizes (8 bytes before the array,
  // 16 per entry) two groups give a head of 40; SIDs of 12 and 16 bytes then lie at 40 and 52, and
  // 68 bytes are needed.
  const size_t head = offsetof(TOKEN_GROUPS, Groups) + std::max<size_t>(count, 1) * sizeof(SID_AND_ATTRIBUTES);
  size_t needed = head;
  for (const auto& sid : sids) needed += sid.size();
  *returnLength = static_cast<DWORD>(needed);
  if (!information || length < needed) return platform::Fail(ERROR_INSUFFICIENT_BUFFER);
  auto* out = static_cast<TOKEN_GROUPS*>(information);
  out->GroupCount = static_cast<DWORD>(count);
  SID_AND_ATTRIBUTES* entries = out->Groups;
  BYTE* next = static_cast<BYTE*>(information) + head;
  for (size_t g = 0; g < count; ++g) {
    std::memcpy(next, sids[g].data(), sids[g].size());
    entries[g].Sid = next;
    entries[g].Attributes = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;
    next += sids[g].size();
  }
  return TRUE;
}

// Whether the token of the process behind `process` (not the pseudo handle)
// may be opened with `access`: that of this process as its own; that of
// another process of this user only to be read (it is read as this one's,
// the profile's user); no other. False with the last error set.
bool OthersTokenAllowed(HANDLE process, DWORD access) {
  if (!platform::LookupHandle(process, platform::ObjectKind::Process)) return false;
  const DWORD id = GetProcessId(process);
  // A real handle to this process gets whatever access it asks for, just like the pseudo handle.
  if (id == GetCurrentProcessId()) return true;
  unsigned owner = 0;
  // When the owner cannot be found, the process counts as another user's and access is denied.
  const bool ownUser = platform::ProcessOwnerUid(id, &owner) && owner == platform::ExpectedPeerUser();
  // One right beyond the two query rights refuses the whole request; the access is not cut down to
  // what would be allowed.
  return (ownUser && (access & ~static_cast<DWORD>(TOKEN_QUERY | TOKEN_QUERY_SOURCE)) == 0) ||
         platform::Fail(ERROR_ACCESS_DENIED);
}

}  // namespace

BOOL OpenProcessToken(HANDLE process, DWORD access, PHANDLE token) {
  if (NoTokensHere()) return FALSE;
  if (!token) return platform::Fail(ERROR_INVALID_PARAMETER);
  *token = nullptr;
  if (process != GetCurrentProcess() && !OthersTokenAllowed(process, access)) return FALSE;
  if (OpenFaulted()) return FALSE;
  // A null list is passed for other processes too, so a query through such a handle shows this
  // process's privileges.
  HANDLE handle = platform::InsertHandle(std::make_shared<TokenObject>(access, nullptr));
  if (!handle) return FALSE;
  *token = handle;
  return TRUE;
}

BOOL OpenThreadToken(HANDLE thread, DWORD access, BOOL, PHANDLE token) {
  if (NoTokensHere()) return FALSE;
  if (!token) return platform::Fail(ERROR_INVALID_PARAMETER);
  *token = nullptr;
  if (thread != GetCurrentThread()) {
    if (!platform::LookupHandle(thread, platform::ObjectKind::Thread)) return FALSE;
    // The impersonation list is thread-local and can be read only from its own thread, so a real
    // handle works here only when it names the caller.
    if (GetThreadId(thread) != GetCurrentThreadId()) return platform::Fail(ERROR_NO_TOKEN);
  }
  if (OpenFaulted()) return FALSE;
  if (!threadPrivileges) return platform::Fail(ERROR_NO_TOKEN);
  // The handle shares the thread's list, so adjusting it changes what the thread holds, not the
  // process token.
  HANDLE handle = platform::InsertHandle(std::make_shared<TokenObject>(access, threadPrivileges));
  if (!handle) return FALSE;
  *token = handle;
  return TRUE;
}

BOOL ImpersonateSelf(SECURITY_IMPERSONATION_LEVEL level) {
  if (NoTokensHere()) return FALSE;
  if (level == SecurityAnonymous) return platform::Fail(ERROR_BAD_IMPERSONATION_LEVEL);
  ProcessToken& token = Token();
  std::lock_guard<std::mutex> lock(token.mutex);
  // The thread gets a copy of the current process privileges, enabled bits included. A second call
  // replaces it with a fresh copy and drops the thread's earlier adjustments, while handles opened
  // before keep the old list.
  threadPrivileges = std::make_shared<PrivilegeList>(HeldPrivileges(token));
  return TRUE;
}

BOOL RevertToSelf() {
  // Succeeds without impersonation too, and lets go of the calling thread's reference only.
  threadPrivileges.reset();
  return TRUE;
}

namespace platform {

void SetTokenOpenFault(DWORD error) {
  ProcessToken& token = Token();
  std::lock_guard<std::mutex> lock(token.mutex);
  // The fault stays for all later opens until it is set to 0 or the machine profile changes.
  token.openFault = error;
}

namespace services {

HANDLE NewProcessTokenHandle(DWORD access) {
  // Unlike OpenProcessToken, this does not consult the open fault.
  return platform::InsertHandle(std::make_shared<TokenObject>(access, nullptr));
}

}  // namespace services
}  // namespace platform

BOOL LookupPrivilegeValueA(LPCSTR systemName, LPCSTR name, PLUID luid) {
  if (!name) return platform::Fail(ERROR_INVALID_PARAMETER);
  // A null system name becomes an empty one, which IsLocalSystemName takes as this computer.
  return LookupPrivilege(systemName ? platform::Utf16FromAnsi(systemName) : std::u16string(),
                         platform::Utf16FromAnsi(name), luid);
}

BOOL LookupPrivilegeValueW(LPCWSTR systemName, LPCWSTR name, PLUID luid) {
  if (!name) return platform::Fail(ERROR_INVALID_PARAMETER);
  return LookupPrivilege(systemName ? std::u16string_view(systemName) : std::u16string_view(), name, luid);
}

BOOL AdjustTokenPrivileges(HANDLE handle, BOOL disableAll, PTOKEN_PRIVILEGES newState, DWORD bufferLength,
                           PTOKEN_PRIVILEGES previousState, LPDWORD returnLength) {
  if (NoTokensHere()) return FALSE;
  const std::shared_ptr<TokenObject> opened = OpenedToken(handle, TOKEN_ADJUST_PRIVILEGES);
  if (!opened) return FALSE;
  if (!disableAll && !newState) return platform::Fail(ERROR_INVALID_PARAMETER);
  if (previousState && !returnLength) return platform::Fail(ERROR_INVALID_PARAMETER);
  // All LUIDs are checked before anything changes: one that is not in the table fails the whole
  // call, whereas a known one that the token lacks is only reported at the end.
  if (!disableAll) {
    const LUID_AND_ATTRIBUTES* wanted = newState->Privileges;
    for (DWORD i = 0; i < newState->PrivilegeCount; ++i)
      if (!IsKnownLuid(wanted[i].Luid)) return platform::Fail(ERROR_NO_SUCH_PRIVILEGE);
  }

  ProcessToken& token = Token();
  // Held from planning to applying, because `changes` keeps indexes into `held` that must stay
  // valid.
  std::lock_guard<std::mutex> lock(token.mutex);
  PrivilegeList& held = opened->Privileges();
  // First the plan, so that a previous-state buffer that is too small
  // leaves the token as it was.
  std::vector<std::pair<size_t, DWORD>> changes;  // index in `held`, new enabled bit
  bool allAssigned = true;
  if (disableAll) {
    for (size_t h = 0; h < held.size(); ++h)
      if (held[h].Attributes & SE_PRIVILEGE_ENABLED) changes.push_back({h, 0});
  } else {
    const LUID_AND_ATTRIBUTES* entries = newState->Privileges;
    for (DWORD i = 0; i < newState->PrivilegeCount; ++i) {
      const LUID_AND_ATTRIBUTES& wanted = entries[i];
      size_t h = 0;
      while (h < held.size() && held[h].Luid.LowPart != wanted.Luid.LowPart) ++h;
      if (h == held.size()) {
        allAssigned = false;
        continue;
      }
      // Only the enabled bit of a request counts; its other attribute bits are ignored.
      const DWORD enabled = wanted.Attributes & SE_PRIVILEGE_ENABLED;
      // A privilege already in the wanted state is not recorded, so the previous state lists real
      // changes only. Enabling SeDebugPrivilege (20) while it is off records one change; a second
      // such call records none.
      if ((held[h].Attributes & SE_PRIVILEGE_ENABLED) != enabled) changes.push_back({h, enabled});
    }
  }
  if (previousState) {
    const DWORD needed = PrivilegesSize(static_cast<DWORD>(changes.size()));
    *returnLength = needed;
    if (bufferLength < needed) return platform::Fail(ERROR_INSUFFICIENT_BUFFER);
    previousState->PrivilegeCount = static_cast<DWORD>(changes.size());
    LUID_AND_ATTRIBUTES* entries = previousState->Privileges;
    // The entries are copied before the changes are applied, so they carry the old attributes and
    // can be passed back as a new state to undo the call.
    for (size_t c = 0; c < changes.size(); ++c) entries[c] = held[changes[c].first];
  }
  for (const auto& [index, enabled] : changes)
    held[index].Attributes = (held[index].Attributes & ~static_cast<DWORD>(SE_PRIVILEGE_ENABLED)) | enabled;
  // The call succeeds even when some privileges are not held, so callers must read the last error
  // to learn of it. It is therefore set to ERROR_SUCCESS in the other case, lest an older error be
  // mistaken for this one.
  SetLastError(allAssigned ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
  return TRUE;
}

BOOL GetTokenInformation(HANDLE handle, TOKEN_INFORMATION_CLASS informationClass, LPVOID information, DWORD length,
                         LPDWORD returnLength) {
  if (NoTokensHere()) return FALSE;
  const std::shared_ptr<TokenObject> opened = OpenedToken(handle, TOKEN_QUERY);
  if (!opened) return FALSE;
  if (!returnLength) return platform::Fail(ERROR_INVALID_PARAMETER);
  // User and groups come from the machine profile, whatever token the handle stands for; only the
  // privileges differ between a thread's token and the process's.
  if (informationClass == TokenUser) return TokenUserInformation(information, length, returnLength);
  if (informationClass == TokenGroups) return TokenGroupsInformation(information, length, returnLength);
  if (informationClass != TokenPrivileges) return platform::Fail(ERROR_INVALID_PARAMETER);
  ProcessToken& token = Token();
  std::lock_guard<std::mutex> lock(token.mutex);
  const PrivilegeList& held = opened->Privileges();
  const DWORD needed = PrivilegesSize(static_cast<DWORD>(held.size()));
  *returnLength = needed;
  if (!information || length < needed) return platform::Fail(ERROR_INSUFFICIENT_BUFFER);
  auto* out = static_cast<TOKEN_PRIVILEGES*>(information);
  out->PrivilegeCount = static_cast<DWORD>(held.size());
  // An empty vector may have a null data pointer, which memcpy must not be given even for 0 bytes.
  if (!held.empty()) std::memcpy(out->Privileges, held.data(), held.size() * sizeof(LUID_AND_ATTRIBUTES));
  return TRUE;
}
