// Terminal Services through "wtsapi32.dll" and kernel32's install-mode entries.
#include "support/system/CTerminalServices.h"

#include <cstring>
#include <string>

#include "platform/base/codepage.h"
#include "platform/base/collation.h"
#include "platform/base/format.h"
#include "platform/base/tstring.h"
#include "platform/kernel/files.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/version.h"
#include "platform/registry/registry.h"
#include "support/base/MallocPtr.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"
#include "support/system/CServiceControl.h"
#include "support/system/SystemInfo.h"
#include "support/system/UserSecurity.h"
#include "support/system/settings/CRegistryKey.h"

namespace {

// Binds the Terminal Services entries at run time and wraps them in calls that give an empty
// result when an entry is absent. The constructor does the binding and, on a Terminal Server,
// reads the session id once. The later methods work through the stored pointers, testing IsLoaded
// first. The install mode comes from kernel32 instead, with the entry chosen by the system's major
// version.
const TCHAR kWtsApiName[] = TEXT("wtsapi32.dll");
const TCHAR kTerminalServerSuite[] = TEXT("Terminal Server");

// An entry of kernel32, looked up at run time; null when missing.
template <class Function>
Function Kernel32Entry(const char* name) {
  // kernel32 is mapped into every Win32 process, so its handle is only looked up, with no
  // reference to release.
  HMODULE kernel32 = GetModuleHandle(TEXT("kernel32.dll"));
  return kernel32 ? reinterpret_cast<Function>(GetProcAddress(kernel32, name)) : nullptr;
}

// Walks a list of strings that ends with an empty one. In "Small Business", "Terminal Server" the
// first has 14 characters, so the next starts 15 units on, past the NUL. A key that cannot be
// opened counts as no match.
bool ProductSuiteNamesTerminalServer() {
  CRegistryKey options;
  if (!options.Open(HKEY_LOCAL_MACHINE, TEXT("%s"), TEXT("SYSTEM\\CurrentControlSet\\Control\\ProductOptions")))
    return false;
  DWORD size = 0;
  // The text ends in two NULs, however the value was stored.
  for (LPCTSTR suite = options.GetMultiString(TEXT("ProductSuite"), &size); suite && *suite;
       suite += lstrlen(suite) + 1)
    if (lstrcmpi(suite, kTerminalServerSuite) == 0) return true;
  return false;
}

}  // namespace

CTerminalServices::CTerminalServices() {
  TCHAR path[MAX_PATH];
  const UINT folder = GetSystemDirectory(path, MAX_PATH);
  LPCTSTR name = kWtsApiName;
  // Room is needed for the folder, a backslash, the 12-character name and the NUL: a folder of 19
  // gives 19 + 1 + 12 = 32, well below 260. When the buffer is too small the call returns the size
  // it needs, which fails this test too, and the bare name stays in use.
  if (folder > 0 && folder + 1 + lstrlen(kWtsApiName) < MAX_PATH) {
    wsprintf(path + folder, TEXT("\\%s"), kWtsApiName);
    if (GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES) name = path;
  }
  // Modules are found by name in the system folder and the program's own
  // folders, never in the current directory, so the library is loaded
  // without changing the process's current directory.
  library_ = std::make_unique<CDll>(name, true);
  if (!library_->GetHandle()) return;
  enumerateProcesses_ = reinterpret_cast<EnumerateProcessesProc>(library_->GetProcAddress("WTSEnumerateProcessesA"));
  freeMemory_ = reinterpret_cast<FreeMemoryProc>(library_->GetProcAddress("WTSFreeMemory"));
  querySessionInformation_ =
      reinterpret_cast<QuerySessionInformationProc>(library_->GetProcAddress("WTSQuerySessionInformationA"));
  queryUserToken_ = reinterpret_cast<QueryUserTokenProc>(library_->GetProcAddress("WTSQueryUserToken"));
  // Outside a Terminal Server the bound entries stay usable and the session id keeps its initial
  // 0xFFFFFFFF.
  if (!IsTerminalServer()) return;
  LPSTR buffer = nullptr;
  DWORD bytes = 0;
  if (enumerateProcesses_ && freeMemory_ && querySessionInformation_ &&
      querySessionInformation_(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, WTSSessionId, &buffer, &bytes)) {
    // An answer shorter than a DWORD leaves the id unknown, yet the library is kept.
    if (bytes >= sizeof(DWORD)) sessionId_ = *reinterpret_cast<const DWORD*>(buffer);
    freeMemory_(buffer);
    return;
  }
  // The entry pointers keep their old values after this, so a method must test IsLoaded before it
  // calls through one.
  library_.reset();
}

CTerminalServices::~CTerminalServices() = default;

// False in two cases: the constructor gave the library up, or the object exists but its load
// failed.
bool CTerminalServices::IsLoaded() const { return library_ && library_->GetHandle(); }

int CTerminalServices::GetInitialProgram(LPTSTR out) {
  out[0] = 0;
  if (!IsLoaded() || !querySessionInformation_ || !freeMemory_) return 0;
  LPSTR buffer = nullptr;
  DWORD bytes = 0;
  if (!querySessionInformation_(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION, WTSInitialProgram, &buffer, &bytes))
    return 0;
  // The text is another module's answer: only its bytes are trusted.
  if (bytes > 1) {
    // The length stops at the first NUL or at the byte count, and the string adds its own
    // terminator, so a buffer without one is not overrun.
    const std::string text(buffer, strnlen(buffer, bytes));
    CopyAnsiToText(out, MAX_PATH, text.c_str());
  }
  freeMemory_(buffer);
  return lstrlen(out);
}

bool CTerminalServices::IsUserProcessRunning(LPCTSTR path) {
  if (!IsLoaded() || !enumerateProcesses_ || !freeMemory_) return false;
  PWTS_PROCESS_INFOA processes = nullptr;
  DWORD count = 0;
  if (!enumerateProcesses_(WTS_CURRENT_SERVER_HANDLE, 0, 1, &processes, &count)) return false;
  // Without a SID the loop below is skipped, but the process list is still freed.
  const MallocPtr<void> user(GetCurrentUserSid());
  // Keeps what follows the last separator: "C:\Tools\app.exe" becomes "app.exe", and a bare name
  // stays whole.
  LPCTSTR fileName = path;
  for (LPCTSTR c = path; *c; ++c)
    if (*c == TEXT('\\') || *c == TEXT('/')) fileName = c + 1;
  bool found = false;
  for (DWORD i = 0; user && i < count && !found; ++i) {
    TCHAR name[MAX_PATH];
    CopyAnsiToText(name, MAX_PATH, processes[i].pProcessName ? processes[i].pProcessName : "");
    // A process can be listed without a SID, so that is tested before EqualSid.
    found = processes[i].pUserSid && EqualSid(processes[i].pUserSid, user.get()) && lstrcmpi(name, fileName) == 0;
  }
  freeMemory_(processes);
  return found;
}

// The result of enabling the privilege is ignored, as the token call itself decides success.
HANDLE CTerminalServices::QueryUserToken() {
  if (!IsLoaded() || !queryUserToken_) return nullptr;
  (void)EnablePrivilege(TEXT("SeTcbPrivilege"), true);
  HANDLE token = nullptr;
  return queryUserToken_(WTS_CURRENT_SESSION, &token) ? token : nullptr;
}

int CTerminalServices::GetInstallMode() {
  if (!IsLoaded()) return -1;
  if (ProductInfo.OsMajor == 4) {
    auto getIniMapping = Kernel32Entry<BOOL (*)()>("CtxGetIniMapping");
    if (!getIniMapping) return -1;
    // The mapping is on in execute mode, so the sense is reversed: 0 gives 1 (install), anything
    // else gives 0.
    return getIniMapping() == 0 ? 1 : 0;
  }
  if (ProductInfo.OsMajor == 5) {
    auto installMode = Kernel32Entry<BOOL (*)()>("TermsrvAppInstallMode");
    return installMode ? installMode() : -1;
  }
  return -1;
}

int CTerminalServices::SetInstallMode(bool on) {
  if (!IsLoaded()) return 0;
  if (ProductInfo.OsMajor == 4) {
    auto setIniMapping = Kernel32Entry<BOOL (*)(BOOL)>("CtxSetIniMapping");
    // Reversed as in GetInstallMode: turning install mode on passes FALSE to switch the mapping
    // off.
    return setIniMapping ? setIniMapping(!on) : 0;
  }
  if (ProductInfo.OsMajor == 5) {
    auto setInstallMode = Kernel32Entry<BOOL (*)(BOOL)>("SetTermsrvAppInstallMode");
    return setInstallMode ? setInstallMode(on) : 0;
  }
  return -1;
}

bool IsTerminalServer() {
  if (ProductInfo.NtLevel == 0) return false;
  if (ProductInfo.NtLevel == 1) return ProductSuiteNamesTerminalServer();
  if (ProductInfo.NtLevel == 2) {
    auto getVersion = Kernel32Entry<BOOL (*)(LPOSVERSIONINFOA)>("GetVersionExA");
    OSVERSIONINFOEXA version{};
    // GetVersionEx tells the extended structure, which holds the suite mask, from the short one by
    // this size, so it must be set before the call.
    version.dwOSVersionInfoSize = sizeof version;
    return getVersion && getVersion(reinterpret_cast<LPOSVERSIONINFOA>(&version)) &&
           (version.wSuiteMask & VER_SUITE_TERMINAL) != 0;
  }
  return IsTermServiceRunning();
}

bool IsTermServiceRunning() {
  CServiceControl terminalService("TermService", false);
  return terminalService.IsRunning();
}
