// CSpoolFileList: the viewer's job document, an ordered list of opened spool
// files (one per print job, or per member of a collection file) whose pages
// are numbered through as one document.
//
// Files are only appended (OpenFile) and all removed at once (RemoveAll);
// deleting pages and files goes through the reader's marks, so a file
// whose every page is deleted counts as a deleted file. Operations with an
// `all` flag count deleted files and pages too when it is set, and skip
// them when it is clear.
//
// Collection files ("QUIS", version 1 or 2): every member becomes a spool
// file of its own, extracted into a temporary file that the reader deletes
// when the file is closed. The list that follows each member's bytes is
// read as this viewer writes it: DWORD n and n raw page numbers to delete,
// or n = 0xFFFFFFFF for "every page of the member is deleted". A member of
// codec 1 (gzip) is stored with its whole gzip framing (the 10-byte header
// and the 8-byte trailer count in its stored length).
//
// Library use: the document holds one use of the reader library for its
// whole life, and each of its files one more. Failures are reported (the
// reader's own, message kStrNotAJobFile for a file that is no job or a
// damaged collection) and returned as 0. Threads: the window's thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/gdi/logfont.h"
#include "reader/vqxdes1a/VqReader.h"
#include "viewer/CPageRef.h"
#include "viewer/CSpoolFile.h"

class File;
class CProgressWnd;

// Unique face name -> the face's own name, of the fonts embedded in a job.
using CFaceNameMap = std::map<std::string, std::string>;

class CSpoolFileList {
 public:
  CSpoolFileList();
  // Removes every file (their embedded-font lists are freed with them),
  // then gives the library use back.
  ~CSpoolFileList();
  CSpoolFileList(const CSpoolFileList&) = delete;
  CSpoolFileList& operator=(const CSpoolFileList&) = delete;

  // Opens a spool file or every member of a collection and appends them:
  // 1, or 0 (reported). `magic` (may be null) receives the file's first
  // DWORD on success, 0 otherwise. With `deleteFile` a spool file is gone
  // afterwards (the reader's to delete when it is closed, or deleted here
  // when it failed); a collection or any other file stays, whatever the flag
  // says (only a driver's spool file is a sender's to have deleted). Members
  // appended before a later member failed stay in the document.
  [[nodiscard]] int OpenFile(LPCSTR path, int readWrite, int deleteFile, DWORD* magic);
  // Closes and removes every file, front first. With `fontLists`, it is
  // sized to the file count and each file's detached embedded-font list is
  // stored at the file's former position (the caller owns them then);
  // without, the lists are freed with their files.
  void RemoveAll(std::vector<HGLOBAL>* fontLists);

  int GetFileCount(int all) const;
  // The array position of the index-th file (deleted files not counted
  // unless `all`); -1 for a negative or too large index.
  int MapFileIndex(int index, int all) const;
  // The position of the last (not deleted, unless `all`) file; -1 if none.
  int GetLastFileIndex(int all) const;
  // The file at array position `position`, null outside the list.
  CSpoolFile* GetFile(int position) const;
  // The pages of the document's files.
  int GetPageCount(int all) const;
  // The file and raw page of document page `page` (0-based): 1, or 0 with
  // an empty reference when there is no such page.
  int LocatePage(int page, int all, CPageRef* ref) const;
  // Some file is deleted or has deleted pages.
  int HasDeletions() const;
  void UndeleteAll();
  // The reader's handle of the first file, 0 for an empty document.
  HVQFILE GetFirstHandle() const;
  // The fonts of the files (deleted files skipped unless `all`), their
  // heights in tenths of a point: with `fonts` null only the count; else
  // at most *count of them are filled. *count receives the number found.
  // 0 when a file fails (its fonts do not fit, or it has no resolution to
  // convert their heights with).
  int EnumFonts(int all, LOGFONTA* fonts, UINT* count) const;
  // Enters the embedded face-name pairs of every file that is not deleted
  // into `names`: 1, or 0 without the reader library.
  int CollectEmbeddedFaceNames(CFaceNameMap& names) const;

  // Set by the Preview page once it has rebuilt its page list.
  void SetShown(int shown) { shown_ = shown; }
  int IsShown() const { return shown_; }

 private:
  [[nodiscard]] int OpenSpoolFile(LPCSTR path, int readWrite, int deleteOnClose);
  [[nodiscard]] int ReadCollection(File& probe, int readWrite);
  [[nodiscard]] int ReadMember(File& probe, DWORD index, int readWrite, CProgressWnd* progress);
  [[nodiscard]] int ReadDeletedPages(File& probe, CSpoolFile& member);
  bool IsCounted(int position, int all) const;

  std::vector<std::unique_ptr<CSpoolFile>> files_;
  int shown_ = 0;
  bool holdsLibrary_ = false;
};
