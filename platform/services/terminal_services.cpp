// Terminal Services of the local server and the "wtsapi32.dll" module.
#include "platform/services/terminal_services.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/error.h"
#include "platform/base/machine.h"
#include "platform/base/memory.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/process_list.h"
#include "platform/kernel/system/system_modules.h"
#include "platform/services/internal/local_system.h"
#include "platform/services/security.h"

namespace {

// The SID text of the local system account, which SidOfOwner gives to processes of host user 0.
constexpr char kLocalSystemSid[] = "S-1-5-18";

// The SID text of a host user's process; empty when unknown.
std::string SidOfOwner(unsigned uid) {
  // This test comes before the one for root, so when this process itself runs as root, its
  // processes belong to the profile's user and not to the local system.
  if (uid == geteuid()) return platform::Machine().userSid;
  if (uid == 0) return kLocalSystemSid;
  return std::string();
}

// WTS_CURRENT_SESSION is DWORD -1, an alias accepted next to the real number: with sessionId 2,
// both 0xFFFFFFFF and 2 pass and 1 does not.
bool KnownSession(DWORD session) { return session == WTS_CURRENT_SESSION || session == platform::Machine().sessionId; }

// A block of `bytes` that WTSFreeMemory releases, holding `data`.
BOOL HandOut(const void* data, size_t bytes, LPSTR* buffer, DWORD* size) {
  // malloc may return null for zero bytes, which would look like a lack of memory, so at least one
  // byte is requested.
  void* block = std::malloc(bytes ? bytes : 1);
  if (!block) return platform::Fail(ERROR_NOT_ENOUGH_MEMORY);
  if (bytes) std::memcpy(block, data, bytes);
  *buffer = static_cast<LPSTR>(block);
  *size = static_cast<DWORD>(bytes);
  return TRUE;
}

BOOL HandOutText(const std::string& text, LPSTR* buffer, DWORD* size) {
  // The terminator is part of the block and of the reported size: "bob" gives 4 bytes, an empty
  // text 1.
  return HandOut(text.c_str(), text.size() + 1, buffer, size);
}

// Whether the process token has SeTcbPrivilege enabled.
bool HasTcbEnabled() {
  LUID tcb{};
  HANDLE token = nullptr;
  // The token is opened last, so the early return leaves no handle to close.
  if (!LookupPrivilegeValueW(nullptr, u"SeTcbPrivilege", &tcb) ||
      !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
    return false;
  // The first GetTokenInformation call has no buffer and is made only to learn the size; its
  // failure is expected. If size stays 0, the second call is skipped and the answer is false.
  DWORD size = 0;
  (void)GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
  std::vector<BYTE> buffer(size ? size : 1);
  bool enabled = false;
  if (size && GetTokenInformation(token, TokenPrivileges, buffer.data(), size, &size)) {
    const auto* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(buffer.data());
    const LUID_AND_ATTRIBUTES* entries = privileges->Privileges;
    // A privilege that is listed but not enabled gives false, just like one that is missing.
    for (DWORD i = 0; i < privileges->PrivilegeCount; ++i)
      if (entries[i].Luid.LowPart == tcb.LowPart) enabled = entries[i].Attributes & SE_PRIVILEGE_ENABLED;
  }
  CloseHandle(token);
  return enabled;
}

// The terminalServices flag decides only for version 4; from version 5 on the module exists
// whatever the flag says.
bool HasWtsApi(const platform::MachineProfile& m) {
  return m.IsNt() && (m.majorVersion >= 5 || (m.majorVersion == 4 && m.terminalServices));
}

template <class Function>
FARPROC Entry(Function* function) {
  // FARPROC drops the signature, so a caller must cast the pointer back to the function's own type
  // before calling it.
  return reinterpret_cast<FARPROC>(function);
}

const platform::SystemExport kWtsApi[] = {
    {"WTSEnumerateProcessesA", Entry(WTSEnumerateProcessesA), nullptr},
    {"WTSQuerySessionInformationA", Entry(WTSQuerySessionInformationA), nullptr},
    {"WTSFreeMemory", Entry(WTSFreeMemory), nullptr},
    {"WTSQueryUserToken", Entry(WTSQueryUserToken),
     [](const platform::MachineProfile& m) {
       // The minor version counts only within major version 5: 5.0 fails, 5.1 passes, and 6.0
       // passes through the first test.
       return m.majorVersion > 5 || (m.majorVersion == 5 && m.minorVersion >= 1);
     }},
};
const platform::SystemModule kWtsApiModule = {u"wtsapi32.dll", HasWtsApi, kWtsApi, std::size(kWtsApi)};

// The initializer runs for its side effect, registering the module during static initialization.
// It must stay below kWtsApi and kWtsApiModule, since objects of one source file are initialized
// in order of definition.
const bool kRegistered = [] {
  platform::RegisterSystemModule(&kWtsApiModule);
  return true;
}();

}  // namespace

// Works in two passes: the first collects a Row per process and adds up the bytes, the second lays
// everything out in one block. The pointers in the entries lead into that same block, so they die
// with it.
BOOL WTSEnumerateProcessesA(HANDLE server, DWORD reserved, DWORD version, PWTS_PROCESS_INFOA* processes, DWORD* count) {
  if (server != WTS_CURRENT_SERVER_HANDLE) return platform::Fail(ERROR_INVALID_HANDLE);
  if (reserved != 0 || version != 1 || !processes || !count) return platform::Fail(ERROR_INVALID_PARAMETER);
  struct Row {
    DWORD id;
    std::string name;
    std::vector<BYTE> sid;
  };
  std::vector<Row> rows;
  size_t bytes = 0;
  for (const platform::ProcessFacts& facts : platform::RunningProcesses()) {
    const std::u16string& program = facts.program;
    // Without a separator find_last_of returns npos, and npos + 1 wraps to 0, which keeps the
    // whole name.
    Row row{facts.id, platform::AnsiFromUtf16(program.substr(program.find_last_of(u"\\/") + 1)), {}};
    PSID sid = nullptr;
    const std::string sidText = SidOfOwner(facts.ownerUid);
    // The converted SID is a LocalAlloc block, so it is copied into the row and released at once.
    if (!sidText.empty() && ConvertStringSidToSidA(sidText.c_str(), &sid)) {
      const BYTE* sidBytes = static_cast<const BYTE*>(sid);
      row.sid.assign(sidBytes, sidBytes + GetLengthSid(sid));
      LocalFree(sid);
    }
    // Must match what the second pass writes. A process "a.exe" of the local system adds one
    // entry, 6 bytes of name with terminator and 12 bytes of SID.
    bytes += sizeof(WTS_PROCESS_INFOA) + row.name.size() + 1 + row.sid.size();
    rows.push_back(std::move(row));
  }
  auto* block = static_cast<BYTE*>(std::malloc(bytes ? bytes : 1));
  if (!block) return platform::Fail(ERROR_NOT_ENOUGH_MEMORY);
  auto* entries = reinterpret_cast<WTS_PROCESS_INFOA*>(block);
  // The texts and SIDs start after the last entry, so the caller can index the entries as a plain
  // array.
  BYTE* next = block + rows.size() * sizeof(WTS_PROCESS_INFOA);
  // SIDs first, so that they stay 4-byte aligned after the entries.
  for (size_t i = 0; i < rows.size(); ++i) {
    entries[i].SessionId = platform::Machine().sessionId;
    entries[i].ProcessId = rows[i].id;
    entries[i].pUserSid = nullptr;
    if (!rows[i].sid.empty()) {
      std::memcpy(next, rows[i].sid.data(), rows[i].sid.size());
      entries[i].pUserSid = next;
      next += rows[i].sid.size();
    }
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    std::memcpy(next, rows[i].name.c_str(), rows[i].name.size() + 1);
    entries[i].pProcessName = reinterpret_cast<LPSTR>(next);
    next += rows[i].name.size() + 1;
  }
  *processes = entries;
  *count = static_cast<DWORD>(rows.size());
  return TRUE;
}

BOOL WTSQuerySessionInformationA(HANDLE server, DWORD session, WTS_INFO_CLASS infoClass, LPSTR* buffer, DWORD* bytes) {
  if (server != WTS_CURRENT_SERVER_HANDLE) return platform::Fail(ERROR_INVALID_HANDLE);
  if (!buffer || !bytes) return platform::Fail(ERROR_INVALID_PARAMETER);
  if (!KnownSession(session)) return platform::Fail(ERROR_FILE_NOT_FOUND);
  const platform::MachineProfile& machine = platform::Machine();
  switch (infoClass) {
    case WTSSessionId: {
      // A local copy gives HandOut an address to copy from; the caller gets its own four bytes.
      const DWORD id = machine.sessionId;
      return HandOut(&id, sizeof id, buffer, bytes);
    }
    case WTSInitialProgram:
      return HandOutText(platform::AnsiFromUtf8(machine.initialProgram), buffer, bytes);
    case WTSUserName:
      return HandOutText(platform::AnsiFromUtf8(machine.userName), buffer, bytes);
    case WTSDomainName:
      // The computer's name stands as the domain, as for a local account.
      return HandOutText(platform::AnsiFromUtf8(machine.computerName), buffer, bytes);
    default:
      return platform::Fail(ERROR_NOT_SUPPORTED);
  }
}

// Takes the start of a block from the two functions above, both of which use malloc; a pointer
// from inside an entry must not be passed. Null does nothing.
void WTSFreeMemory(LPVOID memory) { std::free(memory); }

BOOL WTSQueryUserToken(ULONG session, HANDLE* token) {
  // The output is cleared right after this check, so a later failure leaves the caller a null
  // token and not a stale one.
  if (!token) return platform::Fail(ERROR_INVALID_PARAMETER);
  *token = nullptr;
  if (!KnownSession(session)) return platform::Fail(ERROR_FILE_NOT_FOUND);
  if (!HasTcbEnabled()) return platform::Fail(ERROR_PRIVILEGE_NOT_HELD);
  *token = platform::services::NewProcessTokenHandle(TOKEN_QUERY | TOKEN_DUPLICATE | TOKEN_ASSIGN_PRIMARY);
  return *token ? TRUE : FALSE;
}
