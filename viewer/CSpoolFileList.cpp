// CSpoolFileList: the job document's files, its numberings and its fonts.
#include "viewer/CSpoolFileList.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/base/memory.h"
#include "support/system/ErrorReporter.h"
#include "support/system/OwnedHandles.h"
#include "viewer/ReaderTable.h"

CSpoolFileList::CSpoolFileList() : holdsLibrary_(AcquireReaderLibrary() > 0) {}

CSpoolFileList::~CSpoolFileList() {
  // The files are closed while the document still holds its own use of the library.
  RemoveAll(nullptr);
  if (holdsLibrary_) ReleaseReaderLibrary();
}

int CSpoolFileList::OpenSpoolFile(LPCSTR path, int readWrite, int deleteOnClose) {
  std::unique_ptr<CSpoolFile> file(new (std::nothrow) CSpoolFile);
  if (!file) {
    ShowInternalError(TEXT("could not create a CSpoolFile"));
    return 0;
  }
  // A file that did not open is never appended; the unique_ptr destroys it here.
  if (!file->Open(path, readWrite, deleteOnClose)) return 0;
  files_.push_back(std::move(file));
  return 1;
}

void CSpoolFileList::RemoveAll(std::vector<HGLOBAL>* fontLists) {
  // Overwrites whatever the vector held, so the caller must already have dealt with any handles in
  // it.
  if (fontLists) fontLists->assign(files_.size(), nullptr);
  for (size_t i = 0; i < files_.size(); ++i) {
    // Has to come before the reset: once the file is closed there is no handle left to detach the
    // list from.
    if (fontLists) (*fontLists)[i] = files_[i]->DetachEmbeddedFonts();
    files_[i].reset();  // closes the file
  }
  files_.clear();
}

// Does not check `position`; callers pass only positions inside the list.
bool CSpoolFileList::IsCounted(int position, int all) const {
  return all || !files_[static_cast<size_t>(position)]->IsFileDeleted();
}

int CSpoolFileList::GetFileCount(int all) const {
  int count = 0;
  for (int i = 0; i < static_cast<int>(files_.size()); ++i) count += IsCounted(i, all) ? 1 : 0;
  return count;
}

int CSpoolFileList::MapFileIndex(int index, int all) const {
  if (index < 0) return -1;
  for (int i = 0; i < static_cast<int>(files_.size()); ++i) {
    // The index is counted down only at files that count, because && skips the decrement for the
    // others. With file 0 deleted and `all` clear, index 1 passes file 1 and stops at position 2.
    if (IsCounted(i, all) && index-- == 0) return i;
  }
  return -1;
}

int CSpoolFileList::GetLastFileIndex(int all) const {
  for (int i = static_cast<int>(files_.size()) - 1; i >= 0; --i) {
    if (IsCounted(i, all)) return i;
  }
  return -1;
}

// The list keeps ownership; the pointer is good only until RemoveAll.
CSpoolFile* CSpoolFileList::GetFile(int position) const {
  if (position < 0 || position >= static_cast<int>(files_.size())) return nullptr;
  return files_[static_cast<size_t>(position)].get();
}

int CSpoolFileList::GetPageCount(int all) const {
  int count = 0;
  for (int i = 0; i < static_cast<int>(files_.size()); ++i) {
    if (IsCounted(i, all)) count += files_[static_cast<size_t>(i)]->GetNumPages(all);
  }
  return count;
}

// `first` is the document number of the current file's first page. With files of 3 and 5 pages,
// page 4 is not below 3, so `first` becomes 3 and page 4 - 3 = 1 of the second file is taken. A
// file that has no pages to count can never match and is passed over.
int CSpoolFileList::LocatePage(int page, int all, CPageRef* ref) const {
  *ref = CPageRef();
  if (page < 0) return 0;
  int first = 0;
  for (const auto& file : files_) {
    const int pages = file->GetNumPages(all);
    if (page < first + pages) {
      ref->file = file.get();
      ref->page = file->VisibleToRaw(page - first, all);
      return 1;
    }
    first += pages;
  }
  return 0;
}

int CSpoolFileList::HasDeletions() const {
  for (const auto& file : files_) {
    if (file->IsFileDeleted() || file->GetDeletedPageCount() > 0) return 1;
  }
  return 0;
}

void CSpoolFileList::UndeleteAll() {
  // Results are ignored so that one file's failure does not keep the others from being restored.
  for (const auto& file : files_) (void)file->UndeleteAllPages();
}

HVQFILE CSpoolFileList::GetFirstHandle() const { return files_.empty() ? nullptr : files_.front()->GetHandle(); }

namespace {

// Device units at `resolution` dots per inch into tenths of a point,
// rounded up.
LONG HeightInTenthsOfPoint(LONG height, WORD resolution) {
  // A LOGFONT height may be negative, so only its size is used, and 64 bits keep the product from
  // overflowing. At 300 dots per inch a height of -51 gives (36720 + 299) / 300 = 123, for an
  // exact 122.4. The resolution must not be 0.
  const long long magnitude = std::llabs(static_cast<long long>(height));
  return static_cast<LONG>((magnitude * 720 + resolution - 1) / resolution);
}

}  // namespace

int CSpoolFileList::EnumFonts(int all, LOGFONTA* fonts, UINT* count) const {
  // *count is read only when `fonts` is given, but it is written in either case, so it must not be
  // null.
  const UINT capacity = fonts ? *count : 0;
  UINT found = 0;
  int result = 1;
  for (int i = 0; result && i < static_cast<int>(files_.size()); ++i) {
    if (!IsCounted(i, all)) continue;
    const CSpoolFile& file = *files_[static_cast<size_t>(i)];
    // Goes in as the space left and comes back as this file's number of fonts: with room for 10
    // and 4 filled by the first file, the second is offered 6.
    UINT room = capacity - found;
    if (!fonts) {
      (void)file.EnumFonts(nullptr, &room);  // counts only
      found += room;
      continue;
    }
    const WORD resolution = file.GetResolution();
    // A missing resolution matters only if there are fonts to convert; stopping here also keeps
    // the division from seeing 0.
    if (!file.EnumFonts(fonts + found, &room) || (resolution == 0 && room > 0)) {
      result = 0;
      break;
    }
    for (UINT k = 0; k < room; ++k)
      fonts[found + k].lfHeight = HeightInTenthsOfPoint(fonts[found + k].lfHeight, resolution);
    found += room;
  }
  *count = found;
  // After a failure *count covers only the files before the failing one, whose entries are already
  // converted.
  return result;
}

int CSpoolFileList::CollectEmbeddedFaceNames(CFaceNameMap& names) const {
  const ReaderTable* table = GetReaderTable();
  if (!table || !table->IsLoaded()) return 0;
  for (const auto& file : files_) {
    if (file->IsFileDeleted()) continue;
    // The block is freed at the end of each pass; the map keeps its own copies of the strings.
    const OwnedGlobal block(file->GetEmbFaceNames());
    if (!block) continue;
    // GlobalSize may be more than was asked for, so it serves only as a bound; the empty string
    // marks the end.
    const SIZE_T size = GlobalSize(block.get());
    const char* text = static_cast<const char*>(GlobalLock(block.get()));
    // Pairs of terminated strings up to an empty one, never read past the
    // block: a pair cut off by its end is dropped.
    SIZE_T at = 0;
    // For the 5 bytes "A", 0, "B", 0, 0 the first pair is read at 0 and 2, `at` becomes 4, and the
    // zero there ends the loop.
    while (text && at < size && text[at]) {
      const char* first = text + at;
      const void* firstEnd = std::memchr(first, 0, size - at);
      if (!firstEnd) break;
      const SIZE_T secondAt = static_cast<SIZE_T>(static_cast<const char*>(firstEnd) - text) + 1;
      if (secondAt >= size) break;
      const void* secondEnd = std::memchr(text + secondAt, 0, size - secondAt);
      if (!secondEnd) break;
      // If two files embed the same unique name, the later file's entry replaces the earlier one.
      names[first] = text + secondAt;
      at = static_cast<SIZE_T>(static_cast<const char*>(secondEnd) - text) + 1;
    }
    if (text) GlobalUnlock(block.get());
  }
  return 1;
}
