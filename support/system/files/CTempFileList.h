// CTempFileList: the list of temporary files that survives a crash.
#pragma once

#include "support/system/settings/CRegistryKey.h"

// HKEY_CURRENT_USER product key\TempFiles, always created: one REG_DWORD
// per file, named by the file's full path, holding the caller's number in
// bits 0-15, kTempFileFlag and kTempFileDelete. Values of other types are
// left alone by RemoveAll and CountExisting.
//
// Files are deleted as ForceDeleteFile does (quiet: read-only or not, a
// file already gone counts as deleted). A file that cannot be deleted keeps
// its entry, so that a later clean-up tries again.
class CTempFileList : public CRegistryKey {
 public:
  static constexpr DWORD kTempFileFlag = 0x10000;
  static constexpr DWORD kTempFileDelete = 0x20000;

  CTempFileList();
  ~CTempFileList() override;

  // Writes the entry of `path`: the low 16 bits of `number`, + kTempFileFlag
  // when `flag`, + kTempFileDelete when `deleteOnCleanup`.
  [[nodiscard]] int Add(LPCTSTR path, DWORD number, bool flag, bool deleteOnCleanup);
  // When the path is listed: deletes the file first when `deleteFile` is
  // set and its entry has kTempFileDelete, then the entry (a value of
  // another type just goes). 0 when the path is not listed or the file
  // cannot be deleted.
  int Remove(LPCTSTR path, bool deleteFile);
  // Every REG_DWORD entry, from the last to the first: deletes the file when
  // `deleteFiles` is set and the entry has kTempFileDelete, then the entry.
  void RemoveAll(bool deleteFiles);
  // How many listed paths (REG_DWORD entries) still name an existing file.
  int CountExisting();
};

// Opens the list and removes every entry, deleting the files marked for it.
void CleanupTempFiles();
