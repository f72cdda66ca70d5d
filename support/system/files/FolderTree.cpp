// Copying and removing folder trees.
#include "support/system/files/FolderTree.h"

#include "platform/base/error.h"
#include "platform/base/tstring.h"
#include "platform/kernel/files.h"
#include "resources/vqxr132_ids.h"
#include "support/base/text/BoundedText.h"
#include "support/base/text/PathText.h"
#include "support/system/ErrorReporter.h"
#include "support/system/files/FileOperations.h"
#include "support/system/files/FileQueries.h"

namespace {

bool IsDotEntry(LPCTSTR name) { return _tcscmp(name, TEXT(".")) == 0 || _tcscmp(name, TEXT("..")) == 0; }

bool IsFolderEntry(const WIN32_FIND_DATA& entry) {
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !IsDotEntry(entry.cFileName);
}

// Calls `visit` for every entry of the pattern until it returns false.
// Returns 1 when the listing ended normally, 0 when `visit` stopped it, -1
// when nothing could be listed and -2 on a listing error (last error set).
template <class Visit>
int ForEachEntry(LPCTSTR pattern, Visit visit) {
  WIN32_FIND_DATA entry;
  HANDLE find = FindFirstFile(pattern, &entry);
  if (find == INVALID_HANDLE_VALUE) return -1;
  int result = 1;
  do {
    if (!visit(entry)) {
      result = 0;
      break;
    }
  } while (FindNextFile(find, &entry));
  if (result == 1 && GetLastError() != ERROR_NO_MORE_FILES) result = -2;
  const DWORD error = GetLastError();
  FindClose(find);
  SetLastError(error);
  return result;
}

int CopyFiles(LPCTSTR pattern, LPCTSTR sourceFolder, LPCTSTR destination) {
  int copied = 0;
  const int listed = ForEachEntry(pattern, [&](const WIN32_FIND_DATA& entry) {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return true;
    TCHAR from[MAX_PATH];
    TCHAR to[MAX_PATH];
    JoinPath(sourceFolder, entry.cFileName, from);
    JoinPath(destination, entry.cFileName, to);
    if (!from[0] || !to[0] || !CopyFile(from, to, FALSE)) {
      ShowMessageById(kStrFileCopyFailed, {entry.cFileName, to[0] ? to : destination});
      return false;
    }
    ++copied;
    return true;
  });
  if (listed == -2) ShowApiError(TEXT("FindNextFile"));
  return listed == 1 ? copied : -1;
}

int CopySubfolders(LPCTSTR pattern, LPCTSTR sourceFolder, LPCTSTR destination) {
  int copied = 0;
  const int listed = ForEachEntry(pattern, [&](const WIN32_FIND_DATA& entry) {
    if (!IsFolderEntry(entry)) return true;
    TCHAR from[MAX_PATH];
    TCHAR to[MAX_PATH];
    JoinPath(sourceFolder, entry.cFileName, from);
    JoinPath(destination, entry.cFileName, to);
    if (!from[0] || !to[0]) return false;
    // A folder that cannot be made (a file of its name is in the way) would
    // otherwise pass for copied when it holds no files.
    if (!CreateOneFolder(to)) return false;
    const int count = CopyTree(from, to, true);
    if (count < 0) return false;
    copied += count;
    return true;
  });
  if (listed == -2) ShowApiError(TEXT("FindNextFile"));
  return listed == 1 ? copied : -1;
}

// Deletes the files of the folder. False when the removal must stop: a
// listing error, or a file that stays while not quiet (reported).
bool DeleteFiles(LPCTSTR folder, LPCTSTR pattern, bool quiet, int* failures) {
  const int listed = ForEachEntry(pattern, [&](const WIN32_FIND_DATA& entry) {
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return true;
    TCHAR path[MAX_PATH];
    JoinPath(folder, entry.cFileName, path);
    bool deleted = path[0] && ForceDeleteFile(path, true);
    if (!deleted && entry.cAlternateFileName[0]) {
      JoinPath(folder, entry.cAlternateFileName, path);
      deleted = path[0] && ForceDeleteFile(path, true);
    }
    if (deleted) return true;
    if (quiet) {
      ++*failures;
      return true;
    }
    JoinPath(folder, entry.cFileName, path);
    ShowMessageById(kStrFileDeleteFailed, {path, GetLastErrorText()});
    return false;
  });
  if (listed == -2 && !quiet) ShowApiError(TEXT("FindNextFile"));
  return listed == 1;
}

bool RemoveSubfolders(LPCTSTR folder, LPCTSTR pattern, bool quiet) {
  const int listed = ForEachEntry(pattern, [&](const WIN32_FIND_DATA& entry) {
    if (!IsFolderEntry(entry)) return true;
    TCHAR path[MAX_PATH];
    JoinPath(folder, entry.cFileName, path);
    return path[0] && RemoveDirectoryTree(path, quiet);
  });
  if (listed == -2 && !quiet) ShowApiError(TEXT("FindNextFile"));
  return listed == 1;
}

}  // namespace

int CopyTree(LPCTSTR source, LPCTSTR destination, bool recurse) {
  TCHAR pattern[MAX_PATH];
  if (IsDirectoryPath(source)) {
    JoinPath(source, TEXT("*.*"), pattern);
  } else {
    CopyStringBounded(pattern, MAX_PATH, source);
  }
  TCHAR sourceFolder[MAX_PATH];
  GetFullPath(pattern, sourceFolder, MAX_PATH);
  *GetFileNamePart(sourceFolder) = 0;
  if (!pattern[0] || !sourceFolder[0]) return -1;
  const int files = CopyFiles(pattern, sourceFolder, destination);
  if (files < 0 || !recurse) return files;
  const int nested = CopySubfolders(pattern, sourceFolder, destination);
  return nested < 0 ? -1 : files + nested;
}

bool RemoveDirectoryTree(LPCTSTR folder, bool quiet) {
  TCHAR top[MAX_PATH];
  CopyStringBounded(top, MAX_PATH, folder);
  // "C:\x\" names the folder C:\x; the link test needs it without the '\'.
  const size_t length = _tcslen(top);
  if (length > 1 && EndsWithBackslash(top)) top[length - 1] = 0;
  if (IsSymbolicLink(top)) return ForceDeleteFile(top, quiet);
  TCHAR pattern[MAX_PATH];
  JoinPath(top, TEXT("*.*"), pattern);
  if (!pattern[0]) return false;
  int failures = 0;
  if (!DeleteFiles(top, pattern, quiet, &failures)) return false;
  if (!RemoveSubfolders(top, pattern, quiet)) return false;
  if (failures > 0) return false;
  if (RemoveDirectory(top)) return true;
  if (!quiet) ShowMessageById(kStrFileDeleteFailed, {top, GetLastErrorText()});
  return false;
}
