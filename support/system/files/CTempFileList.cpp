// CTempFileList: the list of temporary files that survives a crash.
#include "support/system/files/CTempFileList.h"

#include "platform/registry/registry.h"
#include "support/system/files/FileOperations.h"
#include "support/system/files/FileQueries.h"
#include "support/system/settings/SettingsStore.h"

// A list that cannot be opened makes every later call fail.
CTempFileList::CTempFileList() { (void)Create(HKEY_CURRENT_USER, TEXT("%s\\TempFiles"), kProductKeyPath); }

CTempFileList::~CTempFileList() = default;

int CTempFileList::Add(LPCTSTR path, DWORD number, bool flag, bool deleteOnCleanup) {
  const DWORD value = (number & 0xFFFF) | (flag ? kTempFileFlag : 0) | (deleteOnCleanup ? kTempFileDelete : 0);
  return SetDword(path, value);
}

int CTempFileList::Remove(LPCTSTR path, bool deleteFile) {
  if (!HasValue(path)) return 0;
  // GetDword gives 0 for a value of another type or size: never marked.
  const bool marked = (GetDword(path, 0) & kTempFileDelete) != 0;
  if (deleteFile && marked && !ForceDeleteFile(path, true)) return 0;
  return DeleteValue(path);
}

void CTempFileList::RemoveAll(bool deleteFiles) {
  DWORD value = 0;
  for (LPCTSTR path = FindFirstDwordValue(&value); path; path = FindNextDwordValue(&value)) {
    if (deleteFiles && (value & kTempFileDelete) && !ForceDeleteFile(path, true)) continue;
    (void)DeleteValue(path);  // an entry that stays is met again at the next clean-up
  }
}

int CTempFileList::CountExisting() {
  int count = 0;
  for (LPCTSTR path = GetFirstDwordValue(); path; path = GetNextDwordValue())
    if (FileExists(path, false)) ++count;
  return count;
}

void CleanupTempFiles() {
  CTempFileList list;
  list.RemoveAll(true);
}
