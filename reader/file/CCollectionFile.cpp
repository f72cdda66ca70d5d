// CCollectionFile: a collection held open, and its members opened.
#include "reader/file/CCollectionFile.h"

#include "platform/kernel/handles.h"
#include "reader/file/CVqFile.h"
#include "reader/spool/CollectionEntries.h"
#include "support/base/text/BoundedText.h"
#include "support/system/files/FileOperations.h"

CCollectionFile::CCollectionFile() { path_[0] = 0; }

CCollectionFile::~CCollectionFile() = default;

int CCollectionFile::Attach(CVqFile* file) {
  if (file == nullptr || file->GetFileHandle() == INVALID_HANDLE_VALUE) return 0;
  file_.reset();
  CopyStringBounded(path_, MAX_PATH, file->GetFileName());
  file_.reset(file->DetachFileHandle());
  count_ = CountCollectionEntries(file_.get());
  object_ = file;
  return 1;
}

int CCollectionFile::OpenEntry(DWORD index, int readWrite, int deleteOnClose) {
  if (object_ == nullptr || !file_) return 0;
  char member[MAX_PATH];
  if (!ExtractCollectionEntry(file_.get(), index, member, nullptr)) {
    // Reported as opening a collection at its first member reports it.
    object_->ReportError(CVqFile::kErrorFormat, path_, "could not extract file");
    return 0;
  }
  const int opened = object_->Open(member, readWrite, deleteOnClose, nullptr);
  // With delete-on-close the failed open has deleted it already. A member
  // that stays is a temporary file like any other; the open's failure counts.
  if (!opened && !deleteOnClose) (void)ForceDeleteFile(member, true);
  return opened;
}
