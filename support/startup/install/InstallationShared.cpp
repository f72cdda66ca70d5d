// CVqInstallation: the reference counts of the product's shared files.
#include "support/startup/install/CVqInstallation.h"

#include <string>

#include <vector>
#include "platform/base/codepage.h"
#include "platform/base/format.h"
#include "platform/kernel/files.h"
#include "platform/registry/registry.h"

#include "resources/vqxr132_ids.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/NameMatching.h"
#include "support/base/text/PathText.h"
#include "support/system/ErrorReporter.h"
#include "support/system/files/CRestartFileOps.h"
#include "support/system/files/DriverPaths.h"
#include "support/system/files/FileOperations.h"
#include "support/system/settings/CRegistryKey.h"
#include "support/system/settings/CRegistryTransaction.h"
#include "support/system/settings/CSharedDllsKey.h"
#include "support/system/settings/SettingsStore.h"
#include "support/system/spooler/CDriverList.h"

namespace {

// Counts every shared library of the product's drivers of `environment`
// found in `folder`; the keys belong to the caller's transaction.
int CountDriverFiles(CRegistryKey& productKey, CRegistryKey& systemKey, LPCTSTR environment, LPCTSTR folder) {
  int count = 0;
  CDriverList drivers(environment);
  for (const DRIVER_INFO_3* driver = drivers.GetFirst(); driver; driver = drivers.GetNext()) {
    // Entries without a name or dependent files have nothing to count, and drivers of another name
    // are passed over.
    if (!driver->pName || lstrcmpi(driver->pName, ProductInfo.DriverName) != 0 || !driver->pDependentFiles) continue;
    // The dependent files stand one after another, each with its own terminator, and an empty
    // string ends the list; length + 1 steps to the next name.
    for (LPCTSTR file = driver->pDependentFiles; *file; file += lstrlen(file) + 1) {
      TCHAR path[MAX_PATH];
      if (CVqInstallation::IsSharedLibraryName(file) && JoinPath(folder, file, path)[0]) {
        // A library that several drivers list is counted once: the first call sets the product's
        // value, later ones find it and add 0.
        count += CVqInstallation::AddSharedDllRef(productKey, systemKey, path);
      }
    }
  }
  return count;
}

// Runs `count` on the product's count key (HKLM keyPath\SharedDlls) and
// the system's, in one transaction; its result once committed, else 0.
template <class Count>
int CountInTransaction(LPCTSTR keyPath, Count count) {
  CRegistryTransaction transaction;
  const HKEY machine = transaction.Root(HKEY_LOCAL_MACHINE);
  if (!machine) return 0;
  CRegistryKey productKey;
  CSharedDllsKey systemKey(machine);
  if (!productKey.Create(machine, TEXT("%s\\SharedDlls"), keyPath) || !systemKey.GetHandle()) return 0;
  const int counted = count(productKey, systemKey);
  productKey.Close();
  systemKey.Close();
  // A count of 0 is not committed, so the result does not tell "nothing new to count" from a
  // failure.
  return counted && transaction.Commit() ? counted : 0;
}

void ReportDeleteFailed(LPCTSTR path) { (void)ShowMessageById(kStrFileDeleteFailed, {path, TEXT("")}); }

}  // namespace

// Each environment is counted in its own transaction, so the sum may hold the counts of one while
// the other failed and added 0.
int CVqInstallation::AddSharedDlls() {
  TCHAR folder[MAX_PATH];
  int count = GetDriverPath(nullptr, folder) ? AddSharedDllsForEnvironment(ProductInfo.Environment, folder) : 0;
  if (ProductInfo.NtLevel > 0 && GetWin9xDriverPath(nullptr, folder)) {
    count += AddSharedDllsForEnvironment(TEXT("Windows 4.0"), folder);
  }
  return count;
}

// The resource library is counted together with the driver files. When a run for another
// environment has counted it before, the product's value is there already and it adds 0.
int CVqInstallation::AddSharedDllsForEnvironment(LPCTSTR environment, LPCTSTR folder) {
  return CountInTransaction(kProductKeyPath, [&](CRegistryKey& productKey, CRegistryKey& systemKey) {
    int count = CountDriverFiles(productKey, systemKey, environment, folder);
    TCHAR resources[MAX_PATH];
    if (ProductInfo.NtLevel > 0 && MakeSystemDirPath(TEXT("vqxr132.dll"), resources)[0]) {
      count += AddSharedDllRef(productKey, systemKey, resources);
    }
    return count;
  });
}

int CVqInstallation::AddSharedDll(LPCTSTR keyPath, LPCTSTR path) {
  return CountInTransaction(keyPath, [&](CRegistryKey& productKey, CRegistryKey& systemKey) {
    return AddSharedDllRef(productKey, systemKey, path);
  });
}

// The product's value for a path marks the file as counted, so repeated calls do not raise the
// system's count again. With a system count of 2, the first call makes it 3 and returns 1; a
// second finds the value and returns 0. A file that does not exist is not counted.
int CVqInstallation::AddSharedDllRef(CRegistryKey& productKey, CRegistryKey& systemKey, LPCTSTR path) {
  if (GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES || productKey.HasValue(path)) return 0;
  if (!productKey.SetDword(path, 1)) return 0;
  const DWORD count = systemKey.GetDword(path, 0);
  if (systemKey.SetDword(path, count + 1)) return 1;
  // Counted by the product but not by the system would drop another's count.
  (void)productKey.DeleteValue(path);
  return 0;
}

// Returns the number of files deleted or scheduled for deletion, not of counts dropped. `mode`
// matters only for a file that cannot be deleted now: 1 schedules it, and reports it if that fails
// too; 2 passes over it silently; other values report it.
int CVqInstallation::RemoveSharedDlls(LPCTSTR keyPath, int mode) {
  // The counts first, all in one step; the files only once it took.
  std::vector<std::basic_string<TCHAR>> unused;
  {
    CRegistryTransaction transaction;
    const HKEY machine = transaction.Root(HKEY_LOCAL_MACHINE);
    CRegistryKey productKey;
    if (!machine || !productKey.OpenForWrite(machine, TEXT("%s\\SharedDlls"), keyPath)) return 0;
    CSharedDllsKey systemKey(machine);
    for (LPCTSTR name = productKey.FindFirstDwordValue(); name; name = productKey.FindNextDwordValue()) {
      // A copy, since the name is needed after its value is deleted and may go on the list that
      // outlives the key.
      const std::basic_string<TCHAR> path = name;
      if (!productKey.DeleteValue(path.c_str())) continue;
      // A count that was missing already is not ours to end: others may
      // still use the file.
      const DWORD before = systemKey.GetCount(path.c_str());
      if (before == 0) continue;
      if (systemKey.Release(path.c_str()) == 0) unused.push_back(path);
    }
    productKey.Close();
    systemKey.Close();
    // No file has been touched yet, so a failed commit ends the removal with every file still in
    // place.
    if (!transaction.Commit()) return 0;
  }
  int count = 0;
  for (const auto& path : unused) {
    if (ForceDeleteFile(path.c_str(), true)) {
      ++count;
    } else if (mode == 1) {
      if (RestartFileOps().ScheduleDelete(path.c_str())) {
        ++count;
      } else {
        ReportDeleteFailed(path.c_str());
      }
    } else if (mode != 2) {
      ReportDeleteFailed(path.c_str());
    }
  }
  return count;
}

bool CVqInstallation::IsSharedLibraryName(LPCTSTR path) {
  LPCTSTR name = path;
  for (LPCTSTR at = path; *at; ++at) {
    if (*at == TEXT('\\') || *at == TEXT('/') || *at == TEXT(':')) name = at + 1;
  }
  TCHAR pattern[32];
  wsprintf(pattern, TEXT("l????%dn.dll"), 12);
  return WildcardMatch(pattern, name) != FALSE;
}
