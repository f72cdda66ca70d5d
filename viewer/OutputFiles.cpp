#include "viewer/OutputFiles.h"

#include <cstring>

#include "platform/kernel/paths.h"
#include "resources/vqxr132_ids.h"
#include "support/files/FileOperations.h"
#include "support/files/FileQueries.h"
#include "support/files/PathText.h"
#include "support/files/UserFolders.h"
#include "support/text/NameMatching.h"
#include "support/text/TextUtilities.h"

namespace {

constexpr char kPdfExtension[] = ".pdf";

// `folder`'s full form ending in '\' into `out`; false when there is none.
bool FullFolder(LPCSTR folder, LPSTR out) {
  if (folder[0] == '\0' || GetFullPath(folder, out, MAX_PATH) == 0) return false;
  const size_t length = std::strlen(out);
  if (out[length - 1] == '\\') return true;
  if (length + 1 >= MAX_PATH) return false;
  out[length] = '\\';
  out[length + 1] = '\0';
  return true;
}

// Whether the full path lies below the folder (the folder itself is not a
// file in it).
bool IsInsideFolder(LPCSTR fullPath, LPCSTR folder) {
  char fullFolder[MAX_PATH];
  if (!FullFolder(folder, fullFolder)) return false;
  const size_t length = std::strlen(fullFolder);
  return std::strlen(fullPath) > length && EqualNoCase(fullPath, fullFolder, static_cast<int>(length));
}

}  // namespace

BOOL GetDefaultPdfPath(LPCSTR docName, LPSTR out) {
  out[0] = '\0';
  char folder[MAX_PATH];
  if (GetAutoSaveDir(folder) == 0 && GetTempPathA(MAX_PATH, folder) == 0) return FALSE;

  // The name is cut to the room the folder, a '\\' and ".pdf" leave: a
  // name too long for it becomes the default name, as an unusable one does.
  const int room = MAX_PATH - static_cast<int>(std::strlen(folder)) - static_cast<int>(sizeof kPdfExtension);
  char name[MAX_PATH];
  if (room <= 1) return FALSE;
  (void)TitleToFileName(docName ? docName : "", name, room);
  if (name[0] == '\0') return FALSE;
  std::strcat(name, kPdfExtension);
  JoinPath(folder, name, out);
  if (out[0] == '\0') return FALSE;
  if (!MakeUniqueFileName(out, MAX_PATH)) {
    out[0] = '\0';
    return FALSE;
  }
  return TRUE;
}

BOOL ResolveOutputFile(LPCSTR configured, LPCSTR docName, LPSTR out) {
  if (configured != nullptr && configured[0] != '\0' && std::strlen(configured) < MAX_PATH &&
      IsFileWritable(configured)) {
    std::strcpy(out, configured);
    return TRUE;
  }
  return GetDefaultPdfPath(docName, out);
}

bool IsJobFilePath(LPCSTR path) {
  if (path == nullptr || path[0] == '\0') return false;
  char full[MAX_PATH];
  if (GetFullPath(path, full, MAX_PATH) == 0 || IsSymbolicLink(full)) return false;
  char folder[MAX_PATH];
  if (GetJobsDir(folder) != 0 && IsInsideFolder(full, folder)) return true;
  return GetTempPathA(MAX_PATH, folder) != 0 && IsInsideFolder(full, folder);
}
