// Installing the embedded fonts of a spool file as temporary font resources.
#include "reader/player/CEmbeddedFonts.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "formats/ttf/TtfRawData.h"
#include "platform/base/error.h"
#include "platform/gdi/font_resources.h"
#include "platform/kernel/files.h"
#include "platform/kernel/paths.h"
#include "reader/spool/TempFontList.h"
#include "resources/vqxr132_ids.h"
#include "support/base/text/BoundedText.h"
#include "support/base/text/PathText.h"
#include "support/system/ErrorReporter.h"
#include "support/system/OwnedHandles.h"
#include "support/system/files/FileOperations.h"
#include "support/system/files/ShellFolders.h"
#include "support/system/files/TempFontList.h"
#include "support/system/files/TemporaryFonts.h"

namespace {

constexpr int kFaceSize = 32;
constexpr int kLastPlace = 2;

// Writes the whole font; false after reporting.
bool WriteFontFile(LPCSTR path, const BYTE* data, DWORD size) {
  const OwnedFileHandle file(
      CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file) {
    ShowMessageById(kStrFileCreateFailed, {path, GetLastErrorText()});
    return false;
  }
  DWORD written = 0;
  const bool ok = WriteFile(file.get(), data, size, &written, nullptr) && written == size;
  if (!ok) ShowMessageById(kStrFileWriteFailed, {path, GetLastErrorText()});
  return ok;
}

}  // namespace

struct CEmbeddedFonts::Attempt {
  DWORD id = 0;
  char ownName[kFaceSize] = {};
  char uniqueName[kFaceSize] = {};
  char resourcePath[MAX_PATH] = {};
  char trueTypePath[MAX_PATH] = {};
  bool renamed = false;
};

CEmbeddedFonts::~CEmbeddedFonts() { RemoveAll(); }

bool CEmbeddedFonts::IsListed(DWORD id) const {
  TempFontListWalker walker(list_);
  TempFontEntry entry;
  while (walker.Next(&entry)) {
    if (entry.id == id) return true;
  }
  return false;
}

int CEmbeddedFonts::Lookup(DWORD id, LPCSTR name, int which, LPSTR out, int outSize) const {
  return ::LookupTempFont(list_, id, name, which, out, outSize);
}

DWORD CEmbeddedFonts::Count() const {
  TempFontListWalker walker(list_);
  TempFontEntry entry;
  while (walker.Next(&entry)) {
  }
  return walker.Read();
}

HGLOBAL CEmbeddedFonts::Detach() {
  HGLOBAL list = list_;
  list_ = nullptr;
  return list;
}

void CEmbeddedFonts::RemoveAll() {
  playedRecords_.clear();
  if (list_ == nullptr) return;
  HGLOBAL list = list_;
  list_ = nullptr;
  RemoveTemporaryFonts(list);
}

void CEmbeddedFonts::MarkRecord(DWORD offset) {
  if (!IsMarked(offset)) playedRecords_.push_back(offset);
}

bool CEmbeddedFonts::IsMarked(DWORD offset) const {
  return std::find(playedRecords_.begin(), playedRecords_.end(), offset) != playedRecords_.end();
}

int CEmbeddedFonts::Install(DWORD id, DWORD size, const BYTE* data, int place) {
  if (IsListed(id)) return 1;
  // The family is renamed in a copy: the record's bytes stay as the file has them.
  std::unique_ptr<BYTE[]> copy(new (std::nothrow) BYTE[size ? size : 1]);
  if (!copy) {
    ShowInternalError("CVqFile::InstallEmbeddedFont could not allocate the font");
    return 0;
  }
  if (size) std::memcpy(copy.get(), data, size);
  Attempt attempt;
  attempt.id = id;
  for (; place <= kLastPlace; ++place) {
    bool retry = false;
    const bool installed = TryPlace(place, copy.get(), size, &attempt, &retry);
    if (installed) return 1;
    // Whatever this attempt left goes; a step that made nothing has
    // nothing to undo, so its failure here says nothing.
    if (attempt.resourcePath[0]) {
      (void)RemoveFontResourceA(attempt.resourcePath);
      (void)DeleteFileA(attempt.resourcePath);
    }
    if (attempt.trueTypePath[0]) (void)DeleteFileA(attempt.trueTypePath);
    if (!retry) break;
  }
  return 0;
}

// One place: the two temporary files, the renamed font, its resource, the
// registration and the list entry. False when the font is not installed;
// *retry when the next place may succeed.
bool CEmbeddedFonts::TryPlace(int place, BYTE* data, DWORD size, Attempt* attempt, bool* retry) {
  attempt->resourcePath[0] = attempt->trueTypePath[0] = 0;
  char folder[MAX_PATH] = {};
  if (place == 0) {
    const DWORD length = GetTempPathA(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH) folder[0] = 0;
  } else if (place == 1) {
    (void)GetUserShellFolder("Fonts", folder);  // none: the temporary folder
  }
  if (!CreateTempFileIn(folder[0] ? folder : nullptr, attempt->resourcePath) ||
      !CreateTempFileIn(folder[0] ? folder : nullptr, attempt->trueTypePath)) {
    ShowMessageById(kStrFileCreateFailed, {folder[0] ? folder : "%TEMP%", GetLastErrorText()});
    return false;
  }
  char title[MAX_PATH];
  GetFileTitlePart(attempt->trueTypePath, title);
  CopyStringBounded(attempt->uniqueName, kFaceSize, title);
  char oldName[kFaceSize] = {};
  if (RenameFontInData(data, size, oldName, kFaceSize, attempt->uniqueName, kFaceSize) <= 0) {
    // A font that keeps its own family (a collection, no name table) would
    // stand in for the real font of that name in everything this process
    // draws, though it may hold a few glyphs only: it is not installed.
    ShowInternalError("CVqFile::InstallEmbeddedFont could not give the embedded font a name of its own");
    return false;
  }
  // The font's own name is what the first renaming found; a later place
  // renames a font that already carries the earlier unique name.
  if (!attempt->renamed) std::memcpy(attempt->ownName, oldName, kFaceSize);
  attempt->renamed = true;
  if (!WriteFontFile(attempt->trueTypePath, data, size)) return false;
  // The resource is written anew in the temporary file's place; a file
  // that stayed makes the next call fail, which reports it.
  (void)DeleteFileA(attempt->resourcePath);
  if (!CreateScalableFontResourceA(1, attempt->resourcePath, attempt->trueTypePath, nullptr)) {
    ShowApiError("CreateScalableFontResource");
    return false;
  }
  if (!AddFontResourceA(attempt->resourcePath)) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND && place < kLastPlace) {
      *retry = true;
    } else {
      ShowApiError("AddFontResource");
    }
    return false;
  }
  const TempFontEntry entry{attempt->id, attempt->ownName, attempt->uniqueName, attempt->resourcePath,
                            attempt->trueTypePath};
  if (!AppendTempFont(&list_, entry)) {
    ShowInternalError("CVqFile::InstallEmbeddedFont could not grow the temporary font list");
    return false;
  }
  return true;
}
