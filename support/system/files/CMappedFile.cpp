// CMappedFile: a whole file mapped into memory.
#include "support/system/files/CMappedFile.h"

#include "platform/kernel/files.h"
#include "platform/kernel/mapping.h"

CMappedFile::~CMappedFile() { Close(); }

void* CMappedFile::Open(LPCTSTR path, bool writable) {
  Close();
  file_.reset(writable ? CreateFile(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                       : CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
  if (!file_) return nullptr;
  const DWORD size = GetFileSize(file_.get(), nullptr);
  if (size != INVALID_FILE_SIZE && size != 0) {
    // The size taken now is what the view covers, even if the file grows
    // meanwhile; a file that shrank meanwhile fails to map.
    mapping_.reset(CreateFileMapping(file_.get(), nullptr, writable ? PAGE_READWRITE : PAGE_READONLY, 0, 0, nullptr));
    if (mapping_) view_ = MapViewOfFile(mapping_.get(), writable ? FILE_MAP_ALL_ACCESS : FILE_MAP_READ, 0, 0, size);
  }
  if (!view_) {
    Close();
    return nullptr;
  }
  size_ = size;
  return view_;
}

void CMappedFile::Close() {
  if (view_) UnmapViewOfFile(view_);
  mapping_.reset();
  file_.reset();
  view_ = nullptr;
  size_ = 0;
}
