#include "viewer/OutputFiles.h"

#include <cstring>

#include "platform/kernel/paths.h"
#include "resources/vqxr132_ids.h"
#include "support/base/text/NameMatching.h"
#include "support/base/text/PathText.h"
#include "support/base/text/TextUtilities.h"
#include "support/system/files/FileOperations.h"
#include "support/system/files/FileQueries.h"
#include "support/system/files/UserFolders.h"

namespace {

constexpr char kPdfExtension[] = ".pdf";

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
