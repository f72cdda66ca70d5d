/*
 * Decides by its location and name whether a path counts as a spool file. IsNormalJobFilePath
 * demands the normal form and leaves the rest to IsJobFilePath, which expands the path once and
 * tests that full form against the jobs folder, then the temporary folder.
 */
#include "support/system/files/JobFilePaths.h"

#include "platform/base/codepage.h"
#include "platform/base/tstring.h"
#include "platform/kernel/paths.h"
#include "support/base/ProductInfo.h"
#include "support/base/text/PathText.h"
#include "support/base/text/TextUtilities.h"
#include "support/system/files/FileQueries.h"
#include "support/system/files/UserFolders.h"

namespace {

constexpr int kTempNamePrefixLength = 3;  // what GetTempFileName keeps of a prefix
constexpr TCHAR kTempNameExtension[] = TEXT(".tmp");
constexpr int kTempNameExtensionLength = 4;

// Whether `folder` (a folder path) is, in full form, the folder `fullPath`
// lies right in.
bool IsFolderOf(LPCTSTR folder, LPCTSTR fullPath) {
  TCHAR fullFolder[MAX_PATH];
  if (folder[0] == TEXT('\0') || GetFullPath(folder, fullFolder, MAX_PATH) == 0) return false;
  int length = lstrlen(fullFolder);
  // Without the '\' the length has one meaning for every folder: "C:\Jobs\" gives 7, and the name
  // in "C:\Jobs\a" starts at 8, which is length + 1.
  if (length > 0 && fullFolder[length - 1] == TEXT('\\')) fullFolder[--length] = TEXT('\0');
  const LPCTSTR name = GetFileNamePart(fullPath);
  // The path is the folder, '\', and a name without any further '\'.
  return name - fullPath == length + 1 && name[0] != TEXT('\0') && EqualNoCase(fullPath, fullFolder, length);
}

}  // namespace

bool IsProductTempFileName(LPCTSTR name) {
  if (!name || _tcschr(name, TEXT('\\'))) return false;
  const int length = lstrlen(name);
  // The length test keeps prefix and extension from overlapping and leaves a character between
  // them: "~VQ.tmp" (7) is refused, "~VQ1.tmp" (8) passes.
  return length > kTempNamePrefixLength + kTempNameExtensionLength &&
         EqualNoCase(name, kTempFilePrefix, kTempNamePrefixLength) &&
         lstrcmpi(name + length - kTempNameExtensionLength, kTempNameExtension) == 0;
}

bool IsJobFilePath(LPCTSTR path) {
  if (path == nullptr || path[0] == TEXT('\0')) return false;
  TCHAR full[MAX_PATH];
  if (GetFullPath(path, full, MAX_PATH) == 0 || IsSymbolicLink(full)) return false;
  TCHAR folder[MAX_PATH];
  if (GetJobsDir(folder) != 0 && IsFolderOf(folder, full)) return true;
  return GetTempPath(MAX_PATH, folder) != 0 && IsFolderOf(folder, full) && IsProductTempFileName(GetFileNamePart(full));
}

bool IsNormalJobFilePath(LPCTSTR path) {
  TCHAR full[MAX_PATH] = {};
  if (!path) return false;
  // For a buffer too small GetFullPathName returns the size it needs, hence the upper bound.
  const DWORD length = GetFullPathName(path, MAX_PATH, full, nullptr);
  return length != 0 && length < MAX_PATH && lstrcmp(full, path) == 0 && IsJobFilePath(path);
}
