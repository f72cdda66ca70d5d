// CVqFile: page editing (delete, restore, insert, a new TOC), the
// all-deleted bookkeeping, blank page entries, and the job-name and
// application-data setters.
#include "reader/file/CVqFile.h"

#include <cstdlib>
#include <cstring>

#include "formats/spool/SpoolGeometry.h"
#include "reader/spool/SpoolToc.h"
#include "support/base/text/BoundedText.h"
#include "support/system/paper/XdmPaper.h"

namespace {

// Edits the page table in toc_ and sets the job name and application data, then has RewriteTrailer
// write the result. Page edits on a file that is not readWrite_ stay in memory. Three things must
// agree: kPageDeleted in the entries, kTocAllDeleted in the header and the count in deletedPages_.
// UpdateDeletedState derives the header flag from the entries and tells its caller whether it has
// already rewritten the trailer, so that it is not written twice. A replacement table is allocated
// before the old one is freed, so a failed allocation leaves toc_ as it was.
TocHeader* NewTocBlock(DWORD size) { return size ? static_cast<TocHeader*>(std::malloc(size)) : nullptr; }

}  // namespace

int CVqFile::RewriteAfterEdit() { return readWrite_ ? RewriteTrailer() : 1; }

int CVqFile::DeletePage(int page) {
  if (toc_ == nullptr || page < 0 || static_cast<DWORD>(page) >= toc_->pageCount) return 0;
  TocPageEntry& entry = TocEntries(toc_)[page];
  // A page already deleted is a success, but must not be counted a second time.
  if (entry.flags & kPageDeleted) return 1;
  entry.flags |= kPageDeleted;
  ++deletedPages_;
  int rewritten = 0;
  // Count is 0 because deletedPages_ was raised just above. With two of three pages deleted,
  // deleting the last one changes kTocAllDeleted, so on a writable file that is not opening the
  // trailer is rewritten in this call.
  if (!UpdateDeletedState(0, &rewritten)) return 0;
  return rewritten ? 1 : RewriteAfterEdit();
}

int CVqFile::UndeletePage(int page) {
  if (toc_ == nullptr || page < 0 || static_cast<DWORD>(page) >= toc_->pageCount) return 0;
  TocPageEntry& entry = TocEntries(toc_)[page];
  if (!(entry.flags & kPageDeleted)) return 1;
  entry.flags &= static_cast<BYTE>(~kPageDeleted);
  --deletedPages_;
  // One live page is enough to disprove the flag, so no scan is needed.
  toc_->flags &= ~kTocAllDeleted;
  return RewriteAfterEdit();
}

int CVqFile::DeleteAllPages() {
  if (toc_ == nullptr) return 0;
  for (DWORD i = 0; i < toc_->pageCount; ++i) TocEntries(toc_)[i].flags |= kPageDeleted;
  // Set for a table without pages too, as UpdateDeletedState does.
  toc_->flags |= kTocAllDeleted;
  deletedPages_ = toc_->pageCount;
  return RewriteAfterEdit();
}

int CVqFile::UndeleteAllPages() {
  if (toc_ == nullptr) return 0;
  for (DWORD i = 0; i < toc_->pageCount; ++i) TocEntries(toc_)[i].flags &= static_cast<BYTE>(~kPageDeleted);
  toc_->flags &= ~kTocAllDeleted;
  deletedPages_ = 0;
  return RewriteAfterEdit();
}

int CVqFile::UpdateDeletedState(int count, int* rewritten) {
  *rewritten = 0;
  if (toc_ == nullptr) return 0;
  const DWORD oldFlags = toc_->flags;
  // Assumed until a live page disproves it, so an empty table keeps the flag.
  toc_->flags |= kTocAllDeleted;
  DWORD deleted = 0;
  for (DWORD i = 0; i < toc_->pageCount; ++i) {
    if (TocEntries(toc_)[i].flags & kPageDeleted) {
      ++deleted;
    } else {
      toc_->flags &= ~kTocAllDeleted;
      // Stopping early leaves `deleted` incomplete, which is why it is stored only when count is
      // set.
      if (!count) break;
    }
  }
  if (count) deletedPages_ = deleted;
  if (!readWrite_ || toc_->flags == oldFlags) return 1;
  // While opening, the trailer is still being read: rewriting now would
  // write it without the records that follow the TOC.
  if (opening_) {
    // The caller gets success with *rewritten still 0.
    rewriteDue_ = true;
    return 1;
  }
  if (!RewriteTrailer()) return 0;
  *rewritten = 1;
  return 1;
}

int CVqFile::InsertPage(int index) {
  if (toc_ == nullptr) return 0;
  const DWORD count = toc_->pageCount;
  // At the largest count, count + 1 would wrap to 0; size 0 makes NewTocBlock return null instead.
  const DWORD size = count < 0xFFFFFFFF ? GetTocSize(count + 1) : 0;
  TocHeader* block = NewTocBlock(size);
  if (block == nullptr) {
    ReportError(kErrorAllocation, "could not allocate TOC", nullptr);
    return 0;
  }
  // An index out of range appends. With 3 pages, index 1 moves old pages 1 and 2 to 2 and 3, while
  // -1 or 9 puts the new page at 3.
  const DWORD at = index < 0 || static_cast<DWORD>(index) > count ? count : static_cast<DWORD>(index);
  std::memcpy(block, toc_, sizeof(TocHeader));
  TocPageEntry* entries = TocEntries(block);
  std::memcpy(entries, TocEntries(toc_), sizeof(TocPageEntry) * at);
  // The block comes from malloc, and the default path of InitBlankPageEntry sets only some fields.
  // Zero flags also mean a live page, so deletedPages_ stays right.
  std::memset(&entries[at], 0, sizeof(TocPageEntry));
  std::memcpy(&entries[at + 1], TocEntries(toc_) + at, sizeof(TocPageEntry) * (count - at));
  block->pageCount = count + 1;
  InitBlankPageEntry(block, at);
  block->flags &= ~kTocAllDeleted;
  FreeToc(toc_);
  toc_ = block;
  tocSize_ = size;
  return RewriteAfterEdit();
}

void CVqFile::InitBlankPageEntry(TocHeader* toc, DWORD index) const {
  // The defaults below are used only when FillBlankPageEntry returns false.
  if (FillBlankPageEntry(toc, index)) return;
  XDM xdm;
  InitDefaultDevMode(nullptr, xdm);
  // The default paper in the TOC's own units: dots at its resolution.
  if (toc->resolution != 0) xdm.priv.Resolution = toc->resolution;
  RECT paper;
  RECT printable;
  GetXdmPaperRect(xdm, &paper);
  GetXdmPrintableRect(xdm, &printable);
  TocPageEntry& entry = TocEntries(toc)[index];
  entry.paperId = static_cast<WORD>(xdm.dm.dmPaperSize);
  entry.orientation = static_cast<BYTE>(xdm.dm.dmOrientation);
  entry.paperWidth = static_cast<SHORT>(paper.right - paper.left);
  entry.paperLength = static_cast<SHORT>(paper.bottom - paper.top);
  RectToSRect(&printable, &entry.pageRect, TRUE);
}

DWORD CVqFile::GetTocBlockSize(const TocHeader* toc) const { return GetTocSize(toc->pageCount); }

// Installs a copy and returns it; the caller keeps `toc`. Null after a failed allocation leaves
// the old table, but null after a failed rewrite leaves the new one installed.
TocHeader* CVqFile::SetToc(const TocHeader* toc) {
  // Copied before anything changes: `toc` may be the object's own.
  const DWORD size = GetTocSize(toc->pageCount);
  TocHeader* copy = NewTocBlock(size);
  if (copy == nullptr) {
    ReportError(kErrorAllocation, "could not allocate TOC", nullptr);
    return nullptr;
  }
  std::memcpy(copy, toc, size);
  FreeToc(toc_);
  toc_ = copy;
  tocSize_ = size;
  int rewritten = 0;
  // The new table brings its own deleted marks, so the pages are counted afresh.
  if (!UpdateDeletedState(1, &rewritten)) return nullptr;
  // An unchanged header flag does not mean an unchanged table, so it is written here unless that
  // has just been done.
  if (readWrite_ && !rewritten && !RewriteTrailer()) return nullptr;
  return toc_;
}

int CVqFile::SetJobName(LPCSTR name) {
  CopyStringBounded(jobName_, sizeof jobName_, name ? name : "");
  // Cleared before the rewrite so that the raw form of the earlier name does not outlive it.
  rawJobName_ = RawString{};
  return RewriteTrailer();
}

int CVqFile::SetAppData(DWORD key, const BYTE* data, int size) {
  if (!StoreAppData(key, data, size)) return 0;
  return RewriteTrailer();
}
