// Removing the temporary fonts that a spool file installed.
#include "support/files/TemporaryFonts.h"

#include <cstring>

#include "platform/base/codepage.h"
#include "platform/base/memory.h"
#include "platform/base/tstring.h"
#include "platform/gdi/font_resources.h"
#include "platform/kernel/files.h"
#include "platform/kernel/paths.h"
#include "support/files/FileOperations.h"
#include "support/files/PathText.h"
#include "support/files/ShellFolders.h"
#include "support/files/TempFontList.h"
#include "support/text/BoundedText.h"

namespace {

// The files a reader makes for an embedded font: "~VQ...tmp" files of the
// temporary folder or of the user's Fonts folder.
constexpr char kTempFilePrefix[] = "~VQ";
constexpr char kTempFileExtension[] = ".tmp";

// Both paths are compared in full form without regard to case, so a relative or differently cased
// spelling still matches; a path that has no full form matches nothing.
bool SameFolder(LPCTSTR a, LPCTSTR b) {
  TCHAR fullA[MAX_PATH], fullB[MAX_PATH];
  if (!GetFullPath(a, fullA, MAX_PATH) || !GetFullPath(b, fullB, MAX_PATH)) return false;
  for (LPTSTR full : {fullA, fullB}) {
    const size_t length = _tcslen(full);
    // A root such as "C:\" is 3 characters long and keeps its backslash, while "C:\Temp\" becomes
    // "C:\Temp".
    if (length > 3 && full[length - 1] == TEXT('\\')) full[length - 1] = 0;
  }
  return _tcsicmp(fullA, fullB) == 0;
}

// A path from a font list names a file a reader made: never a file
// elsewhere, whoever wrote the list.
bool IsReaderFontFile(LPCTSTR path) {
  LPCTSTR name = GetFileNamePart(path);
  const size_t length = _tcslen(name);
  const size_t prefix = sizeof kTempFilePrefix - 1, extension = sizeof kTempFileExtension - 1;
  TCHAR expectedPrefix[8], expectedExtension[8];
  // The bound is inclusive so that the terminator is copied too: 4 and 5 units, within the 8 of
  // each buffer.
  for (size_t i = 0; i <= prefix; ++i) expectedPrefix[i] = static_cast<TCHAR>(kTempFilePrefix[i]);
  for (size_t i = 0; i <= extension; ++i) expectedExtension[i] = static_cast<TCHAR>(kTempFileExtension[i]);
  // At least one character must stand between prefix and extension: "~VQ.tmp" (7) is refused,
  // "~VQ1.tmp" (8) goes on. The length test comes first because it also keeps name + length -
  // extension inside the name.
  if (length <= prefix + extension || _tcsnicmp(name, expectedPrefix, prefix) != 0 ||
      _tcsicmp(name + length - extension, expectedExtension) != 0) {
    return false;
  }
  TCHAR folder[MAX_PATH], temp[MAX_PATH], fonts[MAX_PATH];
  GetPathFolder(path, folder);
  if (!folder[0]) return false;
  // GetTempPath returns the size it needs when the buffer is too small, so a result of MAX_PATH or
  // more means that temp holds no usable path.
  const DWORD tempLength = GetTempPath(MAX_PATH, temp);
  if (tempLength > 0 && tempLength < MAX_PATH && SameFolder(folder, temp)) return true;
  return GetUserShellFolder(TEXT("Fonts"), fonts) > 0 && SameFolder(folder, fonts);
}

bool DeleteQuietly(LPCSTR path) {
  // Checked before the conversion, so that an overlong path fails instead of being shortened to
  // the name of another file.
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
    // The resource is released before its file is deleted, since a font file still loaded may
    // refuse deletion.
    removed = RemoveFontResourceA(resourceFile) != FALSE;
    // DeleteQuietly stands left of && so that it runs even when the step before it failed.
    removed = DeleteQuietly(resourceFile) && removed;
  }
  if (*trueTypeFile) removed = DeleteQuietly(trueTypeFile) && removed;
  return removed;
}

}  // namespace

int RemoveTemporaryFonts(HGLOBAL fontList) {
  if (!fontList) return 0;
  int removed = 0;
  {
    // The walker's scope closes before GlobalFree, so it is gone when the block it reads is
    // released.
    TempFontListWalker walker(fontList);
    TempFontEntry entry;
    while (walker.Next(&entry)) {
      if (RemoveEntry(entry.resourceFile, entry.trueTypeFile)) ++removed;
    }
  }
  GlobalFree(fontList);
  return removed;
}
