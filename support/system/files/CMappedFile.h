// CMappedFile: a whole existing file mapped into memory, read-only or
// read-write.
//
// The view and the handles belong to the object and are released by Close
// and the destructor; the address Open returns is valid until then. A
// writable mapping opens the file without sharing; a read-only one lets
// others read and write it meanwhile. Sizes are 32-bit: a file of 4 GiB or
// more is mapped only as far as its size's low 32 bits reach. Failures are
// not reported (callers decide). One thread at a time.
#pragma once

#include "platform/base/types.h"
#include "support/system/OwnedHandles.h"

class CMappedFile {
 public:
  CMappedFile() = default;
  ~CMappedFile();
  CMappedFile(const CMappedFile&) = delete;
  CMappedFile& operator=(const CMappedFile&) = delete;

  // Closes what is open, then maps the whole of the existing file at
  // `path`. Returns the view's address, or null (the object empty) when the
  // file is missing, cannot be opened or mapped, or is empty.
  [[nodiscard]] void* Open(LPCTSTR path, bool writable);
  // The file's size at opening, 0 when nothing is mapped.
  DWORD GetSize() const { return size_; }
  // Unmaps the view, closes the mapping and the file; the object is empty.
  void Close();

 private:
  OwnedFileHandle file_;
  OwnedHandle mapping_;
  void* view_ = nullptr;
  DWORD size_ = 0;
};
