// The process search over tool help (Windows 9x) or psapi (NT).
#include "support/system/ProcessSearch.h"

#include <vector>

#include "platform/base/codepage.h"
#include "platform/base/tstring.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/process_list.h"
#include "platform/kernel/processes.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/BoundedText.h"
#include "support/base/text/NameMatching.h"
#include "support/system/CDll.h"
#include "support/system/OwnedHandles.h"

namespace {

// The first buffer for process ids, and its growth, in bytes.
constexpr DWORD kProcessIdBytes = 2000;
// The module handles asked of each process; the first is its program.
constexpr DWORD kModuleCount = 32;

// Whether the program at `path` (8-bit text) has a base name that matches;
// then its path goes into `out`.
bool Matches(LPCTSTR pattern, LPCSTR path, LPTSTR out, int size) {
  TCHAR full[MAX_PATH];
  CopyAnsiToText(full, MAX_PATH, path);
  // The last separator wins, so "C:\Tools\app.exe" and "C:app.exe" both give "app.exe"; a path
  // without separators is its own base name.
  LPCTSTR base = full;
  for (LPCTSTR c = full; *c; ++c)
    if (*c == TEXT('\\') || *c == TEXT('/') || *c == TEXT(':')) base = c + 1;
  TCHAR name[MAX_PATH];
  CopyStringBounded(name, MAX_PATH, base);
  // The extension is cut from a copy, so that `full` keeps it for `out`. The last dot counts:
  // "my.tool.exe" is matched as "my.tool".
  if (LPTSTR dot = _tcsrchr(name, TEXT('.'))) *dot = 0;
  if (!WildcardMatch(pattern, name)) return false;
  CopyStringBounded(out, size, full);
  return true;
}

// Walks a snapshot of the process list until a program matches. False stands for no match as well
// as for a missing entry point or a failed snapshot.
bool FindByToolHelp(LPCTSTR pattern, LPTSTR out, int size) {
  typedef HANDLE (*SnapshotProc)(DWORD, DWORD);
  typedef BOOL (*WalkProc)(HANDLE, LPPROCESSENTRY32);
  HMODULE kernel32 = GetModuleHandle(TEXT("kernel32.dll"));
  if (!kernel32) return false;
  auto snapshot = reinterpret_cast<SnapshotProc>(GetProcAddress(kernel32, "CreateToolhelp32Snapshot"));
  auto first = reinterpret_cast<WalkProc>(GetProcAddress(kernel32, "Process32First"));
  auto next = reinterpret_cast<WalkProc>(GetProcAddress(kernel32, "Process32Next"));
  if (!snapshot || !first || !next) return false;
  const OwnedFileHandle list(snapshot(TH32CS_SNAPPROCESS, 0));
  if (!list) return false;
  PROCESSENTRY32 entry{};
  // Process32First fails unless the record's size is set beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL more = first(list.get(), &entry); more; more = next(list.get(), &entry)) {
    entry.szExeFile[MAX_PATH - 1] = 0;
    if (Matches(pattern, entry.szExeFile, out, size)) return true;
  }
  return false;
}

// Collects the process ids first, then opens the processes one by one and compares the path of
// their first module.
bool FindByPsapi(LPCTSTR pattern, LPTSTR out, int size) {
  typedef BOOL (*EnumProcessesProc)(DWORD*, DWORD, DWORD*);
  typedef BOOL (*EnumModulesProc)(HANDLE, HMODULE*, DWORD, LPDWORD);
  typedef DWORD (*FileNameProc)(HANDLE, HMODULE, LPSTR, DWORD);
  CDll psapi(TEXT("psapi.dll"), true);
  auto enumProcesses = reinterpret_cast<EnumProcessesProc>(psapi.GetProcAddress("EnumProcesses"));
  auto enumModules = reinterpret_cast<EnumModulesProc>(psapi.GetProcAddress("EnumProcessModules"));
  auto fileName = reinterpret_cast<FileNameProc>(psapi.GetProcAddress("GetModuleFileNameExA"));
  if (!enumProcesses || !enumModules || !fileName) return false;
  std::vector<DWORD> ids;
  DWORD bytes = 0;
  // EnumProcesses does not tell when the buffer was too small, so a completely filled one counts
  // as cut short: 2000 bytes hold 500 ids, and when 2000 bytes come back the next try has room for
  // 1000.
  do {
    ids.resize(ids.size() + kProcessIdBytes / sizeof(DWORD));
    if (!enumProcesses(ids.data(), static_cast<DWORD>(ids.size() * sizeof(DWORD)), &bytes)) return false;
  } while (bytes >= ids.size() * sizeof(DWORD));
  ids.resize(bytes / sizeof(DWORD));
  for (const DWORD id : ids) {
    const OwnedHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id));
    if (!process) continue;
    HMODULE modules[kModuleCount];
    DWORD needed = 0;
    char path[MAX_PATH];
    // `needed` is the size of the full module list and may exceed `modules`, which is harmless
    // since modules[0] alone is read. The test for at least one handle must come before that read,
    // as an empty list leaves the element unset.
    const bool named = enumModules(process.get(), modules, sizeof modules, &needed) && needed >= sizeof(HMODULE) &&
                       fileName(process.get(), modules[0], path, MAX_PATH) > 0;
    if (named && Matches(pattern, path, out, size)) return true;
  }
  return false;
}

}  // namespace

bool FindProcessByModuleName(LPCTSTR pattern, LPTSTR out, int size) {
  if (ProductInfo.NtLevel == 0) return FindByToolHelp(pattern, out, size);
  return FindByPsapi(pattern, out, size);
}
