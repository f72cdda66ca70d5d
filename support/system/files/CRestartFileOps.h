// CRestartFileOps: file renames and deletions carried out at the system's
// next start.
#pragma once

#include "platform/base/types.h"
#include "support/system/settings/CPrivateIni.h"
#include "support/system/settings/CRegistryKey.h"

// Windows NT records them with MoveFileEx (MOVEFILE_DELAY_UNTIL_REBOOT) in
// the registry's PendingFileRenameOperations; Windows 9x
// (ProductInfo.Win9xLevel) reads section [rename] of wininit.ini in the
// Windows folder, where an entry "new=existing" renames and an entry with
// the key "NUL" deletes its value's file; that file takes short (8.3)
// paths, so every path written there is the short form of the path (the
// path itself when it has none). A 9x rename onto a long name is recorded
// as well in the product's Rename list (AddUninstallRenameEntry), so that
// the dispatcher's housekeeping gives the file its long name back.
//
// Nothing is reported here; callers report a failure. One process-wide
// instance (RestartFileOps) serves the module; one thread at a time.
class CRestartFileOps {
 public:
  // The key numbers ScheduleDelete tries for "NUL1" to "NUL32766".
  static constexpr int kMaxNulNumber = 32766;

  CRestartFileOps();
  virtual ~CRestartFileOps();

  // Renames `existing` to `newPath` at the next start, replacing a file of
  // that name. Returns the system call's (NT) or the INI write's (9x)
  // success.
  [[nodiscard]] int ScheduleRename(LPCTSTR existing, LPCTSTR newPath);
  // Deletes `path` at the next start. On 9x the first deletion takes the
  // key "NUL"; further ones are written under the first free "NUL<n>", which
  // is then renamed to "NUL" in the file's text (after a broadcast of
  // WM_WININICHANGE that makes the system write its cached profiles), since
  // the profile functions cannot write a key twice. False when that fails or
  // every number is taken.
  [[nodiscard]] int ScheduleDelete(LPCTSTR path);
  // The operations pending on NT, one pair per call, with the system's path
  // prefixes ("\??\", "!\??\" ...) removed; each output is null for an
  // empty path (a deletion has no destination). GetFirstPending reads the
  // list (its size in bytes into `size`) and keeps it in the object until
  // its next call; false on Windows 9x, when there is no list, and at the
  // end, which every later GetNextPending keeps returning, with null outputs.
  [[nodiscard]] bool GetFirstPending(LPCTSTR* source, LPCTSTR* destination, DWORD* size);
  [[nodiscard]] bool GetNextPending(LPCTSTR* source, LPCTSTR* destination);

  LPCTSTR GetWininitPath() const { return wininit_.GetPath(); }

 private:
  int FreeNulNumber();

  CPrivateIni wininit_;
  CRegistryKey pendingKey_;
  LPCTSTR pending_ = nullptr;
  LPCTSTR pendingEnd_ = nullptr;
};

// The module's instance, made on first use.
CRestartFileOps& RestartFileOps();
