// Removing the temporary fonts that a spool file installed.
#include "support/system/files/TemporaryFonts.h"

#include <cstring>

#include "platform/base/codepage.h"
#include "platform/base/memory.h"
#include "platform/base/tstring.h"
#include "platform/gdi/font_resources.h"
#include "platform/kernel/files.h"
#include "platform/kernel/paths.h"
#include "support/base/text/BoundedText.h"
#include "support/base/text/PathText.h"
#include "support/system/OwnedHandles.h"
#include "support/system/files/FileOperations.h"
#include "support/system/files/JobFilePaths.h"
#include "support/system/files/ShellFolders.h"
#include "support/system/files/TempFontList.h"

namespace {

// Walks a font list and, for each entry, unregisters the font resource and deletes its files,
// counting the entries whose needed steps all succeeded. Before a delete the path passes two
// checks: its file name must be a product temp name, and its folder must equal the temp folder or
// the user's Fonts folder once both are full paths. The list's memory outlives the walk, because
// the entries' strings point into it.
bool SameFolder(LPCTSTR a, LPCTSTR b) {
  TCHAR fullA[MAX_PATH], fullB[MAX_PATH];
  if (!GetFullPath(a, fullA, MAX_PATH) || !GetFullPath(b, fullB, MAX_PATH)) return false;
  for (LPTSTR full : {fullA, fullB}) {
    const size_t length = _tcslen(full);
    // A root such as "C:\" is three characters long and keeps its backslash; "C:\Temp\" loses it
    // and so equals "C:\Temp".
    if (length > 3 && full[length - 1] == TEXT('\\')) full[length - 1] = 0;
  }
  return _tcsicmp(fullA, fullB) == 0;
}

// A path from a font list names a file a reader made: never a file
// elsewhere, whoever wrote the list.
bool IsReaderFontFile(LPCTSTR path) {
  if (!IsProductTempFileName(GetFileNamePart(path))) return false;
  TCHAR folder[MAX_PATH], temp[MAX_PATH], fonts[MAX_PATH];
  GetPathFolder(path, folder);
  if (!folder[0]) return false;
  const DWORD tempLength = GetTempPath(MAX_PATH, temp);
  // GetTempPath returns 0 on failure and the needed size when the buffer is too small, so only a
  // length in between means temp was filled.
  if (tempLength > 0 && tempLength < MAX_PATH && SameFolder(folder, temp)) return true;
  return GetUserShellFolder(TEXT("Fonts"), fonts) > 0 && SameFolder(folder, fonts);
}

bool DeleteQuietly(LPCSTR path) {
  if (std::strlen(path) >= MAX_PATH) return false;
#ifdef UNICODE
  WCHAR wide[MAX_PATH];
  ConvertAnsiToWide(wide, MAX_PATH, path, CP_ACP);
  return wide[0] && IsReaderFontFile(wide) && ForceDeleteFile(wide, true);
#else
  return IsReaderFontFile(path) && ForceDeleteFile(path, true);
#endif
}

bool RemoveEntry(LPCSTR resourceFile, LPCSTR trueTypeFile) {
  bool removed = true;
  if (*resourceFile) {
    removed = RemoveFontResourceA(resourceFile) != FALSE;
    // Unregistered first, since a font in use can hold its file open. The call stands left of &&
    // so that it runs even when removed is already false.
    removed = DeleteQuietly(resourceFile) && removed;
  }
  if (*trueTypeFile) removed = DeleteQuietly(trueTypeFile) && removed;
  return removed;
}

}  // namespace

int RemoveTemporaryFonts(HGLOBAL fontList) {
  if (!fontList) return 0;
  // Freed after the walker (declared after it) has unlocked it.
  const OwnedGlobal owned(fontList);
  int removed = 0;
  TempFontListWalker walker(fontList);
  TempFontEntry entry;
  while (walker.Next(&entry)) {
    if (RemoveEntry(entry.resourceFile, entry.trueTypeFile)) ++removed;
  }
  return removed;
}
