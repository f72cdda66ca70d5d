// CCollectionFile: a collection file ("QUIS", see CollectionEntries.h) held
// open after CVqFile::Open found one, and the opening of its members in the
// file object that found it.
//
// Owns the collection's handle (closed by the destructor); the file object
// stays the caller's. One thread at a time.
#pragma once

#include "platform/base/types.h"
#include "support/system/OwnedHandles.h"

class CVqFile;

class CCollectionFile {
 public:
  CCollectionFile();
  CCollectionFile(const CCollectionFile&) = delete;
  CCollectionFile& operator=(const CCollectionFile&) = delete;
  ~CCollectionFile();

  // Takes over the collection that `file` holds after an Open with a count
  // pointer: copies its path, takes its handle (the object is left closed,
  // and does not delete the collection), counts the members and keeps the
  // object. 0 when the object holds no file.
  [[nodiscard]] int Attach(CVqFile* file);
  // Extracts member `index` to a temporary file and opens it in the kept
  // object; the object's Open result, or 0 (a member that cannot be
  // extracted is reported through the object, code 6).
  [[nodiscard]] int OpenEntry(DWORD index, int readWrite, int deleteOnClose);

  DWORD GetCount() const { return count_; }
  LPCSTR GetPath() const { return path_; }

 private:
  OwnedFileHandle file_;
  char path_[MAX_PATH];
  DWORD count_ = 0;
  CVqFile* object_ = nullptr;
};
