// CSpoolFile: a spool file of the job document, called through the reader
// library.
#include "viewer/CSpoolFile.h"

#include "support/system/paper/Xdm.h"
#include "viewer/ReaderTable.h"

CSpoolFile::CSpoolFile() : holdsLibrary_(AcquireReaderLibrary() > 0) {}

CSpoolFile::~CSpoolFile() {
  // Closing calls into the reader library, so it has to come before the library use is given back.
  Close();
  if (holdsLibrary_) ReleaseReaderLibrary();
}

// Gives null both when no file is open and when the library is not loaded, so the one test in each
// wrapper below covers both cases.
HVQFILE CSpoolFile::Loaded() const {
  const ReaderTable* table = GetReaderTable();
  return table && table->IsLoaded() ? handle_ : nullptr;
}

int CSpoolFile::Open(LPCSTR path, int readWrite, int deleteOnClose) {
  // The earlier file is closed before anything can fail, so a failed open leaves the object empty
  // rather than with its former file.
  Close();
  const ReaderTable* table = GetReaderTable();
  if (!table || !table->IsLoaded()) return 0;
  handle_ = vq::VqOpenFile(path, readWrite, deleteOnClose);
  if (!handle_) return 0;
  owned_ = 1;
  return 1;
}

void CSpoolFile::Close() {
  // Without the library the handle is only dropped. Clearing both fields lets Close run again, as
  // it does from the destructor, without closing the file twice.
  if (handle_ && owned_ && Loaded()) vq::VqCloseFile(handle_);
  handle_ = nullptr;
  owned_ = 0;
}

int CSpoolFile::IsFileDeleted() const { return Loaded() ? vq::VqIsFileDeleted(handle_) : 0; }
int CSpoolFile::DeletePage(int raw) { return Loaded() ? vq::VqDeletePage(handle_, raw) : 0; }
int CSpoolFile::DeleteAllPages() { return Loaded() ? vq::VqDeleteAllPages(handle_) : 0; }
int CSpoolFile::UndeletePage(int raw) { return Loaded() ? vq::VqUndeletePage(handle_, raw) : 0; }
int CSpoolFile::UndeleteAllPages() { return Loaded() ? vq::VqUndeleteAllPages(handle_) : 0; }
int CSpoolFile::InsertPage(int raw) { return Loaded() ? vq::VqInsertPage(handle_, raw) : 0; }
int CSpoolFile::IsDeletedPage(int raw) const { return Loaded() ? vq::VqIsDeletedPage(handle_, raw) : 0; }
int CSpoolFile::GetNumPages(int all) const { return Loaded() ? vq::VqGetNumPages(handle_, all) : 0; }

// All pages less those not deleted: with 10 pages of which 3 are deleted, 10 - 7 = 3. Without the
// library it is 0 - 0.
int CSpoolFile::GetDeletedPageCount() const { return GetNumPages(1) - GetNumPages(0); }

int CSpoolFile::IsBlankPage(int visible, int all) const {
  // A visible number that matches no page reaches the reader as -1, not as some other page's
  // number.
  return Loaded() ? vq::VqIsBlankPage(handle_, VisibleToRaw(visible, all)) : 0;
}

int CSpoolFile::GetOrientation(int visible, int all) const {
  return Loaded() ? vq::VqGetOrientation(handle_, VisibleToRaw(visible, all)) : 1;
}

void CSpoolFile::GetPaperSize(int visible, int all, short* paperId, int size[2]) const {
  if (Loaded()) {
    vq::VqGetPaperSize(handle_, VisibleToRaw(visible, all), paperId, size);
    return;
  }
  // Reached only without the library; here either pointer may be null if the caller does not want
  // that value.
  if (paperId) *paperId = static_cast<short>(GetDefaultPaperId());
  if (size) size[0] = size[1] = 0;
}

// The text is copied into the CString, so the result outlives the open file.
CString CSpoolFile::GetFileName() const { return CString(Loaded() ? vq::VqGetFileName(handle_) : ""); }
CString CSpoolFile::GetJobName() const { return CString(Loaded() ? vq::VqGetJobName(handle_) : ""); }
HANDLE CSpoolFile::GetFileHandle() const { return Loaded() ? vq::VqGetFileHandle(handle_) : nullptr; }
TocHeader* CSpoolFile::GetToc() const { return Loaded() ? vq::VqGetToc(handle_) : nullptr; }

WORD CSpoolFile::GetResolution() const {
  const TocHeader* toc = GetToc();
  return toc ? toc->resolution : 0;
}

int CSpoolFile::EnumFonts(LOGFONTA* fonts, UINT* count) const {
  if (!Loaded()) {
    // The count is cleared too, so a caller that only asks for the number of fonts sees none
    // instead of its own old value.
    if (count) *count = 0;
    return 0;
  }
  return vq::VqEnumFonts(handle_, fonts, count);
}

HGLOBAL CSpoolFile::DetachEmbeddedFonts() { return Loaded() ? vq::VqDetachEmbeddedFonts(handle_) : nullptr; }
HGLOBAL CSpoolFile::GetEmbFaceNames() const { return Loaded() ? vq::VqGetEmbFaceNames(handle_) : nullptr; }

// Walks the raw pages and counts those not deleted. With raw page 1 deleted, visible page 2 is raw
// page 3, as pages 0 and 2 come before it. With `all` the number is returned unchecked, even if it
// is negative or beyond the file.
int CSpoolFile::VisibleToRaw(int visible, int all) const {
  if (all) return visible;
  if (visible < 0) return -1;
  const int count = GetNumPages(1);
  int seen = 0;
  for (int raw = 0; raw < count; ++raw) {
    if (IsDeletedPage(raw)) continue;
    if (seen++ == visible) return raw;
  }
  // Not 0: that is a real page, which a caller would then edit or draw.
  return -1;
}

// The inverse of VisibleToRaw: the result is the number of undeleted pages before `raw`. With raw
// page 1 deleted, raw page 3 gives 2 (pages 0 and 2).
int CSpoolFile::RawToVisible(int raw, int all) const {
  if (all) return raw;
  if (raw < 0 || raw >= GetNumPages(1) || IsDeletedPage(raw)) return -1;
  int visible = 0;
  for (int page = 0; page < raw; ++page) {
    if (!IsDeletedPage(page)) ++visible;
  }
  return visible;
}
