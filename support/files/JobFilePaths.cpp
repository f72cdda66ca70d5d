#include "support/files/JobFilePaths.h"

#include "platform/base/tstring.h"
#include "platform/kernel/paths.h"
#include "support/files/FileQueries.h"
#include "support/files/PathText.h"
#include "support/files/UserFolders.h"
#include "support/text/TextUtilities.h"

namespace {

// `folder`'s full form ending in '\' into `out`; false when there is none.
bool FullFolder(LPCTSTR folder, LPTSTR out) {
  if (folder[0] == TEXT('\0') || GetFullPath(folder, out, MAX_PATH) == 0) return false;
  const size_t length = _tcslen(out);
  if (out[length - 1] == TEXT('\\')) return true;
  if (length + 1 >= MAX_PATH) return false;
  out[length] = TEXT('\\');
  out[length + 1] = TEXT('\0');
  return true;
}

// Whether the full path lies below the folder (the folder itself is not a
// file in it).
bool IsInsideFolder(LPCTSTR fullPath, LPCTSTR folder) {
  TCHAR fullFolder[MAX_PATH];
  if (!FullFolder(folder, fullFolder)) return false;
  const size_t length = _tcslen(fullFolder);
  return _tcslen(fullPath) > length && EqualNoCase(fullPath, fullFolder, static_cast<int>(length));
}

}  // namespace

bool IsJobFilePath(LPCTSTR path) {
  if (path == nullptr || path[0] == TEXT('\0')) return false;
  TCHAR full[MAX_PATH];
  if (GetFullPath(path, full, MAX_PATH) == 0 || IsSymbolicLink(full)) return false;
  TCHAR folder[MAX_PATH];
  if (GetJobsDir(folder) != 0 && IsInsideFolder(full, folder)) return true;
  return GetTempPath(MAX_PATH, folder) != 0 && IsInsideFolder(full, folder);
}
