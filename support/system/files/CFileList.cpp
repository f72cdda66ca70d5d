// CFileList: a snapshot of a folder's entries, and the functions built on it.
#include "support/system/files/CFileList.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform/base/clock.h"
#include "platform/base/format.h"
#include "platform/base/tstring.h"
#include "support/base/text/BoundedText.h"
#include "support/base/text/PathText.h"
#include "support/system/ErrorReporter.h"
#include "support/system/files/FileOperations.h"
#include "support/system/files/FileQueries.h"

namespace {

bool IsDotEntry(LPCTSTR name) { return _tcscmp(name, TEXT(".")) == 0 || _tcscmp(name, TEXT("..")) == 0; }

// Take works as a bit mask: Files is 1, Folders is 2 and FilesAndFolders is 3, so an entry passes
// when its own bit is set in `take`. A folder under Take::Files gives 1 & 2 = 0 and is skipped.
bool Wanted(const WIN32_FIND_DATA& entry, CFileList::Take take) {
  if (IsDotEntry(entry.cFileName)) return false;
  const bool folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const auto wanted = folder ? CFileList::Take::Folders : CFileList::Take::Files;
  return (static_cast<int>(take) & static_cast<int>(wanted)) != 0;
}

// Lists the pattern and stores up to `limit` wanted entries in `out` (null:
// only counts them). Returns the number found.
int ListEntries(LPCTSTR pattern, CFileList::Take take, WIN32_FIND_DATA* out, int limit) {
  WIN32_FIND_DATA entry;
  HANDLE find = FindFirstFile(pattern, &entry);
  if (find == INVALID_HANDLE_VALUE) return 0;
  int found = 0;
  do {
    // In a do-while, continue jumps to the condition, so a skipped entry still advances the
    // search.
    if (!Wanted(entry, take)) continue;
    if (out) out[found] = entry;
    // The limit is tested only after an entry is stored, so a caller that passes `out` needs a
    // limit of at least 1. Fill ensures this by returning early when its first pass counts 0.
    ++found;
  } while (found < limit && FindNextFile(find, &entry));
  FindClose(find);
  return found;
}

ULONGLONG WriteTime(const WIN32_FIND_DATA& entry) { return platform::FileTimeValue(entry.ftLastWriteTime); }

// Returns the sign of the ordering by comparing, not subtracting: sizes are unsigned 32-bit
// values, and the difference of 1 and 3000000000 would wrap.
int Compare(const WIN32_FIND_DATA& a, const WIN32_FIND_DATA& b, CFileList::SortKind kind) {
  switch (kind) {
    case CFileList::kByName:
      return _tcsicmp(a.cFileName, b.cFileName);
    case CFileList::kByTime:
      return WriteTime(a) < WriteTime(b) ? -1 : WriteTime(a) > WriteTime(b) ? 1 : 0;
    default:
      return a.nFileSizeLow < b.nFileSizeLow ? -1 : a.nFileSizeLow > b.nFileSizeLow ? 1 : 0;
  }
}

}  // namespace

CFileList::~CFileList() { Clear(); }

void CFileList::Clear() {
  entries_.reset();
  count_ = 0;
}

// Works in two passes over the same pattern: the first only counts, so that the array can be
// allocated once, and the second stores. The previous contents are dropped first, so a return of 0
// or -1 leaves an empty list.
int CFileList::Fill(LPCTSTR pattern, Take take) {
  Clear();
  TCHAR search[MAX_PATH];
  if (IsDirectoryPath(pattern)) {
    JoinPath(pattern, TEXT("*.*"), search);
  } else {
    CopyStringBounded(search, MAX_PATH, pattern);
  }
  GetFullPath(search, folder_, MAX_PATH);
  *GetFileNamePart(folder_) = 0;
  // The folder is kept without its last '\' (GetPath adds one back).
  const size_t length = _tcslen(folder_);
  if (length > 0 && folder_[length - 1] == TEXT('\\')) folder_[length - 1] = 0;

  const int wanted = ListEntries(search, take, nullptr, INT32_MAX);
  if (wanted == 0) return 0;
  entries_.reset(static_cast<WIN32_FIND_DATA*>(std::calloc(static_cast<size_t>(wanted), sizeof(WIN32_FIND_DATA))));
  if (!entries_) {
    ShowInternalError(TEXT("could not allocate WIN32_FIND_DATA array"));
    return -1;
  }
  // Entries that appeared since the first pass are left out; entries that
  // vanished leave the count smaller.
  count_ = ListEntries(search, take, entries_.get(), wanted);
  // Every entry may have vanished between the passes; the array is then released, as for a pattern
  // that matched nothing.
  if (count_ == 0) Clear();
  return count_;
}

const WIN32_FIND_DATA* CFileList::GetEntry(int index) const {
  // This range check serves GetName and GetPath too. On an empty list count_ is 0, so entries_ is
  // not touched.
  return index >= 0 && index < count_ ? &entries_[index] : nullptr;
}

LPCTSTR CFileList::GetName(int index) const {
  const WIN32_FIND_DATA* entry = GetEntry(index);
  return entry && entry->cFileName[0] ? entry->cFileName : nullptr;
}

LPCTSTR CFileList::GetPath(int index) {
  LPCTSTR name = GetName(index);
  if (!name) return nullptr;
  // wnsprintf returns a negative value when the text does not fit, so a cut path, which could name
  // another file, is not handed out.
  if (wnsprintf(pathResult_, MAX_PATH, TEXT("%s\\%s"), folder_, name) < 0) return nullptr;
  return pathResult_;
}

DWORD CFileList::GetTotalSize() const {
  DWORD total = 0;
  // The DWORD sum wraps: two files of 3 GiB each give 2 GiB.
  for (int i = 0; i < count_; ++i) total += entries_[i].nFileSizeLow;
  return total;
}

void CFileList::Sort(SortKind kind, Order order) {
  // Kinds outside the enum are stopped here, because Compare would treat them as a sort by size.
  if (count_ == 0 || kind < kByName || kind > kBySize) return;
  const bool ascending = order == Order::Ascending;
  std::sort(entries_.get(), entries_.get() + count_,
            [kind, ascending](const WIN32_FIND_DATA& a, const WIN32_FIND_DATA& b) {
              // Descending order swaps the operands instead of negating the result. Equal entries
              // thus compare false both ways, which std::sort requires.
              return ascending ? Compare(a, b, kind) < 0 : Compare(b, a, kind) < 0;
            });
}

int CFileList::Remove(LPCTSTR path) {
  LPCTSTR name = GetFileNamePart(path);
  for (int i = 0; i < count_; ++i) {
    if (_tcsicmp(entries_[i].cFileName, name) != 0) continue;
    // With 5 entries and a match at index 1, the 3 records behind it move down one place and the
    // freed slot 4 is zeroed.
    std::memmove(&entries_[i], &entries_[i + 1], static_cast<size_t>(count_ - i - 1) * sizeof(WIN32_FIND_DATA));
    std::memset(&entries_[count_ - 1], 0, sizeof(WIN32_FIND_DATA));
    --count_;
    break;
  }
  return count_;
}

// `source` points into pathResult_, so GetPath must not be called for another entry before the
// copy is done. False covers both a target skipped because of `mode` and a failed copy.
bool CFileList::CopyEntry(int index, LPCTSTR folder, CopyMode mode) {
  LPCTSTR source = GetPath(index);
  if (!source) return false;
  TCHAR target[MAX_PATH];
  JoinPath(folder, GetName(index), target);
  if (!target[0]) return false;
  if (mode == CopyMode::IfAbsent && FileExists(target, false)) return false;
  if (mode == CopyMode::IfDifferent && FileExists(target, false) && IsSameFile(source, target, false)) return false;
  if (!CopyFileReplacing(source, target)) return false;
  // The copy is in place; attributes that cannot be cleared stay as copied.
  (void)SetFileAttributes(target, FILE_ATTRIBUTE_NORMAL);
  return true;
}

int CFileList::CopyTo(LPCTSTR folder, CopyMode mode) {
  int copied = 0;
  for (int i = 0; i < count_; ++i) {
    if (CopyEntry(i, folder, mode)) ++copied;
  }
  return copied;
}

// Entries stay in place during the loop so that the indexes hold. The list is emptied even when
// some deletions fail, so only the returned number, compared with an earlier GetCount, shows that
// files remain.
int CFileList::DeleteAll(bool clearAttributes) {
  int deleted = 0;
  for (int i = 0; i < count_; ++i) {
    LPCTSTR path = GetPath(i);
    if (path && (clearAttributes ? ForceDeleteFile(path, true) : DeleteFile(path) != FALSE)) ++deleted;
  }
  Clear();
  return deleted;
}

// A full success returns twice the number of entries. With 3 files, one failed copy and one failed
// deletion, the result is 2 + 1 = 3.
int CFileList::MoveTo(LPCTSTR folder) {
  int done = 0;
  for (int i = 0; i < count_; ++i) {
    if (!CopyEntry(i, folder, CopyMode::Always)) continue;
    ++done;
    if (ForceDeleteFile(GetPath(i), true)) ++done;
  }
  Clear();
  return done;
}

// The nothrow allocation gives null instead of throwing, which lets the failure be reported. If
// Fill fails, the list is empty and the total is 0.
DWORD GetFilesTotalSize(LPCTSTR pattern) {
  const std::unique_ptr<CFileList> list(new (std::nothrow) CFileList);
  if (!list) {
    ShowInternalError(TEXT("could not create CFileList"));
    return 0;
  }
  // A pattern that lists nothing totals 0; Fill reports a failed allocation.
  (void)list->Fill(pattern, CFileList::Take::Files);
  return list->GetTotalSize();
}

int KeepNewestFiles(LPCTSTR pattern, int keep) {
  const std::unique_ptr<CFileList> list(new (std::nothrow) CFileList);
  if (!list) {
    ShowInternalError(TEXT("could not create CFileList"));
    return -1;
  }
  int deleted = 0;
  const int count = list->Fill(pattern, CFileList::Take::Files);
  // A negative `keep` counts as 0 and deletes every listed file. The clamp also ensures that
  // Fill's -1 is not greater than `keep`, so a failed listing deletes nothing.
  if (keep < 0) keep = 0;
  if (count > keep) {
    list->Sort(CFileList::kByTime, CFileList::Order::Ascending);
    // Ascending time puts the oldest first: with 5 files and `keep` 2, indexes 0 to 2 are deleted.
    // The bound is fixed beforehand, so a failed deletion does not extend the loop to a newer
    // file.
    for (int i = 0; i < count - keep; ++i) {
      LPCTSTR path = list->GetPath(i);
      if (path && ForceDeleteFile(path, true)) ++deleted;
    }
  }
  return deleted;
}
