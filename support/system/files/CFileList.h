// CFileList: a snapshot of the entries of a folder or wildcard, with
// sorting, copying, moving and deleting; and the functions built on it.
//
// The list owns its array of WIN32_FIND_DATA records. Names and paths it
// returns point into the list and stay valid until the next call that
// changes it (GetPath's result until the next GetPath). Failures to
// allocate are reported through the error reporter; copy and delete
// failures are counted, not reported. Sizes are the low 32 bits of each
// file's size. One thread at a time.
#pragma once

#include "platform/base/types.h"
#include "platform/kernel/files.h"
#include "support/base/MallocPtr.h"

class CFileList {
 public:
  CFileList() = default;
  ~CFileList();
  CFileList(const CFileList&) = delete;
  CFileList& operator=(const CFileList&) = delete;

  enum class Take { Files = 1, Folders = 2, FilesAndFolders = 3 };
  // Lists `pattern` (a folder, with or without its trailing '\', stands for
  // folder\*.*), skipping "." and "..", taking the entries `take` names.
  // Returns the number listed (0 for none), or -1 when the records cannot be
  // allocated ("could not allocate WIN32_FIND_DATA array").
  [[nodiscard]] int Fill(LPCTSTR pattern, Take take);
  void Clear();

  int GetCount() const { return count_; }
  // The full path of the listed folder.
  LPCTSTR GetFolder() const { return folder_; }
  const WIN32_FIND_DATA* GetEntry(int index) const;
  // The entry's name; null for an index outside 0..count-1 or an empty name.
  LPCTSTR GetName(int index) const;
  // folder\name in a buffer of the list; null as for GetName, and when the
  // path would not fit MAX_PATH.
  LPCTSTR GetPath(int index);
  // The sum of the entries' sizes, modulo 2^32.
  DWORD GetTotalSize() const;

  enum SortKind { kByName = 1, kByTime = 2, kBySize = 3 };
  enum class Order { Ascending, Descending };
  // Names without case, last-write times, or sizes; other kinds leave the
  // order. Not stable.
  void Sort(SortKind kind, Order order);
  // Removes the first entry whose name equals the file-name part of `path`
  // (without case). Returns the new count.
  int Remove(LPCTSTR path);

  // Which targets CopyTo writes: only where no file is there yet, also
  // where the file there differs in size or time (IsSameFile without
  // contents), or always. The values are the modes of the file's callers.
  enum class CopyMode { IfAbsent = 0, Always = 1, IfDifferent = 2 };
  // Copies the listed files to folder\name as `mode` says. An existing
  // target, even a read-only one, is replaced only by a complete copy: a
  // failed copy leaves it as it was. Targets end with normal attributes.
  // Returns the number copied.
  [[nodiscard]] int CopyTo(LPCTSTR folder, CopyMode mode);
  // Deletes every listed file (with `clearAttributes` through
  // ForceDeleteFile, quiet; else DeleteFile), then empties the list.
  // Returns the number deleted.
  [[nodiscard]] int DeleteAll(bool clearAttributes);
  // Copies every listed file as CopyTo always does and deletes each source
  // whose copy succeeded (and only those); then empties the list. Returns
  // the number of copies plus the number of deletions.
  [[nodiscard]] int MoveTo(LPCTSTR folder);

 private:
  // Copies entry `index` to folder\name as `mode` says; true when copied.
  [[nodiscard]] bool CopyEntry(int index, LPCTSTR folder, CopyMode mode);

  int count_ = 0;
  MallocPtr<WIN32_FIND_DATA[]> entries_;
  TCHAR folder_[MAX_PATH] = {};
  TCHAR pathResult_[MAX_PATH] = {};
};

// The total size of the files (not folders) that `pattern` lists; 0 after
// reporting "could not create CFileList" when no list can be allocated.
DWORD GetFilesTotalSize(LPCTSTR pattern);

// Keeps the `keep` newest files of `pattern` and deletes the older ones,
// oldest first (ForceDeleteFile, quiet). A file that cannot be deleted stays
// and is never made up for by deleting a newer one. Returns the number
// deleted, or -1 when no list can be allocated (reported).
int KeepNewestFiles(LPCTSTR pattern, int keep);
